/*
 * Implements the in-process test gateway: a QTcpServer that wraps each accepted descriptor in a
 * QSslSocket, makes it the current connection and appends an empty entry to record. Every
 * readyRead burst is appended to its own connection's entry. Bursts on the current connection are
 * also emitted and scanned for message types, and each type with a stored reply gets that reply
 * written back. A positive starttls reply triggers startTls, which loads the certificate pair
 * chosen by setCertificateFiles or by the identity. The wait helpers poll these states while QTest
 * keeps the event loop running.
 */
#include "testgateway.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QTest>

#include <sys/socket.h>

namespace {

// A raw string holding the key, the colon and the opening quote, so a match ends right where the
// type value begins.
const QByteArray typeMarker = R"("type":")";

// The types of the messages in one burst; the client writes each as {"type":"...",...}.
QList<QString> messageTypes(const QByteArray &burst)
{
    QList<QString> types;
    // Finds every marker in turn. Each type runs up to the next quote, and the search resumes from
    // that quote. Example: {"type":"a"}{"type":"b"} gives a, then b. Values are taken without
    // unescaping, and a marker with no closing quote ends the scan.
    for (qsizetype at = burst.indexOf(typeMarker); at >= 0; at = burst.indexOf(typeMarker, at)) {
        at += typeMarker.size();
        const qsizetype end = burst.indexOf('"', at);
        if (end < 0)
            break;
        types.append(QString::fromLatin1(burst.mid(at, end - at)));
        at = end;
    }
    return types;
}

} // namespace

TestGateway::TestGateway(QObject *parent)
    : QTcpServer(parent)
{
    // The hello and starttls defaults are in place from construction on.
    clearReplies();
}

TestGateway::~TestGateway() = default;

void TestGateway::trustTestCa()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Adds caDirectory()/ca.crt to the process-wide default, which QSslSocket objects take their
    // configuration from when they are created.
    config.addCaCertificates(caDirectory() + QStringLiteral("/ca.crt"));
    QSslConfiguration::setDefaultConfiguration(config);
}

QString TestGateway::caDirectory()
{
    // A compile-time macro supplies the directory. It holds ca.crt and the server, untrusted and
    // otherhost certificate and key files used below.
    return QStringLiteral(KORVO_TEST_CA_DIR);
}

bool TestGateway::listen(const QHostAddress &address, quint16 port)
{
    return QTcpServer::listen(address, port);
}

void TestGateway::setIdentity(Identity newIdentity)
{
    // Clears explicit files so the identity takes effect. A later setCertificateFiles overrides it
    // again.
    identity = newIdentity;
    certificatePath.clear();
    keyPath.clear();
}

void TestGateway::setCertificateFiles(const QString &certificate, const QString &key)
{
    certificatePath = certificate;
    keyPath = key;
}

void TestGateway::setReply(const QString &type, const QByteArray &reply)
{
    // insert replaces any reply already stored for the type.
    replies.insert(type, reply);
}

void TestGateway::removeReply(const QString &type)
{
    replies.remove(type);
}

void TestGateway::clearReplies()
{
    replies.clear();
    replies.insert(QStringLiteral("hello"), R"({"type":"hello"})");
    replies.insert(QStringLiteral("starttls"), R"({"type":"starttls","status":"true"})");
}

QList<QByteArray> TestGateway::connections() const
{
    return record;
}

QByteArray TestGateway::received() const
{
    // join with no separator concatenates the connections in order of acceptance.
    return record.join();
}

QByteArray TestGateway::lastConnection() const
{
    return record.isEmpty() ? QByteArray() : record.last();
}

void TestGateway::clearRecord()
{
    record.clear();
}

int TestGateway::connectionCount() const
{
    return int(record.size());
}

bool TestGateway::isConnected() const
{
    // current is a QPointer, so it turns null once the socket deletes itself after disconnecting.
    // Until then it is the latest accepted connection.
    return current && current->state() == QAbstractSocket::ConnectedState;
}

bool TestGateway::isEncrypted() const
{
    return current && current->isEncrypted();
}

