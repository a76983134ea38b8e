#include "korvoharness.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

// Failures of the link, the retry 3000 ms later, and the ways the cycle ends.
class TestKorvoFailures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void sameFailureIsShownOnce();
    void droppedSessionIsReportedWhenTheRetryFails();
    void droppedSessionThenSuccessfulRetry();
    void disconnectWhileWaiting();
    void closingAResetLinkEndsTheCycle_data();
    void closingAResetLinkEndsTheCycle();
    void handStartedAttemptReplacesTheRetry();
    void looksReuseTheirImages();
    void emptyAddress();
    void trayActivation_data();
    void trayActivation();
    void quitWhileSignedIn();
};

namespace {

const QString disconnected = QStringLiteral("Disconnected");
const QString connectFailed = QStringLiteral("Can't connect to the server");
const QString connectionLost = QStringLiteral("Lost connection with the server");
const QString signedIn = QStringLiteral("Connected from 10.0.0.1");

void answerSignIn(TestGateway &gateway)
{
    gateway.setReply(QStringLiteral("authByIp"), reply("authByIp", "true", R"(,"ip":"10.0.0.1")"));
}

bool waitForTooltip(const KorvoHarness &h, const QString &tooltip, int timeoutMs = 6000)
{
    return QTest::qWaitFor([&] { return h.trayIcon()->toolTip() == tooltip; }, timeoutMs);
}

QStringList balloonTexts(const KorvoHarness &h)
{
    QStringList texts;
    for (const Balloon &balloon : h.balloons.balloons)
        texts.append(balloon.text);
    return texts;
}

} // namespace

void TestKorvoFailures::initTestCase()
{
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    TestGateway::trustTestCa();
}

void TestKorvoFailures::sameFailureIsShownOnce()
{
    KorvoHarness h(KorvoHarness::Gateway::NotListening);
    h.start();

    // Refused: a balloon, the disconnected look, the form usable again.
    QVERIFY(h.balloons.waitForCount(1));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    QCOMPARE(h.balloons.balloons[0].title, QStringLiteral("Error"));
    QCOMPARE(h.balloons.balloons[0].text, connectFailed);
    QCOMPARE(h.balloons.balloons[0].icon, balloonIconImage(QSystemTrayIcon::Critical));
    QCOMPARE(h.trayIcon()->toolTip(), disconnected);
    QCOMPARE(iconImage(h.trayIcon()->icon()),
             resourceIconImage(QStringLiteral(":/korvo_noconnect.png")));
    QVERIFY(h.groupBox()->isEnabled());
    QCOMPARE(h.connectBtn()->text(), QStringLiteral("Connect"));

    // From now on the gateway takes each connection and drops it at once: another failure.
    h.gateway.removeReply(QStringLiteral("hello"));
    QObject::connect(&h.gateway, &TestGateway::bytesReceived, &h.gateway,
                     [&] { h.gateway.abortConnection(); });
    QVERIFY(h.gateway.listen());
    QVERIFY(h.gateway.waitForConnection(1, 6000));
    QVERIFY(sinceFailure.elapsed() >= 2700); // a coarse timer may fire a little early

    // A different failure text: shown again. The same one on the next retry: not.
    QVERIFY(h.balloons.waitForCount(2));
    QCOMPARE(h.balloons.balloons[1].text, connectFailed);
    QVERIFY(h.gateway.waitForConnection(2, 6000));
    QVERIFY(waitForTooltip(h, disconnected));
    QTest::qWait(200);
    QCOMPARE(h.balloons.balloons.size(), 2);
}

void TestKorvoFailures::droppedSessionIsReportedWhenTheRetryFails()
{
    KorvoHarness h(KorvoHarness::Gateway::NotListening);
    h.start();
    QVERIFY(h.balloons.waitForCount(1)); // refused, before any sign-in

    answerSignIn(h.gateway);
    QVERIFY(h.gateway.listen());
    QVERIFY(waitForTooltip(h, signedIn));
    QCOMPARE(balloonTexts(h), QStringList({connectFailed, "Logged in"}));

    // The session drops: nothing shown yet.
    h.gateway.close();
    h.gateway.abortConnection();
    QVERIFY(waitForTooltip(h, disconnected));
    QTest::qWait(200);
    QCOMPARE(h.balloons.balloons.size(), 2);

    // The retry is refused with the text already reported: the late report shows anyway,
    // once; the retry after it stays silent, as that text was reported before.
    QVERIFY(h.balloons.waitForCount(3, 6000));
    QCOMPARE(h.balloons.balloons[2].text, connectionLost);
    QCOMPARE(h.balloons.balloons[2].icon, balloonIconImage(QSystemTrayIcon::Critical));
    QTest::qWait(3500);
    QCOMPARE(h.balloons.balloons.size(), 3);
}

