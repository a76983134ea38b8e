#include "messages.h"
#include "socketclient.h"
#include "testgateway.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The link against a real gateway on 127.0.0.1:4888, in plain text and in TLS.
class TestSocketClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void metaObjectTable();
    void errorTexts_data();
    void errorTexts();

    void receivesEachBurstAsOneText_data();
    void receivesEachBurstAsOneText();
    void sendsLatin1Bytes_data();
    void sendsLatin1Bytes();
    void sendBeforeConnectWritesNothing();
    void sendAfterCloseWritesNothing();

    void isConnectedThroughTheHandshake();
    void verifiesTheServer_data();
    void verifiesTheServer();
    void secondConnectChangesNothing_data();
    void secondConnectChangesNothing();

    void closeInEveryState_data();
    void closeInEveryState();
    void handlerMayCloseTheLink_data();
    void handlerMayCloseTheLink();
    void drivesTheExchangeFromItsOwnSignals();
    void destroyingDropsTheConnection();

    void serverCloseIsReported_data();
    void serverCloseIsReported();
    void refusedConnectionIsReported();
    void newConnectionStartsInPlainText_data();
    void newConnectionStartsInPlainText();
};

namespace {

// Compared literally with what the client emits. errorTexts_data ties each to its code, e.g. code
// 0 gives refusedText and code 13 handshakeText.
const QString refusedText = QStringLiteral("The connection was refused by the peer (or timed out)");
const QString remoteClosedText = QStringLiteral(
        "The remote host closed the connection. Note that the client socket (i.e., this socket) "
        "will be closed after the remote close notification has been sent");
const QString handshakeText = QStringLiteral(
        "The SSL/TLS handshake failed, so the connection was closed (only used in QSslSocket)");
// Expected for every code outside the 0 to 18 table, UnknownSocketError (-1) among them.
const QString unidentifiedText = QStringLiteral("An unidentified error occurred");

const QString localAddress = QStringLiteral("127.0.0.1");
// Both the gateway's default hello reply and the exact bytes Message::hello() puts on the wire.
const QByteArray helloBytes = R"({"type":"hello"})";

// Every signal of one link, recorded from its construction on.
struct Spies
{
    // QSignalSpy records from its construction, so a Spies must exist before the client acts or
    // early emissions are lost.
    explicit Spies(SocketClient &client)
        : connected(&client, &SocketClient::connected)
        , disconnected(&client, &SocketClient::disconnected)
        , encrypted(&client, &SocketClient::encrypted)
        , data(&client, &SocketClient::data)
        , error(&client, &SocketClient::error)
    {
    }

    // Collects the first argument of each emission as text. Only data and error carry one; the
    // other spies are only counted.
    QStringList texts(const QSignalSpy &spy) const
    {
        QStringList result;
        for (const QList<QVariant> &arguments : spy)
            result.append(arguments.constFirst().toString());
        return result;
    }
    QStringList dataTexts() const { return texts(data); }
    QStringList errorTexts() const { return texts(error); }

    QSignalSpy connected;
    QSignalSpy disconnected;
    QSignalSpy encrypted;
    QSignalSpy data;
    QSignalSpy error;
};

bool connectPlain(SocketClient &client, Spies &spies, TestGateway &gateway,
                  const QString &host = localAddress)
{
    // Counts the connections first, so success means one more connection was accepted, not that
    // some earlier one exists.
    const int connections = gateway.connectionCount();
    client.connectToHost(host);
    // Both waits are bounded at 5 seconds. The connected spy waits first, so the gateway count is
    // checked after the client reports the link.
    return spies.connected.wait(5000) && gateway.waitForConnection(connections + 1);
}

// The upgrade as the main window makes it: "starttls", the server agrees, the client handshake.
bool upgrade(SocketClient &client, Spies &spies)
{
    // Only what arrives after this point counts. texts is the data-spy index to start from, and
    // outcomes is the number of encrypted plus error emissions so far.
    const qsizetype texts = spies.data.size();
    const qsizetype outcomes = spies.encrypted.size() + spies.error.size();
    client.send(Message::startTls());
    // The new texts are joined before searching, so a starttls answer split over two bursts is
    // still found.
    const auto agreed = [&] {
        return spies.dataTexts().mid(texts).join(QString()).contains(
                QLatin1String(R"("type":"starttls")"));
    };
    if (!QTest::qWaitFor(agreed, 5000))
        return false;
    // The client handshake starts only after the answer has arrived. The gateway began its server
    // side when it wrote that answer.
    client.startTls();
    // Returns true on either outcome, encrypted or error. Callers that need encryption check the
    // encrypted spy, as connectEncrypted does.
    return QTest::qWaitFor([&] { return spies.encrypted.size() + spies.error.size() > outcomes; },
                           5000);
}

bool connectEncrypted(SocketClient &client, Spies &spies, TestGateway &gateway)
{
    const qsizetype before = spies.encrypted.size();
    return connectPlain(client, spies, gateway) && upgrade(client, spies)
            && spies.encrypted.size() > before;
}

// Where a connection stands when the link is told to close.
enum class Stage { Unconnected, LookingUp, Connecting, Connected, Encrypted };

} // namespace

