/*
 * Drives the tray client through a test harness against a local gateway and checks, byte for byte,
 * what the client sends over a connection on each sign-in path. Each test builds a fresh
 * KorvoHarness, gives the gateway canned replies per request type, starts the client with chosen
 * options, then waits on the tooltip, window visibility, balloons or gateway state. The recorded
 * wire is then compared with concatenations of the request constants below, beginning with the
 * hello and starttls handshake. Some tests call private slots by name through invoke to reach
 * states the user interface alone does not reach.
 */
#include "korvoharness.h"
#include "workstation.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

// The sign-in sequence on the wire, the session's requests and the looks along the way.
class TestKorvoSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void signInPaths_data();
    void signInPaths();
    void noManualEndsWithoutRetry();
    void loginWindowLeadsToPasswordSignIn();
    void emptyCredentialsAreStillSent();
    void changeUser_data();
    void changeUser();
    void signedInAndDisconnectedLooks();
    void userNameIsShownUnchanged();
    void sessionRequests_data();
    void sessionRequests();
    void noRequestsWhileNotSignedIn();
    void encryptedOutsideStartTls();
    void repliesBeforeTlsAreIgnored_data();
    void repliesBeforeTlsAreIgnored();
    void connectedWhileSignedIn();
};

namespace {

// Requests as the gateway records them; expected wires are plain concatenations, so the client's
// messages must arrive back to back with nothing between them.
const QByteArray hello = R"({"type":"hello"})";
const QByteArray startTls = R"({"type":"starttls"})";
const QByteArray authByIp = R"({"type":"authByIp"})";
const QByteArray logout = R"({"type":"logout"})";
const QByteArray stat = R"({"type":"stat"})";
const QByteArray proto = R"({"type":"proto"})";
// Every connection in these tests opens with these two steps, so each expected wire starts with
// handshake.
const QByteArray handshake = hello + startTls;

QByteArray authByDomain()
{
    // The login is whatever domainUserName() returns, taken as Latin-1, so the expectation matches
    // on any account the tests run under.
    return R"({"type":"authByDomain","login":")" + domainUserName().toLatin1() + R"("})";
}

QByteArray authByLogin(const QByteArray &login, const QByteArray &pwd)
{
    // Builds the expected password request; pwd is exactly what the client sends, which is
    // secretDigest after "secret" is typed and empty when no password was typed.
    return R"({"type":"authByLogin","login":")" + login + R"(","pwd":")" + pwd + R"("})";
}

// loginWindowLeadsToPasswordSignIn types "secret" into the password field and expects this value,
// not the typed text, in pwd.
const QByteArray secretDigest = "5eb65d433a752f20d1da4eb86c784c8a"; // MD5 of "secret"

// The window signed in by IP address as 10.0.0.1.
void signInByIp(KorvoHarness &h, const KorvoOptions &options = KorvoHarness::defaultOptions())
{
    // Set before start so the reply is ready when the client's authByIp arrives; the ip field is
    // what the tooltip then names.
    h.gateway.setReply(QStringLiteral("authByIp"),
                       reply("authByIp", "true", R"(,"ip":"10.0.0.1")"));
    h.start(options);
}

bool waitForSignIn(KorvoHarness &h,
                   const QString &tooltip = QStringLiteral("Connected from 10.0.0.1"))
{
    // Sign-in is detected through the tray tooltip, which names the ip from the accepting reply;
    // the wait gives up after 5000 ms.
    return QTest::qWaitFor([&] { return h.trayIcon()->toolTip() == tooltip; }, 5000);
}

// The login window after refused automatic sign-ins, with the connection closed.
bool openLoginWindow(KorvoHarness &h)
{
    KorvoOptions options = KorvoHarness::defaultOptions();
    // With domain sign-in off and IP refused, no automatic method is left, so the client falls
    // back to the login window, as the "nodomain, ip refused" row of signInPaths shows.
    options.noDomain = true;
    h.gateway.setReply(QStringLiteral("authByIp"), reply("authByIp", "false"));
    h.start(options);
    // Both are required so that the next Connect starts a new connection instead of reusing the
    // one that was refused.
    return QTest::qWaitFor([&] { return h.korvo->isVisible(); }, 5000)
            && h.gateway.waitForDisconnected();
}

} // namespace

