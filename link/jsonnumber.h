#ifndef JSONNUMBER_H
#define JSONNUMBER_H

#include <QString>

#include <string_view>

// The double nearest to the text of a JSON number (which must already be valid JSON). A
// magnitude beyond the double range gives infinity, one too small for it zero, each with the
// number's sign.
double jsonNumberValue(std::string_view number);

// ECMAScript's ToString of a Number: the shortest digits that read back as the value, laid out
// as a script would print them ("1e+21", "0.000001", "1e-7", "Infinity"; either zero gives "0").
// JSON has no NaN, so the value is never one.
QString numberText(double value);

#endif // JSONNUMBER_H
