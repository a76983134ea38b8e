#include "jsonreader.h"
#include "parsemessage.h"

#include <cstdint>
#include <cstdlib>

// Besides the sanitizers, checks what callers rely on: a failure leaves the map as it was, a
// success replaces exactly the keys of the message's type and nothing else, and a text that
// decodes is never taken for an unfinished beginning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the link delivers a message: one character per received byte.
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const MessageFields before {{"other", "kept"}, {"type", "earlier"}};
    MessageFields fields = before;
    const bool unfinished = isUnfinishedJsonObject(text);
    if (!parseMessage(text, fields)) {
        if (fields != before)
            std::abort();
        return 0;
    }
    if (unfinished)
        std::abort();
    const QString type = fields.value("type");
    const qsizetype keys = 1 + 5 + (type == "proto" ? 1 : 0) + (type == "baloon" ? 3 : 0);
    if (fields.size() != keys || fields.value("other") != "kept")
        std::abort();
    return 0;
}