// Registers both enums as metatypes so QTest data columns can hold them.
Q_DECLARE_METATYPE(Stage)
Q_DECLARE_METATYPE(TestGateway::Identity)

void TestSocketClient::initTestCase()
{
    // Runs before any client exists, because a socket takes the default configuration when it is
    // created.
    TestGateway::trustTestCa();
}

void TestSocketClient::metaObjectTable()
{
    SocketClient client;
    const QMetaObject *meta = client.metaObject();
    // SocketClient derives from QObject directly and holds a socket rather than being one, so
    // casting it to QSslSocket gives null.
    QCOMPARE(meta->className(), "SocketClient");
    QCOMPARE(meta->superClass(), &QObject::staticMetaObject);
    QCOMPARE(client.qt_metacast("SocketClient"), static_cast<void *>(&client));
    QCOMPARE(client.qt_metacast("QObject"), static_cast<void *>(&client));
    QCOMPARE(client.qt_metacast("QSslSocket"), nullptr);

    struct Method
    {
        QMetaMethod::MethodType type;
        QMetaMethod::Access access;
        QByteArray signature;
        QList<QByteArray> parameterNames;
    };
    // The client's own methods in declaration order after QObject's offset: five public signals
    // with their parameter names, then three private slots. The count check below catches any
    // method added or removed.
    const QList<Method> expected = {
            {QMetaMethod::Signal, QMetaMethod::Public, "connected()", {}},
            {QMetaMethod::Signal, QMetaMethod::Public, "disconnected()", {}},
            {QMetaMethod::Signal, QMetaMethod::Public, "encrypted()", {}},
            {QMetaMethod::Signal, QMetaMethod::Public, "data(QString)", {"data"}},
            {QMetaMethod::Signal, QMetaMethod::Public, "error(QString)", {"errmsg"}},
            {QMetaMethod::Slot,
             QMetaMethod::Private,
             "slotError(QAbstractSocket::SocketError)",
             {"socketError"}},
            {QMetaMethod::Slot,
             QMetaMethod::Private,
             "slotSslErrors(QList<QSslError>)",
             {"errors"}},
            {QMetaMethod::Slot, QMetaMethod::Private, "slotData()", {}},
    };
    QCOMPARE(qsizetype(meta->methodCount() - meta->methodOffset()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QMetaMethod method = meta->method(meta->methodOffset() + i);
        QCOMPARE(method.methodSignature(), expected[i].signature);
        QCOMPARE(method.methodType(), expected[i].type);
        QCOMPARE(method.access(), expected[i].access);
        QCOMPARE(method.parameterNames(), expected[i].parameterNames);
    }
}

void TestSocketClient::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // Nineteen texts indexed by SocketError value, codes 0 to 18 in enum order, so texts[code] is
    // the text for that code.
    const QStringList texts = {
            refusedText,
            remoteClosedText,
            "The host address was not found",
            "The socket operation failed because the application lacked the required privileges",
            "The local system ran out of resources (e.g., too many sockets)",
            "The socket operation timed out",
            "The datagram was larger than the operating system's limit (which can be as low as "
            "8192 bytes)",
            "An error occurred with the network (e.g., the network cable was accidentally plugged "
            "out)",
            "The address specified to QUdpSocket::bind() is already in use and was set to be "
            "exclusive",
            "The address specified to QUdpSocket::bind() does not belong to the host",
            "The requested socket operation is not supported by the local operating system (e.g., "
            "lack of IPv6 support)",
            "Used by QAbstractSocketEngine only, The last operation attempted has not finished yet "
            "(still in progress in the background)",
            "The socket is using a proxy, and the proxy requires authentication",
            handshakeText,
            "Could not contact the proxy server because the connection to that server was denied",
            "The connection to the proxy server was closed unexpectedly (before the connection to "
            "the final peer was established)",
            "The connection to the proxy server timed out or the proxy server stopped responding "
            "in the authentication phase",
            "The proxy address set with setProxy() (or the application proxy) was not found",
            "The connection negotiation with the proxy server because the response from the proxy "
            "server could not be understood",
    };
    const QMetaEnum names = QMetaEnum::fromType<QAbstractSocket::SocketError>();
    for (int code = 0; code < texts.size(); ++code)
        QTest::addRow("%d %s", code, names.valueToKey(code)) << code << texts[code];
    // Codes past the table, and UnknownSocketError, all map to the generic text.
    for (const auto code :
         {QAbstractSocket::UnknownSocketError, QAbstractSocket::OperationError,
          QAbstractSocket::SslInternalError, QAbstractSocket::SslInvalidUserDataError,
          QAbstractSocket::TemporaryError})
        QTest::addRow("%d %s", int(code), names.valueToKey(code)) << int(code) << unidentifiedText;
}

