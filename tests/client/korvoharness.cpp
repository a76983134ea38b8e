/*
 * Builds the in-process fixture around the main window. The harness constructor points the
 * settings and data folders at a fresh temporary directory and resets program state before any
 * window exists. start() then builds the window, and the accessors find its widgets by object name
 * or among the top-level widgets. BalloonSpy watches Show events across the whole application to
 * record tray balloons, and MessageCapture installs a global Qt message handler that appends each
 * message to a list shared through file-level pointers. Free helpers turn icons into images for
 * comparison and assemble gateway replies as JSON text.
 */
#include "korvoharness.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTest>

namespace {

// Shared with captureMessage because a QtMessageHandler is a plain function and cannot carry an
// object; it is null whenever no MessageCapture exists.
QStringList *capturedLines = nullptr;
// The handler that was active before capture began; the MessageCapture destructor puts it back.
QtMessageHandler previousHandler = nullptr;

// Records the message, then passes it on, so output still reaches the earlier handler (for example
// the test log) while it is being captured.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (capturedLines)
        capturedLines->append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Returns the first top-level widget of type T, or null if there is none; when there are several,
// the one QApplication lists first wins.
template<class T>
T *topLevel()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *found = qobject_cast<T *>(widget))
            return found;
    }
    return nullptr;
}

} // namespace

BalloonSpy::BalloonSpy()
{
    // A filter on the application object sees events for every object, which is how balloons
    // created anywhere in the program are noticed.
    qApp->installEventFilter(this);
}

BalloonSpy::~BalloonSpy()
{
    qApp->removeEventFilter(this);
}

// Spins the event loop through qWaitFor until at least count balloons are recorded, and returns
// false on timeout. The count is cumulative: with one balloon already seen, waitForCount(2) waits
// for one more.
bool BalloonSpy::waitForCount(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return balloons.size() >= count; }, timeoutMs);
}

bool BalloonSpy::eventFilter(QObject *watched, QEvent *event)
{
    // Matched by the meta-object's class name because no C++ type for the balloon is used here;
    // Show fires each time a balloon appears.
    if (event->type() == QEvent::Show && watched->isWidgetType()
        && qstrcmp(watched->metaObject()->className(), "QBalloonTip") == 0) {
        // The title is the bold label, the text the plain one, the icon the label's picture.
        Balloon balloon;
        const QList<QLabel *> labels = watched->findChildren<QLabel *>();
        // A label with a picture counts as the icon even if its font is bold; if several plain
        // labels exist, the last one's text is kept.
        for (const QLabel *label : labels) {
            if (!label->pixmap().isNull())
                balloon.icon = label->pixmap().toImage();
            else if (label->font().bold())
                balloon.title = label->text();
            else
                balloon.text = label->text();
        }
        balloons.append(balloon);
    }
    // Returns the base result, which is false, so the Show event still reaches the balloon.
    return QObject::eventFilter(watched, event);
}

MessageCapture::MessageCapture()
{
    // The list is allocated before the handler is installed, so the very first captured message
    // has somewhere to go.
    capturedLines = new QStringList;
    previousHandler = qInstallMessageHandler(captureMessage);
}

MessageCapture::~MessageCapture()
{
    // The old handler is restored before the list is freed, so no message can arrive at a deleted
    // list.
    qInstallMessageHandler(previousHandler);
    delete capturedLines;
    capturedLines = nullptr;
}

QStringList MessageCapture::lines() const
{
    // Returns a copy, so messages logged while a test iterates the result do not change it.
    return *capturedLines;
}

void MessageCapture::clear()
{
    capturedLines->clear();
}

KorvoHarness::KorvoHarness(Gateway listening)
{
    // The temporary directory member is created before this body runs and is invalid if the folder
    // could not be made.
    if (!home.isValid())
        qFatal("no temporary folder for the window's settings");
    // Settings and the sealing key of this case only. QSettings takes its folder once per
    // process, so it is pointed here explicitly.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       home.filePath(QStringLiteral("config")));
    // Runs after the folders are redirected and before any window starts, so no state from an
    // earlier case carries into this one.
    Korvo::resetProgramState();
    // With Gateway::NotListening nothing accepts connections, which makes the window's first
    // attempt fail.
    if (listening == Gateway::Listening && !gateway.listen())
        qFatal("the test gateway cannot listen on 127.0.0.1:4888");
}

KorvoHarness::~KorvoHarness()
{
    // Clears korvo together with the window, so the raw pointer never outlives the object it
    // points at.
    destroyWindow();
}

// The loopback server satisfies start()'s guard, and noLogo keeps the splash hidden unless a test
// turns it back on.
KorvoOptions KorvoHarness::defaultOptions()
{
    KorvoOptions options;
    options.bannerPath = QStringLiteral(":/korvo_banner.png");
    options.smallBannerPath = QStringLiteral(":/korvo_banner_small.png");
    options.server = QStringLiteral("127.0.0.1");
    options.noLogo = true;
    return options;
}

Korvo *KorvoHarness::start(const KorvoOptions &options)
{
    if (options.server.isEmpty() || !options.server.startsWith(QLatin1String("127.")))
        qFatal("in-process windows must be given an address on this machine");
    // The new window is built while any earlier window still exists; the earlier one is deleted
    // when the pointer is reassigned.
    window = std::make_unique<Korvo>(options);
    korvo = window.get();
    return korvo;
}

void KorvoHarness::destroyWindow()
{
    window.reset();
    korvo = nullptr;
}

