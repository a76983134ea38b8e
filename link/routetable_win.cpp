#include "routetable_win.h"

#include "defaultroute.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Room for the row count and one row.
constexpr ULONG firstBufferSize = 60;

struct FreeBuffer
{
    void operator()(MIB_IPFORWARDTABLE *table) const { std::free(table); }
};
using TableBuffer = std::unique_ptr<MIB_IPFORWARDTABLE, FreeBuffer>;

TableBuffer allocateTable(ULONG size)
{
    return TableBuffer(static_cast<MIB_IPFORWARDTABLE *>(std::malloc(size)));
}

// The rows as the table holds them, never more than fit in the buffer.
std::vector<RouteRow> routeRows(const MIB_IPFORWARDTABLE &table, ULONG bufferSize)
{
    const size_t header = offsetof(MIB_IPFORWARDTABLE, table);
    if (bufferSize < header)
        return {};
    const size_t room = (bufferSize - header) / sizeof(MIB_IPFORWARDROW);
    const size_t count = std::min<size_t>(table.dwNumEntries, room);
    std::vector<RouteRow> rows;
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const MIB_IPFORWARDROW &row = table.table[i];
        rows.push_back({row.dwForwardDest, row.dwForwardNextHop, row.dwForwardMetric1});
    }
    return rows;
}

std::string dottedAddress(uint32_t address)
{
    in_addr inAddress;
    inAddress.s_addr = address;
    const char *text = inet_ntoa(inAddress);
    return text ? std::string(text) : std::string();
}

} // namespace

std::string defaultGatewayWith(GetIpForwardTableFn getIpForwardTable)
{
    ULONG bufferSize = firstBufferSize;
    TableBuffer table = allocateTable(bufferSize);
    if (!table)
        return {};
    // Declaring no room at all makes the first call report the size needed.
    ULONG size = 0;
    if (getIpForwardTable(table.get(), &size, FALSE) == ERROR_INSUFFICIENT_BUFFER) {
        table.reset();
        bufferSize = size;
        table = allocateTable(bufferSize);
        if (!table)
            return {};
    }
    // The second call declares the buffer it gets, also when the first one's stays.
    size = bufferSize;
    // No third call: a table that grew in between gives no address this time.
    if (getIpForwardTable(table.get(), &size, FALSE) != NO_ERROR)
        return {};
    const std::vector<RouteRow> rows = routeRows(*table, bufferSize);
    const RouteRow *route = chooseDefaultRoute(rows.data(), rows.size());
    return route ? dottedAddress(route->nextHop) : std::string();
}

std::string defaultGatewayAddress()
{
    return defaultGatewayWith(GetIpForwardTable);
}
