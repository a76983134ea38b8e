/*
 * Qt Test cases that drive the tray client through KorvoHarness against a TestGateway and check
 * how it reacts to each message the gateway sends, including replies that arrive at the wrong step
 * of the sign-in. The helper reach brings a fresh harness to one of the five Step values by
 * setting gateway replies and options, waits until the expected bytes have arrived on the wire,
 * then clears the message log so each test sees only its own lines. The tests then send or deliver
 * one message and compare the tooltip, the balloons, the tray menu entries, the bytes the client
 * wrote and the log. The data-driven cases pair a _data slot that adds rows with a slot that reads
 * them through QFETCH.
 */
#include "korvoharness.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// What the window does with each message the gateway sends, in and out of turn.
class TestKorvoMessages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void undecodableTextIsOnlyLogged();
    void replyWrittenInPieces();
    void repliesOutOfTurnAreIgnored_data();
    void repliesOutOfTurnAreIgnored();
    void ipSignInAcceptedDuringDomainStep();
    void signInWhileSignedIn_data();
    void signInWhileSignedIn();
    void refusedPasswordSignIn();
    void refusedPasswordSignInWhileSignedIn();
    void statusReport_data();
    void statusReport();
    void statusLinesShowAmpersands_data();
    void statusLinesShowAmpersands();
    void longReportOverTls();
    void nextReportDestroysTheLastOnesEntries();
    void refusedReportChangesNothing();
    void newVersion_data();
    void newVersion();
    void notices_data();
    void notices();
    void unknownTypes_data();
    void unknownTypes();
};

namespace {

// The wire record of a connection is compared against sums of these constants: handshake +
// authByIp means the client wrote nothing after its IP sign-in request.
const QByteArray handshake = R"({"type":"hello"}{"type":"starttls"})";
const QByteArray authByIp = R"({"type":"authByIp"})";
const QByteArray logout = R"({"type":"logout"})";
// The Base colour both sign-in fields must carry, in every colour group, after a password sign-in
// is refused.
const QColor errorTint(0xFF, 0xCC, 0xCC);

// Data rows store a Step as int, and the test turns it back with Step(step).
enum class Step { StartTls, AuthByIp, AuthByDomain, SignedIn, Disconnected };

// The window connected and waiting at a step of the sign-in, signed in, or disconnected.
bool reach(KorvoHarness &h, Step step)
{
    KorvoOptions options = KorvoHarness::defaultOptions();
    QByteArray wire = handshake;
    switch (step) {
    // The gateway refuses TLS, so the client stops at this step; that refusal shows only in the
    // log, which is checked below.
    case Step::StartTls:
        h.gateway.setReply(QStringLiteral("starttls"), reply("starttls", "false"));
        break;
    // No authByIp reply is set for these steps, so the request stays unanswered and the window
    // waits in the IP step; Disconnected then ends the link from there.
    case Step::AuthByIp:
    case Step::Disconnected:
        wire += authByIp;
        break;
    case Step::AuthByDomain:
        // With noAuto the client goes to the domain sign-in. The expected wire stops after the
        // type field with no closing brace, because the request goes on with more fields.
        options.noAuto = true;
        wire += R"({"type":"authByDomain")";
        break;
    case Step::SignedIn:
        h.gateway.setReply(QStringLiteral("authByIp"),
                           reply("authByIp", "true", R"(,"ip":"10.0.0.1")"));
        wire += authByIp;
        break;
    }
    h.start(options);
    // A false result makes the caller's QVERIFY fail, so no test runs from a step it never
    // reached.
    if (!h.gateway.waitForReceived(wire))
        return false;
    // Waits up to 5000 ms for the TLS refusal line, because the client writes nothing more on the
    // wire that would mark this step.
    if (step == Step::StartTls
        && !QTest::qWaitFor(
                [&] {
                    return h.messages.lines().contains(QStringLiteral("Can't start TLS session!"));
                },
                5000))
        return false;
    // The "Logged in" balloon marks the end of the sign-in, so tests that start here count their
    // own balloons from index 1.
    if (step == Step::SignedIn && !h.balloons.waitForCount(1))
        return false;
    if (step == Step::Disconnected) {
        // The client closes the link itself; waiting for the gateway to see the close keeps late
        // socket events out of the test.
        h.invoke("slotDisconnect");
        if (!h.gateway.waitForDisconnected())
            return false;
    }
    // Lets pending events settle before the log is cleared, so lines from the sign-in cannot leak
    // into tests that expect an empty log.
    QTest::qWait(50);
    h.messages.clear();
    return true;
}

// The short text goes out as base64 of its UTF-8, but detailedJson is pasted raw inside a JSON
// string, so it must already be escaped: the bytes d\nd give the statistic "d", newline, "d".
QByteArray statReply(const QString &shortText, const QByteArray &detailedJson)
{
    return reply("stat", "true",
                 R"(,"short":")" + shortText.toUtf8().toBase64() + R"(","detailed":")"
                         + detailedJson + '"');
}

