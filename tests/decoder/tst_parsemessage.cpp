/*
 * Tests parseMessage(), which reads one received text as JSON and, on success, writes message
 * fields into the caller's map. Each test builds its text the way the link delivers it, one
 * character per byte. It then checks either the accept or reject verdict or the fields that
 * result. The grammar rows also check that a rejected text leaves the map exactly as it was. The
 * form rows wrap one value in {"ip":…} to see how strings, literals, arrays, objects and numbers
 * become text, and the rest check which keys each message type writes and how "short" and
 * "detailed" are decoded.
 */
#include "jsonreader.h"
#include "parsemessage.h"

#include <QTest>

// Test texts are given as the link delivers them: one character per received byte.
static QString latin1(const char *text)
{
    // Each char's byte becomes the character of the same code, so "\xd0\x96" yields the two
    // characters U+00D0 and U+0096, not one letter; this is how raw UTF-8 looks before any
    // decoding.
    return QString::fromLatin1(text);
}

static QString utf16(const char16_t *text)
{
    // Builds a text straight from UTF-16 code units, for characters the link could never deliver
    // as single bytes, such as U+FEFF or a lone surrogate.
    return QStringView(text).toString();
}

static QString utf8AsReceived(const char *text)
{
    // Turns each byte of the narrow literal into one character, so a multibyte letter arrives as
    // several characters, just as raw UTF-8 arrives over the link.
    return QString::fromLatin1(QByteArray(text));
}

static MessageFields fiveFields(const QString &type = {})
{
    // The keys that every successful parse writes, whatever the type; the empty default type is
    // what a valid text that is not an object leaves behind, as the null, number and array rows of
    // keysPerType show.
    return {{"type", type}, {"status", {}}, {"ip", {}}, {"short", {}}, {"detailed", {}}};
}

static QString nested(const QString &open, const QString &inner, const QString &close, int depth)
{
    // Example: nested("[", "", "]", 3) gives "[[[]]]", three array levels.
    return open.repeated(depth) + inner + close.repeated(depth);
}

// Each slot pair follows the QtTest data-driven pattern: the _data slot adds named rows and the
// slot of the same name runs once per row.
class TestParseMessage : public QObject
{
    Q_OBJECT

private slots:
    void grammar_data();
    void grammar();
    void textForms_data();
    void textForms();
    void numberForms_data();
    void numberForms();
    void lastDuplicateNameHolds();
    void keysPerType_data();
    void keysPerType();
    void successReplacesOnlyItsKeys();
    void shortDecoding_data();
    void shortDecoding();
    void shortSkipsEveryByteOutsideTheAlphabet();
    void detailedDecoding_data();
    void detailedDecoding();
};

