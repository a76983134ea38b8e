/*
 * Walks the UTF-16 value one code point at a time. nextCodePoint joins surrogate pairs and turns
 * lone surrogates into '?'. escapeValueUtf8 escapes quotes, backslashes and control characters,
 * and appendUtf8 encodes every other code point in one to four bytes.
 */
#include "valueescape.h"

namespace {

// What QString::toUtf8 puts in place of a lone surrogate.
constexpr char32_t replacementCharacter = U'?';

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xd800 && unit <= 0xdbff;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xdc00 && unit <= 0xdfff;
}

// The code point starting at value[i]; i moves past it.
char32_t nextCodePoint(const std::u16string &value, size_t &i)
{
    const char16_t unit = value[i++];
    if (isHighSurrogate(unit) && i < value.size() && isLowSurrogate(value[i])) {
        const char16_t low = value[i++];
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (char32_t(low) - 0xdc00);
    }
    // A high surrogate at the end or before a non-low unit, or any unpaired low surrogate, becomes
    // '?'; the unit after it is read on its own.
    if (isHighSurrogate(unit) || isLowSurrogate(unit))
        return replacementCharacter;
    return unit;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

} // namespace

std::string escapeValueUtf8(const std::u16string &value)
{
    static const char hexDigits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        const char32_t c = nextCodePoint(value, i);
        if (c == U'"' || c == U'\\') {
            escaped += '\\';
            escaped += char(c);
        } else if (c < 0x20) {
            escaped += "\\u00";
            escaped += hexDigits[c >> 4];
            escaped += hexDigits[c & 0xf];
        } else {
            appendUtf8(escaped, c);
        }
    }
    return escaped;
}
