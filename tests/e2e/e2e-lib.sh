# shellcheck shell=bash
# Shared by run-e2e, bench/startup/run-bench and scripts/lib/demo: bounded waits, a trust store
# that holds the test CA, network namespaces joined by a veth pair, phases run inside the client's
# namespace, the scripted gateway, the client process, and reading the virtual screen.
# Needs: E2E_TMP (a private temporary folder). E2E_PREFIX names the script in its messages.

say() { echo "${E2E_PREFIX:-e2e}: $*" >&2; }
fail() {
    say "FAIL: $*"
    exit 1
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s until it succeeds or time is up.
# An eval'd COMMAND sees the caller's local variables (not its positional parameters).
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if [ $SECONDS -ge $deadline ]; then
            say "timed out after ${seconds} s waiting for $what"
            return 1
        fi
        sleep 0.1
    done
}

# --- Trust -------------------------------------------------------------------------------------

# make_trust_store CA_CERT FOLDER: a copy of the system store that also trusts CA_CERT. The
# client reads trust from /etc/ssl/certs only, so this copy is bound over it in a private mount
# namespace (TRUSTING below); the machine's own store is never touched.
make_trust_store() {
    local ca=$1 store=$2
    cp -a /etc/ssl/certs "$store"
    cp "$ca" "$store/korvo-test-ca.pem"
    [ -f "$store/ca-certificates.crt" ] && cat "$ca" >>"$store/ca-certificates.crt"
    openssl rehash "$store" >/dev/null 2>&1 || fail "openssl rehash failed"
}

# make_server_certificate CA_DIR OUT_PREFIX ADDRESS: a gateway certificate for ADDRESS signed by
# the test CA (OUT_PREFIX.crt, OUT_PREFIX.key).
make_server_certificate() {
    local ca_dir=$1 out=$2 address=$3
    openssl req -newkey rsa:2048 -nodes -keyout "$out.key" -out "$out.csr" \
        -subj "/CN=$address" 2>/dev/null || fail "cannot make a key for $address"
    printf 'subjectAltName=IP:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
        "$address" >"$out.ext"
    openssl x509 -req -in "$out.csr" -CA "$ca_dir/ca.crt" -CAkey "$ca_dir/ca.key" \
        -CAcreateserial -CAserial "$out.srl" -days 2 -extfile "$out.ext" -out "$out.crt" \
        2>/dev/null || fail "cannot sign the certificate for $address"
    chmod 600 "$out.key"
}

# make_gateway_trust CA_DIR: in $E2E_TMP, a trust store that also holds the test CA
# (TRUST_STORE, for client_start) and a certificate for the gateway's address signed by it
# (GATEWAY_CERT, for gateway_start).
make_gateway_trust() {
    TRUST_STORE=$E2E_TMP/certs
    GATEWAY_CERT=$E2E_TMP/gateway
    make_trust_store "$1/ca.crt" "$TRUST_STORE"
    make_server_certificate "$1" "$GATEWAY_CERT" "$GATEWAY_ADDRESS"
    export TRUST_STORE GATEWAY_CERT
}

# TRUSTING STORE COMMAND...: runs COMMAND in a private mount namespace whose /etc/ssl/certs is
# STORE. Every step execs, so COMMAND keeps the process id of whoever starts it.
TRUSTING=(unshare -m --propagation private sh -c 'mount --bind "$0" /etc/ssl/certs && exec "$@"')

# --- Namespaces --------------------------------------------------------------------------------

NS_GATEWAY=${NS_GATEWAY:-} NS_CLIENT=${NS_CLIENT:-}
GATEWAY_ADDRESS=10.77.0.1
CLIENT_ADDRESS=10.77.0.2

# make_namespaces: a gateway namespace and a client namespace, joined by a veth pair whose ends
# are made inside them (nothing is added to the machine's own namespace), the client's default
# route pointing at the gateway.
make_namespaces() {
    NS_GATEWAY=korvo-gw-$$
    NS_CLIENT=korvo-cl-$$
    ip netns add "$NS_GATEWAY" || return 1
    ip netns add "$NS_CLIENT" || return 1
    ip link add name gw0 netns "$NS_GATEWAY" type veth peer name cl0 netns "$NS_CLIENT" || return 1
    ip -n "$NS_GATEWAY" addr add "$GATEWAY_ADDRESS/24" dev gw0 &&
        ip -n "$NS_CLIENT" addr add "$CLIENT_ADDRESS/24" dev cl0 &&
        ip -n "$NS_GATEWAY" link set lo up && ip -n "$NS_GATEWAY" link set gw0 up &&
        ip -n "$NS_CLIENT" link set lo up && ip -n "$NS_CLIENT" link set cl0 up &&
        ip -n "$NS_CLIENT" route add default via "$GATEWAY_ADDRESS"
}

