#include "startupdriver.h"

#include <QtTest>

// Without a tray host the program can do nothing: it must say so and end with status 1,
// before any other window, the usage box included.
class TestNoTray : public QObject
{
    Q_OBJECT

private slots:
    void criticalBoxThenExit_data();
    void criticalBoxThenExit();
};

void TestNoTray::criticalBoxThenExit_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no further options") << "en_US.UTF-8" << QStringList {};
    QTest::newRow("--help") << "en_US.UTF-8" << QStringList {"--help"};
    QTest::newRow("-h among switches")
            << "en_US.UTF-8" << QStringList {"--noexit", "-h", "--nosave"};
    // The box has no Russian text, so it reads the same in a Russian locale.
    QTest::newRow("ru_RU and --help") << "ru_RU.UTF-8" << QStringList {"--help"};
}

void TestNoTray::criticalBoxThenExit()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, arguments);

    StartupDriver driver(locale);
    QVERIFY(driver.start(arguments));
    const QString box = driver.waitForDialog(QStringLiteral("korvo"));
    QVERIFY2(!box.isEmpty(), "the no-tray box did not show");
    const QList<StartupDriver::Window> windows = driver.visibleWindows();
    QCOMPARE(windows.size(), 1);

    QVERIFY(driver.pressReturnIn(box));
    QVERIFY2(driver.process().waitForFinished(10000), "still running after the box was closed");
    QCOMPARE(driver.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver.process().exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestNoTray)
#include "tst_notray.moc"