void TestParseMessage::grammar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("object") << latin1(R"({"type":"hello"})") << true;
    QTest::newRow("empty object") << latin1("{}") << true;
    QTest::newRow("trailing line feed and spaces") << latin1("{}\n  ") << true;
    QTest::newRow("JSON whitespace around") << latin1(" \t\r\n{ \"a\" : [ 1 , 2 ] }\r\n") << true;
    // Vertical tab, form feed and U+00A0 count as whitespace here, beyond JSON's four; \xa0 is the
    // no-break space as one received byte.
    QTest::newRow("vertical tab, form feed, no-break space")
            << latin1("\v\f\xa0{\xa0\"a\"\v:\f1\xa0}\v") << true;
    QTest::newRow("null") << latin1("null") << true;
    QTest::newRow("number") << latin1("-0.5e+3") << true;
    QTest::newRow("string") << latin1(R"("hello")") << true;
    QTest::newRow("true") << latin1("true") << true;
    QTest::newRow("array") << latin1("[1,\"a\",null,true,{},[]]") << true;
    // The trailing lone high surrogate is still accepted; surrogate pairing plays no part in the
    // verdict.
    QTest::newRow("every escape") << latin1(R"("\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00\ud800")")
                                  << true;
    // Raw control bytes are allowed inside strings, as are 0x7f and 0xff; only a raw line feed and
    // carriage return are rejected, as the rows further down show.
    QTest::newRow("raw tab and control characters in a string")
            << latin1("\"a\tb\x01\x1f\x7f\xff\"") << true;
    QTest::newRow("exponent forms") << latin1("[1E2,1e-2,0.5E+1,-0,0e0]") << true;

    // Empty and whitespace-only texts are rejected, because a text must hold exactly one value.
    QTest::newRow("empty text") << QString() << false;
    QTest::newRow("whitespace only") << latin1("  \r\n\t ") << false;
    QTest::newRow("character after the object") << latin1("{} x") << false;
    QTest::newRow("two objects") << latin1("{}{}") << false;
    QTest::newRow("two values with a space") << latin1("1 2") << false;
    // The UTF-8 byte-order mark arrives as three Latin-1 characters and is not skipped; U+FEFF
    // given directly is not skipped either.
    QTest::newRow("byte-order mark as received") << latin1("\xef\xbb\xbf{}") << false;
    QTest::newRow("byte-order mark character") << utf16(u"\ufeff{}") << false;
    QTest::newRow("other Unicode space") << utf16(u"\u2028{}") << false;
    // QLatin1String with an explicit length of 3 keeps the trailing null byte, which a plain C
    // string would cut off; the null byte does not count as whitespace.
    QTest::newRow("null byte after the value") << QString(QLatin1String("{}\0", 3)) << false;
    QTest::newRow("block comment") << latin1("/*c*/{}") << false;
    QTest::newRow("line comment") << latin1("{}//c") << false;
    QTest::newRow("single-quoted string") << latin1("['a']") << false;
    QTest::newRow("single-quoted name") << latin1("{'a':1}") << false;
    QTest::newRow("unquoted name") << latin1("{a:1}") << false;
    QTest::newRow("trailing comma in object") << latin1(R"({"a":1,})") << false;
    QTest::newRow("trailing comma in array") << latin1("[1,]") << false;
    QTest::newRow("leading comma") << latin1("[,1]") << false;
    QTest::newRow("missing comma") << latin1("[1 2]") << false;
    QTest::newRow("missing colon") << latin1(R"({"a" 1})") << false;
    QTest::newRow("missing value") << latin1(R"({"a":})") << false;
    QTest::newRow("unclosed object") << latin1(R"({"a":1)") << false;
    QTest::newRow("unclosed array") << latin1("[1") << false;
    QTest::newRow("plus sign") << latin1("+1") << false;
    QTest::newRow("leading zero") << latin1("01") << false;
    QTest::newRow("negative leading zero") << latin1("[-01]") << false;
    QTest::newRow("hexadecimal") << latin1("0x1F") << false;
    QTest::newRow("point without digits") << latin1("1.") << false;
    QTest::newRow("point first") << latin1(".5") << false;
    QTest::newRow("exponent without digits") << latin1("1e+") << false;
    QTest::newRow("minus alone") << latin1("-") << false;
    QTest::newRow("Infinity") << latin1("Infinity") << false;
    QTest::newRow("NaN") << latin1("NaN") << false;
    QTest::newRow("capitalised literal") << latin1("True") << false;
    QTest::newRow("cut literal") << latin1("nul") << false;
    QTest::newRow("unknown escape") << latin1(R"("\x41")") << false;
    QTest::newRow("escaped apostrophe") << latin1(R"("\'")") << false;
    QTest::newRow("capital U escape") << latin1(R"("\U0041")") << false;
    QTest::newRow("short u escape") << latin1(R"("\u12")") << false;
    QTest::newRow("non-hex u escape") << latin1(R"("\u12G4")") << false;
    QTest::newRow("raw line feed in a string") << latin1("\"a\nb\"") << false;
    QTest::newRow("raw carriage return in a string") << latin1("\"a\rb\"") << false;
    QTest::newRow("unterminated string") << latin1(R"({"type":"hello)") << false;
    QTest::newRow("text ends after a backslash") << latin1(R"("abc\)") << false;

    // Depth counts every open array or object: maxJsonDepth nested arrays pass, and one more
    // fails.
    QTest::newRow("deepest arrays") << nested("[", "", "]", maxJsonDepth) << true;
    QTest::newRow("arrays too deep") << nested("[", "", "]", maxJsonDepth + 1) << false;
    // The inner {} is itself a level, so maxJsonDepth - 1 wrappers make exactly maxJsonDepth
    // levels; with 1 wrapper the text is {"a":{}}, two levels.
    QTest::newRow("deepest objects") << nested(R"({"a":)", "{}", "}", maxJsonDepth - 1) << true;
    QTest::newRow("objects too deep") << nested(R"({"a":)", "{}", "}", maxJsonDepth) << false;
    // This text is both far too deep and never closed, and it must simply come back rejected.
    QTest::newRow("a million opening brackets") << QString(1'000'000, u'[') << false;
}

