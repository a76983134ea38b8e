/*
 * Qt wrappers that turn the plain-C++ route table and account name lookups into QString, escaping
 * the account name for messages.
 */
#include "workstation.h"

#include "accountname.h"
#include "messages.h"
#include "routetable.h"

namespace {

// The Windows name buffer: 256 characters with the terminator.
constexpr size_t maxAccountNameLength = 255;

} // namespace

QString defaultGateway()
{
    return QString::fromStdString(defaultGatewayAddress());
}

QString domainUserName()
{
    return prepareAccountName(accountName());
}

QString prepareAccountName(const std::u16string &name)
{
    // Length is counted in UTF-16 units, so 255 passes, 256 gives empty text, and a surrogate pair
    // counts as two.
    if (name.size() > maxAccountNameLength)
        return {};
    return escapeMessageValue(QString::fromStdU16String(name));
}