drop_namespaces() {
    [ -n "$NS_CLIENT" ] && ip netns del "$NS_CLIENT" 2>/dev/null
    [ -n "$NS_GATEWAY" ] && ip netns del "$NS_GATEWAY" 2>/dev/null
    NS_CLIENT='' NS_GATEWAY=''
}

# drop_stale_namespaces: namespaces left by an earlier run that was killed outright (the process
# whose id ends their name is gone).
drop_stale_namespaces() {
    local name
    for name in $(ip netns list 2>/dev/null | sed -n 's/^\(korvo-\(gw\|cl\)-[0-9]*\).*/\1/p'); do
        kill -0 "${name##*-}" 2>/dev/null || ip netns del "$name"
    done
}

# --- Phases in the client's namespace ----------------------------------------------------------

# in_client_namespace COMMAND...: runs COMMAND in the client's network namespace. The display and
# every X client (tray host, xdotool, the client itself) run there, where they meet on the X
# server's abstract socket; the server's path socket goes to a private /tmp/.X11-unix, so no
# other display on the machine is touched. It execs, so run it in a subshell or in the background.
in_client_namespace() {
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
    exec ip netns exec "$NS_CLIENT" unshare -m --propagation private \
        sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"' x11 "$@"
}

# run_phase COMMAND...: runs COMMAND in the client's namespace in the background, so that a
# signal reaches this shell at once; stop_phase, trapped for the signal, passes it on, and the
# phase's own traps end its processes.
PHASE_PID=''
run_phase() {
    in_client_namespace "$@" &
    PHASE_PID=$!
    wait "$PHASE_PID"
    local status=$?
    PHASE_PID=
    return $status
}
stop_phase() { # [EXIT STATUS]
    [ -n "$PHASE_PID" ] && kill "$PHASE_PID" 2>/dev/null && wait "$PHASE_PID"
    exit "${1:-143}"
}

# --- The scripted gateway ----------------------------------------------------------------------

# stat_reply LINES DETAILED: a positive status report. "short" is base64 of the UTF-8 LINES;
# DETAILED goes into the JSON string as it is (a line break written as \n).
stat_reply() {
    printf '{"type":"stat","status":"true","short":"%s","detailed":"%s"}' \
        "$(printf %s "$1" | base64 -w0)" "$2"
}

GATEWAY_PID='' GATEWAY_FD='' GATEWAY_RECORD='' GATEWAY_EVENTS=''

# gateway_start NAME [GATEWAY OPTIONS...]: starts the gateway in its namespace with its record
# under $E2E_TMP/NAME and waits until it listens. Uses $GATEWAY_BIN and $GATEWAY_CERT.
gateway_start() {
    local name=$1
    shift
    GATEWAY_RECORD=$E2E_TMP/$name
    GATEWAY_EVENTS=$GATEWAY_RECORD/events.log
    mkdir -p "$GATEWAY_RECORD"
    local fifo=$GATEWAY_RECORD/commands
    mkfifo "$fifo"
    ip netns exec "$NS_GATEWAY" "$GATEWAY_BIN" --listen "$GATEWAY_ADDRESS" \
        --certificate "$GATEWAY_CERT.crt" --key "$GATEWAY_CERT.key" \
        --record "$GATEWAY_RECORD" "$@" <"$fifo" >"$GATEWAY_EVENTS" 2>"$GATEWAY_RECORD/stderr" &
    GATEWAY_PID=$!
    exec {GATEWAY_FD}>"$fifo"
    wait_for 10 "the gateway to listen" grep -q ' listening ' "$GATEWAY_EVENTS" ||
        fail "gateway did not start: $(cat "$GATEWAY_EVENTS" "$GATEWAY_RECORD/stderr")"
}

