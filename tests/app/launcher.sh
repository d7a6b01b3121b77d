#!/bin/sh
# The launcher on PATH: it starts the program from its program folder with the folder given, or,
# without one, with the folder it was started in.
# Usage: launcher.sh LAUNCHER
set -eu
launcher=$(readlink -f "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/usr/bin" "$root/usr/lib/torvane" "$root/home/my photos"
cp "$launcher" "$root/usr/bin/torvane"
# The program stands in as a script that writes down its arguments, one per line.
cat >"$root/usr/lib/torvane/torvane" <<'PROGRAM'
#!/bin/sh
printf '%s\n' "$@" >"$ARGS_FILE"
PROGRAM
chmod +x "$root/usr/bin/torvane" "$root/usr/lib/torvane/torvane"
ln -s "$root/usr/bin/torvane" "$root/link-to-launcher"
export ARGS_FILE="$root/args"

check() { # expected-arguments command...
    expected=$1
    shift
    "$@"
    actual=$(cat "$ARGS_FILE")
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: $*: got '$actual', expected '$expected'"
        exit 1
    fi
}

check "$root/home/my photos" sh -c 'cd "$1" && "$2"' - "$root/home/my photos" "$root/usr/bin/torvane"
check "$root/home/my photos" sh -c 'cd "$1" && "$2"' - "$root/home/my photos" "$root/link-to-launcher"
check "/srv/a b" "$root/usr/bin/torvane" "/srv/a b"
check "--version" "$root/usr/bin/torvane" --version
echo "PASS: launcher"
