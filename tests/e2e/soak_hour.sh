#!/usr/bin/env bash
# A game hour of the built-in player from a fresh start under the invariant checker (`--check-invariants`),
# which looks at the zoo every game second: the run must end with status 0 and print nothing but the bot's
# decisions and the checker's hourly line. The sanitized build plays a quarter of the hour, which costs it
# about as much as the whole hour costs the release build (`make soak` plays eight hours in it).
# Usage: soak_hour.sh TIDYZOO_BINARY TESTS_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tidyzoo=$1
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

seconds=3600
if [[ ${TIDYZOO_SANITIZE:-OFF} == ON ]]; then
    seconds=900
fi

status=0
"$tidyzoo" --headless --bot --check-invariants --seed 7 --seconds "$seconds" --data-dir "$work/data" \
    >"$work/out" 2>"$work/err" || status=$?
expect_eq "exit status of $seconds s checked" 0 "$status"
if grep -v -e '^bot: ' -e '^check: ' "$work/err" >"$work/other"; then
    fail "lines other than the bot's and the checker's: $(head -n 5 "$work/other")"
else
    pass
fi
expect_eq "the tutorial finished" 1 "$("$tidyzoo" prefs get TutorialDone --data-dir "$work/data")"
finish
