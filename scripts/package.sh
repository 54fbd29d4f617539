#!/usr/bin/env bash
# Builds the Debian package and holds it to what a distribution asks of one:
# lintian, valid desktop and AppStream files, manual pages that read right at
# 80 columns, a copyright file, icons only where the hicolor theme looks, no
# placeholder web addresses. Then installs it, starts what it installed on an
# X display, and removes it again. Needs root or sudo (it installs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELTRANE_BUILD_DIR:-build}

fail() { echo "package check failed: $*" >&2; exit 1; }

cmake --preset default -B "$build"
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/veltrane_*.deb
(cd "$build" && cpack -G DEB)
deb=$(realpath "$build"/veltrane_*.deb)
echo "Built $deb"
dpkg-deb --info "$deb" | sed -n '/Depends/p'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
dpkg-deb -x "$deb" "$tree"

# Lintian: errors and warnings fail; notes are shown. hardening-no-bindnow
# stays: Debian's default hardening binds lazily too, and binding all of the
# window program's Qt symbols before it starts would slow its start-up.
lintian --fail-on error,warning --display-info --pedantic "$deb"

desktop=$(find "$tree/usr/share/applications" -name '*.desktop')
[ "$(echo "$desktop" | wc -l)" -eq 1 ] || fail "not one desktop file: $desktop"
app_id=$(basename "$desktop" .desktop)
[ "$app_id" = "${app_id,,}" ] || fail "application id $app_id is not in lower case"
desktop-file-validate "$desktop"
metainfo=$tree/usr/share/metainfo/$app_id.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo $metainfo"
# Pedantic notes are reported but do not change the status: any note fails.
report=$(appstreamcli validate --no-net --pedantic "$metainfo") || { echo "$report"; fail "AppStream data not valid"; }
if grep -q '^[EWIP]: ' <<<"$report"; then
    echo "$report"
    fail "AppStream validation notes"
fi

# Web addresses must be real: no reserved example domains anywhere.
if grep -rnE 'https?://[^ "<>]*example([./:"<> ]|$)' "$tree" ||
    dpkg-deb --field "$deb" | grep -nE 'https?://[^ ]*example'; then
    fail "placeholder web address"
fi

copyright=$tree/usr/share/doc/veltrane/copyright
[ -f "$copyright" ] || fail "no copyright file"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "copyright file not in the machine-readable format"

