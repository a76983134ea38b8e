/*
 * Checks the main window as construction leaves it: its flags, sizes and form widgets, the exact
 * slot table of its meta-object, the connection attempt it starts by itself, and the tray menu
 * under the noExit and noLogout options. It also covers the splash banner, Return and Enter
 * handling, teardown, and the Russian catalogue. Each case builds its own KorvoHarness, so every
 * window starts with a fresh settings folder and test gateway. Data-driven cases pair a _data
 * function that fills rows with the test of the same name that fetches them.
 */
#include "korvoharness.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

// The main window as construction leaves it, its class's shape, the banner and teardown.
class TestKorvoConstruction : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void windowShape();
    void slotTable_data();
    void slotTable();
    void metaObjectHasNothingElse();
    void firstAttemptStartsInTheConstructor();
    void menu_data();
    void menu();
    void noLogoutLocksTheSession();
    void banner_data();
    void banner();
    void closingHidesTheWindow();
    void returnOrEnterClicksConnect_data();
    void returnOrEnterClicksConnect();
    void teardownSendsAndWritesNothing();
    void russianCatalogue();
};

namespace {

// Returns the first top-level widget with the SplashScreen window type, or null when none exists.
QWidget *splashBanner()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (widget->windowType() == Qt::SplashScreen)
            return widget;
    }
    return nullptr;
}

} // namespace

void TestKorvoConstruction::initTestCase()
{
    // The tooltip, menu and balloons are all read from the tray, so there is no point running
    // without one. The test gateway's CA is trusted once, before any window connects.
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    TestGateway::trustTestCa();
}

void TestKorvoConstruction::windowShape()
{
    KorvoHarness h;
    Korvo *korvo = h.start();

    QCOMPARE(korvo->objectName(), QStringLiteral("KorvoUI"));
    QCOMPARE(korvo->windowTitle(), QStringLiteral("Velmar authorization program"));
    // Qt completes Qt::Window | Qt::WindowSystemMenuHint (0x2001) with the title bar hint.
    QCOMPARE(korvo->windowFlags(), Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(korvo->minimumSize(), QSize(213, 260));
    QCOMPARE(korvo->maximumSize(), QSize(213, 260));
    QVERIFY(!korvo->isVisible());
    QCOMPARE(iconImage(korvo->windowIcon()), resourceIconImage(QStringLiteral(":/korvo.png")));

    const auto *caption = korvo->findChild<QLabel *>(QStringLiteral("captionLabel"));
    QVERIFY(caption);
    QCOMPARE(caption->pixmap().toImage(),
             QPixmap(QStringLiteral(":/korvo_banner_small.png")).toImage());
    QVERIFY(caption->hasScaledContents());

    QCOMPARE(h.passwordInput()->echoMode(), QLineEdit::Password);
    QVERIFY(h.loginInput()->text().isEmpty());
    QVERIFY(!h.saveLoginChkBox()->isChecked());
    // isVisibleTo the hidden window means the box is not hidden itself, only its parent is.
    QVERIFY(h.saveLoginChkBox()->isVisibleTo(korvo));

    // The settings dialog already exists as a hidden top-level widget straight after construction.
    SettingsDialog *settings = h.settingsDialog();
    QVERIFY(settings);
    QCOMPARE(settings->minimumSize(), QSize(228, 69));
    QCOMPARE(settings->maximumSize(), QSize(228, 69));
    QVERIFY(!settings->isVisible());
    QVERIFY(!h.statisticDialog()->isVisible());
}

// Rows follow declaration order, and index is the position after methodOffset. Only row 0,
// slotConnectToHost, is public. An empty parameter name covers both slots with no parameter and
// ones with an unnamed one, such as slotRememberLogin(int).
void TestKorvoConstruction::slotTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("isPublic");
    QTest::addColumn<QByteArray>("parameterName");

    const struct
    {
        const char *signature;
        const char *parameter;
    } table[] = {
            {"slotConnectToHost()", ""},
            {"slotIconActivated(QSystemTrayIcon::ActivationReason)", ""},
            {"slotShow()", ""},
            {"slotHideBanner()", ""},
            {"slotSettings()", ""},
            {"slotStatistic()", ""},
            {"slotDisconnect()", ""},
            {"slotConnected()", ""},
            {"slotEncrypted()", ""},
            {"slotRememberLogin(int)", ""},
            {"slotError(QString)", "errmsg"},
            {"slotCloseSocket()", ""},
            {"slotData(QString)", "data"},
            {"slotTimeout()", ""},
            {"slotChangeLogin(QString)", "text"},
            {"slotChangePass(QString)", "text"},
            {"slotProtoVersion()", ""},
            {"slotQuit()", ""},
    };
    int index = 0;
    for (const auto &slot : table) {
        QTest::newRow(slot.signature) << index << QByteArray(slot.signature) << (index == 0)
                                      << QByteArray(slot.parameter);
        ++index;
    }
}

