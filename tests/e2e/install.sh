#!/usr/bin/env bash
# The program as a player reaches it: `make install`'s layout (PREFIX/bin/tidyzoo finds its assets in
# PREFIX/share/tidyzoo, not in the checkout it was built from) and the launcher at the checkout's root.
# Usage: install.sh TIDYZOO_BINARY TESTS_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tidyzoo=$1
root=$(cd "$2/.." && pwd)
build=$(cd "$(dirname "$tidyzoo")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check "install into a fresh prefix" cmake --install "$build" --prefix "$work/prefix"
installed=$work/prefix/bin/tidyzoo
check "the program is installed" test -x "$installed"
check "its level is installed" test -f "$work/prefix/share/tidyzoo/assets/scenes/level2.json"

# The installed copy of the level, marked: the installed program must read this one.
sed -i 's/"name": "Ground"/"name": "InstalledGround"/' "$work/prefix/share/tidyzoo/assets/scenes/level2.json"
# A cross build's installed program runs through the emulator's launcher (TIDYZOO_EMULATOR, tests/CMakeLists.txt).
expect_eq "the installed program reads the installed level" 1 \
    "$(env -u TIDYZOO_ASSETS ${TIDYZOO_EMULATOR:+"$TIDYZOO_EMULATOR"} "$installed" inspect | grep -c '^InstalledGround ')"

if [[ -x $root/build/release/src/tidyzoo ]]; then
    check "the launcher runs the built program" "$root/tidyzoo" --help
fi
finish