void TestSocketClient::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);

    SocketClient client;
    Spies spies(client);
    // slotError is private, so it is reached by name through the meta-object. The direct
    // connection means the error emission has happened when invokeMethod returns, and exactly one
    // text is expected.
    QVERIFY(QMetaObject::invokeMethod(
            &client, "slotError", Qt::DirectConnection,
            Q_ARG(QAbstractSocket::SocketError, QAbstractSocket::SocketError(code))));
    QCOMPARE(spies.errorTexts(), QStringList {text});
}

void TestSocketClient::receivesEachBurstAsOneText_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QStringList>("texts");

    // All 128 bytes from 0x80 to 0xff paired with the characters U+0080 to U+00FF. Each received
    // byte must become exactly one character.
    QByteArray high;
    QString highText;
    for (int byte = 0x80; byte <= 0xff; ++byte) {
        high.append(char(byte));
        highText.append(QChar(byte));
    }
    // Two whole messages in one write arrive as one text, so the client does not split at message
    // boundaries. first and second are one message cut in the middle, and they arrive as two
    // texts.
    const QByteArray two = R"({"type":"stat","status":"true"}{"type":"baloon","msg":"x"})";
    const QByteArray first = R"({"type":"authBy)";
    const QByteArray second = R"(Ip","status":"true"})";
    // 32 bytes: the 16-byte hello message, one zero byte and a 15-byte stat message. The expected
    // text stops at the zero byte.
    const QByteArray zero("{\"type\":\"hello\"}\0{\"type\":\"stat\"}", 32);

    for (const bool tls : {false, true}) {
        const char *phase = tls ? "tls" : "plain";
        QTest::addRow("%s: two messages in one write", phase)
                << tls << QList<QByteArray> {two} << QStringList {QString::fromLatin1(two)};
        QTest::addRow("%s: one message over two writes", phase)
                << tls << QList<QByteArray> {first, second}
                << QStringList {QString::fromLatin1(first), QString::fromLatin1(second)};
        QTest::addRow("%s: text ends at a zero byte", phase)
                << tls << QList<QByteArray> {zero} << QStringList {QString::fromLatin1(helloBytes)};
        QTest::addRow("%s: high bytes one character each", phase)
                << tls << QList<QByteArray> {high} << QStringList {highText};
    }
    // A burst that starts with a zero byte gives empty text, even though bytes follow it.
    QTest::newRow("plain: zero byte first gives empty text")
            << false << QList<QByteArray> {QByteArray("\0rest", 5)} << QStringList {QString()};
    // The two bytes of one UTF-8 character arrive as two characters, U+00D0 and U+0098. The client
    // decodes byte by byte, not as UTF-8.
    QTest::newRow("plain: UTF-8 is not combined") << false << QList<QByteArray> {"\xd0\x98"}
                                                  << QStringList {QStringLiteral(u"\u00d0\u0098")};
    QTest::newRow("plain: bursts are not joined")
            << false << QList<QByteArray> {helloBytes, helloBytes}
            << QStringList {QString::fromLatin1(helloBytes), QString::fromLatin1(helloBytes)};
}