void TestKorvoConstruction::slotTable()
{
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    QFETCH(bool, isPublic);
    QFETCH(QByteArray, parameterName);

    const QMetaObject &meta = Korvo::staticMetaObject;
    // methodOffset skips everything inherited from QWidget, so index 0 is the class's first own
    // method.
    const QMetaMethod method = meta.method(meta.methodOffset() + index);
    QCOMPARE(method.methodSignature(), signature);
    QCOMPARE(method.methodType(), QMetaMethod::Slot);
    QCOMPARE(method.access(), isPublic ? QMetaMethod::Public : QMetaMethod::Private);
    QCOMPARE(method.returnType(), int(QMetaType::Void));
    const QList<QByteArray> names = method.parameterNames();
    // value(0) gives an empty QByteArray when the slot has no parameters, which matches the
    // table's "".
    QCOMPARE(names.value(0), parameterName);
}

void TestKorvoConstruction::metaObjectHasNothingElse()
{
    const QMetaObject &meta = Korvo::staticMetaObject;
    QCOMPARE(meta.className(), "Korvo");
    QCOMPARE(meta.superClass(), &QWidget::staticMetaObject);
    // Exactly 18 own methods, the same as the table's rows, so there are no signals or slots
    // beyond those checked one by one.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 18);
    // Each count equals its offset, meaning the class adds no properties, enumerators or class
    // infos of its own.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    QCOMPARE(meta.classInfoCount(), meta.classInfoOffset());

    KorvoHarness h;
    Korvo *korvo = h.start();
    QCOMPARE(korvo->qt_metacast("Korvo"), static_cast<void *>(korvo));
    QCOMPARE(korvo->qt_metacast("QWidget"), static_cast<void *>(static_cast<QWidget *>(korvo)));
    // Neither spelling of the generated form class casts, so the form is not a base of the window.
    QCOMPARE(korvo->qt_metacast("Ui::KorvoUI"), nullptr);
    QCOMPARE(korvo->qt_metacast("Ui_KorvoUI"), nullptr);
}

// All of the attempt's look is checked with no event loop run in between, so the constructor
// itself must set it. Only the final wait needs the loop for the hello message to reach the
// gateway.
void TestKorvoConstruction::firstAttemptStartsInTheConstructor()
{
    KorvoHarness h;
    h.start();

    // Construction already made the attempt's look; the window stays hidden.
    const QString connecting = QStringLiteral("Try connect to 127.0.0.1");
    QCOMPARE(h.trayIcon()->toolTip(), connecting);
    QCOMPARE(h.statisticDialog()->status(), connecting);
    QVERIFY(h.trayIcon()->isVisible());
    QCOMPARE(iconImage(h.trayIcon()->icon()),
             resourceIconImage(QStringLiteral(":/korvo_connecting.png")));
    QCOMPARE(h.settingsDialog()->address(), QStringLiteral("127.0.0.1"));
    QCOMPARE(h.connectBtn()->text(), QStringLiteral("Disconnect"));
    QVERIFY(!h.groupBox()->isEnabled());
    QVERIFY(!h.korvo->isVisible());
    QVERIFY(!h.settingsDialog()->isVisible());
    QVERIFY(h.balloons.balloons.isEmpty());

    QVERIFY(h.gateway.waitForReceived(R"({"type":"hello"})"));
}

// Each row gives the drawn menu during the first attempt and again after slotDisconnect. noExit
// drops Quit and its separator. noLogout hides Disconnect during the attempt, yet Connect still
// shows once disconnected: "nologout" draws Status, -, Settings, -, Quit while attempting.
void TestKorvoConstruction::menu_data()
{
    QTest::addColumn<bool>("noExit");
    QTest::addColumn<bool>("noLogout");
    QTest::addColumn<QStringList>("attempting");
    QTest::addColumn<QStringList>("disconnected");

    const QStringList tail = {"Status", "-", "Settings"};
    const QStringList quit = {"-", "Quit"};
    QTest::newRow("no switches") << false << false << QStringList {"Disconnect"} + tail + quit
                                 << QStringList {"Connect"} + tail + quit;
    QTest::newRow("noexit") << true << false << QStringList {"Disconnect"} + tail
                            << QStringList {"Connect"} + tail;
    QTest::newRow("nologout") << false << true << tail + quit
                              << QStringList {"Connect"} + tail + quit;
    QTest::newRow("noexit nologout") << true << true << tail << QStringList {"Connect"} + tail;
}

