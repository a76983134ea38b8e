/*
 * Checks one JSON text and turns the members of a top-level object into text forms, in a single
 * forward pass of a JsonReader. readJsonMembers and isUnfinishedJsonObject each build a reader on
 * the text, and every read function moves the shared cursor past what it accepted, stopping
 * exactly where it fails. Nesting is counted against maxJsonDepth, and objects below the top level
 * are only checked, never collected. Number forms come from jsonNumberValue and numberText.
 */
#include "jsonreader.h"

#include "jsonnumber.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

bool isWhitespace(char16_t c)
{
    switch (c) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case u'\u00a0':
        return true;
    default:
        return false;
    }
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// -1 marks a character that is not a hex digit; readEscape fails on it.
int hexDigitValue(char16_t c)
{
    if (isDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads one text front to back. Each read function starts on the first character of what it
// reads and appends the text form to its output; a null output only checks the grammar, for
// values whose text form nobody needs.
class JsonReader
{
public:
    explicit JsonReader(const QString &text);

    std::optional<QHash<QString, QString>> readMembers();
    bool endsInsideObject();

private:
    bool readValue(QString *form, int depth);
    bool readObject(QHash<QString, QString> *members, int depth);
    bool readArray(QString *form, int depth);
    bool readString(QString *form);
    bool readEscape(QString *form);
    bool readNumber(QString *form);
    bool readWord(QLatin1String word, QString *form);
    bool skipDigits();
    void skipWhitespace();
    bool take(char16_t c);
    bool atEnd() const { return m_pos == m_end; }

    // The cursor every read moves; it points into the text the reader was built on, so that
    // QString must outlive the reader.
    const QChar *m_pos;
    const QChar *m_end;
};

JsonReader::JsonReader(const QString &text)
    : m_pos(text.constData())
    , m_end(text.constData() + text.size())
{
}

std::optional<QHash<QString, QString>> JsonReader::readMembers()
{
    QHash<QString, QString> members;
    skipWhitespace();
    // Only a top-level object fills members; any other value is read with a null output just to
    // check it, so it yields an empty hash.
    const bool isObject = !atEnd() && *m_pos == u'{';
    const bool read = isObject ? readObject(&members, 1) : readValue(nullptr, 0);
    skipWhitespace();
    // Anything but whitespace after the value, as in "{} x", fails the whole text.
    if (!read || !atEnd())
        return std::nullopt;
    return members;
}

// Every read stops where it fails, so a read that fails at the end of the text failed only for
// want of more text.
bool JsonReader::endsInsideObject()
{
    skipWhitespace();
    // For {"a":1 the object read fails at the end, so the text is unfinished; for {"a":x it stops
    // on x, not at the end, so it is not.
    return !atEnd() && *m_pos == u'{' && !readObject(nullptr, 1) && atEnd();
}

bool JsonReader::readValue(QString *form, int depth)
{
    if (atEnd())
        return false;
    switch (m_pos->unicode()) {
    case u'{':
        // A nested object's form is fixed text, so its members are only checked.
        if (form)
            form->append(QLatin1String("[object Object]"));
        return readObject(nullptr, depth + 1);
    case u'[':
        return readArray(form, depth + 1);
    case u'"':
        return readString(form);
    case u't':
        return readWord(QLatin1String("true"), form);
    case u'f':
        return readWord(QLatin1String("false"), form);
    case u'n':
        return readWord(QLatin1String("null"), form);
    default:
        return readNumber(form);
    }
}

bool JsonReader::readObject(QHash<QString, QString> *members, int depth)
{
    // Checked before the brace is passed, so a text nested too deep fails with the cursor still on
    // that brace and is never taken as unfinished.
    if (depth > maxJsonDepth)
        return false;
    ++m_pos;
    skipWhitespace();
    if (take(u'}'))
        return true;
    for (;;) {
        QString name;
        QString value;
        // A name must be a string; with no members output it is only checked.
        if (atEnd() || *m_pos != u'"' || !readString(members ? &name : nullptr))
            return false;
        skipWhitespace();
        if (!take(u':'))
            return false;
        skipWhitespace();
        if (!readValue(members ? &value : nullptr, depth))
            return false;
        // insert replaces, so a repeated name keeps its last value.
        if (members)
            members->insert(name, value);
        skipWhitespace();
        if (take(u'}'))
            return true;
        if (!take(u','))
            return false;
        skipWhitespace();
    }
}

bool JsonReader::readArray(QString *form, int depth)
{
    if (depth > maxJsonDepth)
        return false;
    ++m_pos;
    skipWhitespace();
    if (take(u']'))
        return true;
    for (;;) {
        // A null element joins as empty text, not as "null".
        const bool isNull = !atEnd() && *m_pos == u'n';
        if (!(isNull ? readWord(QLatin1String("null"), nullptr) : readValue(form, depth)))
            return false;
        skipWhitespace();
        if (take(u']'))
            return true;
        if (!take(u','))
            return false;
        // The comma is added only once another element follows.
        if (form)
            form->append(u',');
        skipWhitespace();
    }
}

bool JsonReader::readString(QString *form)
{
    ++m_pos;
    // Plain characters are copied a run at a time.
    const QChar *run = m_pos;
    while (!atEnd()) {
        switch (m_pos->unicode()) {
        case u'"':
            if (form)
                form->append(run, m_pos - run);
            ++m_pos;
            return true;
        case u'\\':
            if (form)
                form->append(run, m_pos - run);
            ++m_pos;
            if (!readEscape(form))
                return false;
            run = m_pos;
            break;
        case u'\n':
        case u'\r':
            return false;
        default:
            ++m_pos;
        }
    }
    return false;
}

bool JsonReader::readEscape(QString *form)
{
    if (atEnd())
        return false;
    char16_t unit = 0;
    // The cursor has already passed the escape letter, so m_pos[-1] is that letter.
    switch ((m_pos++)->unicode()) {
    case u'"':
    case u'\\':
    case u'/':
        unit = m_pos[-1].unicode();
        break;
    case u'b':
        unit = u'\b';
        break;
    case u'f':
        unit = u'\f';
        break;
    case u'n':
        unit = u'\n';
        break;
    case u'r':
        unit = u'\r';
        break;
    case u't':
        unit = u'\t';
        break;
    case u'u':
        for (int i = 0; i < 4; ++i, ++m_pos) {
            if (atEnd())
                return false;
            const int digit = hexDigitValue(m_pos->unicode());
            if (digit < 0)
                return false;
            unit = char16_t(unit * 16 + digit);
        }
        break;
    default:
        return false;
    }
    if (form)
        form->append(QChar(unit));
    return true;
}

bool JsonReader::readNumber(QString *form)
{
    const QChar *start = m_pos;
    // Optional minus, then a lone 0 or a run of digits: "01" reads 0 and leaves 1, which the
    // caller then rejects; "-" or "1." alone fail.
    take(u'-');
    if (!take(u'0') && !skipDigits())
        return false;
    if (take(u'.') && !skipDigits())
        return false;
    if (take(u'e') || take(u'E')) {
        if (!take(u'+'))
            take(u'-');
        if (!skipDigits())
            return false;
    }
    if (form) {
        // A valid number is plain ASCII, so each character narrows to one byte for
        // jsonNumberValue.
        QVarLengthArray<char, 32> number(m_pos - start);
        for (qsizetype i = 0; i < number.size(); ++i)
            number[i] = char(start[i].unicode());
        form->append(numberText(jsonNumberValue({number.data(), size_t(number.size())})));
    }
    return true;
}

// A word cut short by the end of the text is read as far as it goes.
bool JsonReader::readWord(QLatin1String word, QString *form)
{
    // Only as much of the word as the text still holds is compared, and the cursor passes that
    // prefix, so a cut-off "tru" leaves it at the end, where endsInsideObject counts the text as
    // unfinished.
    const qsizetype available = std::min<qsizetype>(m_end - m_pos, word.size());
    if (QStringView(m_pos, available) != word.left(available))
        return false;
    m_pos += available;
    // A prefix alone is not the word, so it fails.
    if (available < word.size())
        return false;
    if (form)
        form->append(word);
    return true;
}

bool JsonReader::skipDigits()
{
    const QChar *start = m_pos;
    while (!atEnd() && isDigit(m_pos->unicode()))
        ++m_pos;
    // True only when at least one digit was passed.
    return m_pos != start;
}

void JsonReader::skipWhitespace()
{
    while (!atEnd() && isWhitespace(m_pos->unicode()))
        ++m_pos;
}

bool JsonReader::take(char16_t c)
{
    // The cursor moves only on a match.
    if (atEnd() || *m_pos != c)
        return false;
    ++m_pos;
    return true;
}

} // namespace

std::optional<QHash<QString, QString>> readJsonMembers(const QString &text)
{
    // The reader is a temporary, so the text outlives it.
    return JsonReader(text).readMembers();
}

bool isUnfinishedJsonObject(const QString &text)
{
    return JsonReader(text).endsInsideObject();
}
