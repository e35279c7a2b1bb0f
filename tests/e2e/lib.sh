# The end-to-end scripts' common part: their checks are counted here, and `finish` prints the summary line
# and ends the script with its status (1 when any check failed). Each script sources this file after
# `set -euo pipefail`, runs its checks through the helpers below and ends with `finish`.
# Not a test of its own: tests/CMakeLists.txt leaves it out of the scripts it registers.

e2e_name=$(basename "$0" .sh)
e2e_passed=0
e2e_failed=0

# A step outside the checks that fails (set -e) ends the script; say which one.
trap 'echo "FAIL: $e2e_name line $LINENO: a step exited with $?, nothing further is checked" >&2' ERR

# pass: one check held.
pass() {
    e2e_passed=$((e2e_passed + 1))
}

# fail MESSAGE...: one check did not hold; the message goes to standard error.
fail() {
    echo "FAIL: $*" >&2
    e2e_failed=$((e2e_failed + 1))
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
    if [[ "$2" == "$3" ]]; then
        pass
    else
        fail "$1: expected [$2], got [$3]"
    fi
}

# check WHAT COMMAND [ARG...]: one check that COMMAND succeeds (it reads the script's standard input, so a
# here-document can feed it). When it fails, what it printed on either stream is the failure's message.
check() {
    local what=$1 output status=0
    shift
    output=$("$@" 2>&1) || status=$?
    if ((status == 0)); then
        pass
    elif [[ -n $output ]]; then
        fail "$what: $output"
    else
        fail "$what: exited with $status"
    fi
}

# finish: the summary line, then the end of the script, with status 1 when any check failed.
finish() {
    echo "$e2e_name: $e2e_passed passed, $e2e_failed failed"
    if ((e2e_failed > 0)); then
        exit 1
    fi
    exit 0
}

# give_up MESSAGE...: a failure after which nothing else can be checked; ends the script as `finish` does.
give_up() {
    fail "$@"
    finish
}