void TestGateway::send(const QByteArray &bytes)
{
    if (!current)
        return;
    current->write(bytes);
    current->flush();
}

void TestGateway::sendInParts(const QList<QByteArray> &parts, int pauseMs)
{
    for (const QByteArray &part : parts) {
        send(part);
        // qWait keeps the event loop running between parts, so each part normally arrives at the
        // client as a burst of its own.
        QTest::qWait(pauseMs);
    }
}

void TestGateway::startTls()
{
    if (!current)
        return;
    QString certificate = certificatePath;
    QString key = keyPath;
    // Explicit files win. Otherwise the identity picks the file stem: UntrustedCa loads
    // untrusted.crt and untrusted.key from caDirectory().
    if (certificate.isEmpty()) {
        const char *name = identity == Identity::Trusted ? "server"
                : identity == Identity::UntrustedCa      ? "untrusted"
                                                         : "otherhost";
        certificate = caDirectory() + QLatin1Char('/') + QLatin1String(name) + ".crt";
        key = caDirectory() + QLatin1Char('/') + QLatin1String(name) + ".key";
    }
    current->setLocalCertificate(certificate);
    current->setPrivateKey(key);
    // Begins the server side of the handshake on the already connected plain-text socket. Bytes
    // read from then on are decrypted.
    current->startServerEncryption();
}

void TestGateway::closeConnection()
{
    if (current)
        current->disconnectFromHost();
}

void TestGateway::abortConnection()
{
    if (current)
        current->abort();
}

void TestGateway::resetConnection()
{
    if (!current)
        return;
    // Lingering for no time turns the close into a reset.
    const linger reset {1, 0};
    // A linger of on=1 with 0 seconds makes the close that follows send RST instead of FIN. The
    // setsockopt result is not checked.
    setsockopt(int(current->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    current->abort();
}

bool TestGateway::waitForConnection(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return connectionCount() >= count; }, timeoutMs);
}

bool TestGateway::waitForReceived(const QByteArray &needle, int timeoutMs)
{
    return QTest::qWaitFor([&] { return received().contains(needle); }, timeoutMs);
}

bool TestGateway::waitForEncrypted(int timeoutMs)
{
    return QTest::qWaitFor([&] { return isEncrypted(); }, timeoutMs);
}

bool TestGateway::waitForDisconnected(int timeoutMs)
{
    return QTest::qWaitFor([&] { return !isConnected(); }, timeoutMs);
}

void TestGateway::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    // On failure the socket is deleted and no record entry is added, so connectionCount stays
    // unchanged.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The entry index is captured per socket, so bursts from an older connection still land in its
    // own entry after a newer one has become current.
    const qsizetype index = record.size();
    record.append(QByteArray());
    current = socket;
    connect(socket, &QSslSocket::readyRead, this,
            [this, socket, index] { onReadyRead(socket, index); });
    // Deleting after disconnected clears current through the QPointer, which is how isConnected
    // and waitForDisconnected see the end.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // A client that rejects our certificate must not leave a half-open socket behind.
    connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->abort(); });
}

void TestGateway::onReadyRead(QSslSocket *socket, qsizetype index)
{
    const QByteArray burst = socket->readAll();
    // clearRecord can empty the list while older sockets are still alive. Their index is then past
    // the end and the burst is not recorded.
    if (index < record.size())
        record[index] += burst;
    // Older connections are only recorded; they are neither emitted nor answered.
    if (socket != current)
        return;
    emit bytesReceived(burst);
    answer(socket, burst);
}

void TestGateway::answer(QSslSocket *socket, const QByteArray &burst)
{
    // Replies follow the order of the types in the burst, one write and flush each. A type with no
    // stored reply gets none.
    for (const QString &type : messageTypes(burst)) {
        const auto reply = replies.constFind(type);
        if (reply == replies.constEnd())
            continue;
        socket->write(*reply);
        socket->flush();
        // The handshake must be under way before the client's first TLS bytes can arrive.
        if (type == QLatin1String("starttls") && reply->contains(R"("status":"true")"))
            startTls();
    }
}
