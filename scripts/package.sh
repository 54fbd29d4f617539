#!/usr/bin/env bash
# Validates the desktop files, builds the Debian package, installs it on this
# machine and starts what it installed. Needs root or sudo (it installs).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTRANE_BUILD_DIR:-build}

cmake --preset default -B "$build"
# The metainfo is written at configure time, with the release filled in.
desktop-file-validate packaging/com.korvell.Veltrane.desktop
appstreamcli validate --no-net "$build/packaging/com.korvell.Veltrane.metainfo.xml"

cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/veltrane_*.deb)
echo "Built $deb"
dpkg-deb --info "$deb" | sed -n '/Depends/p'

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$deb")"

fail() { echo "package check failed: $*" >&2; exit 1; }
for f in /usr/bin/veltrane /usr/bin/veltrane-calc \
         /usr/share/applications/com.korvell.Veltrane.desktop \
         /usr/share/metainfo/com.korvell.Veltrane.metainfo.xml \
         /usr/share/icons/hicolor/128x128/apps/com.korvell.Veltrane.png \
         /usr/share/icons/hicolor/16x16/apps/com.korvell.Veltrane.png \
         /usr/share/man/man1/veltrane-calc.1.gz; do
    [ -e "$f" ] || fail "$f not installed"
done

# The installed window program: start it headless for a moment, then end it
# the way a session does; it must write its settings file on the way out.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" timeout --preserve-status -s TERM 3 /usr/bin/veltrane) \
    || fail "veltrane did not end cleanly on SIGTERM (status $?)"
printf '[Main]\r\nModel=0\r\n\r\n' | cmp - "$work/dravomet.ini" || fail "settings file not written as expected"
echo "veltrane started, ran and wrote $(wc -c < "$work/dravomet.ini") bytes of settings"

expected=$'35T\t19T\t22T\t21T\t47T\t24T\t18T\t16T\t44T\t48T\tThis results in 0.19% more rear drive\t0.998137108792847\t1 mm\tFor 5% more reardrive\tRequired Front Tire Size 57.11mm\t96.0780459660328\t78.2858152315823'
actual=$(echo "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5" | LC_ALL=C /usr/bin/veltrane-calc)
[ "$actual" = "$expected" ] || fail "veltrane-calc printed: $actual"
echo "veltrane-calc: worked example matches"
