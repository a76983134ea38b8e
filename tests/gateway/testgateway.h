#ifndef TESTGATEWAY_H
#define TESTGATEWAY_H

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

// A scriptable gateway for tests: listens on 127.0.0.1:4888, speaks plain text first and
// upgrades to TLS when its "starttls" answer is positive, records every byte it receives
// (decrypted once TLS is up) per connection, and answers each received message by its type.
class TestGateway : public QTcpServer
{
    Q_OBJECT
public:
    // Which certificate the gateway shows in the TLS handshake.
    enum class Identity {
        Trusted, // test CA, names 127.0.0.1 and localhost
        UntrustedCa, // a CA nobody trusts, same names
        OtherHost // test CA, but names only otherhost.invalid
    };

    explicit TestGateway(QObject *parent = nullptr);
    ~TestGateway() override;

    // Makes every QSslSocket created from now on trust the test CA (in-process tests).
    static void trustTestCa();
    static QString caDirectory();

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 4888);
    void setIdentity(Identity identity);
    // Shows this certificate instead of one of the identities (e.g. for another address).
    void setCertificateFiles(const QString &certificatePath, const QString &keyPath);

    // Answers: when a message of this type arrives, these bytes go back in one write.
    // A positive "starttls" answer is followed by the server side of the TLS handshake.
    // Defaults: "hello" -> {"type":"hello"}, "starttls" -> {"type":"starttls","status":"true"}.
    void setReply(const QString &type, const QByteArray &reply);
    void removeReply(const QString &type);
    void clearReplies();

    // What arrived, byte for byte: per connection (in order of acceptance) and all together.
    QList<QByteArray> connections() const;
    QByteArray received() const;
    QByteArray lastConnection() const;
    void clearRecord();
    int connectionCount() const;

    // The current (latest) connection.
    bool isConnected() const;
    bool isEncrypted() const;
    void send(const QByteArray &bytes); // one write, flushed
    void sendInParts(const QList<QByteArray> &parts, int pauseMs = 50); // one write each, paused
    void startTls(); // server side of the handshake, without a "starttls" answer
    void closeConnection(); // orderly close
    void abortConnection(); // drops it at once, without an orderly TLS or TCP close
    void resetConnection(); // a TCP reset (RST): the client's next write fails at once

    // Bounded waits that keep the event loop running. They return whether it happened.
    bool waitForConnection(int count = 1, int timeoutMs = 5000);
    bool waitForReceived(const QByteArray &needle, int timeoutMs = 5000);
    bool waitForEncrypted(int timeoutMs = 5000);
    bool waitForDisconnected(int timeoutMs = 5000);

signals:
    // One read burst as it arrived (decrypted), on the current connection.
    void bytesReceived(const QByteArray &bytes);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onReadyRead(QSslSocket *socket, qsizetype index);
    void answer(QSslSocket *socket, const QByteArray &burst);

    Identity identity = Identity::Trusted;
    QString certificatePath;
    QString keyPath;
    QHash<QString, QByteArray> replies;
    QList<QByteArray> record;
    QPointer<QSslSocket> current;
};

#endif // TESTGATEWAY_H
