#!/bin/sh
# Starts Torvane from its program folder, where it finds its help page and About program.
exec "$(dirname "$(readlink -f "$0")")/../lib/torvane/torvane" "$@"