// Separators become "-", so a whole menu layout can be compared as one string list.
QStringList entryTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The entries that follow the report's lines. "Change user" is in the action list even while
// hidden; drawnMenu leaves it out.
const QStringList fixedPart
        = {"-", "Disconnect", "Change user", "Status", "-", "Settings", "-", "Quit"};

} // namespace

void TestKorvoMessages::initTestCase()
{
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    TestGateway::trustTestCa();
}

void TestKorvoMessages::undecodableTextIsOnlyLogged()
{
    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));
    const QStringList menuBefore = entryTexts(h.trayMenu()->actions());

    // The JSON is cut off after "msg":, so parsing fails. QTRY waits because send goes through the
    // socket.
    h.gateway.send(R"({"type":"baloon","title":"T","msg":})");
    QTRY_COMPARE(h.messages.lines(), QStringList({"Can't parse JSON"}));
    QVERIFY(h.deliver("not json"));
    // Compared right after deliver without a wait, so the delivered bytes are handled before
    // deliver returns.
    QCOMPARE(h.messages.lines(), QStringList({"Can't parse JSON", "Can't parse JSON"}));

    QTest::qWait(100);
    // Nothing else may change: no balloon, same tooltip and menu, the link stays open and the
    // client writes nothing.
    QCOMPARE(h.balloons.balloons.size(), 1);
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Connected from 10.0.0.1"));
    QCOMPARE(entryTexts(h.trayMenu()->actions()), menuBefore);
    QVERIFY(h.gateway.isConnected());
    QCOMPARE(h.gateway.lastConnection(), handshake + authByIp);
}

void TestKorvoMessages::replyWrittenInPieces()
{
    KorvoHarness h;
    // Without this reply the gateway does not answer hello by itself, and the test sends the
    // answer one byte per part.
    h.gateway.removeReply(QStringLiteral("hello"));
    h.start();
    QVERIFY(h.gateway.waitForReceived(R"({"type":"hello"})"));

    QList<QByteArray> bytes;
    for (const char byte : QByteArray(R"({"type":"hello"})"))
        bytes.append(QByteArray(1, byte));
    h.gateway.sendInParts(bytes, 20);
    // The client can write starttls only after it has put the sixteen single bytes back together
    // into one hello.
    QVERIFY(h.gateway.waitForReceived(handshake));
    QVERIFY(!h.messages.lines().contains(QStringLiteral("Can't parse JSON")));
}

void TestKorvoMessages::repliesOutOfTurnAreIgnored_data()
{
    // Each row pairs a step with a reply that does not belong to it.
    QTest::addColumn<int>("step");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("second hello while starting TLS")
            << int(Step::StartTls) << QByteArray(R"({"type":"hello"})");
    QTest::newRow("hello while signing in")
            << int(Step::AuthByIp) << QByteArray(R"({"type":"hello"})");
    QTest::newRow("positive starttls while disconnected")
            << int(Step::Disconnected) << reply("starttls", "true");
    QTest::newRow("positive starttls while signing in")
            << int(Step::AuthByIp) << reply("starttls", "true");
    QTest::newRow("refused ip sign-in in the domain step")
            << int(Step::AuthByDomain) << reply("authByIp", "false");
    QTest::newRow("refused domain sign-in in the ip step")
            << int(Step::AuthByIp) << reply("authByDomain", "false");
    QTest::newRow("refused ip sign-in while signed in")
            << int(Step::SignedIn) << reply("authByIp", "false");
}