# Every installed icon sits in a folder the hicolor theme lists.
theme=/usr/share/icons/hicolor/index.theme
listed=$(sed -n 's/^Directories=//p' "$theme" | tr ',' '\n')
icons=0
while IFS= read -r icon; do
    folder=${icon#"$tree/usr/share/icons/hicolor/"}
    folder=${folder%/*}
    grep -qxF "$folder" <<<"$listed" || fail "icon in a folder the hicolor theme does not list: $folder"
    icons=$((icons + 1))
done < <(find "$tree/usr/share/icons" -type f)
[ "$icons" -gt 0 ] || fail "no icons installed"
[ -z "$(find "$tree/usr/share/icons" -mindepth 1 -maxdepth 1 ! -name hicolor)" ] || fail "icons outside hicolor"
echo "$icons icons, all in hicolor folders"

# Each program has a compressed manual page. Rendered at 80 columns (and, so
# that it holds for any reader, from 60 to 120), no line ends in a hyphen:
# names and options are never broken, no word is hyphenated. groff has
# nothing to warn about.
for program in "$tree"/usr/bin/*; do
    page=$tree/usr/share/man/man1/$(basename "$program").1.gz
    [ -f "$page" ] || fail "no manual page for $(basename "$program")"
    gzip -t "$page"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    for width in $(seq 60 120); do
        broken=$(LC_ALL=C.UTF-8 MANWIDTH=$width man -l "$page" | grep -nE -- '(-|‐|−)$' || true)
        [ -z "$broken" ] || fail "$(basename "$page") at $width columns breaks after a hyphen:"$'\n'"$broken"
    done
done
echo "manual pages read without broken hyphens from 60 to 120 columns"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# A copy left from an earlier run, of the same version, would not be replaced.
if dpkg-query -W -f='${db:Status-Status}' veltrane 2>/dev/null | grep -qx installed; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq veltrane
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
installed=$(dpkg-query -L veltrane)
[ -z "$(dpkg --audit)" ] || fail "dpkg --audit: $(dpkg --audit)"

for f in /usr/bin/veltrane /usr/bin/veltrane-calc \
         "/usr/share/applications/$app_id.desktop" \
         "/usr/share/metainfo/$app_id.metainfo.xml" \
         "/usr/share/icons/hicolor/128x128/apps/$app_id.png" \
         "/usr/share/icons/hicolor/16x16/apps/$app_id.png" \
         "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
         /usr/share/man/man1/veltrane.1.gz /usr/share/man/man1/veltrane-calc.1.gz \
         /usr/share/doc/veltrane/copyright; do
    [ -e "$f" ] || fail "$f not installed"
done

# The installed window program on an X display with a window manager: a task
# bar matches its window to the launcher by WM_CLASS, instance the command
# and class the desktop file's StartupWMClass. Then it is ended the way a
# session does; it must write its settings file on the way out.
wm_class=$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$app_id.desktop")
[ -n "$wm_class" ] || fail "no StartupWMClass in the desktop file"
mkdir "$work/run"
cat >"$work/start.sh" <<'EOF'
set -eu
cd "$1"
XDG_RUNTIME_DIR=$1 QT_QPA_PLATFORM=xcb /usr/bin/veltrane &
pid=$!
tries=0
until xwininfo -root -tree | grep -q '"Veltrane v[0-9.]*": ('; do
    tries=$((tries + 1))
    [ $tries -le 300 ] && kill -0 $pid 2>/dev/null || { echo "no window" >&2; kill $pid 2>/dev/null; exit 1; }
    sleep 0.1
done
xwininfo -root -tree | sed -n 's/.*"Veltrane v[0-9.]*": (\("[^"]*" "[^"]*"\)).*/\1/p' | head -n1 >"$1/wm-class"
kill -TERM $pid
status=0
wait $pid || status=$?
exit $status
EOF
chmod 700 "$work/run"
sh tests/support/on-xvfb.sh --wm sh "$work/start.sh" "$work/run" \
    || fail "veltrane did not start and end cleanly on SIGTERM (status $?)"
[ "$(cat "$work/run/wm-class")" = "\"veltrane\" \"$wm_class\"" ] \
    || fail "WM_CLASS is $(cat "$work/run/wm-class"), the desktop file says StartupWMClass=$wm_class"
printf '[Main]\r\nModel=0\r\n\r\n' | cmp - "$work/run/dravomet.ini" || fail "settings file not written as expected"
echo "veltrane started as WM_CLASS $(cat "$work/run/wm-class"), ended and wrote $(wc -c < "$work/run/dravomet.ini") bytes of settings"

expected=$'35T\t19T\t22T\t21T\t47T\t24T\t18T\t16T\t44T\t48T\tThis results in 0.19% more rear drive\t0.998137108792847\t1 mm\tFor 5% more reardrive\tRequired Front Tire Size 57.11mm\t96.0780459660328\t78.2858152315823'
actual=$(echo "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5" | LC_ALL=C /usr/bin/veltrane-calc)
[ "$actual" = "$expected" ] || fail "veltrane-calc printed: $actual"
echo "veltrane-calc: worked example matches"
[ "$(man -w veltrane)" = /usr/share/man/man1/veltrane.1.gz ] || fail "man veltrane does not find its page"

# Removed, it leaves none of its files behind.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq veltrane
[ "$(dpkg-query -W -f='${db:Status-Status}' veltrane 2>/dev/null || echo not-installed)" = not-installed ] \
    || fail "veltrane still known to dpkg after purge"
[ -z "$(dpkg --audit)" ] || fail "dpkg --audit: $(dpkg --audit)"
left=()
while IFS= read -r f; do
    if [ -L "$f" ] || { [ -e "$f" ] && [ ! -d "$f" ]; }; then
        left+=("$f")
    fi
done <<<"$installed"
[ ! -e /usr/share/doc/veltrane ] || left+=(/usr/share/doc/veltrane)
[ ${#left[@]} -eq 0 ] || fail "files left after removal: ${left[*]}"
echo "installed, started and removed cleanly"
