#ifndef VALUEESCAPE_H
#define VALUEESCAPE_H

#include <string>

// A value made ready for a message text: escaped as the contents of a JSON string (a
// quotation mark or a backslash gets a backslash before it, a character below U+0020 becomes
// \u00xx with lowercase hex digits, everything else stays), then encoded as UTF-8. A lone
// surrogate becomes "?", as in QString::toUtf8. Plain C++, so code without Qt shares it.
std::string escapeValueUtf8(const std::u16string &value);

#endif // VALUEESCAPE_H