void TestParseMessage::grammar()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    // The map is prefilled, including a key that no message writes, so a rejection can be checked
    // to change nothing at all.
    const MessageFields before {{"type", "earlier"}, {"other", "kept"}};
    MessageFields fields = before;
    QCOMPARE(parseMessage(text, fields), accepted);
    // Accepted texts are not compared here; which keys they write is covered by keysPerType.
    if (!accepted)
        QCOMPARE(fields, before);
}

// Every member reads the same way; "ip" stands for all of them.
void TestParseMessage::textForms_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("form");

    QTest::newRow("string") << latin1(R"("10.0.0.7")") << "10.0.0.7";
    QTest::newRow("empty string") << latin1(R"("")") << "";
    QTest::newRow("simple escapes")
            << latin1(R"("q\" b\\ s\/ \b\f\n\r\t")") << "q\" b\\ s/ \b\f\n\r\t";
    QTest::newRow("u escape") << latin1(R"("\u0416\u00e9")") << utf16(u"Жé");
    QTest::newRow("surrogate pair joins") << latin1(R"("\ud83d\ude00")") << utf16(u"😀");
    QTest::newRow("lone surrogates stay") << latin1(R"("\udc00x\ud800\u0041")")
                                          << utf16(u"\xdc00x\xd800"
                                                   u"A");
    QTest::newRow("raw tab stays") << latin1("\"a\tb\"") << "a\tb";
    // Outside "short" and "detailed" no UTF-8 decoding happens, so the two received bytes stay two
    // characters.
    QTest::newRow("raw bytes stay characters") << latin1("\"\xd0\x96\"") << latin1("\xd0\x96");
    QTest::newRow("true") << latin1("true") << "true";
    QTest::newRow("false") << latin1("false") << "false";
    QTest::newRow("null") << latin1("null") << "null";
    // Objects, arrays and null take the text forms JavaScript's String() gives them: "[object
    // Object]", elements joined with commas, and null written as "null" on its own but empty
    // inside an array.
    QTest::newRow("object") << latin1(R"({"type":"hello","n":[1]})") << "[object Object]";
    QTest::newRow("empty array") << latin1("[]") << "";
    QTest::newRow("mixed array") << latin1(R"([1, "a", null, true])") << "1,a,,true";
    // Nested arrays flatten into one comma list, and the trailing [] adds an empty element, hence
    // the final comma: 1,2 then 3,,4 then nothing.
    QTest::newRow("nested arrays") << latin1("[[1,2],[3,[null,4]],[]]") << "1,2,3,,4,";
    // A single null joins to nothing, while two nulls give one comma between two empty elements.
    QTest::newRow("only null") << latin1("[null]") << "";
    QTest::newRow("nulls") << latin1("[null,null]") << ",";
    QTest::newRow("objects and numbers in an array")
            << latin1(R"([{}, -0, 2.50, {"a":null}])") << "[object Object],0,2.5,[object Object]";
}

void TestParseMessage::textForms()
{
    QFETCH(QString, value);
    QFETCH(QString, form);

    MessageFields fields;
    QVERIFY(parseMessage(R"({"ip":)" + value + "}", fields));
    QCOMPARE(fields.value("ip"), form);
}

