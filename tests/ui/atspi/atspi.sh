#!/usr/bin/env bash
# Both windows through AT-SPI, as a screen reader (Orca) meets them: a private session bus, the
# accessibility bus on it, a private X session, and screenreader.py driving the program by name
# and action. Where a piece is missing the test skips saying why; under
# TORVANE_REQUIRE_PRIVILEGES=1 (CI) it fails instead.
# Usage: atspi.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --inside ]; then
    # Inside the session: the accessibility bus first, then the test (which waits for it).
    shift
    runtime=$(mktemp -d)
    export XDG_RUNTIME_DIR=$runtime
    "$launcher" --launch-immediately >"$runtime/launcher.log" 2>&1 &
    bus=$!
    "$python" "$here/screenreader.py" "$@"
    status=$?
    kill "$bus" 2>/dev/null
    wait "$bus" 2>/dev/null
    [ "$status" -eq 0 ] || cat "$runtime/launcher.log" >&2
    rm -rf "$runtime"
    exit "$status"
fi

missing() {
    if [ "${TORVANE_REQUIRE_PRIVILEGES:-}" = 1 ]; then
        echo "FAIL: $1 (script/install-deps test)"
        exit 1
    fi
    echo "SKIP: $1 (script/install-deps test)"
    exit 77
}
for tool in dbus-run-session Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || missing "$tool is not installed"
done
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || missing "at-spi-bus-launcher (at-spi2-core) is not installed"
# Debian's python, which has pyatspi, before any other on the path.
python=
for candidate in /usr/bin/python3 python3; do
    "$candidate" -c 'import pyatspi' >/dev/null 2>&1 && python=$candidate && break
done
[ -n "$python" ] || missing "no python3 with pyatspi (python3-pyatspi)"

export launcher python
program=$(readlink -f "$1")
exec dbus-run-session -- "$here/../../support/xsession" "$here/atspi.sh" --inside "$program"
