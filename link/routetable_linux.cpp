#include "routetable.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Columns of /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
constexpr size_t destinationColumn = 1;
constexpr size_t gatewayColumn = 2;
constexpr size_t metricColumn = 6;

// The kernel writes each address as the hex of the 32-bit value in memory, so reading it back
// gives the address in network byte order, as the rows want it.
std::optional<uint32_t> parseAddress(const std::string &field)
{
    uint32_t address = 0;
    const char *end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, address, 16);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return address;
}

// The kernel prints the unsigned metric as a signed number, so metrics of 2^31 and above come
// out negative; both read back as the same unsigned value.
std::optional<uint32_t> parseMetric(const std::string &field)
{
    int64_t metric = 0;
    const char *end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, metric);
    if (error != std::errc() || stop != end || metric < INT32_MIN || metric > UINT32_MAX)
        return std::nullopt;
    return uint32_t(metric);
}

std::optional<RouteRow> parseRouteLine(const std::string &line)
{
    std::istringstream fields(line);
    std::vector<std::string> columns;
    for (std::string column; columns.size() <= metricColumn && fields >> column;)
        columns.push_back(column);
    if (columns.size() <= metricColumn)
        return std::nullopt;
    const std::optional<uint32_t> destination = parseAddress(columns[destinationColumn]);
    const std::optional<uint32_t> gateway = parseAddress(columns[gatewayColumn]);
    const std::optional<uint32_t> metric = parseMetric(columns[metricColumn]);
    if (!destination || !gateway || !metric)
        return std::nullopt;
    return RouteRow {*destination, *gateway, *metric};
}

std::string dottedAddress(uint32_t address)
{
    in_addr inAddress {};
    inAddress.s_addr = address;
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &inAddress, text, sizeof text) ? std::string(text) : std::string();
}

} // namespace

std::string defaultGatewayAddress()
{
    std::ifstream file("/proc/net/route");
    std::ostringstream text;
    if (!(file && text << file.rdbuf()))
        return {};
    return defaultGatewayInTable(text.str());
}

std::vector<RouteRow> parseProcNetRoute(const std::string &text)
{
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    std::vector<RouteRow> rows;
    while (std::getline(lines, line)) {
        if (const std::optional<RouteRow> row = parseRouteLine(line))
            rows.push_back(*row);
    }
    return rows;
}

std::string defaultGatewayInTable(const std::string &procNetRoute)
{
    const std::vector<RouteRow> rows = parseProcNetRoute(procNetRoute);
    const RouteRow *route = chooseDefaultRoute(rows.data(), rows.size());
    return route ? dottedAddress(route->nextHop) : std::string();
}