// Numbers are read as IEEE doubles and written back in the shortest digits that read back to the
// same double, as JavaScript does. Exponent form starts at 1e21 and below 1e-6.
void TestParseMessage::numberForms_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("form");

    QTest::newRow("zero") << "0"
                          << "0";
    QTest::newRow("negative zero") << "-0"
                                   << "0";
    QTest::newRow("negative zero fraction") << "-0.0e5"
                                            << "0";
    QTest::newRow("whole") << "1"
                           << "1";
    QTest::newRow("whole with point") << "2.0"
                                      << "2";
    QTest::newRow("fraction") << "2.50"
                              << "2.5";
    QTest::newRow("negative") << "-2.5"
                              << "-2.5";
    QTest::newRow("exponent to whole") << "1E2"
                                       << "100";
    QTest::newRow("fraction exponent") << "123.456e-2"
                                       << "1.23456";
    // 2^53 + 1 has no exact double, and round-to-nearest-even picks 9007199254740992.
    QTest::newRow("beyond 2^53 rounds") << "9007199254740993"
                                        << "9007199254740992";
    QTest::newRow("shortest digits") << "0.1"
                                     << "0.1";
    QTest::newRow("inexact sum") << "0.30000000000000004"
                                 << "0.30000000000000004";
    QTest::newRow("next after one") << "1.0000000000000002"
                                    << "1.0000000000000002";
    // The 21 digits round to the nearest double, whose shortest digits are 12345678901234568.
    // Because the value is still below 1e21, it is written out with zeros rather than an exponent.
    QTest::newRow("21 digits with zeros") << "123456789012345678901"
                                          << "123456789012345680000";
    QTest::newRow("1e20") << "1e20"
                          << "100000000000000000000";
    QTest::newRow("1e21") << "1e21"
                          << "1e+21";
    QTest::newRow("-1e21") << "-1e21"
                           << "-1e+21";
    QTest::newRow("1.5e21") << "15e20"
                            << "1.5e+21";
    QTest::newRow("0.000001") << "0.000001"
                              << "0.000001";
    QTest::newRow("1e-6") << "1e-6"
                          << "0.000001";
    QTest::newRow("1.5e-6") << "0.0000015"
                            << "0.0000015";
    QTest::newRow("1e-7") << "1e-7"
                          << "1e-7";
    // 0.00000015 is below 1e-6, so it takes exponent form even though it was written as a plain
    // fraction.
    QTest::newRow("1.5e-7") << "0.00000015"
                            << "1.5e-7";
    QTest::newRow("1.5e300") << "1.5e300"
                             << "1.5e+300";
    QTest::newRow("largest double") << "1.7976931348623157e308"
                                    << "1.7976931348623157e+308";
    QTest::newRow("smallest subnormal") << "5e-324"
                                        << "5e-324";
    QTest::newRow("rounds up to the smallest subnormal") << "2.4703282292062328e-324"
                                                         << "5e-324";
    // Overflow gives Infinity instead of a rejection, because the number is still valid JSON.
    QTest::newRow("overflow") << "1e309"
                              << "Infinity";
    QTest::newRow("negative overflow") << "-1e309"
                                       << "-Infinity";
    // The written exponent is below 309, but the value is what counts: 1e-11 times 1e400 is 1e389,
    // past the largest double.
    QTest::newRow("overflow by a fraction's exponent") << "0.00000000001e400"
                                                       << "Infinity";
    // An exponent too large for any integer type must still end as Infinity rather than wrapping
    // round to some other value.
    QTest::newRow("overflow by a huge exponent") << "1e99999999999999999999"
                                                 << "Infinity";
    // 400 nines are about 1e400, beyond the largest double, with no exponent written at all.
    QTest::newRow("overflow by digits") << QString(400, u'9') << "Infinity";
    // Underflow gives 0, and negative zero is also written as 0, so both signs end the same.
    QTest::newRow("underflow") << "1e-400"
                               << "0";
    QTest::newRow("negative underflow") << "-1e-400"
                                        << "0";
    // 1e5 times 1e-330 is 1e-325, below half the smallest subnormal, so the result is 0.
    QTest::newRow("underflow by a whole number's exponent") << "100000e-330"
                                                            << "0";
    QTest::newRow("underflow by a huge exponent") << "1e-99999999999999999999"
                                                  << "0";
    // Zero times any power stays zero, so a huge exponent must not turn it into Infinity.
    QTest::newRow("zero with a huge exponent") << "0e99999999999999999999"
                                               << "0";
}

void TestParseMessage::numberForms()
{
    QFETCH(QString, number);
    QFETCH(QString, form);

    MessageFields fields;
    QVERIFY(parseMessage(R"({"ip":)" + number + "}", fields));
    QCOMPARE(fields.value("ip"), form);
}

void TestParseMessage::lastDuplicateNameHolds()
{
    MessageFields fields;
    QVERIFY(parseMessage(R"({"type":"stat","ip":"a","type":"proto","version":3,"\u0069p":"b"})",
                         fields));
    QCOMPARE(fields.value("type"), "proto");
    QCOMPARE(fields.value("version"), "3");
    QCOMPARE(fields.value("ip"), "b");
}

