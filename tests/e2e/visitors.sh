#!/usr/bin/env bash
# Visitors of the built-in level, from outside the program: with the tutorial done, the entrance open and two
# cages bought, visitors come in, pay into the cages' coin piles 7 s after arriving, and each coin the keeper
# collects adds 10 to "TotalCoins" once its flight to the counter has landed.
# Usage: visitors.sh TIDYZOO_BINARY TESTS_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tidyzoo=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for setting in "TutorialDone 1" "ZooEntrance 1" "TotalZooUnlock 2" "Cage1 1" "Cage2 1"; do
    read -r key value <<<"$setting"
    "$tidyzoo" prefs set "$key" int "$value" --data-dir "$work/data"
done
sed -e "s|SNAP_ARRIVING|$work/arriving.json|" -e "s|SNAP_PAID|$work/paid.json|" \
    -e "s|SNAP_TOUCHED|$work/touched.json|" -e "s|SNAP_LANDED|$work/landed.json|" \
    "$tests/fixtures/visitors.txt" >"$work/script.txt"
"$tidyzoo" --headless --seed 5 --script "$work/script.txt" --data-dir "$work/data" >"$work/out" 2>"$work/err" ||
    give_up "the run exited with $?: $(cat "$work/err")"
pass
stored=$("$tidyzoo" prefs get TotalCoins --data-dir "$work/data")

check "the snapshots" python3 - "$work" "$stored" <<'PY'
import json, sys
work, stored = sys.argv[1], int(sys.argv[2])
failures = []

def load(name):
    with open(f"{work}/{name}.json") as f:
        return json.load(f)

def counter(snapshot):
    for o in snapshot["objects"]:
        if o["id"] == "coinCounterText":
            return int(o["components"][0]["text"])
    raise KeyError("no coin counter")

def active(snapshot, name):
    return [o for o in snapshot["objects"] if o["name"] == name and o["activeInHierarchy"]]

arriving, paid, touched, landed = load("arriving"), load("paid"), load("touched"), load("landed")
if len(active(arriving, "Visitor")) < 2:
    failures.append(f"{len(active(arriving, 'Visitor'))} visitors out 12 s after the controller started, expected 2")
piles = [o for o in active(paid, "Coin") if o["parent"] in ("cage1/coinPile", "cage2/coinPile")]
if not piles:
    failures.append("no coins in the cages' piles after the first visitors had stood there for 7 s")
flying = len(active(touched, "ScreenCoin"))
if flying == 0:
    failures.append("no coin flying to the counter right after the keeper reached a coin")
if counter(landed) < counter(touched) + 10 * flying:
    failures.append(f"counter {counter(touched)} -> {counter(landed)} with {flying} flights landing")
gained = stored - 100000
if gained <= 0 or gained % 10:
    failures.append(f"TotalCoins grew by {gained}, expected a positive multiple of 10")
if stored != counter(landed):
    failures.append(f"stored TotalCoins {stored} differs from the counter {counter(landed)}")
sys.exit("\n".join(failures) if failures else 0)
PY
finish
