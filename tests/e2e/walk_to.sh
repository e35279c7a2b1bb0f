#!/usr/bin/env bash
# The scenario command walk_to through the built program: on a small level the keeper walks round a wall of
# solid boxes to a named target, and the snapshot written after the walk shows it there, clear of the wall.
# Also what `inspect` says of the level's navmesh.
# Usage: walk_to.sh TIDYZOO_BINARY TESTS_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tidyzoo=$(realpath "$1")
tests=$(realpath "$2")
level=$tests/fixtures/walk_level.json
script=$tests/fixtures/walk_to.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the walk: the script writes walk_to.json into the working folder ---------------------------------------
status=0
(cd "$work" && timeout 300 "$tidyzoo" --headless --seed 1 --data-dir "$work/data" --level "$level" \
    --script "$script" >"$work/out" 2>"$work/err") || status=$?
if ((status != 0)); then
    fail "the run exited with $status: $(cat "$work/err")"
else
    pass
fi
if grep -q "gave up" "$work/err"; then
    fail "walk_to gave up: $(cat "$work/err")"
else
    pass
fi

# check_walk SNAPSHOT: the keeper within 0.5 m of the target on the ground, and no part of the wall holds it.
check_walk() {
    python3 - "$1" <<'EOF'
import json, sys

scene = json.load(open(sys.argv[1]))
objects = scene["objects"]
by_name = {}
for o in objects:
    by_name.setdefault(o["name"], o)
faults = []
if "Keeper" not in by_name or "Target" not in by_name:
    sys.exit("the snapshot is not of the walk level: " + ", ".join(sorted(by_name)))
kx, _, kz = by_name["Keeper"]["position"]
tx, _, tz = by_name["Target"]["position"]
gap = ((kx - tx) ** 2 + (kz - tz) ** 2) ** 0.5
if gap > 0.5:
    faults.append(f"the keeper stands {gap:.2f} m from the target, at ({kx:.2f}, {kz:.2f})")
radius = next(c["radius"] for c in by_name["Keeper"]["components"] if c["type"] == "CharacterController")
parts = [o for o in objects if o["name"] == "WallPart"]
if len(parts) != 3:
    faults.append(f"{len(parts)} wall parts in the snapshot, not 3")
for part in parts:
    size = next(c["size"] for c in part["components"] if c["type"] == "BoxCollider")
    px, _, pz = part["position"]
    if abs(kx - px) < size[0] / 2 + radius - 0.02 and abs(kz - pz) < size[2] / 2 + radius - 0.02:
        faults.append(f"the keeper at ({kx:.2f}, {kz:.2f}) is inside the wall part {part['id']}")
if faults:
    sys.exit("; ".join(faults))
EOF
}

if [[ ! -f $work/walk_to.json ]]; then
    fail "no snapshot written: $(ls "$work")"
else
    check "the keeper at the target" check_walk "$work/walk_to.json"
fi

# --- inspect: the level's navmesh is built and has polygons ------------------------------------------------
status=0
"$tidyzoo" inspect --level "$level" --json >"$work/inspect.json" 2>"$work/err" || status=$?
if ((status != 0)); then
    fail "inspect exited with $status: $(cat "$work/err")"
else
    check "inspect's navmesh" python3 -c '
import json, sys
nav = json.load(open(sys.argv[1])).get("navmesh", {})
if not nav.get("built") or nav.get("polygons", 0) < 1:
    sys.exit("inspect reports no navmesh with polygons: " + json.dumps(nav))
' "$work/inspect.json"
fi

finish