void TestKorvoMessages::repliesOutOfTurnAreIgnored()
{
    QFETCH(int, step);
    QFETCH(QByteArray, message);

    KorvoHarness h;
    QVERIFY(reach(h, Step(step)));
    const QByteArray wire = h.gateway.lastConnection();
    const QString tooltip = h.trayIcon()->toolTip();
    const qsizetype balloons = h.balloons.balloons.size();

    QVERIFY(h.deliver(message));
    QTest::qWait(200);
    // A reply out of turn must leave every visible thing as it was: no write, no tooltip or
    // balloon change, no log line, no window.
    QCOMPARE(h.gateway.lastConnection(), wire);
    QCOMPARE(h.trayIcon()->toolTip(), tooltip);
    QCOMPARE(h.balloons.balloons.size(), balloons);
    QCOMPARE(h.messages.lines(), QStringList());
    QVERIFY(!h.korvo->isVisible());
}

void TestKorvoMessages::ipSignInAcceptedDuringDomainStep()
{
    KorvoHarness h;
    QVERIFY(reach(h, Step::AuthByDomain));
    // Unlike a refused one, an accepted IP sign-in is taken even while the client waits in the
    // domain step.
    h.gateway.send(reply("authByIp", "true", R"(,"ip":"10.0.0.7")"));
    QTRY_COMPARE(h.trayIcon()->toolTip(), QStringLiteral("Connected from 10.0.0.7"));
}

void TestKorvoMessages::signInWhileSignedIn_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("noLogout");
    QTest::addColumn<bool>("changeUser");

    // Only a password sign-in shows "Change user", and not when noLogout is set.
    QTest::newRow("ip") << QByteArray("authByIp") << false << false;
    QTest::newRow("domain") << QByteArray("authByDomain") << false << false;
    QTest::newRow("password") << QByteArray("authByLogin") << false << true;
    QTest::newRow("password, nologout") << QByteArray("authByLogin") << true << false;
}

void TestKorvoMessages::signInWhileSignedIn()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, noLogout);
    QFETCH(bool, changeUser);

    KorvoHarness h;
    KorvoOptions options = KorvoHarness::defaultOptions();
    options.noLogout = noLogout;
    h.gateway.setReply(QStringLiteral("authByIp"),
                       reply("authByIp", "true", R"(,"ip":"10.0.0.1")"));
    h.start(options);
    QVERIFY(h.balloons.waitForCount(1));

    // The look stays as it is: no balloon, same tooltip; only "Change user" may appear.
    h.gateway.send(reply(type, "true", R"(,"ip":"10.9.9.9")"));
    // QTRY waits for the expected state. The check after 200 ms catches a change that lands later.
    QTRY_COMPARE(h.menuAction(QStringLiteral("Change user"))->isVisible(), changeUser);
    QTest::qWait(200);
    QCOMPARE(h.menuAction(QStringLiteral("Change user"))->isVisible(), changeUser);
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Connected from 10.0.0.1"));
    QCOMPARE(h.balloons.balloons.size(), 1);
}

void TestKorvoMessages::refusedPasswordSignIn()
{
    KorvoHarness h;
    KorvoOptions options = KorvoHarness::defaultOptions();
    // The IP sign-in is refused and the domain step is skipped, so the client shows the window and
    // closes the link, ready for a password.
    options.noDomain = true;
    h.gateway.setReply(QStringLiteral("authByIp"), reply("authByIp", "false"));
    h.gateway.setReply(QStringLiteral("authByLogin"), reply("authByLogin", "false"));
    Korvo *korvo = h.start(options);
    QTRY_VERIFY(korvo->isVisible());
    QVERIFY(h.gateway.waitForDisconnected());

    QTest::keyClicks(h.loginInput(), QStringLiteral("user"));
    QTest::keyClicks(h.passwordInput(), QStringLiteral("secret"));
    h.connectBtn()->click();
    QVERIFY(h.balloons.waitForCount(1));
    QVERIFY(h.gateway.waitForDisconnected());

    QCOMPARE(h.balloons.balloons[0].title, QStringLiteral("Error"));
    QCOMPARE(h.balloons.balloons[0].text, QStringLiteral("Invalid login or password"));
    QCOMPARE(h.balloons.balloons[0].icon, balloonIconImage(QSystemTrayIcon::Critical));
    // After the refusal the password is cleared but the login is kept, so the user only retypes
    // the password.
    QVERIFY(h.passwordInput()->text().isEmpty());
    QCOMPARE(h.loginInput()->text(), QStringLiteral("user"));
    // All three colour groups are checked, so the tint stays when the window loses focus or a
    // field is disabled.
    for (QLineEdit *field : {h.loginInput(), h.passwordInput()}) {
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(field->palette().brush(group, QPalette::Base).color(), errorTint);
    }
    QVERIFY(h.gateway.lastConnection().endsWith(logout));
    QVERIFY(korvo->isVisible());
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Disconnected"));

    // Typing into either field takes the tint away from both.
    QTest::keyClicks(h.passwordInput(), QStringLiteral("x"));
    // One character typed into the password field clears the tint from both fields.
    for (QLineEdit *field : {h.loginInput(), h.passwordInput()})
        QCOMPARE(field->palette().brush(QPalette::Active, QPalette::Base).color(),
                 QColor(Qt::white));

    // The next attempt signs in by password again.
    h.connectBtn()->click();
    // The third connection: the first was refused at IP sign-in, the second was refused at the
    // password.
    QVERIFY(h.gateway.waitForConnection(3));
    QVERIFY(h.gateway.waitForReceived(R"({"type":"authByLogin","login":"user")"));
}

