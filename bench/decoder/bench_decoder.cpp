// parseMessage against the same work done with QJsonDocument, over gateway replies as the link
// delivers them (one character per received byte), and over growing replies.

#include "parsemessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QVariant>

#include <benchmark/benchmark.h>

namespace {

// Encodes the text as UTF-8, then widens each byte to one character through Latin-1, so every
// character holds one received byte: "Т" (U+0422) becomes the two characters 0xD0 0xA2.
QString asReceived(const QString &text)
{
    return QString::fromLatin1(text.toUtf8());
}

// A status report of about `size` bytes, as much in "short" (base64) as in "detailed" (raw UTF-8).
QString statReply(qsizetype size)
{
    // UTF-8 bytes, so "text" below counts bytes, and Cyrillic letters take two each.
    const QByteArray line = QStringLiteral("Трафик за сутки: 1234 МБ, баланс 56.78\n").toUtf8();
    QByteArray text;
    // "short" is about 4/3 of the text as base64 and "detailed" about one text more, so 7/3 of the
    // text approximates the reply. For 6 * 1024 the loop stops at the first whole number of lines
    // reaching 2634 bytes, since 2633 * 7 / 3 is 6143.
    while (text.size() * 7 / 3 < size)
        text += line;
    // Read through Latin-1 to keep one character per byte. Each newline becomes the two characters
    // backslash and n, a JSON escape, so the string value stays valid.
    const QString detailed
            = QString::fromLatin1(text).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    // Both fields carry the same bytes: base64 in "short", raw in "detailed".
    return QStringLiteral(R"({"type":"stat","status":"true","short":"%1","detailed":"%2"})")
            .arg(QString::fromLatin1(text.toBase64()), detailed);
}

// A reply of about `size` bytes whose bulk is structure: small objects and numbers in an array.
QString structuredReply(qsizetype size)
{
    QString entries;
    // Each pass appends one object and one bare number, each followed by a comma. For i = 0 that
    // is {"id":0,"bytes":0,"up":true},0, and the loop runs until the text reaches size characters.
    for (int i = 0; entries.size() < size; ++i) {
        entries += QStringLiteral(R"({"id":%1,"bytes":%2,"up":true},%3,)")
                           .arg(i)
                           .arg(i * 1048.5)
                           .arg(i * 0.25);
    }
    // Drops the trailing comma so the array is valid JSON.
    entries.chop(1);
    return QStringLiteral(R"({"type":"stat","status":true,"ip":"10.20.30.41","sessions":[%1]})")
            .arg(entries);
}

const QString &reply(const char *kind)
{
    static const QHash<QString, QString> corpus {
            {"hello", R"({"type":"hello"})"},
            {"starttls", R"({"type":"starttls","status":"true"})"},
            {"authByIp", R"({"type":"authByIp","status":true,"ip":"10.20.30.41"})"},
            {"authByDomain", R"({"type":"authByDomain","status":"false"})"},
            {"authByLogin", R"({"type":"authByLogin","status":"true","ip":"10.20.30.41"})"},
            {"proto", R"({"type":"proto","status":"true","version":3})"},
            {"stat", statReply(6 * 1024)},
            {"baloon",
             asReceived(QStringLiteral(
                     R"({"type":"baloon","severity":"warning","title":"Velmar",)"
                     R"("msg":"\u0421\u0435\u0430\u043d\u0441 \u0437\u0430\u043a\u043e\u043d\u0447\u0438\u0442\u0441\u044f )"
                     R"(через 5 минут"})"))},
    };
    return *corpus.find(QLatin1String(kind));
}

// Strings pass through unchanged; true, false and numbers go through QVariant, so true gives
// "true" and 3 gives "3". A missing key yields an undefined value and an empty string.
QString textForm(const QJsonValue &value)
{
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// What a decoder built on QJsonDocument does for the same fields. The document reads the
// received bytes as UTF-8 itself, so "detailed" needs no second step.
MessageFields decodeWithQJsonDocument(const QString &text)
{
    MessageFields fields;
    QJsonParseError error;
    // toLatin1 turns each character back into its byte, which recovers the UTF-8 bytes that
    // fromJson parses. A parse error leaves the fields empty.
    const QJsonDocument document = QJsonDocument::fromJson(text.toLatin1(), &error);
    if (error.error != QJsonParseError::NoError)
        return fields;
    const QJsonObject message = document.object();
    const QString type = textForm(message.value(QLatin1String("type")));
    fields.insert(QStringLiteral("type"), type);
    fields.insert(QStringLiteral("status"), textForm(message.value(QLatin1String("status"))));
    fields.insert(QStringLiteral("ip"), textForm(message.value(QLatin1String("ip"))));
    // The base64 decodes to bytes that are read as UTF-8.
    fields.insert(QStringLiteral("short"),
                  QString::fromUtf8(QByteArray::fromBase64(
                          textForm(message.value(QLatin1String("short"))).toLatin1())));
    fields.insert(QStringLiteral("detailed"), textForm(message.value(QLatin1String("detailed"))));
    // "version" is added only to proto replies, and the three balloon fields only to baloon
    // replies.
    if (type == QLatin1String("proto"))
        fields.insert(QStringLiteral("version"), textForm(message.value(QLatin1String("version"))));
    if (type == QLatin1String("baloon")) {
        for (const char *name : {"severity", "title", "msg"})
            fields.insert(QLatin1String(name), textForm(message.value(QLatin1String(name))));
    }
    return fields;
}

void parseMessageReply(benchmark::State &state, const char *kind)
{
    const QString &text = reply(kind);
    for (auto _ : state) {
        // Declared inside the loop, so each iteration starts from empty fields.
        MessageFields fields;
        benchmark::DoNotOptimize(parseMessage(text, fields));
        // Keeps the filled fields observable, so the parse is not optimised away.
        benchmark::DoNotOptimize(fields);
    }
    // text.size() counts characters, which here are received bytes.
    state.SetBytesProcessed(state.iterations() * text.size());
}

void qJsonDocumentReply(benchmark::State &state, const char *kind)
{
    const QString &text = reply(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeWithQJsonDocument(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

template<QString (*makeReply)(qsizetype)>
void parseMessageGrowing(benchmark::State &state)
{
    // range(0) is the target size, and makeReply only approximates it. The measured size is the
    // real text length.
    const QString text = makeReply(state.range(0));
    for (auto _ : state) {
        MessageFields fields;
        benchmark::DoNotOptimize(parseMessage(text, fields));
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    // Lets benchmark::oN fit time against the actual reply length.
    state.SetComplexityN(text.size());
}

template<QString (*makeReply)(qsizetype)>
void qJsonDocumentGrowing(benchmark::State &state)
{
    const QString text = makeReply(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeWithQJsonDocument(text));
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetComplexityN(text.size());
}

} // namespace

// Registers both decoders for one reply kind. The name becomes the benchmark suffix, and #kind
// becomes the key for reply().
#define KORVO_REPLY(kind) \
    BENCHMARK_CAPTURE(parseMessageReply, kind, #kind); \
    BENCHMARK_CAPTURE(qJsonDocumentReply, kind, #kind)

KORVO_REPLY(hello);
KORVO_REPLY(starttls);
KORVO_REPLY(authByIp);
KORVO_REPLY(authByDomain);
KORVO_REPLY(authByLogin);
KORVO_REPLY(proto);
KORVO_REPLY(stat);
KORVO_REPLY(baloon);

// Multiplier 4 from 1 << 10 to 1 << 20 gives six sizes: 1, 4, 16, 64, 256 and 1024 KiB.
BENCHMARK(parseMessageGrowing<statReply>)
        ->RangeMultiplier(4)
        ->Range(1 << 10, 1 << 20)
        ->Complexity(benchmark::oN);
BENCHMARK(qJsonDocumentGrowing<statReply>)
        ->RangeMultiplier(4)
        ->Range(1 << 10, 1 << 20)
        ->Complexity(benchmark::oN);
BENCHMARK(parseMessageGrowing<structuredReply>)
        ->RangeMultiplier(4)
        ->Range(1 << 10, 1 << 20)
        ->Complexity(benchmark::oN);
BENCHMARK(qJsonDocumentGrowing<structuredReply>)
        ->RangeMultiplier(4)
        ->Range(1 << 10, 1 << 20)
        ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