// Each row gives the full map that a parse into an empty map must yield. That is the five common
// keys, plus version for proto and severity, title and msg for baloon, each empty when the member
// is absent.
void TestParseMessage::keysPerType_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<MessageFields>("expected");

    QTest::newRow("hello") << latin1(R"({"type":"hello"})") << fiveFields("hello");

    MessageFields stat = fiveFields("stat");
    stat["status"] = "true";
    stat["ip"] = "10.1.2.3";
    // Members that belong to other types, and unknown ones, are not copied for stat.
    QTest::newRow("stat ignores other members")
            << latin1(R"({"type":"stat","status":true,"ip":"10.1.2.3","version":2,"title":"t",)"
                      R"("msg":"m","severity":"error","extra":[1]})")
            << stat;

    MessageFields positive = fiveFields("authByIp");
    positive["status"] = "true";
    QTest::newRow("boolean status") << latin1(R"({"type":"authByIp","status":true})") << positive;
    // status keeps its text form, so a number stays "1" rather than becoming "true".
    MessageFields numeric = fiveFields("authByIp");
    numeric["status"] = "1";
    QTest::newRow("numeric status") << latin1(R"({"type":"authByIp","status":1})") << numeric;

    MessageFields proto = fiveFields("proto");
    proto["version"] = QString();
    QTest::newRow("proto without version") << latin1(R"({"type":"proto"})") << proto;
    proto["version"] = "2";
    QTest::newRow("proto version 2") << latin1(R"({"type":"proto","version":2})") << proto;
    // 2.0 and "2" both give "2", through the usual number and string forms.
    QTest::newRow("proto version 2.0") << latin1(R"({"type":"proto","version":2.0})") << proto;
    QTest::newRow("proto version \"2\"") << latin1(R"({"type":"proto","version":"2"})") << proto;
    proto["version"] = "2.5";
    QTest::newRow("proto version 2.5") << latin1(R"({"type":"proto","version":2.5})") << proto;

    MessageFields baloon = fiveFields("baloon");
    baloon["severity"] = QString();
    baloon["title"] = QString();
    baloon["msg"] = QString();
    QTest::newRow("baloon without members") << latin1(R"({"type":"baloon"})") << baloon;
    baloon["severity"] = "warning";
    baloon["title"] = "Notice";
    baloon["msg"] = "Quota at 90%";
    QTest::newRow("baloon") << latin1(
            R"({"msg":"Quota at 90%","title":"Notice","severity":"warning",)"
            R"("type":"baloon"})")
                            << baloon;

    // Type names match case-sensitively, and an unmatched type gets only the five common keys.
    QTest::newRow("Proto in other case")
            << latin1(R"({"type":"Proto","version":2})") << fiveFields("Proto");
    QTest::newRow("BALOON in other case")
            << latin1(R"({"type":"BALOON","msg":"m"})") << fiveFields("BALOON");

    // A valid text that is not an object is accepted yet writes all five common keys empty, and a
    // message inside an array is not looked into.
    QTest::newRow("null") << latin1("null") << fiveFields();
    QTest::newRow("number") << latin1("42") << fiveFields();
    QTest::newRow("string") << latin1(R"("proto")") << fiveFields();
    QTest::newRow("true") << latin1("true") << fiveFields();
    QTest::newRow("array holding a message")
            << latin1(R"([{"type":"proto","version":2}])") << fiveFields();
}

void TestParseMessage::keysPerType()
{
    QFETCH(QString, text);
    QFETCH(MessageFields, expected);

    MessageFields fields;
    QVERIFY(parseMessage(text, fields));
    QCOMPARE(fields, expected);
}

// A success writes only its own keys: version and other stay because hello does not write them,
// while type is replaced.
void TestParseMessage::successReplacesOnlyItsKeys()
{
    MessageFields fields {{"type", "earlier"}, {"version", "7"}, {"other", "kept"}};
    QVERIFY(parseMessage(R"({"type":"hello"})", fields));
    MessageFields expected = fiveFields("hello");
    expected["version"] = "7";
    expected["other"] = "kept";
    QCOMPARE(fields, expected);
}

