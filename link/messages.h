#ifndef MESSAGES_H
#define MESSAGES_H

#include <QString>

// A value made ready for a message: escaped as JSON string contents, then its UTF-8 bytes
// as one character each, so that SocketClient::send writes those bytes unchanged.
QString escapeMessageValue(const QString &value);

// The client's messages, exactly as the gateway expects them: no whitespace, no terminator.
namespace Message {
QString hello();
QString startTls();
QString authByIp();
// The login must already be prepared by escapeMessageValue (the account name query does it).
QString authByDomain(const QString &preparedLogin);
QString authByLogin(const QString &login, const QString &digest);
QString stat();
QString proto();
QString logout();
} // namespace Message

#endif // MESSAGES_H