void TestKorvoConstruction::menu()
{
    QFETCH(bool, noExit);
    QFETCH(bool, noLogout);
    QFETCH(QStringList, attempting);
    QFETCH(QStringList, disconnected);

    KorvoHarness h;
    KorvoOptions options = KorvoHarness::defaultOptions();
    options.noExit = noExit;
    options.noLogout = noLogout;
    h.start(options);

    QMenu *menu = h.trayMenu();
    QVERIFY(menu);
    QVERIFY(!menu->parent());
    // The menu always has 8 actions whatever the switches; the switches change only which ones are
    // visible.
    QCOMPARE(menu->actions().size(), 8);
    // The default action follows the state and is the same QAction as the entry found by its text.
    QCOMPARE(menu->defaultAction(), h.menuAction(QStringLiteral("Disconnect")));
    QVERIFY(!h.menuAction(QStringLiteral("Change user"))->isVisible());
    QCOMPARE(h.drawnMenu(), attempting);
    // With noLogout the button that would end the attempt is disabled.
    QCOMPARE(h.connectBtn()->isEnabled(), !noLogout);

    // Calling the slot directly ends the attempt without any reply from the gateway.
    QVERIFY(h.invoke("slotDisconnect"));
    QCOMPARE(h.drawnMenu(), disconnected);
    QCOMPARE(menu->defaultAction(), h.menuAction(QStringLiteral("Connect")));
    // Once disconnected, the button is enabled again even with noLogout.
    QVERIFY(h.connectBtn()->isEnabled());
    QCOMPARE(h.connectBtn()->text(), QStringLiteral("Connect"));
}

void TestKorvoConstruction::noLogoutLocksTheSession()
{
    KorvoHarness h;
    KorvoOptions options = KorvoHarness::defaultOptions();
    options.noLogout = true;
    h.gateway.setReply(QStringLiteral("authByIp"),
                       reply("authByIp", "true", R"(,"ip":"10.0.0.1")"));
    Korvo *korvo = h.start(options);
    // QTRY_COMPARE runs the event loop until the gateway's IP reply has signed the window in.
    QTRY_COMPARE(h.trayIcon()->toolTip(), QStringLiteral("Connected from 10.0.0.1"));

    // Neither the button, nor the keys, nor the menu can end the session.
    QTest::keyClick(korvo, Qt::Key_Return);
    QTest::keyClick(korvo, Qt::Key_Enter);
    h.connectBtn()->click();
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Connected from 10.0.0.1"));
    // Absence can only be shown for a bounded time, so the gateway is given 300 ms to not receive
    // a logout.
    QVERIFY(!h.gateway.waitForReceived(R"({"type":"logout"})", 300));
    QVERIFY(h.gateway.isConnected());
}

void TestKorvoConstruction::banner_data()
{
    QTest::addColumn<bool>("noLogo");
    QTest::newRow("banner") << false;
    QTest::newRow("nologo") << true;
}

// The banner exists with its texture in both rows; noLogo changes only whether it is shown.
void TestKorvoConstruction::banner()
{
    QFETCH(bool, noLogo);

    KorvoHarness h;
    KorvoOptions options = KorvoHarness::defaultOptions();
    options.noLogo = noLogo;
    h.start(options);

    QWidget *banner = splashBanner();
    QVERIFY(banner);
    QCOMPARE(banner->size(), QSize(300, 150));
    QVERIFY(banner->autoFillBackground());
    const QBrush brush = banner->palette().brush(QPalette::Active, banner->backgroundRole());
    QCOMPARE(brush.style(), Qt::TexturePattern);
    // Both images are converted to RGB32 so that a mere difference in pixel format does not fail
    // the comparison.
    QCOMPARE(brush.textureImage().convertToFormat(QImage::Format_RGB32),
             QImage(QStringLiteral(":/korvo_banner.png")).convertToFormat(QImage::Format_RGB32));

    QCOMPARE(banner->isVisible(), !noLogo);
    // Hidden 3000 ms after construction.
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 6000);
}