void TestKorvoFailures::droppedSessionThenSuccessfulRetry()
{
    KorvoHarness h;
    answerSignIn(h.gateway);
    h.start();
    QVERIFY(waitForTooltip(h, signedIn));

    h.gateway.abortConnection();
    QVERIFY(waitForTooltip(h, disconnected));
    QVERIFY(h.gateway.waitForConnection(2, 6000));
    QVERIFY(waitForTooltip(h, signedIn));
    QCOMPARE(balloonTexts(h), QStringList({"Logged in", "Logged in"}));

    // The report is still pending: the next failure shows it at once and clears it, so the
    // failure of the session after that is again kept back.
    h.gateway.abortConnection();
    QVERIFY(h.balloons.waitForCount(3));
    QCOMPARE(h.balloons.balloons[2].text, connectionLost);
    QVERIFY(h.gateway.waitForConnection(3, 6000));
    QVERIFY(waitForTooltip(h, signedIn));
    h.gateway.abortConnection();
    QVERIFY(waitForTooltip(h, disconnected));
    QTest::qWait(200);
    QCOMPARE(balloonTexts(h), QStringList({"Logged in", "Logged in", connectionLost, "Logged in"}));
}

void TestKorvoFailures::disconnectWhileWaiting()
{
    KorvoHarness h(KorvoHarness::Gateway::NotListening);
    h.start();
    QVERIFY(h.balloons.waitForCount(1));

    QVERIFY(h.invoke("slotDisconnect"));
    QVERIFY(h.gateway.listen());
    QTest::qWait(4000);
    QCOMPARE(h.gateway.connectionCount(), 0);
    QCOMPARE(h.balloons.balloons.size(), 1);
    QCOMPARE(h.trayIcon()->toolTip(), disconnected);
}

void TestKorvoFailures::closingAResetLinkEndsTheCycle_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<bool>("noManual");
    QTest::addColumn<QStringList>("balloons");
    QTest::newRow("Disconnect") << QByteArray("slotDisconnect") << false
                                << QStringList({"Logged in"});
    QTest::newRow("login window") << QByteArray("slotShow") << false << QStringList({"Logged in"});
    QTest::newRow("nomanual error balloon")
            << QByteArray("slotShow") << true << QStringList({"Logged in", connectFailed});
}

// The gateway resets the session and the user ends it before the window has read the reset:
// the logout's write fails inside the window's own closing, which must not start a retry.
void TestKorvoFailures::closingAResetLinkEndsTheCycle()
{
    QFETCH(QByteArray, slot);
    QFETCH(bool, noManual);
    QFETCH(QStringList, balloons);

    KorvoHarness h;
    answerSignIn(h.gateway);
    KorvoOptions options = KorvoHarness::defaultOptions();
    options.noManual = noManual;
    h.start(options);
    QVERIFY(waitForTooltip(h, signedIn));
    QVERIFY(h.balloons.waitForCount(1));

    h.gateway.resetConnection();
    QThread::msleep(200); // the reset reaches the client's socket; its event loop stays still
    QVERIFY(h.invoke(slot.constData()));

    QTest::qWait(4000);
    QCOMPARE(h.gateway.connectionCount(), 1);
    QCOMPARE(balloonTexts(h), balloons);
    QCOMPARE(h.trayIcon()->toolTip(), disconnected);
}

void TestKorvoFailures::handStartedAttemptReplacesTheRetry()
{
    KorvoHarness h(KorvoHarness::Gateway::NotListening);
    h.start();
    QVERIFY(h.balloons.waitForCount(1));
    QElapsedTimer sinceFailure;
    sinceFailure.start();

    answerSignIn(h.gateway);
    QVERIFY(h.gateway.listen());
    h.connectBtn()->click();
    QVERIFY(waitForTooltip(h, signedIn, 10000));

    // Past the moment the retry, 3 s after the failure, would have laid its look over the session.
    QTest::qWait(qMax(0, int(4000 - sinceFailure.elapsed())));
    QCOMPARE(h.trayIcon()->toolTip(), signedIn);
    QCOMPARE(iconImage(h.trayIcon()->icon()), resourceIconImage(QStringLiteral(":/korvo.png")));
    QCOMPARE(h.gateway.connectionCount(), 1);
}