QLineEdit *KorvoHarness::loginInput() const
{
    // findChild searches recursively and returns null when no child has that name; like every
    // accessor here, it needs start() first because korvo is dereferenced.
    return korvo->findChild<QLineEdit *>(QStringLiteral("loginInput"));
}

QLineEdit *KorvoHarness::passwordInput() const
{
    return korvo->findChild<QLineEdit *>(QStringLiteral("passwordInput"));
}

QCheckBox *KorvoHarness::saveLoginChkBox() const
{
    return korvo->findChild<QCheckBox *>(QStringLiteral("saveLoginChkBox"));
}

QPushButton *KorvoHarness::connectBtn() const
{
    return korvo->findChild<QPushButton *>(QStringLiteral("connectBtn"));
}

QGroupBox *KorvoHarness::groupBox() const
{
    return korvo->findChild<QGroupBox *>(QStringLiteral("groupBox"));
}

QSystemTrayIcon *KorvoHarness::trayIcon() const
{
    // Takes the first QSystemTrayIcon child found, since none is looked up by name.
    return korvo->findChild<QSystemTrayIcon *>();
}

QMenu *KorvoHarness::trayMenu() const
{
    // Needs a tray icon child; it returns whatever context menu that icon was given.
    return trayIcon()->contextMenu();
}

SettingsDialog *KorvoHarness::settingsDialog() const
{
    return topLevel<SettingsDialog>();
}

StatisticDialog *KorvoHarness::statisticDialog() const
{
    return topLevel<StatisticDialog>();
}

QString KorvoHarness::statisticText() const
{
    // Expects the statistic dialog to exist as a top-level widget with a QLabel named "label".
    return statisticDialog()->findChild<QLabel *>(QStringLiteral("label"))->text();
}

// Example: hidden Disconnect, separator, Status, separator, separator, Quit gives "Status", "-",
// "Quit". The leading separator is dropped because nothing precedes it, and the second one is
// dropped because "-" is already last.
QStringList KorvoHarness::drawnMenu() const
{
    QStringList drawn;
    const QList<QAction *> actions = trayMenu()->actions();
    for (const QAction *action : actions) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            if (!drawn.isEmpty() && drawn.constLast() != QLatin1String("-"))
                drawn.append(QStringLiteral("-"));
        } else {
            drawn.append(action->text());
        }
    }
    // A separator left at the end is removed, as QMenu does not draw it either.
    if (!drawn.isEmpty() && drawn.constLast() == QLatin1String("-"))
        drawn.removeLast();
    return drawn;
}

// Compares the full text exactly, hidden actions included; the first match wins, and null means no
// such entry.
QAction *KorvoHarness::menuAction(const QString &text) const
{
    const QList<QAction *> actions = trayMenu()->actions();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

bool KorvoHarness::invoke(const char *slot) const
{
    // Takes a bare slot name without a signature and needs a slot with no arguments; private slots
    // are reachable this way. DirectConnection runs the slot before this returns.
    return QMetaObject::invokeMethod(korvo, slot, Qt::DirectConnection);
}

bool KorvoHarness::deliver(const QByteArray &message) const
{
    // Each byte of message becomes one character of the QString the slot receives.
    return QMetaObject::invokeMethod(korvo, "slotData", Qt::DirectConnection,
                                     Q_ARG(QString, QString::fromLatin1(message)));
}

QString KorvoHarness::settingsPath() const
{
    // Where the native-format settings land under the redirected config folder, given the fixed
    // organisation and application names.
    return home.filePath(QStringLiteral("config/Omnar/Velmar.conf"));
}

QByteArray KorvoHarness::settingsBytes() const
{
    // The window's settings write their changes out from the event loop.
    QCoreApplication::processEvents();
    // A missing file yields an empty array, so "no file" and "empty file" compare alike.
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QVariant KorvoHarness::storedValue(const QString &key) const
{
    QCoreApplication::processEvents();
    // Opened fresh on each call, so it reads what is on disk rather than any in-memory settings
    // object of the window.
    const QSettings stored(settingsPath(), QSettings::IniFormat);
    return stored.value(key);
}

void KorvoHarness::writeSettings(const QList<QPair<QString, QVariant>> &values) const
{
    QSettings stored(settingsPath(), QSettings::IniFormat);
    for (const auto &[key, value] : values)
        stored.setValue(key, value);
    // Writes the values out before returning, so a window started afterwards reads them.
    stored.sync();
}

QImage iconImage(const QIcon &icon)
{
    // Icons are compared by their pixels at one fixed size.
    return icon.pixmap(QSize(16, 16)).toImage();
}

QImage resourceIconImage(const QString &path)
{
    return iconImage(QIcon(path));
}

QImage balloonIconImage(QSystemTrayIcon::MessageIcon icon)
{
    // Warning maps to the warning pixmap and Critical to the critical one; every other value,
    // NoIcon included, falls to the information pixmap.
    const QStyle::StandardPixmap pixmap = icon == QSystemTrayIcon::Warning
            ? QStyle::SP_MessageBoxWarning
            : icon == QSystemTrayIcon::Critical ? QStyle::SP_MessageBoxCritical
                                                : QStyle::SP_MessageBoxInformation;
    return QApplication::style()->standardIcon(pixmap).pixmap(QSize(18, 18)).toImage();
}

QByteArray reply(const QByteArray &type, const QByteArray &status, const QByteArray &more)
{
    QByteArray text = R"({"type":")" + type + '"';
    if (!status.isNull())
        text += R"(,"status":")" + status + '"';
    return text + more + '}';
}
