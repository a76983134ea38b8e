#ifndef ROUTETABLE_WIN_H
#define ROUTETABLE_WIN_H

#include "routetable.h"

#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

// The shape of GetIpForwardTable, so that a test can stand in for the system's table.
using GetIpForwardTableFn = DWORD(WINAPI *)(PMIB_IPFORWARDTABLE table, PULONG size, BOOL order);

// defaultGatewayAddress() over the given route table query: the dotted next hop of the
// default route with the lowest metric, or empty text.
std::string defaultGatewayWith(GetIpForwardTableFn getIpForwardTable);

#endif // ROUTETABLE_WIN_H