// Closing the window must hide it while the tray icon stays, so the program keeps running in the
// tray.
void TestKorvoConstruction::closingHidesTheWindow()
{
    KorvoHarness h;
    Korvo *korvo = h.start();
    QVERIFY(h.invoke("slotShow"));
    QVERIFY(korvo->isVisible());

    QVERIFY(korvo->close());
    QVERIFY(!korvo->isVisible());
    QVERIFY(h.trayIcon()->isVisible());
}

void TestKorvoConstruction::returnOrEnterClicksConnect_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    QTest::newRow("return in the password") << int(Qt::Key_Return) << "passwordInput";
    QTest::newRow("enter in the login") << int(Qt::Key_Enter) << "loginInput";
    QTest::newRow("return on the check box") << int(Qt::Key_Return) << "saveLoginChkBox";
}

void TestKorvoConstruction::returnOrEnterClicksConnect()
{
    QFETCH(int, key);
    QFETCH(QString, field);

    KorvoHarness h;
    Korvo *korvo = h.start();
    // Waits for the first connection, which slotShow then ends, and confirms that it closed. Any
    // later connection must therefore be number 2, made by the key press.
    QVERIFY(h.gateway.waitForConnection(1));
    QVERIFY(h.invoke("slotShow"));
    QCOMPARE(h.connectBtn()->text(), QStringLiteral("Connect"));
    QVERIFY(h.gateway.waitForDisconnected());

    auto *target = korvo->findChild<QWidget *>(field);
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key));
    // The tooltip changes as soon as the key is handled, before any event loop runs.
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Try connect to 127.0.0.1"));
    QVERIFY(h.gateway.waitForConnection(2));
}

// Signs in with a saved login, then destroys the window and checks that nothing further was sent
// on the connection and that the settings file kept the same bytes.
void TestKorvoConstruction::teardownSendsAndWritesNothing()
{
    KorvoHarness h;
    h.gateway.setReply(QStringLiteral("authByIp"),
                       reply("authByIp", "true", R"(,"ip":"10.0.0.1")"));
    h.writeSettings({{"/korvo/save", 1}, {"/korvo/auth", "someone"}});
    h.start();
    QTRY_COMPARE(h.trayIcon()->toolTip(), QStringLiteral("Connected from 10.0.0.1"));
    const QByteArray settingsBefore = h.settingsBytes();
    const QByteArray sentBefore = h.gateway.lastConnection();

    h.destroyWindow();
    QVERIFY(h.gateway.waitForDisconnected());
    QCOMPARE(h.gateway.lastConnection(), sentBefore);
    // The snapshot taken before teardown must not hold a logout either, or the equality check
    // above would prove nothing.
    QVERIFY(!sentBefore.contains("logout"));
    QCOMPARE(h.settingsBytes(), settingsBefore);
}

void TestKorvoConstruction::russianCatalogue()
{
    // The translator is installed before the harness, so the window's strings are translated as it
    // is built.
    QTranslator translator; // takes itself out again when destroyed
    QVERIFY(translator.load(QStringLiteral(":/locale_rus.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));

    // With nothing listening, the first attempt fails and produces exactly one error balloon to
    // inspect.
    KorvoHarness h(KorvoHarness::Gateway::NotListening);
    Korvo *korvo = h.start();
    QCOMPARE(korvo->windowTitle(), QStringLiteral("Программа авторизации Велмар"));
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Идёт подключение к 127.0.0.1"));
    QCOMPARE(korvo->findChild<QLabel *>(QStringLiteral("loginLabel"))->text(),
             QStringLiteral("Логин:"));

    QVERIFY(h.balloons.waitForCount(1));
    QCOMPARE(h.balloons.balloons[0].title, QStringLiteral("Ошибка"));
    QCOMPARE(h.balloons.balloons[0].text, QStringLiteral("Не удалось подключиться"));
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Отключён"));
    QCOMPARE(h.connectBtn()->text(), QStringLiteral("Подключиться"));
    QCOMPARE(h.drawnMenu(),
             QStringList({"Подключиться", "Состояние", "-", "Настройки", "-", "Выход"}));
    QVERIFY(h.invoke("slotDisconnect"));
}

QTEST_MAIN(TestKorvoConstruction)
#include "tst_korvo_construction.moc"
