#include "startupdriver.h"

#include <QtTest>

// With a tray, asking for help shows the usage box in the locale's language; closing it lets
// the program start as usual.
class TestHelpBox : public QObject
{
    Q_OBJECT

private slots:
    void usageBoxThenStart_data();
    void usageBoxThenStart();
    void noUsageBoxUnasked();
};

void TestHelpBox::usageBoxThenStart_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("title");
    QTest::newRow("--help") << "en_US.UTF-8" << QStringList {"--help"} << "Help";
    QTest::newRow("/? among switches")
            << "en_US.UTF-8" << QStringList {"--nosave", "/?", "--noexit"} << "Help";
    QTest::newRow("ru_RU") << "ru_RU.UTF-8" << QStringList {"-h"} << "Справка";
    QTest::newRow("ru_UA") << "ru_UA.UTF-8" << QStringList {"--help"} << "Help";
}

void TestHelpBox::usageBoxThenStart()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, arguments);
    QFETCH(QString, title);

    StartupDriver driver(locale);
    QVERIFY(driver.start(arguments));
    const QString box = driver.waitForDialog(title);
    QVERIFY2(!box.isEmpty(), "the usage box did not show");
    // The box comes before the main window and its tray icon exist.
    QCOMPARE(driver.visibleWindows().size(), 1);

    QVERIFY(driver.pressReturnIn(box));
    QVERIFY2(driver.waitForTrayIcon(), "no tray icon after the usage box was closed");
    QCOMPARE(driver.process().state(), QProcess::Running);
}

void TestHelpBox::noUsageBoxUnasked()
{
    StartupDriver driver(QStringLiteral("en_US.UTF-8"));
    QVERIFY(driver.start({QStringLiteral("--help=1"), QStringLiteral("--HELP")}));
    QVERIFY2(driver.waitForTrayIcon(), "no tray icon");
    // The tray icon and perhaps a balloon, but no usage box and no shown main window.
    const QList<StartupDriver::Window> windows = driver.visibleWindows();
    for (const StartupDriver::Window &window : windows)
        QVERIFY2(window.embedded || window.isTooltip(), qPrintable(window.types));
}

QTEST_GUILESS_MAIN(TestHelpBox)
#include "tst_helpbox.moc"