void TestKorvoMessages::refusedPasswordSignInWhileSignedIn()
{
    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));
    // A refusal while signed in still logs out, closes the link and shows the window with the
    // password cleared.
    h.gateway.send(reply("authByLogin", "false"));
    QVERIFY(h.balloons.waitForCount(2));
    QCOMPARE(h.balloons.balloons[1].text, QStringLiteral("Invalid login or password"));
    QVERIFY(h.gateway.waitForDisconnected());
    QVERIFY(h.gateway.lastConnection().endsWith(logout));
    QVERIFY(h.korvo->isVisible());
    QVERIFY(h.passwordInput()->text().isEmpty());
    QCOMPARE(h.passwordInput()->palette().brush(QPalette::Active, QPalette::Base).color(),
             errorTint);
}

void TestKorvoMessages::statusReport_data()
{
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QByteArray>("detailedJson");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("statistic");

    // The short text is split at each '\n', so a trailing newline gives an empty last entry:
    // "a\n\nb\n" gives a, "", b, "". The statistic is the short text, '\n', then the decoded
    // detailed text.
    QTest::newRow("four entries") << "a\n\nb\n"
                                  << QByteArray("more") << QStringList({"a", "", "b", ""})
                                  << "a\n\nb\n\nmore";
    // Even an empty short text gives one empty entry, and the statistic is the bare joining
    // newline.
    QTest::newRow("empty texts") << "" << QByteArray() << QStringList({""}) << "\n";
    QTest::newRow("carriage return kept")
            << "x\r\ny" << QByteArray("d\\nd") << QStringList({"x\r", "y"}) << "x\r\ny\nd\nd";
    QTest::newRow("cyrillic") << QStringLiteral("Трафик: 5 МБ") << QStringLiteral("Тариф").toUtf8()
                              << QStringList({QStringLiteral("Трафик: 5 МБ")})
                              << QStringLiteral("Трафик: 5 МБ\nТариф");
}

void TestKorvoMessages::statusReport()
{
    QFETCH(QString, shortText);
    QFETCH(QByteArray, detailedJson);
    QFETCH(QStringList, entries);
    QFETCH(QString, statistic);

    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));
    h.gateway.send(statReply(shortText, detailedJson));
    QTRY_COMPARE(h.statisticText(), statistic);

    const QList<QAction *> actions = h.trayMenu()->actions();
    QCOMPARE(entryTexts(actions), entries + fixedPart);
    // The report's entries are children of the window, not of the menu.
    for (qsizetype i = 0; i < entries.size(); ++i)
        QCOMPARE(actions[i]->parent(), h.korvo);
    // The drawn menu leaves out the hidden "Change user" entry.
    QCOMPARE(h.drawnMenu(),
             entries + QStringList({"-", "Disconnect", "Status", "-", "Settings", "-", "Quit"}));
}

void TestKorvoMessages::statusLinesShowAmpersands_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("one") << QStringLiteral("Traffic & time");
    QTest::newRow("two") << QStringLiteral("R&&D");
    QTest::newRow("last") << QStringLiteral("A&");
}

void TestKorvoMessages::statusLinesShowAmpersands()
{
    QFETCH(QString, line);

    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));
    QVERIFY(h.deliver(statReply(line, "")));
    // iconText must equal the raw line, so ampersands in a report are not taken as shortcut
    // markers.
    QCOMPARE(h.trayMenu()->actions().constFirst()->iconText(), line);
}

