/*
 * Checks the two dialogs' built form, how they hide and what they keep afterwards, using real
 * widgets under QTest. child finds a named child and warns when it is missing, so a renamed widget
 * shows up by name in the log before the null check fails. hide closes a shown dialog by its Ok
 * button, by Escape or by close(), and addHideRows makes each hiding test run once per way. The
 * form tests compare object names, sizes, layouts, margins, flags and label formats. The hiding
 * tests show, hide and show again to prove that state survives, and russianTexts needs the
 * compiled Russian catalogue.
 */
#include "settingsdialog.h"
#include "statisticdialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTranslator>
#include <QtTest>

namespace {

enum class HideBy { Ok, Escape, Close };

template<typename T>
T *child(QWidget &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// Hides a shown dialog the way a user would.
void hide(QDialog &dialog, HideBy how)
{
    switch (how) {
    case HideBy::Ok:
        // findChild without a name takes the first button box found; verifyOnlyOkButton checks
        // that each dialog's box holds only Ok.
        QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        break;
    case HideBy::Escape:
        // The key goes to the focused widget when there is one, as a real key press would, so
        // Escape passes through the line edit before reaching the dialog.
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
        break;
    case HideBy::Close:
        dialog.close();
        break;
    }
}

bool showAndWait(QDialog &dialog)
{
    // raise and activateWindow make the dialog the active window so that key clicks reach it; the
    // result is false if the window system never exposes it.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    return QTest::qWaitForWindowExposed(&dialog);
}

void addHideRows()
{
    QTest::addColumn<HideBy>("how");
    QTest::newRow("Ok") << HideBy::Ok;
    QTest::newRow("Escape") << HideBy::Escape;
    QTest::newRow("close") << HideBy::Close;
}

void verifyOnlyOkButton(QDialog &dialog)
{
    auto *buttonBox = child<QDialogButtonBox>(dialog, "buttonBox");
    QVERIFY(buttonBox);
    QCOMPARE(buttonBox->orientation(), Qt::Horizontal);
    QCOMPARE(buttonBox->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok));
}

void verifyTopLevelWindow(QDialog &dialog)
{
    // Qt adds the title bar that the system menu needs; nothing else may appear.
    QCOMPARE(int(dialog.windowFlags() & ~Qt::WindowTitleHint), 0x2001);
    // The hiding tests rely on this when they expect the shown dialog to be
    // QApplication::activeModalWidget.
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(dialog.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // A dialog that has just been built has not yet been shown.
    QVERIFY(dialog.isHidden());
}

} // namespace

// Lets HideBy serve as a QTest data column, so QFETCH can read it.
Q_DECLARE_METATYPE(HideBy)

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void settingsDialogForm();
    void settingsDialogHides_data() { addHideRows(); }
    void settingsDialogHides();
    void settingsAddressUnchanged();
    void statisticDialogForm();
    void statisticDialogHides_data() { addHideRows(); }
    void statisticDialogHides();
    void russianTexts();
};

void TestDialogs::settingsDialogForm()
{
    SettingsDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("SettingsDialog"));
    QCOMPARE(dialog.metaObject()->className(), "SettingsDialog");
    QCOMPARE(dialog.size(), QSize(228, 69));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    verifyTopLevelWindow(dialog);

    auto *verticalLayout = child<QVBoxLayout>(dialog, "verticalLayout");
    QVERIFY(verticalLayout);
    QCOMPARE(dialog.layout(), verticalLayout);
    QCOMPARE(verticalLayout->contentsMargins(), QMargins(5, 5, 5, 5));
    auto *horizontalLayout = child<QHBoxLayout>(dialog, "horizontalLayout");
    QVERIFY(horizontalLayout);
    // The label-and-input row comes first in the outer layout and the button box second, with the
    // label left of the input.
    QCOMPARE(verticalLayout->itemAt(0)->layout(), horizontalLayout);

    auto *addressLabel = child<QLabel>(dialog, "addressLabel");
    auto *addressInput = child<QLineEdit>(dialog, "addressInput");
    QVERIFY(addressLabel && addressInput);
    QCOMPARE(addressLabel->text(), QStringLiteral("Velmar server address:"));
    QCOMPARE(horizontalLayout->itemAt(0)->widget(), addressLabel);
    QCOMPARE(horizontalLayout->itemAt(1)->widget(), addressInput);
    QCOMPARE(addressInput->inputMask(), QString());
    QCOMPARE(addressInput->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(addressInput->text(), QString());
    QCOMPARE(addressInput->echoMode(), QLineEdit::Normal);

    verifyOnlyOkButton(dialog);
    QCOMPARE(verticalLayout->itemAt(1)->widget(), dialog.findChild<QDialogButtonBox *>());
    QCOMPARE(dialog.address(), QString());
}

