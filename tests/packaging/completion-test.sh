#!/usr/bin/env bash
# Loads veltrin-cli's bash completion as bash-completion does and checks the
# words it offers for command lines, and that its fixed lists are the ones
# the program names.
#   completion-test.sh COMPLETION_SCRIPT VELTRIN_CLI
completion=$(realpath "$1")
cli=$(realpath "$2")
# bash-completion's own functions (_init_completion, _filedir).
source /usr/share/bash-completion/bash_completion
source "$completion"
set -euo pipefail

# The words offered for the command line veltrin-cli ARGS..., the last
# argument being the word under the cursor; sorted, on one line.
Complete() {
    COMP_WORDS=(veltrin-cli "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _veltrin_cli veltrin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    if [[ ${#COMPREPLY[@]} -gt 0 ]]; then
        printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
    fi
}

failures=0
Expect() {
    local expected=$1
    shift
    local offered
    offered=$(Complete "$@")
    if [[ $offered != "$expected" ]]; then
        echo "FAIL: veltrin-cli $*<TAB>: offered '$offered', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
}

# The list a refusal names: "... the families are M88, P88SR, N88, MAME".
NamedList() {
    "$cli" "$@" 2>&1 | sed -n 's/.*; the [a-z]* are //p' | tr -d ',' | tr ' ' '\n' | sort |
        paste -sd' '
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/roms"
touch "$work/receive.log"
cd "$work"

# expected words                          command line; the last word is completed
Expect "receive"                          re
Expect "check identify import loader ports receive send-loader write" ""
Expect "--help --version -h"              -
Expect "M88 MAME N88 P88SR"               receive --simulate --family ""
Expect "M88 N88 P88SR"                    write --family ""
Expect "1200 19200 2400 4800 9600"        receive --device COM1 --baud ""
Expect "19200"                            check --baud 19
Expect "--timeout --trace"                send-loader --t
Expect "--family --fast-loader --file --fresh" receive --f
Expect "COM1 COM2 COM3 COM4"              receive --device CO
Expect "roms"                             receive --simulate --all --out r
Expect "receive.log roms"                 loader -o r
Expect "receive.log roms"                 identify --strict r
Expect ""                                 receive --machine pc
Expect "--json"                           ports --j

# Device paths: the serial devices present, each of them and nothing else,
# then the COM names. Found here by the shell's own globbing.
present=$(for device in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/*; do
    if [[ -e $device ]]; then echo "$device"; fi
done | sort | paste -sd' ')
Expect "$present"                         receive --device /dev/
Expect "$(echo COM1 COM2 COM3 COM4 $present | tr ' ' '\n' | sort | paste -sd' ')" receive --device ""
if [[ -z $present ]]; then
    echo "completion: no serial device here; only the COM names were offered and checked" >&2
fi

# The fixed lists are the program's own.
Expect "$(NamedList receive --simulate --family none)" receive --family ""
Expect "$(NamedList write --file none)"                write --file ""

[[ $failures -eq 0 ]] || exit 1
echo "completion: all command lines offer the expected words"