// Inside TLS the reply reaches the window in records of at most 4 KB.
void TestKorvoMessages::longReportOverTls()
{
    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));
    QStringList lines;
    // 400 lines with Cyrillic text take the reply past 20000 bytes, so it comes in several
    // records. An empty log shows that no partial record was parsed on its own.
    for (int i = 0; i < 400; ++i)
        lines.append(QStringLiteral("Line %1: Трафик за сутки").arg(i));
    const QByteArray report = statReply(lines.join(u'\n'), QByteArray(4000, 'd'));
    QVERIFY(report.size() > 20000);

    h.gateway.send(report);
    QTRY_COMPARE(entryTexts(h.trayMenu()->actions()), lines + fixedPart);
    QCOMPARE(h.messages.lines(), QStringList());
}

void TestKorvoMessages::nextReportDestroysTheLastOnesEntries()
{
    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));

    QVERIFY(h.deliver(statReply(QStringLiteral("one\ntwo"), "")));
    // QPointer becomes null once its action is destroyed, which lets the test tell destroyed
    // entries from entries that were only removed.
    QList<QPointer<QAction>> first;
    for (QAction *action : h.trayMenu()->actions().mid(0, 2))
        first.append(action);

    QVERIFY(h.deliver(statReply(QStringLiteral("three"), "")));
    for (const QPointer<QAction> &entry : first)
        QVERIFY(entry.isNull());
    QCOMPARE(entryTexts(h.trayMenu()->actions()), QStringList({"three"}) + fixedPart);
    const QPointer<QAction> second = h.trayMenu()->actions().constFirst();

    // The disconnected look takes the entry out of the menu; the next session's first report
    // still ends it.
    QVERIFY(h.invoke("slotDisconnect"));
    // Disconnecting takes the entry out of the menu but keeps the object alive until the next
    // session's first report.
    QVERIFY(!second.isNull());
    QVERIFY(!h.trayMenu()->actions().contains(second.data()));
    h.connectBtn()->click();
    QVERIFY(h.balloons.waitForCount(2));
    QVERIFY(!second.isNull());
    QVERIFY(h.deliver(statReply(QStringLiteral("four"), "")));
    QVERIFY(second.isNull());
    QCOMPARE(h.trayMenu()->actions().constFirst()->text(), QStringLiteral("four"));
}

void TestKorvoMessages::refusedReportChangesNothing()
{
    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));
    QVERIFY(h.deliver(statReply(QStringLiteral("kept"), "body")));
    const QList<QAction *> menuBefore = h.trayMenu()->actions();

    // A status of "false", the upper-case "TRUE" or none at all leaves the statistic and the very
    // same action objects in place.
    for (const QByteArray &status : {QByteArray("false"), QByteArray("TRUE"), QByteArray()}) {
        QVERIFY(h.deliver(
                reply("stat", status,
                      R"(,"short":")" + QByteArray("new").toBase64() + R"(","detailed":"new")")));
        QCOMPARE(h.statisticText(), QStringLiteral("kept\nbody"));
        QCOMPARE(h.trayMenu()->actions(), menuBefore);
    }
}

void TestKorvoMessages::newVersion_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("announced");

    // Builds a proto reply. A default-constructed status yields a reply with no status value.
    const auto proto = [](const QByteArray &status, const QByteArray &version) {
        return reply("proto", status, R"(,"version":)" + version);
    };
    // Announced only for an integer version above 1 that fits a signed 32-bit int, given as a
    // number or a string, with a positive status.
    QTest::newRow("2") << proto("true", "2") << true;
    QTest::newRow("2 as text") << proto("true", R"("2")") << true;
    QTest::newRow("largest") << proto("true", "2147483647") << true;
    QTest::newRow("positive as boolean")
            << QByteArray(R"({"type":"proto","status":true,"version":3})") << true;
    QTest::newRow("1") << proto("true", "1") << false;
    QTest::newRow("0") << proto("true", "0") << false;
    QTest::newRow("-3") << proto("true", "-3") << false;
    QTest::newRow("2.5") << proto("true", "2.5") << false;
    QTest::newRow("letters") << proto("true", R"("two")") << false;
    QTest::newRow("empty") << proto("true", R"("")") << false;
    // 4294967298 is past the signed 32-bit range, so it is refused, as are 2.5, letters and an
    // empty string.
    QTest::newRow("beyond 32 bits") << proto("true", "4294967298") << false;
    QTest::newRow("refused") << proto("false", "2") << false;
    QTest::newRow("no status") << proto({}, "2") << false;
}

