/*
 * One scan keeps the zero-destination row of lowest metric; strict less-than keeps the earliest on
 * ties.
 */
#include "defaultroute.h"

const RouteRow *chooseDefaultRoute(const RouteRow *rows, size_t count)
{
    const RouteRow *chosen = nullptr;
    for (const RouteRow *row = rows; row != rows + count; ++row) {
        if (row->destination == 0 && (!chosen || row->metric < chosen->metric))
            chosen = row;
    }
    return chosen;
}
