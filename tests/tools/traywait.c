/* Waits until an XEmbed tray owns _NET_SYSTEM_TRAY_S<screen>: exit 0 when it does, 1 on time-out.
 */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    /* A display that accepts but never answers must not hang the caller. */
    alarm((unsigned)seconds + 5);
    struct timespec pause = {0, 50 * 1000 * 1000};
    for (double waited = 0; waited < seconds; waited += 0.05) {
        Display *display = XOpenDisplay(NULL);
        if (display) {
            char name[64];
            snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(display));
            Window owner = XGetSelectionOwner(display, XInternAtom(display, name, False));
            XCloseDisplay(display);
            if (owner != None)
                return 0;
        }
        nanosleep(&pause, NULL);
    }
    fprintf(stderr, "traywait: no system tray after %.1f s\n", seconds);
    return 1;
}