void TestSocketClient::receivesEachBurstAsOneText()
{
    QFETCH(bool, tls);
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QStringList, texts);

    TestGateway gateway;
    QVERIFY(gateway.listen());
    SocketClient client;
    Spies spies(client);
    QVERIFY(tls ? connectEncrypted(client, spies, gateway) : connectPlain(client, spies, gateway));
    // Drops texts from the setup (the starttls answer in the TLS rows), so only the written bursts
    // are compared.
    spies.data.clear();

    // Each write waits for the previous one to arrive, so every write is one burst.
    for (const QByteArray &bytes : writes) {
        const qsizetype before = spies.data.size();
        gateway.send(bytes);
        // QTRY_VERIFY polls with the event loop running, up to its default timeout of 5 seconds.
        QTRY_VERIFY(spies.data.size() > before);
    }
    QCOMPARE(spies.dataTexts(), texts);
    QVERIFY(spies.error.isEmpty());
}

void TestSocketClient::sendsLatin1Bytes_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("bytes");

    for (const bool tls : {false, true}) {
        const char *phase = tls ? "tls" : "plain";
        // Messages go out exactly as given, with nothing between them.
        QTest::addRow("%s: no terminator, back to back", phase)
                << tls << QStringList {Message::stat(), Message::proto()}
                << QByteArray(R"({"type":"stat"}{"type":"proto"})");
        QTest::addRow("%s: U+0080 to U+00FF as single bytes", phase)
                << tls << QStringList {QStringLiteral(u"\u0080\u00e9\u00ff")}
                << QByteArray("\x80\xe9\xff");
        // Each UTF-16 unit above U+00FF becomes one question mark. The emoji is a surrogate pair,
        // so it gives two.
        QTest::addRow("%s: above U+00FF as question marks", phase)
                << tls << QStringList {QStringLiteral(u"a\u0416b\U0001F600c")}
                << QByteArray("a?b??c");
        // escapeMessageValue yields UTF-8 bytes held as characters up to U+00FF, so the wire
        // carries those bytes unchanged.
        QTest::addRow("%s: prepared UTF-8 unchanged", phase)
                << tls
                << QStringList {Message::authByDomain(escapeMessageValue(QStringLiteral(u"Д")))}
                << QByteArray("{\"type\":\"authByDomain\",\"login\":\"\xd0\x94\"}");
    }
}

void TestSocketClient::sendsLatin1Bytes()
{
    QFETCH(bool, tls);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, bytes);

    TestGateway gateway;
    QVERIFY(gateway.listen());
    SocketClient client;
    Spies spies(client);
    QVERIFY(tls ? connectEncrypted(client, spies, gateway) : connectPlain(client, spies, gateway));
    // Keeps what was recorded before the sends (the starttls message in the TLS rows). The
    // comparison then shows the new bytes were appended and nothing else.
    const QByteArray before = gateway.lastConnection();

    for (const QString &message : messages)
        client.send(message);
    QVERIFY(gateway.waitForReceived(bytes));
    QCOMPARE(gateway.lastConnection(), before + bytes);
}

void TestSocketClient::sendBeforeConnectWritesNothing()
{
    TestGateway gateway;
    QVERIFY(gateway.listen());
    SocketClient client;
    Spies spies(client);

    // Sent while unconnected. The checks below prove it was neither written nor queued for the
    // later connection.
    client.send(QStringLiteral("early"));
    QVERIFY(connectPlain(client, spies, gateway));
    client.send(Message::hello());
    QVERIFY(gateway.waitForReceived(helloBytes));
    QCOMPARE(gateway.lastConnection(), helloBytes);
    QVERIFY(spies.error.isEmpty());
}

void TestSocketClient::sendAfterCloseWritesNothing()
{
    TestGateway gateway;
    QVERIFY(gateway.listen());
    SocketClient client;
    Spies spies(client);

    QVERIFY(connectEncrypted(client, spies, gateway));
    client.close();
    QVERIFY(gateway.waitForDisconnected());
    // Sent after the gateway saw the connection end.
    client.send(QStringLiteral("late"));

    // The next connection holds only its own bytes: nothing late was queued for it.
    QVERIFY(connectPlain(client, spies, gateway));
    client.send(Message::hello());
    QVERIFY(gateway.waitForReceived(helloBytes));
    // Exactly two connections: the encrypted one and the new plain one.
    QCOMPARE(gateway.connectionCount(), 2);
    QCOMPARE(gateway.lastConnection(), helloBytes);
    QVERIFY(spies.error.isEmpty());
}

