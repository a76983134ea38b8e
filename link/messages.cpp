/*
 * Builds the client's messages as fixed JSON texts, putting values in only through fill, which
 * walks the template once so a "%1" inside a value is copied as it is. Values are escaped by
 * escapeMessageValue, whose Latin-1 characters each carry one UTF-8 byte.
 */
#include "messages.h"

#include "valueescape.h"

#include <QStringList>

namespace {

// Replaces each "%1", "%2" ... once, in one pass, so that text inside a value is never
// taken for a marker.
QString fill(const char *templ, const QStringList &values)
{
    const QString text = QString::fromLatin1(templ);
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Markers are single digits, "%1" to "%9"; "%0" (index -1) or a marker with no value is
        // copied literally.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1].isDigit()) {
            const qsizetype index = text[i + 1].digitValue() - 1;
            if (index >= 0 && index < values.size()) {
                result += values[index];
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

} // namespace

QString escapeMessageValue(const QString &value)
{
    return QString::fromLatin1(QByteArray::fromStdString(escapeValueUtf8(value.toStdU16String())));
}

namespace Message {

QString hello()
{
    return QStringLiteral(R"({"type":"hello"})");
}

QString startTls()
{
    return QStringLiteral(R"({"type":"starttls"})");
}

QString authByIp()
{
    return QStringLiteral(R"({"type":"authByIp"})");
}

QString authByDomain(const QString &preparedLogin)
{
    // The prepared login goes in unescaped, unlike the values of authByLogin.
    return fill(R"({"type":"authByDomain","login":"%1"})", {preparedLogin});
}

QString authByLogin(const QString &login, const QString &digest)
{
    return fill(R"({"type":"authByLogin","login":"%1","pwd":"%2"})",
                {escapeMessageValue(login), escapeMessageValue(digest)});
}

QString stat()
{
    return QStringLiteral(R"({"type":"stat"})");
}

QString proto()
{
    return QStringLiteral(R"({"type":"proto"})");
}

QString logout()
{
    return QStringLiteral(R"({"type":"logout"})");
}

} // namespace Message