void TestKorvoSignIn::initTestCase()
{
    // Tooltips, menus and balloons all need a system tray, so without one the whole run stops
    // here.
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    TestGateway::trustTestCa();
}

// noAuto skips IP sign-in and noDomain skips domain sign-in; wire is the whole expected connection
// and signedIn tells whether it ends signed in.
void TestKorvoSignIn::signInPaths_data()
{
    QTest::addColumn<bool>("noAuto");
    QTest::addColumn<bool>("noDomain");
    QTest::addColumn<QByteArray>("ipReply");
    QTest::addColumn<QByteArray>("domainReply");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("signedIn");

    const QByteArray ipYes = reply("authByIp", "true", R"(,"ip":"10.0.0.1")");
    const QByteArray ipNo = reply("authByIp", "false");
    const QByteArray domainYes = reply("authByDomain", "true", R"(,"ip":"10.0.0.1")");
    const QByteArray domainNo = reply("authByDomain", "false");

    // IP accepted: the domain request is never sent, even though a domain reply is set.
    QTest::newRow("ip accepted") << false << false << ipYes << domainNo << handshake + authByIp
                                 << true;
    QTest::newRow("ip refused, domain accepted")
            << false << false << ipNo << domainYes << handshake + authByIp + authByDomain() << true;
    // Both refused: the client logs out on the same connection before showing the login window.
    QTest::newRow("both refused") << false << false << ipNo << domainNo
                                  << handshake + authByIp + authByDomain() + logout << false;
    QTest::newRow("noauto, domain accepted")
            << true << false << ipYes << domainYes << handshake + authByDomain() << true;
    QTest::newRow("noauto, domain refused")
            << true << false << ipYes << domainNo << handshake + authByDomain() + logout << false;
    // domainYes is set here but never asked for, because noDomain removes that step.
    QTest::newRow("nodomain, ip refused")
            << false << true << ipNo << domainYes << handshake + authByIp + logout << false;
    // Both replies would accept, yet with both methods off no sign-in request goes out, only
    // logout.
    QTest::newRow("noauto nodomain")
            << true << true << ipYes << domainYes << handshake + logout << false;
}

void TestKorvoSignIn::signInPaths()
{
    QFETCH(bool, noAuto);
    QFETCH(bool, noDomain);
    QFETCH(QByteArray, ipReply);
    QFETCH(QByteArray, domainReply);
    QFETCH(QByteArray, wire);
    QFETCH(bool, signedIn);

    KorvoHarness h;
    h.gateway.setReply(QStringLiteral("authByIp"), ipReply);
    h.gateway.setReply(QStringLiteral("authByDomain"), domainReply);
    KorvoOptions options = KorvoHarness::defaultOptions();
    options.noAuto = noAuto;
    options.noDomain = noDomain;
    Korvo *korvo = h.start(options);

    // After a sign-in the login window must stay hidden.
    if (signedIn) {
        QVERIFY(waitForSignIn(h));
        QVERIFY(!korvo->isVisible());
    } else {
        // The login window takes over: logged out, closed, shown, and no retry.
        QTRY_VERIFY(korvo->isVisible());
        QVERIFY(h.gateway.waitForDisconnected());
        QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Disconnected"));
        QCOMPARE(h.connectBtn()->text(), QStringLiteral("Connect"));
        QVERIFY(h.groupBox()->isEnabled());
    }
    // One connection on every row: a refusal does not lead to a reconnect.
    QCOMPARE(h.gateway.lastConnection(), wire);
    QCOMPARE(h.gateway.connectionCount(), 1);
    // Both lines appear on every path, so TLS completes before any sign-in request or logout.
    QVERIFY(h.messages.lines().contains(QStringLiteral("Connected to the server")));
    QVERIFY(h.messages.lines().contains(QStringLiteral("Encrypted")));
}

