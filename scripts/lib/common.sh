# Shared by scripts/check and scripts/korvo: packages, build, virtual display.

KORVO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
KORVO_BUILD=${KORVO_BUILD:-$KORVO_ROOT/build}

# Debian 12 packages the build and the tests need.
KORVO_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
    libsodium-dev libx11-dev openssl
    xvfb xauth trayer x11-utils xdotool imagemagick
    iproute2 util-linux
    clang libclang-rt-14-dev libbenchmark-dev
    binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64 wine64
)

say() { echo "==> $*"; }

install_missing() {
    local missing=() pkg
    for pkg in "${KORVO_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    local sudo=
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build() {
    say "configuring and building in $KORVO_BUILD"
    cmake -S "$KORVO_ROOT" -B "$KORVO_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$KORVO_BUILD" -j"$(nproc)" "$@"
}
