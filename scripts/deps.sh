#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# skipping those already present. Uses apt-get as root, sudo otherwise.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    libjpeg-dev fonts-wine fonts-dejavu-core
    libgtest-dev libbenchmark-dev
    libcli11-dev nlohmann-json3-dev libxml2-utils libsqlite3-dev poppler-utils
    locales
    libsm-dev libice-dev libxcb1-dev libxcb-xtest0-dev
    xvfb openbox x11-utils x11-xserver-utils xdotool
    dbus at-spi2-core python3-pyatspi
)
# Extra packages for the CI-only stages (sanitizers, fuzzing, packaging).
if [ "${1:-}" = "--ci" ]; then
    packages+=(clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file
        lintian man-db hicolor-icon-theme)
fi
# The page's core in WebAssembly (scripts/wasm.sh, a CI stage of its own).
if [ "${1:-}" = "--wasm" ]; then
    packages+=(emscripten nodejs)
fi
# The phone page (scripts/web.sh): its build (icons by rsvg-convert and
# pngquant, npm's pinned packages) and, with --web-browsers, Debian's
# browsers that its tests drive and zbarimg, which reads its QR codes back.
if [ "${1:-}" = "--web" ] || [ "${1:-}" = "--web-browsers" ]; then
    packages+=(librsvg2-bin pngquant nodejs)
    command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
if [ "${1:-}" = "--web-browsers" ]; then
    packages+=(chromium firefox-esr zbar-tools)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "Need root or sudo to install: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
