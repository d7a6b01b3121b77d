#!/usr/bin/env bash
# Torvane.exe under Wine with its own Windows platform on a private X server, used from outside as
# a person would on a Japanese Windows (a ja_JP locale gives Wine code page 932): the window shows
# its captions in Japanese, a click on the run button renames a folder of Japanese names and
# writes the rename log in CP932, and the Undo item of the Option menu takes the run back. Under
# an English locale the same window shows English captions. Screenshots stay in the folder
# $TORVANE_SESSION_SHOTS names, when set.
# Usage: session.sh WINE PROGRAM (the environment says where Wine finds the DLLs and the locale)
set -u
wine=$1
program=$2
for tool in Xvfb xdotool xwd xwdtopnm pamcut; do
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
    [ -n "$app" ] && kill "$app" 2>/dev/null
    # Ends this prefix's Wine server with the X server it shows windows on.
    [ -n "${WINEPREFIX:-}" ] && [[ $WINEPREFIX == *-session ]] && "${wine%/*}/wineserver" -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for log in "$root"/program-*.log; do
        [ -s "$log" ] && { echo "--- $log"; cat "$log"; }
    done
    exit 1
}

start_xvfb "$root" || fail "no X server"
# A Wine prefix of its own, its server started on this display: the other tests' server shows
# windows on none.
export WINEPREFIX=${WINEPREFIX:?}-session
"${wine%/*}/wineserver" -k 2>/dev/null
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || fail "no Wine prefix at $WINEPREFIX"
fi
unset WINEQT_QPA_PLATFORM

photos=$root/photos
mkdir "$photos"
# "ソ" and "表" end in the byte of "\" in CP932.
touch "$photos/abc写真.jpg" "$photos/ソフト表.jpg"
windowsPath() {
    local path=${1//\//\\}
    echo "Z:$path"
}

# Starts the program on the folder under a locale; the window's X id in $window.
start() {
    LC_ALL=$1 "$wine" "$program" "$(windowsPath "$photos")" >"$root/program-$1.log" 2>&1 &
    app=$!
    # Searched again and again: a search fails outright when a window Wine makes for a moment
    # (as while it sets up a new prefix) is gone before its name is read.
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --name '^Torvane$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || fail "the window did not appear under $1"
    # Shown once its preview is drawn: the window's pixels stop changing.
    local before= now
    for _ in $(seq 50); do
        now=$(xwd -silent -id "$window" | md5sum)
        [ "$now" = "$before" ] && return
        before=$now
        sleep 0.2
    done
}

# A picture of the run button, where the layout puts it.
runButton() {
    xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pamcut -left 152 -top 298 -width 86 -height 28
}

shot() {
    [ -n "${TORVANE_SESSION_SHOTS:-}" ] || return 0
    mkdir -p "$TORVANE_SESSION_SHOTS"
    xwd -silent -id "$window" | xwdtopnm 2>/dev/null >"$TORVANE_SESSION_SHOTS/$1.pnm"
}

# File > END, from the keyboard once the menu is open; the program ends by itself.
quit() {
    xdotool mousemove --window "$window" 15 8 click 1
    sleep 0.5
    xdotool key Down Down Return
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app" 2>/dev/null && fail "the program did not end from File > END"
    wait "$app" || fail "the program ended with status $?"
    app=
}

start C.UTF-8
english=$(runButton | md5sum)
shot english
quit

start ja_JP.UTF-8
shot japanese
[ "$(runButton | md5sum)" != "$english" ] || fail "the run button shows the same caption under ja_JP as under English"

# The start-up rules give each name a capital first letter and extension.
xdotool mousemove --window "$window" 192 312 click 1
for _ in $(seq 100); do
    [ -e "$photos/Rename.log" ] && [ -e "$photos/ソフト表.Jpg" ] && break
    sleep 0.1
done
names=$(cd "$photos" && ls | sort | paste -sd' ')
[ "$names" = "Abc写真.Jpg Rename.log ソフト表.Jpg" ] || fail "after the run: $names"
shot run
log=$(printf '[renames]\r\n%s/Abc\x8e\xca\x90\x5e.Jpg=%s/abc\x8e\xca\x90\x5e.jpg\r\n%s/\x83\x5c\x83\x74\x83\x67\x95\x5c.Jpg=%s/\x83\x5c\x83\x74\x83\x67\x95\x5c.jpg\r\n' \
    "Z:$photos" "Z:$photos" "Z:$photos" "Z:$photos" | od -An -tx1)
[ "$(od -An -tx1 "$photos/Rename.log")" = "$log" ] ||
    fail "the log is not the run in CP932:$(od -c "$photos/Rename.log")"

# Option > Undo: the third item.
xdotool mousemove --window "$window" 60 8 click 1
sleep 0.5
xdotool key Down Down Down Return
for _ in $(seq 100); do
    [ -e "$photos/ソフト表.jpg" ] && [ ! -e "$photos/Rename.log" ] && break
    sleep 0.1
done
names=$(cd "$photos" && ls | sort | paste -sd' ')
[ "$names" = "abc写真.jpg ソフト表.jpg" ] || fail "after Undo: $names"
shot undone
quit
echo "PASS: Japanese window, CP932 log, run and Undo under Wine"