# gw COMMAND...: one gateway command (see scriptedgateway.h), waiting for its acknowledgement.
gw() {
    local word=$1 before
    before=$(grep -c " ok $word\$" "$GATEWAY_EVENTS")
    echo "$*" 1>&"$GATEWAY_FD"
    wait_for 5 "the gateway to do '$word'" \
        eval '[ "$(grep -c " ok $word\$" "$GATEWAY_EVENTS")" -gt '"$before"' ]' ||
        fail "gateway did not carry out: $*"
}

gateway_stop() {
    [ -n "$GATEWAY_PID" ] || return 0
    if [ -n "$GATEWAY_FD" ]; then
        echo quit 1>&"$GATEWAY_FD" 2>/dev/null
        exec {GATEWAY_FD}>&-
        GATEWAY_FD=
    fi
    wait_for 5 "the gateway to quit" eval '! kill -0 '"$GATEWAY_PID"' 2>/dev/null' ||
        kill "$GATEWAY_PID" 2>/dev/null
    wait "$GATEWAY_PID" 2>/dev/null
    GATEWAY_PID=
}

# record N: the bytes that connection N brought to the gateway.
record() { cat "$GATEWAY_RECORD/$1.bin" 2>/dev/null; }
connections() { grep -c ' connection ' "$GATEWAY_EVENTS"; }
has_event() { grep -q " $1\$" "$GATEWAY_EVENTS"; }

# record_has N TEXT: connection N brought TEXT (fixed string).
record_has() { record "$1" | grep -qF -- "$2"; }
wait_record() { # N TEXT [SECONDS]
    wait_for "${3:-10}" "'$2' on connection $1" record_has "$1" "$2" ||
        fail "connection $1 did not bring '$2'; it brought: '$(record "$1")'"
}
# expect_record N EXACT: connection N brought exactly these bytes so far.
expect_record() {
    [ "$(record "$1")" = "$2" ] || fail "connection $1 brought '$(record "$1")', expected '$2'"
}

# --- The client --------------------------------------------------------------------------------

# CLIENT_STATUS is for the scripts that source this file.
# shellcheck disable=SC2034
CLIENT_PID='' CLIENT_LOG='' CLIENT_STATUS=''

# client_start NAME [ENV=VALUE...] -- [KORVO ARGUMENTS...]: starts $KORVO_BIN in the client
# namespace, trusting the test CA, with per-user state of its own; stderr in $E2E_TMP/NAME.log.
client_start() {
    local name=$1
    shift
    local environment=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        environment+=("$1")
        shift
    done
    [ "${1:-}" = -- ] && shift
    local home=$E2E_TMP/$name-home
    mkdir -p "$home/config" "$home/data" "$home/runtime"
    chmod 700 "$home/runtime"
    CLIENT_LOG=$E2E_TMP/$name.log
    CLIENT_STATUS=
    ip netns exec "$NS_CLIENT" env -u DBUS_SESSION_BUS_ADDRESS -u SESSION_MANAGER \
        XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" "${environment[@]}" \
        "${TRUSTING[@]}" "$TRUST_STORE" "$KORVO_BIN" "$@" 2>"$CLIENT_LOG" >&2 &
    CLIENT_PID=$!
}

client_running() { kill -0 "$CLIENT_PID" 2>/dev/null; }

# client_wait_exit SECONDS: waits for the client to end; its status is in CLIENT_STATUS.
client_wait_exit() {
    wait_for "$1" "the client to exit" eval '! client_running' || return 1
    wait "$CLIENT_PID"
    # shellcheck disable=SC2034
    CLIENT_STATUS=$?
    CLIENT_PID=
}

client_stop() {
    [ -n "$CLIENT_PID" ] || return 0
    kill "$CLIENT_PID" 2>/dev/null
    client_wait_exit 5 || {
        kill -KILL "$CLIENT_PID" 2>/dev/null
        wait "$CLIENT_PID" 2>/dev/null
    }
    CLIENT_PID=
}

# client_said TEXT: the client wrote a debug line holding TEXT.
client_said() { grep -qF -- "$1" "$CLIENT_LOG"; }

# --- The screen --------------------------------------------------------------------------------

