#!/usr/bin/env bash
# Runs scripts/ctest-wine over small projects whose tests fail in the ways it
# tells apart, and checks its verdict and what it says.
#   ctest-wine-test.sh CTEST_WINE
set -euo pipefail
runner=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# Expect NAME STATUS SAID UNSAID TEST_COMMAND: a project of one sound test and
# one running TEST_COMMAND; the runner must end with STATUS, say SAID on its
# standard error and not UNSAID (either may be empty: nothing to look for).
Expect() {
    local name=$1 status=$2 said=$3 unsaid=$4 command=$5
    local project=$work/$name
    mkdir -p "$project"
    cat >"$project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(p NONE)
enable_testing()
add_test(NAME sound COMMAND sh -c "echo sound")
add_test(NAME under.test/1 COMMAND sh -c "$command")
CMAKE
    cmake -S "$project" -B "$project/build" >/dev/null
    local got=0
    (cd "$project/build" && "$runner" -j2 >"$project/out" 2>"$project/err") || got=$?
    if [[ $got -ne $status ]]; then
        echo "FAIL: $name: ended with $got, expected $status" >&2
        failures=$((failures + 1))
    fi
    if [[ -n $said ]] && ! grep -qF "$said" "$project/err"; then
        echo "FAIL: $name: did not say '$said':" >&2
        cat "$project/err" >&2
        failures=$((failures + 1))
    fi
    if [[ -n $unsaid ]] && grep -qF "$unsaid" "$project/err"; then
        echo "FAIL: $name: said '$unsaid':" >&2
        cat "$project/err" >&2
        failures=$((failures + 1))
    fi
}

# Silent once, then sound: wine's start-up failure.
Expect start-up 0 "under.test/1 ended at once with no output" "" \
    "if [ -e once ]; then echo ran; else touch once; exit 3; fi"
# Silent every time: a fault after all.
Expect silent-twice 1 "under.test/1 failed again" "" "exit 3"
# A failure with words is a fault the first time, run once.
Expect said-why 1 "under.test/1 failed" "once more" \
    "if [ -e once ]; then echo ran; else touch once; echo broken; exit 1; fi"
Expect passing 0 "" "ctest-wine:" "echo fine"

[[ $failures -eq 0 ]] || exit 1
echo "ctest-wine: a second run for the start-up failure only"