// "short" is read as base64, whose bytes are then decoded as UTF-8. Padding is optional, and
// whitespace and characters outside the standard alphabet are skipped.
void TestParseMessage::shortDecoding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    const QString greeting = utf16(u"Привет, мир");
    QTest::newRow("padded") << "0J/RgNC40LLQtdGCLCDQvNC40YA=" << greeting;
    QTest::newRow("padding left out") << "0J/RgNC40LLQtdGCLCDQvNC40YA" << greeting;
    // The \n, \r\n and \t here are JSON escapes inside the raw literal, so the parser turns them
    // into real whitespace before base64 decoding skips it.
    QTest::newRow("line breaks and spaces anywhere")
            << R"(0J/R\ngNC4\r\n0LLQ tdGC\nLCDQvN\tC40YA=\n)" << greeting;
    QTest::newRow("lines of text")
            << "0KHQtdGB0YHQuNGPINCw0LrRgtC40LLQvdCwCtCi0YDQsNGE0LjQujogMTIg0JzQkQ=="
            << utf16(u"Сессия активна\nТрафик: 12 МБ");
    QTest::newRow("empty") << ""
                           << "";
    // One base64 character carries six bits, too few for a byte, so it yields nothing; two
    // characters carry twelve bits, enough for one byte.
    QTest::newRow("one character makes no byte") << "Q"
                                                 << "";
    QTest::newRow("two characters make one byte") << "QQ"
                                                  << "A";
    // Padding does not end the data: the characters after "==" are still decoded, which is why
    // three characters come out rather than one.
    QTest::newRow("padding in the middle does not stop") << "QQ==QQ==" << utf16(u"A\x04\x10");
    // The escape yields U+0416, which is outside the alphabet and is skipped like any other such
    // character, leaving QQ.
    QTest::newRow("escape above U+00FF is skipped") << R"(Q\u0416Q)"
                                                    << "A";
    // The URL-safe characters - and _ are not taken as base64 digits.
    QTest::newRow("URL alphabet is skipped") << "Q-_Q"
                                             << "A";
    // Bytes that are not valid UTF-8 become U+FFFD.
    QTest::newRow("malformed UTF-8") << "/y8=" << utf16(u"\xfffd/");
}

void TestParseMessage::shortDecoding()
{
    QFETCH(QString, value);
    QFETCH(QString, text);

    MessageFields fields;
    // The value is placed between quotes as it stands, so each row must already be valid JSON
    // string content.
    QVERIFY(parseMessage(R"({"type":"stat","short":")" + value + "\"}", fields));
    QCOMPARE(fields.value("short"), text);
}

// fromBase64() must skip every byte outside the alphabet, bytes of 128 and above included,
// and go on after it as if it were not there.
void TestParseMessage::shortSkipsEveryByteOutsideTheAlphabet()
{
    // The standard base64 alphabet. '=' is left out of it, so a padding character is also inserted
    // mid-text in the loop below.
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int byte = 0; byte < 256; ++byte) {
        if (alphabet.contains(char(byte)))
            continue;
        const QString escaped = QStringLiteral("\\u%1").arg(byte, 4, 16, QLatin1Char('0'));
        MessageFields fields;
        // Without the two inserted characters the value is 0JbQkQ. The byte sits inside both
        // base64 groups, so skipping it must not shift the bits of what follows.
        QVERIFY(parseMessage(R"({"short":"0J)" + escaped + R"(bQ)" + escaped + "kQ\"}", fields));
        QCOMPARE(fields.value("short"), utf16(u"ЖБ"));
    }
}

// "detailed" treats each character up to U+00FF as one byte and decodes the bytes as UTF-8. A
// character above U+00FF becomes "?", and invalid bytes become U+FFFD.
void TestParseMessage::detailedDecoding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("raw UTF-8 Cyrillic")
            << utf8AsReceived("Трафик: 12 МБ") << utf16(u"Трафик: 12 МБ");
    QTest::newRow("raw UTF-8 four bytes") << utf8AsReceived("😀") << utf16(u"😀");
    QTest::newRow("ASCII escapes") << latin1(R"(a\nb\tc\"d)") << "a\nb\tc\"d";
    // The escapes name the two UTF-8 bytes of Ж separately, and they join just as raw bytes would.
    QTest::newRow("escapes up to U+00FF are bytes") << latin1(R"(\u00d0\u0096)") << utf16(u"Ж");
    QTest::newRow("escape of a Cyrillic letter") << latin1(R"(\u0416)") << "?";
    // Each surrogate is above U+00FF and becomes its own "?", so the pair gives two.
    QTest::newRow("escaped surrogate pair") << latin1(R"(\ud83d\ude00)") << "??";
    // A lead byte with no continuation is replaced, and the z after it is still read.
    QTest::newRow("lone UTF-8 lead byte") << latin1("a\xd0z") << utf16(u"a\xfffdz");
    // The byte 0xff never occurs in UTF-8, so it is replaced.
    QTest::newRow("escaped invalid byte") << latin1(R"(\u00ff)") << utf16(u"\xfffd");
}

void TestParseMessage::detailedDecoding()
{
    QFETCH(QString, value);
    QFETCH(QString, text);

    MessageFields fields;
    QVERIFY(parseMessage(R"({"type":"stat","detailed":")" + value + "\"}", fields));
    QCOMPARE(fields.value("detailed"), text);
}

QTEST_GUILESS_MAIN(TestParseMessage)
#include "tst_parsemessage.moc"