# The client's mapped windows (top-level ones and the tray icon), by the process id Qt gives
# them; with their kind: "tray", "menu" (a pop-up), "tooltip" (balloons), "splash" or "window".
client_windows() {
    local window
    for window in $(xdotool search --pid "$CLIENT_PID" 2>/dev/null); do
        xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$window"
    done
}

window_kind() {
    local info type
    info=$(xwininfo -children -id "$1" 2>/dev/null) || return 1
    type=$(xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null)
    if ! grep -q "Parent window id: $(xwininfo -root | awk '/Window id:/ {print $4}') " <<<"$info"; then
        echo tray
    elif grep -q _NET_WM_WINDOW_TYPE_TOOLTIP <<<"$type"; then
        echo tooltip
    elif grep -q _NET_WM_WINDOW_TYPE_SPLASH <<<"$type"; then
        echo splash
    elif xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
        echo menu
    else
        echo window
    fi
}

window_title() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"$/\1/p'; }
# window_geometry ID: "WIDTHxHEIGHT+X+Y" on the screen.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%dx%d+%d+%d\n", w, h, x, y}'
}
window_height() { xwininfo -id "$1" | awk '/Height:/ {print $2}'; }

# window_of_kind KIND: the client's newest mapped window of that kind; fails when there is none.
window_of_kind() {
    local window found=
    for window in $(client_windows); do
        [ "$(window_kind "$window")" = "$1" ] && found=$window
    done
    [ -n "$found" ] && echo "$found"
}
tray_icon() { window_of_kind tray; }
# Balloons are tool-tip windows; the pointer is kept off the tray icon, so no tool tip shows.
balloon() { window_of_kind tooltip; }
menu_window() { window_of_kind menu; }
# window_named TITLE: the client's mapped window with this title.
window_named() {
    local window
    for window in $(client_windows); do
        [ "$(window_title "$window")" = "$1" ] && [ "$(window_kind "$window")" = window ] &&
            echo "$window" && return 0
    done
    return 1
}

# new_balloon PREVIOUS: a balloon other than window PREVIOUS (each balloon is a new window).
new_balloon() {
    local window
    window=$(balloon) && [ "$window" != "$1" ] && echo "$window"
}
# wait_new_balloon PREVIOUS SECONDS WHAT: prints the new balloon's window.
wait_new_balloon() {
    # shellcheck disable=SC2034 # read by the eval'd condition
    local previous=$1 window=
    wait_for "$2" "a balloon: $3" eval 'window=$(new_balloon "$previous")' || fail "no balloon: $3"
    echo "$window"
}

pointer_away() { xdotool mousemove 600 600; }

# tray_icon_click: the xdotool arguments that right-click the middle of the tray icon.
tray_icon_click() {
    local icon= x y w h
    wait_for 10 "the tray icon" eval 'icon=$(tray_icon)' || fail "no tray icon"
    IFS='x+' read -r w h x y <<<"$(window_geometry "$icon")"
    echo "mousemove $((x + w / 2)) $((y + h / 2)) click 3"
}

# open_tray_menu: right-click the tray icon and wait for the context menu; prints its window.
open_tray_menu() {
    local click menu=
    click=$(tray_icon_click) || exit 1
    # shellcheck disable=SC2086 # the words are xdotool's arguments
    xdotool $click
    wait_for 10 "the tray menu" eval 'menu=$(menu_window)' || fail "the tray menu did not open"
    # Off the menu, no entry is current, so keys count from its end (and no tool tip shows).
    pointer_away
    echo "$menu"
}

# choose_from_menu UPS: picks the entry UPS places up from the end of the open menu (1 = the
# last entry, Quit) by keys, which QMenu takes while it grabs the keyboard.
choose_from_menu() {
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Up; done
    xdotool key Return
}
close_menu() { xdotool key Escape; }

# screenshot NAME [WINDOW]: saves the screen, or one window of it, as $SCREENSHOTS/NAME.png.
screenshot() {
    local file=$SCREENSHOTS/$1.png
    if [ -n "${2:-}" ]; then
        import -window root -crop "$(window_geometry "$2")" +repage "$file" 2>/dev/null
    else
        import -window root "$file" 2>/dev/null
    fi
    [ -s "$file" ] || fail "could not save screenshot $1"
    say "screenshot $file"
}
