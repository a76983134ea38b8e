// Runs the Windows platform code under Wine: the route table query (real and stood in for),
// the account name and its escaping, the sealing, and the executable's resources. Exit status 0
// when every check holds.

#include "accountname.h"
#include "routetable_win.h"
#include "sealing.h"
#include "valueescape.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts failed checks across all sections. main turns it into the exit status.
int failures = 0;

// Prints one ok/FAIL line for each check. It never stops early, so later checks still run after a
// failure.
void check(bool ok, const std::string &what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

DWORD address(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return inet_addr((std::to_string(a) + '.' + std::to_string(b) + '.' + std::to_string(c) + '.'
                      + std::to_string(d))
                             .c_str());
}

// Only destination, next hop and metric are set. The 0x5a filler makes any other field, if read,
// neither zero nor a default-route marker.
MIB_IPFORWARDROW routeRow(DWORD destination, DWORD nextHop, DWORD metric)
{
    MIB_IPFORWARDROW row;
    // Every field the query must not read holds something that would mislead it.
    std::memset(&row, 0x5a, sizeof row);
    row.dwForwardDest = destination;
    row.dwForwardNextHop = nextHop;
    row.dwForwardMetric1 = metric;
    return row;
}

// A stand-in for GetIpForwardTable that shows, call by call, the tables given to it and
// records how it was called.
struct StandIn
{
    std::vector<std::vector<MIB_IPFORWARDROW>> tables; // the table seen by each call
    std::vector<DWORD> forcedResults; // when set for a call, returned without filling anything
    // The *size each call came with, in call order. Its length is also the number of calls made.
    std::vector<ULONG> declaredSizes;
    // The table pointer each call received, kept so tests can compare buffers across calls.
    std::vector<void *> buffers;
};
// Global, because defaultGatewayWith receives only a plain function pointer, which can carry no
// state of its own.
StandIn standIn;

// Serves call n from tables[n]. A sort request, or a call beyond the prepared tables, fails with
// ERROR_INVALID_PARAMETER. Otherwise the function acts like the real one: it reports the needed
// size when the buffer is too small, and fills the buffer when it is large enough.
DWORD WINAPI standInTable(PMIB_IPFORWARDTABLE table, PULONG size, BOOL order)
{
    const size_t call = standIn.declaredSizes.size();
    standIn.declaredSizes.push_back(*size);
    standIn.buffers.push_back(table);
    if (order || call >= standIn.tables.size())
        return ERROR_INVALID_PARAMETER;
    if (call < standIn.forcedResults.size() && standIn.forcedResults[call] != NO_ERROR)
        return standIn.forcedResults[call];
    const std::vector<MIB_IPFORWARDROW> &rows = standIn.tables[call];
    // The count field's offset plus one MIB_IPFORWARDROW per row. With one row this is 4 + 56 = 60
    // bytes.
    const ULONG needed
            = offsetof(MIB_IPFORWARDTABLE, table) + rows.size() * sizeof(MIB_IPFORWARDROW);
    if (*size < needed) {
        *size = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    table->dwNumEntries = static_cast<DWORD>(rows.size());
    std::memcpy(table->table, rows.data(), rows.size() * sizeof(MIB_IPFORWARDROW));
    return NO_ERROR;
}

std::string gatewayFromStandIn(std::vector<std::vector<MIB_IPFORWARDROW>> tables,
                               std::vector<DWORD> forcedResults = {})
{
    // Every scenario starts from fresh records, so the call counts checked afterwards belong to
    // this query alone.
    standIn = StandIn {std::move(tables), std::move(forcedResults), {}, {}};
    return defaultGatewayWith(standInTable);
}

// The query's calls for one table, each condition a check of its own so a failure says which:
// two calls, the first with no buffer to learn the size.
void checkTwoCallsFromNothing(const std::string &scenario)
{
    check(standIn.declaredSizes.size() == 2, scenario + ": two calls");
    check(!standIn.declaredSizes.empty() && standIn.declaredSizes[0] == 0,
          scenario + ": the first call declares no buffer");
}

void checkRouteBuffers()
{
    const std::vector<MIB_IPFORWARDROW> table = {
            routeRow(address(10, 1, 0, 0), address(10, 0, 0, 9), 1),
            routeRow(0, address(192, 168, 1, 1), 20),
            routeRow(0, address(192, 168, 1, 2), 10),
            routeRow(0, address(192, 168, 1, 3), 10),
    };
    const std::string larger = "a table larger than the first buffer";
    check(gatewayFromStandIn({table, table}) == "192.168.1.2",
          larger + ": the lowest metric's next hop");
    checkTwoCallsFromNothing(larger);

    // The second call sees a row more than the size the first call reported. That call therefore
    // fails with ERROR_INSUFFICIENT_BUFFER, and the query gives up with an empty result.
    std::vector<MIB_IPFORWARDROW> grown = table;
    grown.push_back(routeRow(0, address(192, 168, 1, 4), 1));
    const std::string grew = "a table that grew between the calls";
    check(gatewayFromStandIn({table, grown}) == "", grew + ": empty");
    checkTwoCallsFromNothing(grew);

    // The first call fails with ERROR_NO_DATA before reporting any size. The query still makes a
    // second call, and that call succeeds with the one row.
    const std::vector<MIB_IPFORWARDROW> oneRow = {table[1]};
    const std::string otherFailure = "another failure of the first call";
    check(gatewayFromStandIn({oneRow, oneRow}, {ERROR_NO_DATA}) == "192.168.1.1",
          otherFailure + ": the second call's next hop");
    checkTwoCallsFromNothing(otherFailure);
    // 60 is one row's worth: the 4-byte count plus a 56-byte row.
    check(standIn.declaredSizes.size() == 2 && standIn.declaredSizes[1] == 60,
          otherFailure + ": the second call declares the size of its buffer");
    check(standIn.buffers.size() == 2 && standIn.buffers[0] == standIn.buffers[1],
          otherFailure + ": the second call gets the same buffer");

    // NO_ERROR in forcedResults means the first call is served normally. Only the second call is
    // made to fail.
    check(gatewayFromStandIn({table, table}, {NO_ERROR, ERROR_NOT_SUPPORTED}) == "",
          "a failing second call: empty");

    check(gatewayFromStandIn({{}, {}}) == "", "an empty table: empty");
    check(gatewayFromStandIn({{table[0]}, {table[0]}}) == "", "no default route: empty");
    // A default route whose next hop is 0 still counts and prints as 0.0.0.0. An empty result is
    // reserved for failure or for no default route.
    check(gatewayFromStandIn({{routeRow(0, 0, 5)}, {routeRow(0, 0, 5)}}) == "0.0.0.0",
          "a default route without a next hop: 0.0.0.0");
}

void checkRealRouteTable()
{
    const std::string gateway = defaultGatewayAddress();
    std::printf("default gateway: \"%s\"\n", gateway.c_str());
    bool dotted = gateway.empty();
    if (!dotted) {
        in_addr parsed;
        parsed.s_addr = inet_addr(gateway.c_str());
        dotted = parsed.s_addr != INADDR_NONE && gateway == inet_ntoa(parsed);
    }
    check(dotted, "the system's route table: a dotted address or empty");
}

// Reinterprets the text as char16_t, which relies on wchar_t being 16 bits as on Windows.
std::u16string wide(const wchar_t *text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text));
}

