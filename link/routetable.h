#ifndef ROUTETABLE_H
#define ROUTETABLE_H

// Plain C++: implemented per platform from the system's IPv4 route table.

#include <string>

// The dotted next hop of the workstation's default route, or empty text when there is none or
// the table cannot be read.
std::string defaultGatewayAddress();

#ifndef _WIN32
#include "defaultroute.h"

#include <vector>

// The rows of a /proc/net/route text, in the kernel's order. The first line names the columns;
// a line without a destination, gateway and metric is no route and is skipped.
std::vector<RouteRow> parseProcNetRoute(const std::string &text);

// The dotted next hop of the default route in a /proc/net/route text, or empty text.
std::string defaultGatewayInTable(const std::string &procNetRoute);
#endif

#endif // ROUTETABLE_H
