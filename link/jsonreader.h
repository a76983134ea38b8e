#ifndef JSONREADER_H
#define JSONREADER_H

#include <QHash>
#include <QString>

#include <optional>

// Arrays and objects nested deeper than this fail to read, so that no text can exhaust the stack.
constexpr int maxJsonDepth = 512;

// Reads a text that must be exactly one JSON value and gives the members of that value by name,
// each as its text form (the last of a repeated name holds); a value that is not an object has
// none. Nothing when the text is not one JSON value.
//
// The grammar is JSON's, with vertical tab, form feed and no-break space also counting as
// whitespace. Inside strings every character but a line feed or carriage return stands for
// itself, and a "\u" escape gives one UTF-16 unit, so a lone surrogate stays in the text.
//
// Text forms are what a script would print: a string itself, "true", "false", "null", a number by
// numberText(), "[object Object]", and an array as its elements' forms joined with "," (a null
// element as empty text).
std::optional<QHash<QString, QString>> readJsonMembers(const QString &text);

// True when the text is the beginning of one JSON object cut short: reading it reaches the end of
// the text inside the object without meeting anything else wrong, so more text could complete it.
bool isUnfinishedJsonObject(const QString &text);

#endif // JSONREADER_H
