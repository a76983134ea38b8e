#include "valueescape.h"

#include <QTest>

namespace {

// Builds a QString from raw UTF-16 units, so rows can hold lone or misordered surrogates that a
// string literal cannot. QChar and char16_t are both 16-bit units.
QString fromUnits(std::initializer_list<char16_t> units)
{
    return QString(reinterpret_cast<const QChar *>(units.begin()), qsizetype(units.size()));
}

} // namespace

class TestValueEscape : public QObject
{
    Q_OBJECT

private slots:
    void escape_data();
    void escape();
};

void TestValueEscape::escape_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    const char16_t high = 0xd83d;
    const char16_t low = 0xde00;
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("plain ASCII, slash, DEL, percent")
            << QStringLiteral("us/er\x7f%1") << QByteArray("us/er\x7f%1");
    QTest::newRow("domain backslash user")
            << QStringLiteral("DOMAIN\\user") << QByteArray("DOMAIN\\\\user");
    QTest::newRow("quotation mark") << QStringLiteral("a\"b") << QByteArray("a\\\"b");
    QTest::newRow("control characters, lowercase hex")
            << QStringLiteral("\x01\n\x1f ") << QByteArray("\\u0001\\u000a\\u001f ");
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray("\\u0000");
    QTest::newRow("two-byte letters") << QStringLiteral("é Ж") << QByteArray("\xc3\xa9 \xd0\x96");
    QTest::newRow("three bytes") << QStringLiteral("€") << QByteArray("\xe2\x82\xac");
    // 0xd83d then 0xde00 make U+1F600: (0x3d << 10) + 0x200 + 0x10000 = 0x1F600, which is F0 9F 98
    // 80 in UTF-8.
    QTest::newRow("surrogate pair") << fromUnits({high, low}) << QByteArray("\xf0\x9f\x98\x80");
    // A surrogate with no partner becomes a single '?', whether it is a high one at the end or a
    // low one at the start.
    QTest::newRow("lone high at the end") << fromUnits({u'a', high}) << QByteArray("a?");
    QTest::newRow("lone low") << fromUnits({low, u'a'}) << QByteArray("?a");
    // The first high is followed by another high, so it is lone and gives '?'. The second high
    // pairs with the low.
    QTest::newRow("high, high, low")
            << fromUnits({high, high, low}) << QByteArray("?\xf0\x9f\x98\x80");
}

void TestValueEscape::escape()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    const std::u16string units(reinterpret_cast<const char16_t *>(value.utf16()), value.size());
    const QByteArray escaped = QByteArray::fromStdString(escapeValueUtf8(units));
    QCOMPARE(escaped, expected);

    const bool needsEscape = std::any_of(value.begin(), value.end(), [](QChar c) {
        return c == u'"' || c == u'\\' || c.unicode() < 0x20;
    });
    // The surrogate rows also reach this comparison, since they hold no quotation mark, backslash
    // or control character.
    if (!needsEscape)
        QCOMPARE(escaped, value.toUtf8());
}

QTEST_APPLESS_MAIN(TestValueEscape)
#include "tst_valueescape.moc"