void TestKorvoSignIn::noManualEndsWithoutRetry()
{
    KorvoHarness h;
    KorvoOptions options = KorvoHarness::defaultOptions();
    // With all three methods off there is nothing to try, not even the login window.
    options.noAuto = options.noDomain = options.noManual = true;
    Korvo *korvo = h.start(options);

    // The error balloon comes first; the link closes after the logout is sent.
    QVERIFY(h.balloons.waitForCount(1));
    QVERIFY(h.gateway.waitForDisconnected());
    QCOMPARE(h.gateway.lastConnection(), handshake + logout);
    QCOMPARE(h.balloons.balloons[0].title, QStringLiteral("Error"));
    QCOMPARE(h.balloons.balloons[0].text, QStringLiteral("Can't connect to the server"));
    QCOMPARE(h.balloons.balloons[0].icon, balloonIconImage(QSystemTrayIcon::Critical));
    QVERIFY(!korvo->isVisible());
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Disconnected"));

    // No retry follows; each Connect ends the same way.
    QTest::qWait(3500);
    QCOMPARE(h.gateway.connectionCount(), 1);
    // Connect from the menu repeats the whole attempt: a second balloon, the same wire and a
    // second connection.
    h.menuAction(QStringLiteral("Connect"))->trigger();
    QVERIFY(h.balloons.waitForCount(2));
    QVERIFY(h.gateway.waitForDisconnected());
    QCOMPARE(h.gateway.lastConnection(), handshake + logout);
    QCOMPARE(h.gateway.connectionCount(), 2);
}

void TestKorvoSignIn::loginWindowLeadsToPasswordSignIn()
{
    KorvoHarness h;
    QVERIFY(openLoginWindow(h));
    // Set after the automatic attempts failed, so only the password sign-in sees this reply.
    h.gateway.setReply(QStringLiteral("authByLogin"),
                       reply("authByLogin", "true", R"(,"ip":"10.0.0.2")"));

    // keyClicks goes through the widgets, so the client reads the fields just as a user would have
    // filled them.
    QTest::keyClicks(h.loginInput(), QStringLiteral("user"));
    QTest::keyClicks(h.passwordInput(), QStringLiteral("secret"));
    h.connectBtn()->click();
    QVERIFY(waitForSignIn(h, QStringLiteral("User user connected from 10.0.0.2")));
    // The password leaves as its digest; the typed text never appears on the wire.
    QCOMPARE(h.gateway.lastConnection(), handshake + authByLogin("user", secretDigest));
    QVERIFY(!h.korvo->isVisible());
    QVERIFY(h.menuAction(QStringLiteral("Change user"))->isVisible());

    // A retry after a failure signs in by password again, with the same digest.
    h.gateway.abortConnection();
    QVERIFY(h.gateway.waitForConnection(3, 6000));
    QVERIFY(waitForSignIn(h, QStringLiteral("User user connected from 10.0.0.2")));
    QCOMPARE(h.gateway.lastConnection(), handshake + authByLogin("user", secretDigest));

    // Disconnect ends that: the next Connect tries the automatic methods again.
    h.connectBtn()->click();
    QVERIFY(h.gateway.waitForDisconnected());
    QVERIFY(h.gateway.lastConnection().endsWith(logout));
    // IP now accepts; if the password path were still remembered, the wire would show authByLogin
    // instead of authByIp.
    h.gateway.setReply(QStringLiteral("authByIp"),
                       reply("authByIp", "true", R"(,"ip":"10.0.0.1")"));
    h.connectBtn()->click();
    QVERIFY(waitForSignIn(h));
    QCOMPARE(h.gateway.lastConnection(), handshake + authByIp);
}

void TestKorvoSignIn::emptyCredentialsAreStillSent()
{
    KorvoHarness h;
    QVERIFY(openLoginWindow(h));
    // Connect is clicked with both fields untouched.
    h.connectBtn()->click();
    // The request still goes out, with an empty pwd instead of a digest of the empty string.
    QVERIFY(h.gateway.waitForReceived(authByLogin("", "")));
    QCOMPARE(h.gateway.lastConnection(), handshake + authByLogin("", ""));
}

