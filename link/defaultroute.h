#ifndef DEFAULTROUTE_H
#define DEFAULTROUTE_H

// Plain C++: the Windows route table code uses it too.

#include <cstddef>
#include <cstdint>

// One IPv4 route, addresses in network byte order.
struct RouteRow
{
    uint32_t destination;
    uint32_t nextHop;
    uint32_t metric;
};

// The default route among rows in table order: destination 0.0.0.0 whatever its mask, the lowest
// metric as an unsigned number, the earliest on a tie. nullptr when there is none.
const RouteRow *chooseDefaultRoute(const RouteRow *rows, size_t count);

#endif // DEFAULTROUTE_H
