#!/bin/sh
# Every text of the interface has its English translation: lupdate finds no text in the sources
# that the translation file lacks or leaves unfinished.
# Usage: translations.sh LUPDATE TS_FILE SOURCE_FOLDER...
set -eu
lupdate=$1
ts=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/check.ts"
"$lupdate" -silent -no-obsolete -locations none "$@" -ts "$work/check.ts"
if grep -q 'type="unfinished"' "$work/check.ts"; then
    grep -B2 'type="unfinished"' "$work/check.ts" | grep -v '<message>' 
    echo "FAIL: texts without an English translation (run the update_translations target)"
    exit 1
fi
echo "PASS: every text has its English translation"
