#ifndef REPLYJOINER_H
#define REPLYJOINER_H

#include "parsemessage.h"

#include <QList>
#include <QString>

#include <optional>

// Inside TLS a reply longer than one record reaches the window as several read bursts. This puts
// such a reply back together and leaves every other burst as it is: a burst that decodes on its
// own is one reply; a burst that is the unfinished beginning of one JSON object is held, and the
// bursts after it are appended until the text decodes (one reply), stops being such a beginning
// (the held text fails and the burst is taken on its own) or grows past maxHeldLength (it fails
// together with that burst).
class ReplyJoiner
{
public:
    // 1 MiB: one character per received byte.
    static constexpr qsizetype maxHeldLength = 1024 * 1024;

    // What this burst completes, in order: each decoded reply, and nothing for each text that
    // failed to decode. While a beginning is held the list may be empty.
    QList<std::optional<MessageFields>> take(const QString &burst);
    // Drops what is held: a new connection never continues the last one's reply.
    void clear();

private:
    bool decodeOrHold(const QString &text, QList<std::optional<MessageFields>> &replies);

    QString held;
};

#endif // REPLYJOINER_H