void TestSocketClient::isConnectedThroughTheHandshake()
{
    TestGateway gateway;
    QVERIFY(gateway.listen());
    SocketClient client;
    Spies spies(client);
    QList<bool> seen;
    // Reads isConnected from inside the handlers, so the state must already be set when connected
    // and encrypted are emitted.
    connect(&client, &SocketClient::connected, this, [&] { seen.append(client.isConnected()); });
    connect(&client, &SocketClient::encrypted, this, [&] { seen.append(client.isConnected()); });

    QVERIFY(!client.isConnected());
    client.connectToHost(localAddress);
    // connectToHost returns before the TCP connection exists, so the link is not yet connected.
    QVERIFY(!client.isConnected());
    QVERIFY(spies.connected.wait(5000));
    QVERIFY(client.isConnected());

    client.send(Message::startTls());
    // The gateway's starttls answer arrives as data. The client handshake starts only after it.
    QVERIFY(spies.data.wait(5000));
    client.startTls();
    // Connected stays true while the handshake runs; encrypted turns true only once it completes.
    QVERIFY(client.isConnected());
    QVERIFY(!client.isEncrypted());
    QVERIFY(spies.encrypted.wait(5000));
    QVERIFY(client.isConnected());
    QVERIFY(client.isEncrypted());
    // One true from each handler: connected, then encrypted.
    QCOMPARE(seen, (QList<bool> {true, true}));

    client.close();
    // close takes effect at once, with no event loop pass, and also clears the encrypted state.
    QVERIFY(!client.isConnected());
    QVERIFY(!client.isEncrypted());
    QVERIFY(spies.error.isEmpty());
}

void TestSocketClient::verifiesTheServer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<TestGateway::Identity>("identity");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("address, trusted") << localAddress << TestGateway::Identity::Trusted << true;
    QTest::newRow("name, trusted")
            << QStringLiteral("localhost") << TestGateway::Identity::Trusted << true;
    QTest::newRow("untrusted authority")
            << localAddress << TestGateway::Identity::UntrustedCa << false;
    QTest::newRow("certificate for another host")
            << localAddress << TestGateway::Identity::OtherHost << false;
    QTest::newRow("name, certificate for another host")
            << QStringLiteral("localhost") << TestGateway::Identity::OtherHost << false;
}

void TestSocketClient::verifiesTheServer()
{
    QFETCH(QString, host);
    QFETCH(TestGateway::Identity, identity);
    QFETCH(bool, accepted);

    TestGateway gateway;
    QVERIFY(gateway.listen());
    gateway.setIdentity(identity);
    SocketClient client;
    Spies spies(client);

    QVERIFY(connectPlain(client, spies, gateway, host));
    // upgrade returns on either outcome; the row's accepted value says which one must have
    // happened.
    QVERIFY(upgrade(client, spies));
    if (accepted) {
        QCOMPARE(spies.encrypted.size(), 1);
        QVERIFY(spies.error.isEmpty());
        QVERIFY(gateway.waitForEncrypted());
        return;
    }
    QVERIFY(spies.encrypted.isEmpty());
    QCOMPARE(spies.errorTexts().constFirst(), handshakeText);
    // After a rejected handshake the link must drop the connection by itself, with no close call
    // from the test.
    QTRY_VERIFY(!client.isConnected());
    QVERIFY(spies.encrypted.isEmpty());
}

void TestSocketClient::secondConnectChangesNothing_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("waitForConnected");
    QTest::addColumn<bool>("tls");

    QTest::newRow("while looking up") << QStringLiteral("localhost") << false << false;
    QTest::newRow("while connecting") << localAddress << false << false;
    QTest::newRow("while connected") << localAddress << true << false;
    QTest::newRow("while encrypted") << localAddress << true << true;
}