void TestKorvoMessages::newVersion()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, announced);

    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));
    QVERIFY(h.deliver(message));
    QCOMPARE(h.balloons.balloons.size(), announced ? 2 : 1);
    if (announced) {
        const Balloon &balloon = h.balloons.balloons[1];
        QCOMPARE(balloon.title, QStringLiteral("New version"));
        QCOMPARE(balloon.text, QStringLiteral("New version of authorization program found"));
        QCOMPARE(balloon.icon, balloonIconImage(QSystemTrayIcon::Information));
    }
}

void TestKorvoMessages::notices_data()
{
    QTest::addColumn<QByteArray>("severity");
    QTest::addColumn<int>("icon");

    // Only the exact lower-case "warning" and "error" choose Warning and Critical; "Warning",
    // other words and no severity give Information.
    QTest::newRow("warning") << QByteArray(R"(,"severity":"warning")")
                             << int(QSystemTrayIcon::Warning);
    QTest::newRow("error") << QByteArray(R"(,"severity":"error")")
                           << int(QSystemTrayIcon::Critical);
    QTest::newRow("Warning is information")
            << QByteArray(R"(,"severity":"Warning")") << int(QSystemTrayIcon::Information);
    QTest::newRow("other") << QByteArray(R"(,"severity":"notice")")
                           << int(QSystemTrayIcon::Information);
    QTest::newRow("absent") << QByteArray() << int(QSystemTrayIcon::Information);
}

void TestKorvoMessages::notices()
{
    QFETCH(QByteArray, severity);
    QFETCH(int, icon);

    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));
    // Shown as received: not translated, markers left alone, escapes resolved.
    h.gateway.send(R"({"type":"baloon")" + severity
                   + R"(,"title":"Tariff %1","msg":"\u0411\u0430\u043b\u0430\u043d\u0441 5"})");
    QVERIFY(h.balloons.waitForCount(2));
    const Balloon &balloon = h.balloons.balloons[1];
    QCOMPARE(balloon.title, QStringLiteral("Tariff %1"));
    QCOMPARE(balloon.text, QStringLiteral("Баланс 5"));
    QCOMPARE(balloon.icon, balloonIconImage(QSystemTrayIcon::MessageIcon(icon)));
    QVERIFY(h.gateway.isConnected());
}

void TestKorvoMessages::unknownTypes_data()
{
    QTest::addColumn<QByteArray>("message");

    // Any type the client does not handle, including wrong case, a misspelling or a type the
    // client itself sends, gives one "Proto error" balloon.
    QTest::newRow("no type") << QByteArray(R"({"status":"true"})");
    QTest::newRow("empty type") << QByteArray(R"({"type":""})");
    QTest::newRow("a type the client sends") << QByteArray(R"({"type":"logout"})");
    QTest::newRow("notice misspelt") << QByteArray(R"({"type":"balloon","msg":"x"})");
    QTest::newRow("other case") << QByteArray(R"({"type":"Hello"})");
    QTest::newRow("not an object") << QByteArray("[1,2]");
}

void TestKorvoMessages::unknownTypes()
{
    QFETCH(QByteArray, message);

    KorvoHarness h;
    QVERIFY(reach(h, Step::SignedIn));
    h.gateway.send(message);
    QVERIFY(h.balloons.waitForCount(2));
    const Balloon &balloon = h.balloons.balloons[1];
    QCOMPARE(balloon.title, QStringLiteral("Error"));
    QCOMPARE(balloon.text, QStringLiteral("Proto error"));
    QCOMPARE(balloon.icon, balloonIconImage(QSystemTrayIcon::Critical));

    // The error balloon ends nothing: the tooltip stays, the link is open and the client writes
    // nothing more.
    QTest::qWait(100);
    QCOMPARE(h.trayIcon()->toolTip(), QStringLiteral("Connected from 10.0.0.1"));
    QVERIFY(h.gateway.isConnected());
    QCOMPARE(h.gateway.lastConnection(), handshake + authByIp);
}

QTEST_MAIN(TestKorvoMessages)
#include "tst_korvo_messages.moc"