void checkAccountName()
{
    const std::u16string account = accountName();
    const std::string escaped = escapeValueUtf8(account);
    std::printf("account: \"%s\"\n", escaped.c_str());

    // Room for 256 characters plus the terminator. GetUserNameW updates userSize to the length it
    // wrote.
    wchar_t user[257];
    DWORD userSize = 257;
    const bool haveUser = GetUserNameW(user, &userSize);
    const size_t separator = account.find(u'\\');
    // The account must have a non-empty part before the first backslash, and the text after it
    // must equal the running user's name.
    check(haveUser && separator != std::u16string::npos && separator > 0
                  && account.substr(separator + 1) == wide(user),
          "the account name: domain, backslash, the running user");
    // Escaping the whole name must equal escaping each side and joining them with the one
    // backslash doubled. That holds only if the backslash is the sole character that changes at
    // the join.
    check(escaped
                  == escapeValueUtf8(account.substr(0, separator)) + "\\\\"
                          + escapeValueUtf8(account.substr(separator + 1)),
          "the escaped account name: the backslash doubled");
    check(escapeValueUtf8(u"a\"b\x01\u00e9") == "a\\\"b\\u0001\xc3\xa9",
          "escaping: quotation mark, control character, UTF-8");
}

void checkSealing()
{
    // 32 hex characters, so a plain copy inside the sealed text would be found by find().
    const std::string digest = "0123456789abcdef0123456789abcdef";
    const std::optional<std::string> sealed = sealForUser(digest);
    check(sealed && sealed->find(digest) == std::string::npos, "sealing hides the value");
    if (!sealed)
        return;
    check(unsealForUser(*sealed) == digest, "seal then unseal gives the value back");

    std::string badSignature = *sealed;
    // Flips the lowest bit of the last byte, which this check treats as part of the signature.
    badSignature.back() ^= 0x01;
    check(!unsealForUser(badSignature), "a changed signature does not unseal");

    std::string badData = *sealed;
    // Flips a bit 30 bytes from the end, which this check treats as encrypted data. Unsealing must
    // refuse it just as it refuses a changed signature.
    badData[badData.size() - 30] ^= 0x01;
    check(!unsealForUser(badData), "changed encrypted data does not unseal");

    // Neither an empty string nor the plain digest may be accepted as sealed.
    check(!unsealForUser("") && !unsealForUser(digest), "what was never sealed does not unseal");
}

void checkResources()
{
    const LPCWSTR version = MAKEINTRESOURCEW(16); // RT_VERSION
    const LPCWSTR iconGroup = MAKEINTRESOURCEW(14); // RT_GROUP_ICON
    // A null module handle searches the running executable itself. VS_VERSION_INFO is the version
    // block's resource ID.
    check(FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), version)
                  && FindResourceW(nullptr, L"IDI_ICON1", iconGroup),
          "the executable carries its version block and icon");
}

} // namespace

// Runs every section regardless of earlier failures and prints the total. The exit status is 1 if
// any check failed.
int main()
{
    checkRouteBuffers();
    checkRealRouteTable();
    checkAccountName();
    checkSealing();
    checkResources();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
