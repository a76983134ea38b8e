#include "parsemessage.h"

#include "jsonreader.h"

#include <QByteArray>

namespace {

// Text back to the bytes it was received as, one per character; toLatin1() gives "?" for a
// character above U+00FF, which only a JSON escape can produce.
QByteArray receivedBytes(const QString &text)
{
    return text.toLatin1();
}

// fromBase64() skips every byte outside the alphabet and drops the bits left at the end, so bad
// padding, line breaks or stray bytes never fail the message.
QString decodeShort(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromBase64(receivedBytes(text)));
}

QString decodeDetailed(const QString &text)
{
    return QString::fromUtf8(receivedBytes(text));
}

} // namespace

bool parseMessage(QString text, MessageFields &fields)
{
    const std::optional<QHash<QString, QString>> members = readJsonMembers(text);
    if (!members)
        return false;
    const auto copy = [&](const QString &key) { fields.insert(key, members->value(key)); };

    const QString type = members->value(QStringLiteral("type"));
    fields.insert(QStringLiteral("type"), type);
    copy(QStringLiteral("status"));
    copy(QStringLiteral("ip"));
    fields.insert(QStringLiteral("short"), decodeShort(members->value(QStringLiteral("short"))));
    fields.insert(QStringLiteral("detailed"),
                  decodeDetailed(members->value(QStringLiteral("detailed"))));
    if (type == QLatin1String("proto"))
        copy(QStringLiteral("version"));
    if (type == QLatin1String("baloon")) {
        copy(QStringLiteral("severity"));
        copy(QStringLiteral("title"));
        copy(QStringLiteral("msg"));
    }
    return true;
}
