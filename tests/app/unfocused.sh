#!/usr/bin/env bash
# The program started with a folder on an X server where nothing gives its window the focus (no
# window manager here; on a desktop, one that keeps the focus where the user was typing). A
# click on the run button must rename the files of that folder, not those of the folder the
# program was started in.
# Usage: unfocused.sh PROGRAM
set -u
program=$(readlink -f "$1")
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
. "$(dirname "$0")/../support/xvfb.sh"
root=$(mktemp -d)
xvfb_pid=
app=
cleanup() {
    kill "$app" "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/started-here" "$root/photos"
touch "$root/started-here/other.jpg" "$root/photos/photo.jpg"

if ! start_xvfb "$root"; then
    echo "FAIL: no X server"
    exit 1
fi
# On this X server, whatever platform the other tests are given.
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 HOME=$root XDG_RUNTIME_DIR=$root
cd "$root/started-here"
"$program" "$root/photos" >"$root/program.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --name '^Torvane$' | head -1)
if [ -z "$window" ]; then
    echo "FAIL: the window did not appear"
    cat "$root/program.log"
    exit 1
fi
sleep 1
# The run button, where the layout puts it in the window.
xdotool mousemove --window "$window" 192 312 click 1
for _ in $(seq 50); do
    [ -e "$root/photos/Photo.Jpg" ] && break
    sleep 0.1
done
status=0
if [ ! -e "$root/photos/Photo.Jpg" ]; then
    echo "FAIL: the folder given was not renamed: $(ls "$root/photos")"
    status=1
fi
if [ ! -e "$root/started-here/other.jpg" ]; then
    echo "FAIL: the folder the program was started in was renamed: $(ls "$root/started-here")"
    status=1
fi
exit $status
