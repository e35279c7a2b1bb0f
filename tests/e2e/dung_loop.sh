#!/usr/bin/env bash
# The dung loop of the built-in level, from outside the program: animals drop dung into a bought cage, the
# keeper vacuums it up until the bag is full ("Dirt Bag full" on the console), and empties it into the bin.
# Usage: dung_loop.sh TIDYZOO_BINARY TESTS_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tidyzoo=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tidyzoo" prefs set TutorialDone int 1 --data-dir "$work/data"
"$tidyzoo" prefs set Cage1 int 1 --data-dir "$work/data"
"$tidyzoo" prefs set Cage1_TotalNo int 2 --data-dir "$work/data"

sed -e "s|SNAP_DIRTY|$work/dirty.json|" -e "s|SNAP_SWEPT|$work/swept.json|" -e "s|SNAP_EMPTIED|$work/emptied.json|" \
    "$tests/fixtures/dung_loop.txt" >"$work/script.txt"
"$tidyzoo" --headless --seed 11 --script "$work/script.txt" --data-dir "$work/data" >"$work/out" 2>"$work/err" ||
    give_up "the run exited with $?: $(cat "$work/err")"
pass

check "the snapshots" python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
failures = []

def load(name):
    with open(f"{work}/{name}.json") as f:
        return json.load(f)

def component(snapshot, object_id, type_name):
    for o in snapshot["objects"]:
        if o["id"] == object_id:
            for c in o["components"]:
                if c["type"] == type_name:
                    return c
    raise KeyError(f"{object_id} has no {type_name}")

def live_dung(snapshot):
    return [o for o in snapshot["objects"] if o["tag"] == "Dung" and o["activeInHierarchy"]]

dirty, swept, emptied = load("dirty"), load("swept"), load("emptied")
listed = component(dirty, "cage1", "ZooCageController")["animalDungList"]
if len(listed) < 6:
    failures.append(f"after 100 s the cage lists {len(listed)} pieces, expected at least 6")
keeper = component(swept, "player", "PlayerManager")
if keeper["tempDungCounter"] != 5:
    failures.append(f"after the sweep the bag holds {keeper['tempDungCounter']}, expected a full bag of 5")
left = component(swept, "cage1", "ZooCageController")["animalDungList"]
if len(left) != len(live_dung(swept)) - 5:
    failures.append(f"the cage lists {len(left)} pieces but {len(live_dung(swept)) - 5} lie in it")
after = component(emptied, "player", "PlayerManager")
if after["tempDungCounter"] != 0:
    failures.append(f"after the bin the bag holds {after['tempDungCounter']}")
stacked = [o for o in live_dung(emptied) if o["parent"] == "player/stack"]
if stacked:
    failures.append(f"{len(stacked)} pieces are still on the keeper's stack after emptying")
if len(live_dung(emptied)) != len(live_dung(swept)) - 5:
    failures.append("the five emptied pieces are not gone")
sys.exit("\n".join(failures) if failures else 0)
PY

if grep -qx "Dirt Bag full" "$work/out"; then
    pass
else
    fail "no 'Dirt Bag full' on the console when the keeper touched a sixth piece"
fi
if grep -v -x -e "Dirt Bag full" -e "Get mouse button down" -e "SetStickOnTouchPos" "$work/out" | grep -q .; then
    fail "unexpected console lines: $(grep -v -x -e 'Dirt Bag full' "$work/out" | head -3)"
else
    pass
fi
finish
