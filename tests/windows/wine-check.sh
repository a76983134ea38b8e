#!/bin/bash
# Cross-compiles the Windows platform code into a console program and runs it under Wine in
# a fresh prefix. Usage: wine-check.sh <source root> <work folder>
# Exit status 77 (skipped) when the MinGW-w64 compiler or Wine is not installed.
set -u

src=$1
work=$2
cxx=$(command -v x86_64-w64-mingw32-g++ || true)
windres=$(command -v x86_64-w64-mingw32-windres || true)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

if [ -z "$cxx" ] || [ -z "$windres" ]; then
    echo "the MinGW-w64 compiler is not installed (g++-mingw-w64-x86-64): skipped"
    exit 77
fi
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
    echo "$wine is not installed (wine64): skipped"
    exit 77
fi

mkdir -p "$work"
# The executable's resources go in as they do into korvo.exe.
"$windres" -O coff -I"$src/resources" "$src/resources/korvo.rc" -o "$work/korvo_rc.o" || exit 1
"$cxx" -std=c++17 -O1 -Wall -Wextra -Werror -static \
    -I"$src/link" -I"$src/client" \
    "$src/tests/windows/wincheck.cpp" \
    "$src/link/routetable_win.cpp" "$src/link/defaultroute.cpp" \
    "$src/link/accountname_win.cpp" "$src/link/valueescape.cpp" \
    "$src/client/sealing_win.cpp" "$work/korvo_rc.o" \
    -liphlpapi -lws2_32 -lcrypt32 -o "$work/wincheck.exe" || exit 1

export WINEPREFIX=$work/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko installer prompts, no menu entries in the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"

# Setting up the prefix takes about 10 s on first use.
timeout -k 10 180 "$wine" "$work/wincheck.exe"
status=$?
# Stop what Wine left running for this prefix only.
timeout -k 5 30 "$wineserver" -k
# A prefix takes some 700 MB and is made afresh each run.
rm -rf "$WINEPREFIX"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "wincheck.exe did not finish in time"
    exit 1
fi
exit "$status"
