#ifndef REPLYJOINER_H
#define REPLYJOINER_H

#include "parsemessage.h"

#include <QList>
#include <QString>

#include <optional>

// Inside TLS a reply longer than one record reaches the window as several read bursts. This puts
// such a reply back together and leaves every other burst as it is: a burst that decodes on its
// own is one reply (and drops what is held, which fails); a burst that is the unfinished
// beginning of one JSON object is held, and the bursts after it are appended until the text
// decodes (one reply), stops being such a beginning (the held text fails and the burst is taken
// on its own) or grows past the limit (it fails together with that burst).
class ReplyJoiner
{
public:
    // One character per received byte. Before TLS only "hello" and "starttls" count, both short,
    // and the peer is not verified yet. Inside TLS a status report may be long, but every burst
    // re-reads the held text from its start, so the room stays moderate.
    static constexpr qsizetype maxPlainHeldLength = 4096;
    static constexpr qsizetype maxEncryptedHeldLength = 64 * 1024;

    // What this burst completes, in order: each decoded reply, and nothing for each text that
    // failed to decode. While a beginning is held the list may be empty.
    QList<std::optional<MessageFields>> take(const QString &burst);
    // Drops what is held and returns to the plain link's limit: a new connection never continues
    // the last one's reply.
    void clear();
    // Drops what is held and takes the encrypted link's limit: text from the unverified peer is
    // never joined with text received inside TLS.
    void startEncrypted();

private:
    bool holdIfUnfinished(const QString &text);

    QString held;
    qsizetype maxHeldLength = maxPlainHeldLength;
};

#endif // REPLYJOINER_H
