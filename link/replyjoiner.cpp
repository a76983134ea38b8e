#include "replyjoiner.h"

#include "jsonreader.h"

#include <utility>

QList<std::optional<MessageFields>> ReplyJoiner::take(const QString &burst)
{
    QList<std::optional<MessageFields>> replies;
    MessageFields fields;
    // No continuation of the gateway's flat replies decodes on its own, and a beginning cut where
    // a value is due must not swallow the next whole message as that value.
    if (parseMessage(burst, fields)) {
        if (!std::exchange(held, QString()).isEmpty())
            replies.append(std::nullopt);
        replies.append(std::move(fields));
        return replies;
    }
    if (!held.isEmpty()) {
        const QString joined = std::exchange(held, QString()) + burst;
        if (parseMessage(joined, fields)) {
            replies.append(std::move(fields));
            return replies;
        }
        if (holdIfUnfinished(joined))
            return replies;
        replies.append(std::nullopt);
        // Past the limit the burst still continued the held text, so it goes with it.
        if (joined.size() > maxHeldLength && isUnfinishedJsonObject(joined))
            return replies;
    }
    if (!holdIfUnfinished(burst))
        replies.append(std::nullopt);
    return replies;
}

void ReplyJoiner::clear()
{
    held.clear();
    maxHeldLength = maxPlainHeldLength;
}

void ReplyJoiner::startEncrypted()
{
    held.clear();
    maxHeldLength = maxEncryptedHeldLength;
}

// False when the text is no beginning worth waiting for.
bool ReplyJoiner::holdIfUnfinished(const QString &text)
{
    if (text.size() > maxHeldLength || !isUnfinishedJsonObject(text))
        return false;
    held = text;
    return true;
}
