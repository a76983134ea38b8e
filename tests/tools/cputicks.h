#ifndef CPUTICKS_H
#define CPUTICKS_H

#include <QtGlobal>

// A process's user plus system time in clock ticks (sysconf(_SC_CLK_TCK) per second), from
// /proc/PID/stat; -1 when that cannot be read.
qint64 cpuTicks(qint64 pid);

#endif // CPUTICKS_H