void TestSocketClient::secondConnectChangesNothing()
{
    QFETCH(QString, host);
    QFETCH(bool, waitForConnected);
    QFETCH(bool, tls);

    TestGateway gateway;
    QVERIFY(gateway.listen());
    SocketClient client;
    Spies spies(client);

    client.connectToHost(host);
    if (waitForConnected)
        QVERIFY(spies.connected.wait(5000));
    if (tls)
        QVERIFY(upgrade(client, spies) && spies.encrypted.size() == 1);
    // The repeated connectToHost must change nothing in every stage: no second connection, no
    // second connected, and over TLS the encryption stays.
    client.connectToHost(host);

    // Waits here for the first connected in the rows that did not wait for it earlier.
    QTRY_COMPARE(spies.connected.size(), 1);
    // Over TLS the gateway only reads this if the link still encrypts it.
    client.send(Message::authByIp());
    QVERIFY(gateway.waitForReceived(R"({"type":"authByIp"})"));
    QCOMPARE(gateway.connectionCount(), 1);
    // The gateway side matches the row: encrypted only in the TLS row.
    QCOMPARE(gateway.isEncrypted(), tls);
    QCOMPARE(spies.connected.size(), 1);
    QCOMPARE(spies.encrypted.size(), tls ? 1 : 0);
    QVERIFY(spies.error.isEmpty());
    QVERIFY(client.isConnected());
}

void TestSocketClient::closeInEveryState_data()
{
    QTest::addColumn<Stage>("stage");

    QTest::newRow("unconnected") << Stage::Unconnected;
    QTest::newRow("looking up the host") << Stage::LookingUp;
    QTest::newRow("connecting") << Stage::Connecting;
    QTest::newRow("connected") << Stage::Connected;
    QTest::newRow("encrypted") << Stage::Encrypted;
}

void TestSocketClient::closeInEveryState()
{
    QFETCH(Stage, stage);

    TestGateway gateway;
    QVERIFY(gateway.listen());
    SocketClient client;
    Spies spies(client);

    switch (stage) {
    case Stage::Unconnected:
        break;
    case Stage::LookingUp:
        client.connectToHost(QStringLiteral("localhost"));
        break;
    case Stage::Connecting:
        client.connectToHost(localAddress);
        QVERIFY(!client.isConnected());
        break;
    case Stage::Connected:
        QVERIFY(connectPlain(client, spies, gateway));
        break;
    case Stage::Encrypted:
        QVERIFY(connectEncrypted(client, spies, gateway));
        break;
    }
    // Only a connected link sends logout. It checks that bytes written before close still reach
    // the gateway.
    const bool wasConnected = stage == Stage::Connected || stage == Stage::Encrypted;
    if (wasConnected)
        client.send(Message::logout());
    client.close();
    // Not connected right after close, in every stage, before the event loop runs.
    QVERIFY(!client.isConnected());

    if (wasConnected) {
        // Flushed bytes still go out before the connection ends.
        QVERIFY(gateway.waitForReceived(R"({"type":"logout"})"));
        QVERIFY(gateway.waitForDisconnected());
    }
    // Exactly one disconnected in every stage, including Unconnected, where no connection ever
    // existed.
    QTRY_COMPARE(spies.disconnected.size(), 1);

    // The abandoned attempt leaves nothing behind: the next connection is clean and no
    // late error or connected() of the old attempt shows up meanwhile.
    const int connectedBefore = int(spies.connected.size());
    QVERIFY(connectPlain(client, spies, gateway));
    client.send(Message::hello());
    QVERIFY(gateway.waitForReceived(helloBytes));
    QCOMPARE(gateway.lastConnection(), helloBytes);
    QCOMPARE(spies.connected.size(), connectedBefore + 1);
    // Still one disconnected: nothing from the closed attempt arrives late.
    QCOMPARE(spies.disconnected.size(), 1);
    QVERIFY(spies.error.isEmpty());
}

void TestSocketClient::handlerMayCloseTheLink_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<TestGateway::Identity>("identity");
    QTest::addColumn<QString>("closeOn");

    // Close from a data handler, or from an error handler after three failures: a refused
    // connection (gateway not listening), a gateway close, and a handshake rejected for an
    // untrusted certificate.
    QTest::newRow("data") << true << TestGateway::Identity::Trusted << "data";
    QTest::newRow("error, refused") << false << TestGateway::Identity::Trusted << "error";
    QTest::newRow("error, server closed") << true << TestGateway::Identity::Trusted << "error";
    QTest::newRow("error, handshake") << true << TestGateway::Identity::UntrustedCa << "error";
}

