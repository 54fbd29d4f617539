#!/bin/sh
# Runs a test program as the unprivileged user "nobody" when started as
# root (as CI is): root writes through permission bits, so a read-only
# settings file would prove nothing. As any other user it runs directly.
set -eu
program=$1
shift

if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi

uid=$(id -u nobody)
gid=$(id -g nobody)
work=$(mktemp -d /tmp/veltrane-unprivileged.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
chmod 755 "$work"

# The build tree may lie where nobody cannot reach (under /root): run a copy.
cp "$program" "$work/"
chmod 755 "$work/$(basename "$program")"
mkdir "$work/home" "$work/tmp" "$work/run"
chown "$uid:$gid" "$work/home" "$work/tmp" "$work/run"
chmod 700 "$work/run"

# A sanitizer build names its leak suppressions by a path nobody may not read.
if [ -n "${LSAN_OPTIONS:-}" ]; then
    supp=$(printf '%s\n' "$LSAN_OPTIONS" | tr ':' '\n' | sed -n 's/^suppressions=//p' | head -n 1)
    if [ -n "$supp" ] && [ -f "$supp" ]; then
        cp "$supp" "$work/lsan.supp"
        chmod 644 "$work/lsan.supp"
        LSAN_OPTIONS=$(printf '%s' "$LSAN_OPTIONS" | sed "s|suppressions=[^:]*|suppressions=$work/lsan.supp|")
        export LSAN_OPTIONS
    fi
fi

cd "$work"
status=0
setpriv --reuid="$uid" --regid="$gid" --clear-groups \
    env HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" \
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
    "$work/$(basename "$program")" "$@" || status=$?
exit "$status"
