/*
 * Tests ReplyJoiner, which takes text bursts as they arrive and returns a list of replies for each
 * burst. It also tests isUnfinishedJsonObject(), which decides whether a text could still grow
 * into one JSON object. A burst that is an unfinished object is held and joined with the following
 * bursts. A held text that the next burst cannot continue fails on its own, and the burst is then
 * read alone. The later tests check the length limit on held text, which differs for plain and
 * encrypted links, and that clear() and startEncrypted() drop whatever is held.
 */
#include "jsonreader.h"
#include "replyjoiner.h"

#include <QTest>

// Read bursts in, replies out: each decoded reply by its type, "fail" for a text that did not
// decode. A list per burst.
using Outcomes = QList<QStringList>;
// Registers the list type so QTest can carry it in a data column.
Q_DECLARE_METATYPE(Outcomes)

class TestReplyJoiner : public QObject
{
    Q_OBJECT

private slots:
    void unfinishedObjects_data();
    void unfinishedObjects();
    void bursts_data();
    void bursts();
    void heldTextHasALimit_data();
    void heldTextHasALimit();
    void restartDropsTheHeldText_data();
    void restartDropsTheHeldText();
};

namespace {

// Reduces replies to comparable strings: the type of each decoded reply, or "fail" where none
// decoded.
QStringList outcomes(const QList<std::optional<MessageFields>> &replies)
{
    QStringList texts;
    for (const std::optional<MessageFields> &reply : replies)
        texts.append(reply ? reply->value(QStringLiteral("type")) : QStringLiteral("fail"));
    return texts;
}

} // namespace

// True only for a text that opens an object and is still a valid prefix of one. A text that is
// complete, not an object, already invalid or too deep gives false.
void TestReplyJoiner::unfinishedObjects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unfinished");

    QTest::newRow("opening brace") << QStringLiteral(" {") << true;
    QTest::newRow("inside a name") << QStringLiteral(R"({"ty)") << true;
    QTest::newRow("before a value") << QStringLiteral(R"({"type": )") << true;
    QTest::newRow("inside a string") << QStringLiteral(R"({"type":"hel)") << true;
    QTest::newRow("after a backslash") << QStringLiteral(R"({"a":"\)") << true;
    QTest::newRow("inside a u escape") << QStringLiteral(R"({"a":"\u00)") << true;
    QTest::newRow("inside a word") << QStringLiteral(R"({"a":tr)") << true;
    QTest::newRow("inside a number") << QStringLiteral(R"({"a":-1.5e)") << true;
    // A number at the end may still gain digits, and the object still needs its closing brace.
    QTest::newRow("after a number") << QStringLiteral(R"({"a":15)") << true;
    QTest::newRow("inside an array") << QStringLiteral(R"({"a":[1,{"b":)") << true;
    QTest::newRow("after a comma") << QStringLiteral(R"({"a":1,)") << true;

    QTest::newRow("whole object") << QStringLiteral(R"({"a":1})") << false;
    QTest::newRow("empty text") << QString() << false;
    // Only objects count, so an unfinished array or string is false.
    QTest::newRow("unfinished array") << QStringLiteral("[1,") << false;
    QTest::newRow("unfinished string") << QStringLiteral(R"("abc)") << false;
    // Text after a complete object means it can no longer become one object.
    QTest::newRow("something after the object") << QStringLiteral(R"({"a":1} {)") << false;
    QTest::newRow("wrong word") << QStringLiteral(R"({"a":tx)") << false;
    QTest::newRow("bad u escape") << QStringLiteral(R"({"a":"\u0g)") << false;
    QTest::newRow("line feed in a string") << QStringLiteral("{\"a\":\"x\n") << false;
    QTest::newRow("missing colon") << QStringLiteral(R"({"a" 1)") << false;
    // maxJsonDepth wrappers plus the final { open maxJsonDepth + 1 levels, one past the limit.
    QTest::newRow("nested too deep")
            << QStringLiteral(R"({"a":)").repeated(maxJsonDepth) + u'{' << false;
}

void TestReplyJoiner::unfinishedObjects()
{
    QFETCH(QString, text);
    QFETCH(bool, unfinished);
    QCOMPARE(isUnfinishedJsonObject(text), unfinished);
}