void TestSocketClient::handlerMayCloseTheLink()
{
    QFETCH(bool, listening);
    QFETCH(TestGateway::Identity, identity);
    QFETCH(QString, closeOn);

    TestGateway gateway;
    // Without listen, nothing accepts on the port, so the connection attempt is refused.
    if (listening)
        QVERIFY(gateway.listen());
    gateway.setIdentity(identity);
    SocketClient client;
    Spies spies(client);
    if (closeOn == "data")
        connect(&client, &SocketClient::data, this, [&] { client.close(); });
    else
        connect(&client, &SocketClient::error, this, [&] { client.close(); });

    client.connectToHost(localAddress);
    if (listening && closeOn == "error") {
        QVERIFY(spies.connected.wait(5000));
        if (identity == TestGateway::Identity::Trusted)
            gateway.closeConnection();
        else
            QVERIFY(upgrade(client, spies));
    } else if (listening) {
        QVERIFY(spies.connected.wait(5000));
        client.send(Message::hello());
    }

    // The signal whose handler closed the link must have fired. The link must then be disconnected
    // and have emitted disconnected.
    QSignalSpy &ending = closeOn == "data" ? spies.data : spies.error;
    QTRY_VERIFY(!ending.isEmpty());
    QVERIFY(!client.isConnected());
    QTRY_VERIFY(!spies.disconnected.isEmpty());

    // The link is still sound.
    if (!listening)
        QVERIFY(gateway.listen());
    // Back to the trusted identity so the second connection has nothing to reject.
    gateway.setIdentity(TestGateway::Identity::Trusted);
    const qsizetype connections = gateway.connectionCount();
    client.connectToHost(localAddress);
    // A new connection succeeds after a close made inside a handler, so the link can be used
    // again.
    QTRY_VERIFY(client.isConnected());
    QVERIFY(gateway.waitForConnection(int(connections) + 1));
}

void TestSocketClient::drivesTheExchangeFromItsOwnSignals()
{
    TestGateway gateway;
    QVERIFY(gateway.listen());
    // Adds a reply for authByIp; hello and starttls keep their defaults.
    gateway.setReply(QStringLiteral("authByIp"),
                     R"({"type":"authByIp","status":"true","ip":"127.0.0.1"})");
    SocketClient client;
    Spies spies(client);

    // The main window's calling pattern: every step runs inside the link's own signals.
    connect(&client, &SocketClient::connected, this, [&] { client.send(Message::hello()); });
    connect(&client, &SocketClient::encrypted, this, [&] { client.send(Message::authByIp()); });
    // Each answer leads to the next step: hello leads to starttls, the starttls answer to the
    // client handshake (whose encrypted signal sends authByIp), and the authByIp answer to logout
    // and close.
    connect(&client, &SocketClient::data, this, [&](const QString &text) {
        if (text.contains(QLatin1String(R"("type":"hello")")))
            client.send(Message::startTls());
        else if (text.contains(QLatin1String(R"("type":"starttls")")))
            client.startTls();
        else if (text.contains(QLatin1String(R"("type":"authByIp")"))) {
            client.send(Message::logout());
            client.close();
        }
    });

    client.connectToHost(localAddress);
    // Three answers are expected: hello, starttls and authByIp.
    QTRY_COMPARE(spies.data.size(), 3);
    QVERIFY(gateway.waitForReceived(R"({"type":"logout"})"));
    QVERIFY(gateway.waitForDisconnected());
    // The whole connection, plain and decrypted parts together: the four messages in order, each
    // exactly once.
    QCOMPARE(gateway.lastConnection(),
             QByteArray(
                     R"({"type":"hello"}{"type":"starttls"}{"type":"authByIp"}{"type":"logout"})"));
    QCOMPARE(spies.encrypted.size(), 1);
    QVERIFY(!client.isConnected());
    QVERIFY(spies.error.isEmpty());
}