void TestKorvoSignIn::changeUser_data()
{
    // noLogout decides whether Change user is offered after a password sign-in.
    QTest::addColumn<bool>("noLogout");
    QTest::newRow("change user offered") << false;
    QTest::newRow("nologout") << true;
}

void TestKorvoSignIn::changeUser()
{
    QFETCH(bool, noLogout);

    KorvoHarness h;
    KorvoOptions options = KorvoHarness::defaultOptions();
    options.noDomain = true;
    options.noLogout = noLogout;
    h.gateway.setReply(QStringLiteral("authByIp"), reply("authByIp", "false"));
    h.gateway.setReply(QStringLiteral("authByLogin"),
                       reply("authByLogin", "true", R"(,"ip":"10.0.0.2")"));
    Korvo *korvo = h.start(options);
    QTRY_VERIFY(korvo->isVisible());
    QVERIFY(h.gateway.waitForDisconnected());
    // Change user stays hidden while not signed in.
    QVERIFY(!h.menuAction(QStringLiteral("Change user"))->isVisible());

    // Only a login is typed, so the later requests carry an empty pwd.
    QTest::keyClicks(h.loginInput(), QStringLiteral("user"));
    h.connectBtn()->click();
    QVERIFY(waitForSignIn(h, QStringLiteral("User user connected from 10.0.0.2")));
    QAction *changeUserAction = h.menuAction(QStringLiteral("Change user"));
    // The action is visible only when noLogout is off; the nologout row ends here.
    QCOMPARE(changeUserAction->isVisible(), !noLogout);
    if (noLogout)
        return;

    // Change user: the window in front, logged out, and the next Connect by password.
    changeUserAction->trigger();
    QVERIFY(korvo->isVisible());
    QVERIFY(h.gateway.waitForDisconnected());
    QVERIFY(h.gateway.lastConnection().endsWith(logout));
    QVERIFY(!changeUserAction->isVisible());
    h.connectBtn()->click();
    // Connect opens a new connection, and the remembered login is sent without automatic attempts
    // first.
    QVERIFY(h.gateway.waitForConnection(3));
    QVERIFY(waitForSignIn(h, QStringLiteral("User user connected from 10.0.0.2")));
    QCOMPARE(h.gateway.lastConnection(), handshake + authByLogin("user", ""));
}

void TestKorvoSignIn::signedInAndDisconnectedLooks()
{
    KorvoHarness h;
    signInByIp(h);
    QVERIFY(waitForSignIn(h));

    QCOMPARE(h.statisticDialog()->status(), QStringLiteral("Connected from 10.0.0.1"));
    QCOMPARE(iconImage(h.trayIcon()->icon()), resourceIconImage(QStringLiteral(":/korvo.png")));
    // Empty because no stat reply has arrived yet.
    QVERIFY(h.statisticText().isEmpty());
    QCOMPARE(h.connectBtn()->text(), QStringLiteral("Disconnect"));
    // The credential fields are locked while signed in and unlocked once disconnected.
    QVERIFY(!h.groupBox()->isEnabled());
    QCOMPARE(h.drawnMenu(), QStringList({"Disconnect", "Status", "-", "Settings", "-", "Quit"}));
    // Sign-in shows exactly one information balloon, titled with the ip.
    QVERIFY(h.balloons.waitForCount(1));
    QCOMPARE(h.balloons.balloons[0].title, QStringLiteral("10.0.0.1"));
    QCOMPARE(h.balloons.balloons[0].text, QStringLiteral("Logged in"));
    QCOMPARE(h.balloons.balloons[0].icon, balloonIconImage(QSystemTrayIcon::Information));

    // Disconnect from the menu: one logout, then the disconnected look.
    h.menuAction(QStringLiteral("Disconnect"))->trigger();
    QVERIFY(h.gateway.waitForDisconnected());
    // The logout is appended to the same connection that signed in.
    QCOMPARE(h.gateway.lastConnection(), handshake + authByIp + logout);
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Disconnected"));
    QCOMPARE(h.statisticDialog()->status(), QStringLiteral("Disconnected"));
    QCOMPARE(iconImage(h.trayIcon()->icon()),
             resourceIconImage(QStringLiteral(":/korvo_noconnect.png")));
    QCOMPARE(h.connectBtn()->text(), QStringLiteral("Connect"));
    QVERIFY(h.groupBox()->isEnabled());
    QCOMPARE(h.drawnMenu(), QStringList({"Connect", "Status", "-", "Settings", "-", "Quit"}));

    // A second disconnected look on a closed link sends nothing.
    QVERIFY(h.invoke("slotDisconnect"));
    QTest::qWait(100);
    QCOMPARE(h.gateway.connectionCount(), 1);
    QCOMPARE(h.balloons.balloons.size(), 1);
}

