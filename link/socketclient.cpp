/*
 * Wraps one QSslSocket aimed at the gateway port. The constructor passes connected(),
 * disconnected() and encrypted() straight through and routes socket errors, certificate errors and
 * incoming bytes through the private slots. A caller connects with connectToHost, waits for
 * connected(), then calls startTls and waits for encrypted() before relying on the peer. Failures
 * reach listeners only as the fixed texts from errorText, and each read burst reaches them as one
 * Latin-1 text cut at its first NUL byte.
 */
#include "socketclient.h"

namespace {

// Every host is reached on this one port; connectToHost takes no port of its own.
constexpr quint16 gatewayPort = 4888;

// The receiver compares these texts to tell failures apart, so each code keeps its wording.
const char *errorText(QAbstractSocket::SocketError socketError)
{
    switch (socketError) {
    case QAbstractSocket::ConnectionRefusedError:
        return "The connection was refused by the peer (or timed out)";
    case QAbstractSocket::RemoteHostClosedError:
        return "The remote host closed the connection. Note that the client socket (i.e., this "
               "socket) will be closed after the remote close notification has been sent";
    case QAbstractSocket::HostNotFoundError:
        return "The host address was not found";
    case QAbstractSocket::SocketAccessError:
        return "The socket operation failed because the application lacked the required privileges";
    case QAbstractSocket::SocketResourceError:
        return "The local system ran out of resources (e.g., too many sockets)";
    case QAbstractSocket::SocketTimeoutError:
        return "The socket operation timed out";
    case QAbstractSocket::DatagramTooLargeError:
        return "The datagram was larger than the operating system's limit (which can be as low as "
               "8192 bytes)";
    case QAbstractSocket::NetworkError:
        return "An error occurred with the network (e.g., the network cable was accidentally "
               "plugged out)";
    case QAbstractSocket::AddressInUseError:
        return "The address specified to QUdpSocket::bind() is already in use and was set to be "
               "exclusive";
    case QAbstractSocket::SocketAddressNotAvailableError:
        return "The address specified to QUdpSocket::bind() does not belong to the host";
    case QAbstractSocket::UnsupportedSocketOperationError:
        return "The requested socket operation is not supported by the local operating system "
               "(e.g., lack of IPv6 support)";
    case QAbstractSocket::UnfinishedSocketOperationError:
        return "Used by QAbstractSocketEngine only, The last operation attempted has not finished "
               "yet (still in progress in the background)";
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return "The socket is using a proxy, and the proxy requires authentication";
    case QAbstractSocket::SslHandshakeFailedError:
        return "The SSL/TLS handshake failed, so the connection was closed (only used in "
               "QSslSocket)";
    case QAbstractSocket::ProxyConnectionRefusedError:
        return "Could not contact the proxy server because the connection to that server was "
               "denied";
    case QAbstractSocket::ProxyConnectionClosedError:
        return "The connection to the proxy server was closed unexpectedly (before the connection "
               "to the final peer was established)";
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return "The connection to the proxy server timed out or the proxy server stopped "
               "responding in the authentication phase";
    case QAbstractSocket::ProxyNotFoundError:
        return "The proxy address set with setProxy() (or the application proxy) was not found";
    case QAbstractSocket::ProxyProtocolError:
        return "The connection negotiation with the proxy server because the response from the "
               "proxy server could not be understood";
    // Codes without a case, such as UnknownSocketError, OperationError and SslInternalError, all
    // share this text, so the receiver cannot tell them apart.
    default:
        return "An unidentified error occurred";
    }
}

} // namespace

SocketClient::SocketClient(QObject *parent)
    : QObject(parent)
{
    // Signal-to-signal connections: these three reach listeners unchanged, with no slot in
    // between.
    connect(&socket, &QSslSocket::connected, this, &SocketClient::connected);
    connect(&socket, &QSslSocket::disconnected, this, &SocketClient::disconnected);
    connect(&socket, &QSslSocket::encrypted, this, &SocketClient::encrypted);
    connect(&socket, &QSslSocket::errorOccurred, this, &SocketClient::slotError);
    // Connected to a slot that ignores nothing, so every certificate error stands.
    connect(&socket, &QSslSocket::sslErrors, this, &SocketClient::slotSslErrors);
    connect(&socket, &QSslSocket::readyRead, this, &SocketClient::slotData);
}

void SocketClient::connectToHost(const QString &host)
{
    // Qt reports a second connect as an error; here it must leave the connection alone.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        return;
    socket.connectToHost(host, gatewayPort, QIODevice::ReadWrite);
}

void SocketClient::startTls()
{
    // Starts the handshake on the open TCP connection; success brings encrypted(), a failed
    // verification brings sslErrors() and then an error text.
    socket.startClientEncryption();
}

void SocketClient::send(const QString &message)
{
    // isValid is false before the connection is up, so text sent then is dropped, not queued.
    if (!socket.isValid())
        return;
    // Only the text's bytes go out, with no terminator or length prefix.
    socket.write(message.toLatin1());
    // Hands the bytes to the system now rather than when control returns to the event loop.
    socket.flush();
}

void SocketClient::close()
{
    // A connected socket closes gracefully: pending writes go out and the socket itself emits
    // disconnected(), which the constructor forwards.
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.close();
        return;
    }
    // An attempt in progress ends without the socket's own disconnected(), so say it here.
    socket.abort();
    // Also emitted when the socket was already unconnected, so listeners may see disconnected()
    // with no connection before it.
    emit disconnected();
}

bool SocketClient::isConnected() const
{
    // Already true during the TLS handshake, before encrypted().
    return socket.state() == QAbstractSocket::ConnectedState;
}

bool SocketClient::isEncrypted() const
{
    return socket.isEncrypted();
}

void SocketClient::slotError(QAbstractSocket::SocketError socketError)
{
    emit error(QString::fromLatin1(errorText(socketError)));
}

void SocketClient::slotSslErrors(const QList<QSslError> &)
{
    // Nothing is ignored: the verification's verdict stands and the handshake fails.
}

void SocketClient::slotData()
{
    // The buffer is replaced, not appended to: a message split over two reads comes up as two
    // texts, and two messages in one read come up as one.
    buffer = socket.readAll();
    // Text stops at the first NUL byte and the rest of the burst is dropped: the bytes "ok", NUL,
    // "next" give data("ok").
    const qsizetype end = buffer.indexOf('\0');
    emit data(QString::fromLatin1(end < 0 ? buffer : buffer.left(end)));
}