void TestSocketClient::destroyingDropsTheConnection()
{
    TestGateway gateway;
    QVERIFY(gateway.listen());
    auto client = std::make_unique<SocketClient>();
    Spies spies(*client);
    QVERIFY(connectEncrypted(*client, spies, gateway));

    // Destroying the client, with no close call, must end the gateway's connection.
    client.reset();
    QVERIFY(gateway.waitForDisconnected());
}

void TestSocketClient::serverCloseIsReported_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("reset");

    QTest::newRow("plain, orderly close") << false << false;
    QTest::newRow("plain, reset") << false << true;
    QTest::newRow("tls, orderly close") << true << false;
    QTest::newRow("tls, reset") << true << true;
}

void TestSocketClient::serverCloseIsReported()
{
    QFETCH(bool, tls);
    QFETCH(bool, reset);

    TestGateway gateway;
    QVERIFY(gateway.listen());
    SocketClient client;
    Spies spies(client);
    QVERIFY(tls ? connectEncrypted(client, spies, gateway) : connectPlain(client, spies, gateway));

    // The reset rows use abortConnection. Either way, the first error text must be the
    // remote-closed one and the link must end up disconnected.
    if (reset)
        gateway.abortConnection();
    else
        gateway.closeConnection();
    QTRY_VERIFY(!spies.error.isEmpty());
    QCOMPARE(spies.errorTexts().constFirst(), remoteClosedText);
    QTRY_VERIFY(!client.isConnected());
}

void TestSocketClient::refusedConnectionIsReported()
{
    SocketClient client;
    Spies spies(client);

    // No gateway listens, so the attempt is refused: exactly one error text and no connected.
    client.connectToHost(localAddress);
    QTRY_VERIFY(!spies.error.isEmpty());
    QCOMPARE(spies.errorTexts(), QStringList {refusedText});
    QVERIFY(spies.connected.isEmpty());
    QVERIFY(!client.isConnected());
}

void TestSocketClient::newConnectionStartsInPlainText_data()
{
    QTest::addColumn<QString>("ending");

    QTest::newRow("after close") << "close";
    QTest::newRow("after the server closed") << "server closed";
    QTest::newRow("after a failed handshake") << "handshake";
}

void TestSocketClient::newConnectionStartsInPlainText()
{
    QFETCH(QString, ending);

    TestGateway gateway;
    QVERIFY(gateway.listen());
    SocketClient client;
    Spies spies(client);

    // Three ways the previous connection can end: a handshake rejected for an untrusted
    // certificate, a client close, or a gateway close.
    if (ending == "handshake") {
        gateway.setIdentity(TestGateway::Identity::UntrustedCa);
        QVERIFY(connectPlain(client, spies, gateway));
        QVERIFY(upgrade(client, spies));
        QVERIFY(spies.encrypted.isEmpty());
    } else {
        QVERIFY(connectEncrypted(client, spies, gateway));
        if (ending == "close")
            client.close();
        else
            gateway.closeConnection();
    }
    QTRY_VERIFY(!client.isConnected());
    // After a failure (server close or rejected handshake), close is called, as the link's user
    // does. After a client close, the error spy stays empty and nothing more is needed.
    if (!spies.error.isEmpty())
        client.close(); // as after any failure
    // Back to the trusted certificate so the upgrade of the new connection succeeds.
    gateway.setIdentity(TestGateway::Identity::Trusted);
    // Waits for the old connection to end on the gateway side, so isEncrypted below refers to the
    // new connection.
    QVERIFY(gateway.waitForDisconnected());

    QVERIFY(connectPlain(client, spies, gateway));
    client.send(Message::hello());
    QVERIFY(gateway.waitForReceived(helloBytes));
    QCOMPARE(gateway.lastConnection(), helloBytes);
    // Neither side carries encryption over from the previous connection.
    QVERIFY(!gateway.isEncrypted());
    QVERIFY(!client.isEncrypted());

    // And the new connection can be upgraded in its turn.
    const qsizetype encryptedBefore = spies.encrypted.size();
    // The same link must complete a full second upgrade on the new connection.
    QVERIFY(upgrade(client, spies));
    QCOMPARE(spies.encrypted.size(), encryptedBefore + 1);
    QVERIFY(client.isEncrypted());
    QVERIFY(gateway.waitForEncrypted());
}

// Creates a QCoreApplication without a GUI, which the sockets' event loop needs.
QTEST_GUILESS_MAIN(TestSocketClient)

#include "tst_socketclient.moc"
