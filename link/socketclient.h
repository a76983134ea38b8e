#ifndef SOCKETCLIENT_H
#define SOCKETCLIENT_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QSslSocket>
#include <QString>

// The one connection to the gateway: TCP to port 4888, upgraded in place to TLS on request.
// It sends one message text per call, hands up every read burst as one text and reports
// socket failures as fixed English descriptions. It knows nothing of the messages.
class SocketClient : public QObject
{
    Q_OBJECT
public:
    explicit SocketClient(QObject *parent = nullptr);

    // Starts connecting on port 4888; does nothing while a connection is made or up.
    void connectToHost(const QString &host);
    // Client side of the TLS handshake, verified against the system's authorities and the host.
    void startTls();
    // Writes the text's Latin-1 bytes ("?" above U+00FF) while the socket is open.
    void send(const QString &message);
    // Ends the connection or abandons the attempt in progress.
    void close();
    bool isConnected() const;
    // True from encrypted() until the connection ends: only then is the peer verified.
    bool isEncrypted() const;

signals:
    void connected();
    void disconnected();
    void encrypted();
    void data(const QString &data);
    void error(const QString &errmsg);

private slots:
    void slotError(QAbstractSocket::SocketError socketError);
    void slotSslErrors(const QList<QSslError> &errors);
    void slotData();

private:
    QSslSocket socket;
    QByteArray buffer;
};

#endif // SOCKETCLIENT_H
