#include "replyjoiner.h"

#include "jsonreader.h"

#include <utility>

QList<std::optional<MessageFields>> ReplyJoiner::take(const QString &burst)
{
    QList<std::optional<MessageFields>> replies;
    if (!held.isEmpty()) {
        const QString joined = std::exchange(held, QString()) + burst;
        if (decodeOrHold(joined, replies))
            return replies;
        replies.append(std::nullopt);
        // Past the limit the burst still continued the held text, so it goes with it.
        if (joined.size() > maxHeldLength && isUnfinishedJsonObject(joined))
            return replies;
    }
    if (!decodeOrHold(burst, replies))
        replies.append(std::nullopt);
    return replies;
}

void ReplyJoiner::clear()
{
    held.clear();
}

// False when the text neither decodes nor is a beginning worth waiting for.
bool ReplyJoiner::decodeOrHold(const QString &text, QList<std::optional<MessageFields>> &replies)
{
    MessageFields fields;
    if (parseMessage(text, fields)) {
        replies.append(std::move(fields));
        return true;
    }
    if (text.size() <= maxHeldLength && isUnfinishedJsonObject(text)) {
        held = text;
        return true;
    }
    return false;
}
