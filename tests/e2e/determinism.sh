#!/usr/bin/env bash
# Determinism: the record of scripts/record-determinism (one scenario script, one seed, fixed options; its
# console log, stored settings and final snapshot) is the same byte for byte over two runs of this build, and
# the same as the committed record of the release build; so the sanitized suite shows that the debug build
# plays exactly as the release build does.
# Usage: determinism.sh TIDYZOO_BINARY TESTS_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tidyzoo=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
record="$tests/../scripts/record-determinism"
expected="$tests/fixtures/determinism/expected"

# The two runs at once: they share nothing but the program.
"$record" "$tidyzoo" "$work/first" 2>"$work/first.err" &
first=$!
"$record" "$tidyzoo" "$work/second" 2>"$work/second.err" &
second=$!
wait "$first" || give_up "the first run failed: $(cat "$work/first.err")"
wait "$second" || give_up "the second run failed: $(cat "$work/second.err")"

# same WHAT EXPECTED ACTUAL: the two files are equal byte for byte; else the first lines that differ.
same() {
    if cmp -s -- "$2" "$3"; then
        pass
    else
        fail "$1 differ: $(diff -- "$2" "$3" | head -n 6)"
    fi
}

for file in console.log stderr.log prefs.txt snapshot.json; do
    same "$file of two runs" "$work/first/$file" "$work/second/$file"
    # Debian's arm64 Bullet and Detour fuse multiply-adds that their x86-64 builds do not: on the phone's
    # processor positions differ in their last digits (scripts/compare-arches), what the game does does not.
    if [[ $file == snapshot.json && -n ${TIDYZOO_EMULATOR:-} ]]; then
        continue
    fi
    same "$file and the release build's record" "$expected/$file" "$work/first/$file"
done
finish
