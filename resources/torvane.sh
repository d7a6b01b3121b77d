#!/bin/sh
# Starts Torvane from its program folder, where it finds its help page and About program. Without a
# folder it opens on the current one: the program folder holds nobody's files.
[ "$#" -gt 0 ] || set -- "$PWD"
exec "$(dirname "$(readlink -f "$0")")/../lib/torvane/torvane" "$@"