// Each row feeds its bursts one by one to a fresh joiner and expects one list per burst. The list
// is empty while text is held, and otherwise holds the replies that burst ended.
void TestReplyJoiner::bursts_data()
{
    QTest::addColumn<QStringList>("bursts");
    QTest::addColumn<Outcomes>("expected");

    const QString hello = QStringLiteral(R"({"type":"hello"})");
    const QString stat = QStringLiteral(R"({"type":"stat","short":"YQ==","detailed":"d"})");
    const QString notice = QStringLiteral(R"({"type":"baloon","title":"t","msg":"m"})");

    QTest::newRow("whole replies stay apart")
            << QStringList({hello, stat}) << Outcomes({{"hello"}, {"stat"}});
    // Bursts are not split, so two whole objects in one text fail as a whole.
    QTest::newRow("two replies in one burst stay one text")
            << QStringList({hello + stat}) << Outcomes({{"fail"}});
    QTest::newRow("reply in two bursts")
            << QStringList({stat.left(20), stat.mid(20)}) << Outcomes({{}, {"stat"}});
    QTest::newRow("reply in three bursts")
            << QStringList({stat.left(5), stat.mid(5, 20), stat.mid(25)})
            << Outcomes({{}, {}, {"stat"}});
    // The held part cannot go on with a new object, so it fails on its own and the new burst is
    // read alone; the second list holds both results.
    QTest::newRow("held beginning, then another whole reply")
            << QStringList({stat.left(20), hello, stat})
            << Outcomes({{}, {"fail", "hello"}, {"stat"}});
    QTest::newRow("beginning cut before a value, then a whole notice")
            << QStringList({R"({"type":"stat","x":)", notice, stat})
            << Outcomes({{}, {"fail", "baloon"}, {"stat"}});
    QTest::newRow("beginning cut inside an array, then a whole notice")
            << QStringList({R"({"type":"stat","x":[1,)", notice})
            << Outcomes({{}, {"fail", "baloon"}});
    // A second beginning fails the held one and is held itself, then the third burst completes it.
    QTest::newRow("held beginning, then a new beginning")
            << QStringList({stat.left(20), stat.left(20), stat.mid(20)})
            << Outcomes({{}, {"fail"}, {"stat"}});
    // Garbage ends the hold: the held text fails, and then x alone fails.
    QTest::newRow("held beginning, then garbage") << QStringList({stat.left(15), "x", hello})
                                                  << Outcomes({{}, {"fail", "fail"}, {"hello"}});
    // hello followed by a beginning is not an unfinished object, so it fails at once and is never
    // held; the rest then fails alone.
    QTest::newRow("a reply and the next one's beginning stay one text")
            << QStringList({hello + stat.left(20), stat.mid(20)}) << Outcomes({{"fail"}, {"fail"}});
    QTest::newRow("only objects are held")
            << QStringList({"[1,", "2]"}) << Outcomes({{"fail"}, {"fail"}});
    // An empty burst is not held and yields one failure.
    QTest::newRow("empty burst") << QStringList({""}) << Outcomes({{"fail"}});
}

void TestReplyJoiner::bursts()
{
    QFETCH(QStringList, bursts);
    QFETCH(Outcomes, expected);

    ReplyJoiner joiner;
    Outcomes seen;
    for (const QString &burst : bursts)
        seen.append(outcomes(joiner.take(burst)));
    QCOMPARE(seen, expected);
}

// How the joiner has been told about the link: nothing (plain), TLS up, or TLS up and then a new
// connection.
enum class Link { Plain, Encrypted, EncryptedThenNew };
Q_DECLARE_METATYPE(Link)

void TestReplyJoiner::heldTextHasALimit_data()
{
    QTest::addColumn<Link>("link");
    QTest::addColumn<qsizetype>("limit");
    QTest::newRow("plain") << Link::Plain << ReplyJoiner::maxPlainHeldLength;
    QTest::newRow("encrypted") << Link::Encrypted << ReplyJoiner::maxEncryptedHeldLength;
    QTest::newRow("encrypted, then a new connection")
            << Link::EncryptedThenNew << ReplyJoiner::maxPlainHeldLength;
}

void TestReplyJoiner::heldTextHasALimit()
{
    QFETCH(Link, link);
    QFETCH(qsizetype, limit);

    ReplyJoiner joiner;
    // Calling clear() after startEncrypted() brings back the plain limit, as the third row
    // expects.
    if (link != Link::Plain)
        joiner.startEncrypted();
    if (link == Link::EncryptedThenNew)
        joiner.clear();

    const QString start = QStringLiteral(R"({"type":"stat","short":")");
    // filler is limit / 2 characters. With a limit of 100, the first burst is the 24-character
    // start plus 50, and the second is 50 - 24 = 26, so 100 characters end up held.
    const QString filler(limit / 2, u'A');
    const QString end = QStringLiteral(R"("})");

    // Up to the limit the pieces are joined.
    QCOMPARE(outcomes(joiner.take(start + filler)), QStringList());
    QCOMPARE(outcomes(joiner.take(filler.left(filler.size() - start.size()))), QStringList());
    QCOMPARE(outcomes(joiner.take(end)), QStringList({"stat"}));

    // Past it the text fails together with the burst that made it too long; what follows is
    // taken on its own.
    QCOMPARE(outcomes(joiner.take(start + filler)), QStringList());
    // The held text would become 24 + 2 * (limit / 2) characters, past the limit, so it fails
    // together with this burst.
    QCOMPARE(outcomes(joiner.take(filler)), QStringList({"fail"}));
    // The held text was dropped, so the closing part is read alone and fails.
    QCOMPARE(outcomes(joiner.take(end)), QStringList({"fail"}));

    // A single burst past the limit is not held.
    QCOMPARE(outcomes(joiner.take(start + filler + filler)), QStringList({"fail"}));
    QCOMPARE(outcomes(joiner.take(end)), QStringList({"fail"}));
}

void TestReplyJoiner::restartDropsTheHeldText_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("new connection") << false;
    QTest::newRow("TLS up") << true;
}

// Neither a new connection nor the start of TLS continues what came before it.
void TestReplyJoiner::restartDropsTheHeldText()
{
    QFETCH(bool, encrypted);

    const QString hello = QStringLiteral(R"({"type":"hello"})");
    ReplyJoiner joiner;
    // The five characters {"typ form an unfinished object, so they are held.
    QCOMPARE(outcomes(joiner.take(hello.left(5))), QStringList());
    if (encrypted)
        joiner.startEncrypted();
    else
        joiner.clear();
    // The rest no longer has its beginning and fails on its own.
    QCOMPARE(outcomes(joiner.take(hello.mid(5))), QStringList({"fail"}));
    QCOMPARE(outcomes(joiner.take(hello)), QStringList({"hello"}));
}

QTEST_GUILESS_MAIN(TestReplyJoiner)
#include "tst_replyjoiner.moc"