// Each look shows the one image built for it, not a new copy that Qt would cache again.
void TestKorvoFailures::looksReuseTheirImages()
{
    KorvoHarness h(KorvoHarness::Gateway::NotListening);
    h.start();
    const qint64 connecting = h.trayIcon()->icon().cacheKey();
    QVERIFY(waitForTooltip(h, disconnected));
    const qint64 failed = h.trayIcon()->icon().cacheKey();

    QVERIFY(h.invoke("slotConnectToHost"));
    QCOMPARE(h.trayIcon()->icon().cacheKey(), connecting);
    QVERIFY(waitForTooltip(h, disconnected));
    QCOMPARE(h.trayIcon()->icon().cacheKey(), failed);
}

void TestKorvoFailures::emptyAddress()
{
    KorvoHarness h;
    h.start();
    QVERIFY(h.gateway.waitForConnection(1));
    h.connectBtn()->click(); // Disconnect
    QVERIFY(h.gateway.waitForDisconnected());

    auto *address = h.settingsDialog()->findChild<QLineEdit *>(QStringLiteral("addressInput"));
    QVERIFY(address);
    address->clear();
    h.connectBtn()->click();

    QCOMPARE(h.balloons.balloons.size(), 1);
    QCOMPARE(h.balloons.balloons[0].title, QStringLiteral("Warning"));
    QCOMPARE(h.balloons.balloons[0].text, QStringLiteral("Server address is not speciefied."));
    QCOMPARE(h.balloons.balloons[0].icon, balloonIconImage(QSystemTrayIcon::Warning));
    QVERIFY(h.settingsDialog()->isVisible());
    QCOMPARE(h.trayIcon()->toolTip(), disconnected);
    QCOMPARE(h.connectBtn()->text(), QStringLiteral("Connect"));
    QTest::qWait(3500);
    QCOMPARE(h.gateway.connectionCount(), 1);

    // The address typed into the dialog counts at the next attempt.
    address->setText(QStringLiteral("127.0.0.1"));
    h.connectBtn()->click();
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Try connect to 127.0.0.1"));
    QVERIFY(h.gateway.waitForConnection(2));
}

void TestKorvoFailures::trayActivation_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("disconnectFirst");
    QTest::addColumn<bool>("attempt");

    QTest::newRow("double click, disconnected")
            << int(QSystemTrayIcon::DoubleClick) << true << true;
    QTest::newRow("single click, disconnected") << int(QSystemTrayIcon::Trigger) << true << false;
    QTest::newRow("middle click, disconnected")
            << int(QSystemTrayIcon::MiddleClick) << true << false;
    QTest::newRow("menu request, disconnected") << int(QSystemTrayIcon::Context) << true << false;
    QTest::newRow("double click, signing in")
            << int(QSystemTrayIcon::DoubleClick) << false << false;
}

void TestKorvoFailures::trayActivation()
{
    QFETCH(int, reason);
    QFETCH(bool, disconnectFirst);
    QFETCH(bool, attempt);

    KorvoHarness h;
    h.start(); // "authByIp" goes unanswered: the window waits in that step
    QVERIFY(h.gateway.waitForReceived(R"({"type":"authByIp"})"));
    if (disconnectFirst) {
        QVERIFY(h.invoke("slotDisconnect"));
        QVERIFY(h.gateway.waitForDisconnected());
    }
    const QString tooltip = h.trayIcon()->toolTip();

    emit h.trayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
    if (attempt) {
        QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Try connect to 127.0.0.1"));
        QVERIFY(h.gateway.waitForConnection(2));
    } else {
        QTest::qWait(300);
        QCOMPARE(h.trayIcon()->toolTip(), tooltip);
        QCOMPARE(h.gateway.connectionCount(), 1);
    }
}

// Last: it runs the application's own event loop until Quit ends it.
void TestKorvoFailures::quitWhileSignedIn()
{
    KorvoHarness h;
    answerSignIn(h.gateway);
    h.start();
    QVERIFY(waitForTooltip(h, signedIn));

    QTimer::singleShot(0, h.korvo, [&] { h.menuAction(QStringLiteral("Quit"))->trigger(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);
    guard.stop();

    // No logout: the link is just closed, and the look stays.
    QVERIFY(h.gateway.waitForDisconnected());
    QCOMPARE(h.gateway.lastConnection(),
             QByteArray(R"({"type":"hello"}{"type":"starttls"})"
                        R"({"type":"authByIp"})"));
    QCOMPARE(h.trayIcon()->toolTip(), signedIn);
}

QTEST_MAIN(TestKorvoFailures)
#include "tst_korvo_failures.moc"
