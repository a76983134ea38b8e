/*
 * Table-driven check that each Message builder returns exactly the expected wire text. The rows
 * cover the fixed messages, authByLogin escaping (quote, backslash, control and zero characters,
 * slash, percent markers) and its UTF-8 output. They also cover authByDomain, which takes a value
 * already passed through escapeMessageValue and inserts it unchanged. exactBytes compares each
 * built QString with the expected bytes read as Latin-1, one character per byte.
 */
#include "messages.h"

#include <QTest>

// The client's messages, byte for byte as SocketClient::send puts them on the wire.
class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    void exactBytes_data();
    void exactBytes();
};

namespace {

// A fixed 32-character hex value used as the pwd field. The rows only need it to come back
// unchanged.
const QString digest = QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99");

} // namespace

void TestMessages::exactBytes_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("hello") << Message::hello() << QByteArray(R"({"type":"hello"})");
    QTest::newRow("starttls") << Message::startTls() << QByteArray(R"({"type":"starttls"})");
    QTest::newRow("authByIp") << Message::authByIp() << QByteArray(R"({"type":"authByIp"})");
    QTest::newRow("stat") << Message::stat() << QByteArray(R"({"type":"stat"})");
    QTest::newRow("proto") << Message::proto() << QByteArray(R"({"type":"proto"})");
    QTest::newRow("logout") << Message::logout() << QByteArray(R"({"type":"logout"})");

    QTest::newRow("authByLogin")
            << Message::authByLogin(QStringLiteral("ivan"), digest)
            << QByteArray(
                       R"({"type":"authByLogin","login":"ivan","pwd":"5f4dcc3b5aa765d61d8327deb882cf99"})");
    QTest::newRow("authByLogin, empty values")
            << Message::authByLogin(QString(), QString())
            << QByteArray(R"({"type":"authByLogin","login":"","pwd":""})");
    // A quotation mark in the login becomes backslash-quote, so it cannot end the JSON string
    // early.
    QTest::newRow("authByLogin, quotation mark")
            << Message::authByLogin(QStringLiteral(R"(a"b)"), digest)
            << QByteArray(
                       R"({"type":"authByLogin","login":"a\"b","pwd":"5f4dcc3b5aa765d61d8327deb882cf99"})");
    // A backslash is doubled. The next row checks that a backslash at the very end does not escape
    // the closing quote.
    QTest::newRow("authByLogin, backslash")
            << Message::authByLogin(QStringLiteral(R"(a\b)"), digest)
            << QByteArray(
                       R"({"type":"authByLogin","login":"a\\b","pwd":"5f4dcc3b5aa765d61d8327deb882cf99"})");
    QTest::newRow("authByLogin, trailing backslash")
            << Message::authByLogin(QStringLiteral(R"(a\)"), QString())
            << QByteArray(R"({"type":"authByLogin","login":"a\\","pwd":""})");
    QTest::newRow("authByLogin, control characters")
            << Message::authByLogin(QString::fromLatin1("\x01\t\n\r\x1f\x7f", 6), QString())
            << QByteArray("{\"type\":\"authByLogin\",\"login\":"
                          "\"\\u0001\\u0009\\u000a\\u000d\\u001f\x7f\",\"pwd\":\"\"}");
    QTest::newRow("authByLogin, zero character")
            << Message::authByLogin(QString(QChar(0)), QString())
            << QByteArray(R"({"type":"authByLogin","login":"\u0000","pwd":""})");
    QTest::newRow("authByLogin, slash unchanged")
            << Message::authByLogin(QStringLiteral("a/b"), QString())
            << QByteArray(R"({"type":"authByLogin","login":"a/b","pwd":""})");
    // Non-ASCII logins come out as their UTF-8 bytes, each byte held as one character of the
    // returned QString. Cyrillic and é take two bytes per character, and a character beyond the
    // BMP (a surrogate pair in QString) takes four.
    QTest::newRow("authByLogin, Cyrillic as UTF-8")
            << Message::authByLogin(QStringLiteral(u"Иван"), digest)
            << QByteArray(
                       "{\"type\":\"authByLogin\",\"login\":\"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\","
                       "\"pwd\":\"5f4dcc3b5aa765d61d8327deb882cf99\"}");
    QTest::newRow("authByLogin, Latin-1 letter as UTF-8")
            << Message::authByLogin(QStringLiteral(u"é"), QString())
            << QByteArray("{\"type\":\"authByLogin\",\"login\":\"\xc3\xa9\",\"pwd\":\"\"}");
    QTest::newRow("authByLogin, beyond the BMP as UTF-8")
            << Message::authByLogin(QStringLiteral(u"\U0001F600"), QString())
            << QByteArray("{\"type\":\"authByLogin\",\"login\":\"\xf0\x9f\x98\x80\",\"pwd\":\"\"}");
    // Percent markers such as %1 and %2 must appear literally and must not be replaced by the
    // other values of the message.
    QTest::newRow("authByLogin, markers in the login")
            << Message::authByLogin(QStringLiteral("%2x%1%%3"), digest)
            << QByteArray(
                       R"({"type":"authByLogin","login":"%2x%1%%3","pwd":"5f4dcc3b5aa765d61d8327deb882cf99"})");

    // authByDomain does no escaping itself. The caller passes escapeMessageValue's result, here
    // with its one backslash doubled.
    QTest::newRow("authByDomain") << Message::authByDomain(escapeMessageValue(QStringLiteral(
            R"(OFFICE\ivan)"))) << QByteArray(R"({"type":"authByDomain","login":"OFFICE\\ivan"})");
    QTest::newRow("authByDomain, empty account")
            << Message::authByDomain(QString())
            << QByteArray(R"({"type":"authByDomain","login":""})");
    // A value that is already escaped goes in as it is. Escaping it again would turn its
    // backslashes into four.
    QTest::newRow("authByDomain, prepared value not escaped again")
            << Message::authByDomain(QStringLiteral(R"(a\\b\"c)"))
            << QByteArray(R"({"type":"authByDomain","login":"a\\b\"c"})");
    QTest::newRow("authByDomain, Cyrillic account")
            << Message::authByDomain(escapeMessageValue(QStringLiteral(u"ОФИС\\Иван")))
            << QByteArray(
                       "{\"type\":\"authByDomain\",\"login\":"
                       "\"\xd0\x9e\xd0\xa4\xd0\x98\xd0\xa1\\\\\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\"}");
    // The marker row checks that %1 and %2 survive both escapeMessageValue and authByDomain.
    QTest::newRow("authByDomain, marker in the account")
            << Message::authByDomain(escapeMessageValue(QStringLiteral("%1\\%2")))
            << QByteArray(R"({"type":"authByDomain","login":"%1\\%2"})");
}

void TestMessages::exactBytes()
{
    // message is the builder's QString, and bytes the exact UTF-8 or ASCII text expected on the
    // wire.
    QFETCH(QString, message);
    QFETCH(QByteArray, bytes);

    // One character per byte: comparing texts also proves nothing lies above U+00FF.
    QCOMPARE(message, QString::fromLatin1(bytes));
}

// The appless main creates no QCoreApplication; building message strings needs no event loop.
QTEST_APPLESS_MAIN(TestMessages)

#include "tst_messages.moc"
