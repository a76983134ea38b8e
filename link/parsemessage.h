#ifndef PARSEMESSAGE_H
#define PARSEMESSAGE_H

#include <QHash>
#include <QString>

// A gateway message as text fields by name. An absent key reads as empty text.
using MessageFields = QHash<QString, QString>;

// Decodes one received text (one character per byte) that must be exactly one JSON value.
// On success `fields` holds "type", "status", "ip", "short" (base64 of UTF-8 text, decoded) and
// "detailed" (raw UTF-8, decoded); also "version" for a "proto" message and "severity", "title"
// and "msg" for a "baloon" one. Values that are not strings give their text forms; a value that
// is not an object gives every field empty. On failure `fields` is left as it was.
bool parseMessage(QString text, MessageFields &fields);

#endif // PARSEMESSAGE_H
