#!/usr/bin/env bash
# Start-up through the built program: when the main level takes over, what the splash keeps of the stored
# settings, the prefs tool's listing, and a damaged settings file.
# Usage: startup.sh TIDYZOO_BINARY TESTS_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tidyzoo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# play DATA_DIR SECONDS: a headless run that must end well.
play() {
    local status=0
    "$tidyzoo" --headless --seconds "$2" --seed 1 --data-dir "$1" >"$work/out" 2>"$work/err" || status=$?
    if ((status != 0)); then
        fail "run of $2 s in $1 exited with $status: $(cat "$work/err")"
    else
        pass
    fi
}

prefs() {
    local dir=$1
    shift
    "$tidyzoo" prefs "$@" --data-dir "$dir"
}

# --- the main level takes over after one frame plus 5 s and sets the coins --------------------------------
dir=$work/takeover
play "$dir" 4.9
expect_eq "TotalCoins before the level shows" 400 "$(prefs "$dir" get TotalCoins 2>/dev/null)"
play "$dir" 5.2
expect_eq "TotalCoins once the level runs" 100000 "$(prefs "$dir" get TotalCoins)"

# --- an unfinished tutorial wipes every stored key at start; a finished one keeps them ----------------------
for tutorial in absent 0 1; do
    dir=$work/tutorial-$tutorial
    prefs "$dir" set TotalCoins int 5
    prefs "$dir" set PlayerCurrentSpeed float 2.5
    prefs "$dir" set Tile3_currPrice int 250
    if [[ $tutorial != absent ]]; then
        prefs "$dir" set TutorialDone int "$tutorial"
    fi
    before=$(prefs "$dir" list)
    play "$dir" 0.5
    after=$(prefs "$dir" list)
    if [[ $tutorial == 1 ]]; then
        expect_eq "settings kept with TutorialDone=1" "$before" "$after"
    else
        expect_eq "settings left with TutorialDone $tutorial" "" "$after"
    fi
done

# --- prefs list: KEY<TAB>int|float<TAB>VALUE, sorted by key (byte order) ------------------------------------
dir=$work/listing
prefs "$dir" set zebra int 3
prefs "$dir" set apple int -7
prefs "$dir" set Mid float 0.25
prefs "$dir" set Apple float 1.5
expect_eq "prefs list" "$(printf 'Apple\tfloat\t1.5\nMid\tfloat\t0.25\napple\tint\t-7\nzebra\tint\t3')" \
    "$(prefs "$dir" list)"

# --- a damaged settings file is set aside with a message, and the game starts from defaults -----------------
dir=$work/damaged
prefs "$dir" set TotalCoins int 5
if [[ -f $dir/settings.db ]]; then pass; else fail "no settings.db in $dir: $(ls "$dir")"; fi
rm -f "$dir"/settings.db*
head -c 8192 /dev/urandom >"$dir/settings.db"
cp "$dir/settings.db" "$work/garbage"
play "$dir" 5.2
lines=$(wc -l <"$work/err")
expect_eq "lines on stderr for a damaged file" 1 "$lines"
if grep -q "settings.db" "$work/err"; then pass; else fail "the message does not name the file: $(cat "$work/err")"; fi
aside=("$dir"/settings.db.damaged-*)
if [[ ! -f ${aside[0]} ]]; then
    fail "the damaged file was not set aside: $(ls "$dir")"
elif ! cmp -s "${aside[0]}" "$work/garbage"; then
    fail "the file set aside differs from the damaged one"
else
    pass
fi
expect_eq "settings after starting from defaults" "$(printf 'TotalCoins\tint\t100000')" "$(prefs "$dir" list)"

finish
