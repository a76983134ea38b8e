/*
 * Converts the remembered password digest to and from the text kept in the settings: the bytes
 * from sealForUser are stored as base64, and reading accepts either that or a digest kept in
 * clear.
 */
#include "protecteddigest.h"

#include "sealing.h"

#include <QByteArray>

#include <algorithm>

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isClearDigest(const QString &stored)
{
    // The 32 hexadecimal digits that digestPassword writes pass this check unchanged; any other
    // length or character sends the text on to unsealing.
    return stored.size() == 32 && std::all_of(stored.begin(), stored.end(), isHexDigit);
}

} // namespace

QString protectDigest(const QString &digest)
{
    if (digest.isEmpty())
        return {};
    const std::optional<std::string> sealed = sealForUser(digest.toStdString());
    if (!sealed)
        return {};
    return QString::fromLatin1(QByteArray::fromStdString(*sealed).toBase64());
}

QString readProtectedDigest(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    if (isClearDigest(stored))
        return stored;
    // Strict decoding: any stray character makes the value read as empty, and nothing reaches
    // unsealing.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const std::optional<std::string> plain = unsealForUser(decoded.decoded.toStdString());
    if (!plain)
        return {};
    return QString::fromStdString(*plain);
}
