#!/usr/bin/env bash
# A zoo three times level2's (scripts/zoo-copies) loads and plays headless under the built-in player, and
# the run's frame times (--frame-times) are well-formed; wrong values of the generator and of the frame-time
# options stop with a message that names them.
# Usage: zoo_copies.sh TIDYZOO_BINARY TESTS_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tidyzoo=$1
generator=$2/../scripts/zoo-copies
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the generated level holds three zoos, numbered on -----------------------------------------------------
check "zoo-copies 3" "$generator" 3 "$work"
tree=$("$tidyzoo" inspect --level "$work/zoo-3.json")
expect_eq "cages" "$(seq -f 'Cage%g' 1 18)" "$(grep -oE '\bCage[0-9]+\b' <<<"$tree" | sort -u -V)"
expect_eq "helpers" "$(seq -f 'Helper%g' 1 9)" "$(grep -oE '\bHelper[0-9]+\b' <<<"$tree" | sort -u -V)"
expect_eq "stored cages" 36 "$(grep -c '^Cage' "$work/zoo-3.prefs")"
expect_eq "stored helpers" 27 "$(grep -c '^Helper' "$work/zoo-3-helpers.prefs")"

# --- it plays with everything bought and hired, and writes its frame times ---------------------------------
data=$work/data
cat "$work/zoo-3.prefs" "$work/zoo-3-helpers.prefs" | while read -r key kind value; do
    "$tidyzoo" prefs set "$key" "$kind" "$value" --data-dir "$data"
done
status=0
"$tidyzoo" --headless --bot --seed 1 --seconds 9 --level "$work/zoo-3.json" --data-dir "$data" \
    --frame-times "$work/times.csv" --frame-times-every 1 >/dev/null 2>"$work/err" || status=$?
expect_eq "exit status of the played run" 0 "$status"
if grep -q '^  first ' "$work/err" && grep -q '^  last ' "$work/err"; then
    pass
else
    fail "no first and last intervals on standard error: $(grep -v '^bot: ' "$work/err")"
fi
expect_eq "header" "scene,start_s,end_s,frames,input_us,logic_us,physics_us,navigation_us,frame_us,live_objects" \
    "$(head -1 "$work/times.csv")"
# Every line: the scene, level times that follow on, a frame count, parts that add up to the frame, and the
# level's lines with physics and navigation that ran and more live objects than level2 alone has.
faults=$(awk -F, 'NR > 1 {
    if (NF != 10) { print "line " NR ": " NF " fields"; next }
    for (i = 2; i <= 10; i++) if ($i !~ /^[0-9]+(\.[0-9]+)?$/) print "line " NR ": field " i " is " $i
    if ($1 == scene && $2 != end) print "line " NR ": starts at " $2 ", the line before ended at " end
    if ($4 < 1 || $4 > 60) print "line " NR ": " $4 " frames in a second"
    sum = $5 + $6 + $7 + $8
    if (sum - $9 > 0.05 || $9 - sum > 0.05) print "line " NR ": parts add up to " sum ", the frame is " $9
    if ($1 == "level2" && ($7 <= 0 || $8 <= 0 || $10 < 600)) print "line " NR ": " $0
    if ($1 == "level2") levels++
    scene = $1; end = $3
} END { if (levels < 3) print "only " levels + 0 " lines of the level" }' "$work/times.csv")
expect_eq "faults in the frame times" "" "$faults"

# --- wrong values: exit status 2 and a message that names the option or the argument ----------------------
mkdir "$work/folder"
printf '{ "objects": [' >"$work/broken.json"
printf '{ "objects": [{ "id": "ground" }] }' >"$work/other.json"
while IFS='|' read -r what named args; do
    read -r -a argv <<<"$args"
    status=0
    if [[ $what == generator* ]]; then
        "$generator" "${argv[@]}" >/dev/null 2>"$work/err" || status=$?
    else
        "$tidyzoo" "${argv[@]}" --data-dir "$work/wrong" >/dev/null 2>"$work/err" || status=$?
    fi
    expect_eq "$what: exit status" 2 "$status"
    if grep -qF -- "$named" "$work/err"; then pass; else fail "$what: no '$named' in: $(cat "$work/err")"; fi
done <<EOF
generator K 0|K: expected|0 $work
generator K 18|K: expected|18 $work
generator K not a number|K: expected|three $work
generator broken level|$work/broken.json: cannot be read|3 $work --level $work/broken.json
generator another level|$work/other.json: not level2's zoo|3 $work --level $work/other.json
interval 0|--frame-times-every: expected|--headless --seconds 1 --frame-times $work/t.csv --frame-times-every 0
interval not a number|--frame-times-every: expected|--headless --seconds 1 --frame-times $work/t.csv --frame-times-every 1m
interval without a file|--frame-times-every: needs|--headless --seconds 1 --frame-times-every 5
a folder for the file|--frame-times: '$work/folder'|--headless --seconds 1 --frame-times $work/folder
a file in no folder|--frame-times: cannot write|--headless --seconds 1 --frame-times $work/none/t.csv
in the window|--frame-times: only|--seconds 1 --frame-times $work/t.csv
with the rendered frames|--frame-times: only|--headless --bench-frames 2 --frame-times $work/t.csv
EOF
# An empty name cannot go through the table's word splitting.
status=0
"$tidyzoo" --headless --seconds 1 --frame-times "" >/dev/null 2>"$work/err" || status=$?
expect_eq "an empty file name: exit status" 2 "$status"
expect_eq "an empty file name: message" "tidyzoo: --frame-times: expected a file to write the frame times to, got ''" \
    "$(cat "$work/err")"

finish