void TestKorvoSignIn::userNameIsShownUnchanged()
{
    KorvoHarness h;
    QVERIFY(openLoginWindow(h));
    h.gateway.setReply(QStringLiteral("authByLogin"),
                       reply("authByLogin", "true", R"(,"ip":"10.0.0.2")"));
    // setText is used because the % signs must reach the field unchanged; %1 and %2 in the name
    // would show up changed if the name were substituted into a format string.
    h.loginInput()->setText(QStringLiteral("a%2b%1"));
    h.connectBtn()->click();
    QVERIFY(waitForSignIn(h, QStringLiteral("User a%2b%1 connected from 10.0.0.2")));
    QCOMPARE(h.statisticDialog()->status(), QStringLiteral("User a%2b%1 connected from 10.0.0.2"));
}

void TestKorvoSignIn::sessionRequests_data()
{
    // noUpdate removes the version query and leaves the status requests in place.
    QTest::addColumn<bool>("noUpdate");
    QTest::newRow("version query") << false;
    QTest::newRow("noupdate") << true;
}

void TestKorvoSignIn::sessionRequests()
{
    QFETCH(bool, noUpdate);

    KorvoHarness h;
    KorvoOptions options = KorvoHarness::defaultOptions();
    options.noUpdate = noUpdate;
    signInByIp(h, options);
    QVERIFY(waitForSignIn(h));

    // While signed in, each timeout sends one stat request.
    QVERIFY(h.invoke("slotTimeout"));
    QVERIFY(h.gateway.waitForReceived(handshake + authByIp + stat));
    QVERIFY(h.invoke("slotProtoVersion"));
    // Opening the status dialog sends another stat.
    QVERIFY(h.invoke("slotStatistic"));
    QVERIFY(h.statisticDialog()->isVisible());
    // Worked out: with updates on, handshake, authByIp, stat, proto, stat; with noUpdate, the same
    // without proto.
    const QByteArray expected = handshake + authByIp + stat + (noUpdate ? "" : proto) + stat;
    QVERIFY(h.gateway.waitForReceived(expected));
    // The short wait lets any extra request arrive, so the exact comparison catches it.
    QTest::qWait(100);
    QCOMPARE(h.gateway.lastConnection(), expected);
}

void TestKorvoSignIn::noRequestsWhileNotSignedIn()
{
    KorvoHarness h;
    // The server refuses TLS: the window waits in the TLS step, connected but not signed in.
    h.gateway.setReply(QStringLiteral("starttls"), reply("starttls", "false"));
    h.start();
    QVERIFY(h.gateway.waitForReceived(handshake));
    QTRY_VERIFY(h.messages.lines().contains(QStringLiteral("Can't start TLS session!")));

    // Each of these three slots sends a request when signed in; here none may go out.
    QVERIFY(h.invoke("slotTimeout"));
    QVERIFY(h.invoke("slotProtoVersion"));
    QVERIFY(h.invoke("slotStatistic"));
    QVERIFY(h.statisticDialog()->isVisible());
    QTest::qWait(200);
    QCOMPARE(h.gateway.lastConnection(), handshake);
    // The link stays open and the tooltip stays in its trying state.
    QVERIFY(h.gateway.isConnected());
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Try connect to 127.0.0.1"));
}