void TestDialogs::settingsDialogHides()
{
    QFETCH(HideBy, how);
    SettingsDialog dialog;
    // setAddress fills addressInput; selecting all before typing makes the typed text replace it
    // instead of adding to it.
    dialog.setAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(showAndWait(dialog));
    QCOMPARE(QApplication::activeModalWidget(), &dialog);

    // What the user types replaces the address and outlives the dialog being hidden.
    auto *addressInput = child<QLineEdit>(dialog, "addressInput");
    addressInput->setFocus();
    addressInput->selectAll();
    QTest::keyClicks(addressInput, QStringLiteral("127.0.0.2"));
    QCOMPARE(dialog.address(), QStringLiteral("127.0.0.2"));

    hide(dialog, how);
    // Hiding can take effect through queued events, so the check retries for up to 5 s instead of
    // reading isVisible once.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
    QCOMPARE(dialog.address(), QStringLiteral("127.0.0.2"));

    // Showing again must not reset the field: the typed address is still there.
    QVERIFY(showAndWait(dialog));
    QCOMPARE(addressInput->text(), QStringLiteral("127.0.0.2"));
    hide(dialog, how);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
}

void TestDialogs::settingsAddressUnchanged()
{
    SettingsDialog dialog;
    // address() returns exactly what was set, spaces, host names, free text and empty text
    // included, so the dialog neither trims nor validates.
    for (const QString &address : {QStringLiteral(" 10.0.0.1 "), QStringLiteral("gateway.local"),
                                   QStringLiteral("not an address"), QString()}) {
        dialog.setAddress(address);
        QCOMPARE(dialog.address(), address);
    }
}

void TestDialogs::statisticDialogForm()
{
    StatisticDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("StatisticDialog"));
    QCOMPARE(dialog.metaObject()->className(), "StatisticDialog");
    QCOMPARE(dialog.size(), QSize(160, 200));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Statistic"));
    QVERIFY(!dialog.isSizeGripEnabled());
    verifyTopLevelWindow(dialog);

    auto *verticalLayout = child<QVBoxLayout>(dialog, "verticalLayout_2");
    QVERIFY(verticalLayout);
    QCOMPARE(dialog.layout(), verticalLayout);
    // The top margin follows the style in use while the other three are fixed at 5, so the
    // expected top value is read from that style.
    const int styleTop = dialog.style()->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, &dialog);
    QCOMPARE(verticalLayout->contentsMargins(), QMargins(5, styleTop, 5, 5));

    auto *statusLabel = child<QLabel>(dialog, "statusLabel");
    auto *label = child<QLabel>(dialog, "label");
    QVERIFY(statusLabel && label);
    QCOMPARE(verticalLayout->itemAt(0)->widget(), statusLabel);
    QCOMPARE(verticalLayout->itemAt(1)->widget(), label);
    QCOMPARE(verticalLayout->itemAt(2)->widget(), dialog.findChild<QDialogButtonBox *>());
    QCOMPARE(label->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(label->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(label->text(), QString());
    QVERIFY(!label->wordWrap());
    // Both labels show text from the gateway: never as markup (no <img src> reading local files).
    QCOMPARE(statusLabel->textFormat(), Qt::PlainText);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    verifyOnlyOkButton(dialog);

    QCOMPARE(dialog.status(), QString());
    dialog.setStatus(QStringLiteral("Connected from 127.0.0.1"));
    QCOMPARE(dialog.status(), QStringLiteral("Connected from 127.0.0.1"));
    QCOMPARE(statusLabel->text(), QStringLiteral("Connected from 127.0.0.1"));
    dialog.setStatistic(QStringLiteral("short\ndetailed"));
    QCOMPARE(label->text(), QStringLiteral("short\ndetailed"));
    // Clearing the statistic leaves the status alone: the two setters write separate labels.
    dialog.setStatistic(QString());
    QCOMPARE(label->text(), QString());
    QCOMPARE(dialog.status(), QStringLiteral("Connected from 127.0.0.1"));
}

void TestDialogs::statisticDialogHides()
{
    QFETCH(HideBy, how);
    StatisticDialog dialog;
    dialog.setStatus(QStringLiteral("Disconnected"));
    dialog.setStatistic(QStringLiteral("a\nb"));
    QVERIFY(showAndWait(dialog));
    QCOMPARE(QApplication::activeModalWidget(), &dialog);

    hide(dialog, how);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
    // After hiding and showing again, both texts are unchanged, whichever way the dialog was
    // hidden.
    QVERIFY(showAndWait(dialog));
    QCOMPARE(dialog.status(), QStringLiteral("Disconnected"));
    QCOMPARE(child<QLabel>(dialog, "label")->text(), QStringLiteral("a\nb"));
    hide(dialog, how);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
}

void TestDialogs::russianTexts()
{
    if (!QFile::exists(QStringLiteral(":/locale_rus.qm")))
        QSKIP("the resource tree has no :/locale_rus.qm (the resources target is not built)");
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/locale_rus.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));

    // Only dialogs built after the translator is installed take the Russian texts; the status
    // stays empty because nothing was set.
    SettingsDialog settings;
    QCOMPARE(settings.windowTitle(), QStringLiteral("Настройки"));
    QCOMPARE(child<QLabel>(settings, "addressLabel")->text(),
             QStringLiteral("Адрес сервера Велмар:"));
    StatisticDialog statistic;
    QCOMPARE(statistic.windowTitle(), QStringLiteral("Состояние"));
    QCOMPARE(statistic.status(), QString());
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