void TestKorvoSignIn::encryptedOutsideStartTls()
{
    KorvoHarness h;
    h.start(); // "authByIp" goes unanswered: the window waits in that step
    QVERIFY(h.gateway.waitForReceived(handshake + authByIp));
    // Cleared so that only the slot's own messages are compared.
    h.messages.clear();

    // An encrypted signal outside the starttls step is logged, then rejected as a protocol error,
    // and sends nothing.
    QVERIFY(h.invoke("slotEncrypted"));
    QCOMPARE(h.messages.lines(), QStringList({"Encrypted", "Bad login proto"}));
    QTest::qWait(200);
    QCOMPARE(h.gateway.lastConnection(), handshake + authByIp);
}

void TestKorvoSignIn::repliesBeforeTlsAreIgnored_data()
{
    // A reply the gateway sends while the client still waits for hello, before any TLS.
    QTest::addColumn<QByteArray>("forged");
    const QByteArray ip = R"(,"ip":"6.6.6.6")";
    QTest::newRow("authByIp") << reply("authByIp", "true", ip);
    QTest::newRow("authByDomain") << reply("authByDomain", "true", ip);
    QTest::newRow("authByLogin") << reply("authByLogin", "true", ip);
    QTest::newRow("stat") << reply("stat", "true", R"(,"short":"UGF5IGhlcmU=")");
    QTest::newRow("newer proto") << reply("proto", "true", R"(,"version":"999999")");
    QTest::newRow("baloon") << QByteArray(R"({"type":"baloon","title":"Pay here","msg":"now"})");
    QTest::newRow("unknown type") << reply("nonsense", "true");
}

// Before TLS the peer is unverified: a sign-in, a report or a notice it sends then counts for
// nothing, and the handshake goes on as if it had not been sent.
void TestKorvoSignIn::repliesBeforeTlsAreIgnored()
{
    QFETCH(QByteArray, forged);

    KorvoHarness h;
    // Without a hello reply the client waits at that step, so the test decides when it is answered
    // and what arrives first.
    h.gateway.removeReply(QStringLiteral("hello"));
    h.start();
    QVERIFY(h.gateway.waitForReceived(hello));
    // Snapshot of the menu, to show that the forged reply changes none of it.
    const QStringList menu = h.drawnMenu();

    h.gateway.send(forged);
    QTRY_VERIFY(h.messages.lines().contains(QStringLiteral("Reply before TLS ignored")));
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Try connect to 127.0.0.1"));
    QCOMPARE(h.drawnMenu(), menu);
    QCOMPARE(h.statisticText(), QString());
    // The link is still unencrypted after the forged reply.
    QVERIFY(!h.gateway.isEncrypted());

    // Nothing went out in between: the next thing on the wire is the handshake's own step.
    h.gateway.send(hello);
    QVERIFY(h.gateway.waitForReceived(handshake));
    QVERIFY(h.gateway.waitForEncrypted());
    QVERIFY(h.gateway.waitForReceived(handshake + authByIp));
    QCOMPARE(h.gateway.lastConnection(), handshake + authByIp);
    // A forged baloon notice produces no balloon.
    QCOMPARE(h.balloons.balloons.size(), 0);
}

void TestKorvoSignIn::connectedWhileSignedIn()
{
    KorvoHarness h;
    signInByIp(h);
    QVERIFY(waitForSignIn(h));
    h.messages.clear();

    // A second connected signal while signed in only logs the line and keeps the session.
    QVERIFY(h.invoke("slotConnected"));
    QCOMPARE(h.messages.lines(), QStringList({"Connected to the server"}));
    QVERIFY(h.invoke("slotTimeout")); // still signed in: the status request goes out
    QVERIFY(h.gateway.waitForReceived(handshake + authByIp + stat));
    QCOMPARE(h.gateway.lastConnection(), handshake + authByIp + stat);
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Connected from 10.0.0.1"));
}

QTEST_MAIN(TestKorvoSignIn)
#include "tst_korvo_signin.moc"
