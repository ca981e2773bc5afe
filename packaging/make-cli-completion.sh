#!/bin/sh
# Writes veltrin-cli's bash completion: the template with the commands, their
# options and fixed choices read from the program's own --help, so that the
# completion offers what the program takes.
#   make-cli-completion.sh VELTRIN_CLI TEMPLATE OUTPUT
set -eu
cli=$1
template=$2
output=$3
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" --help >"$work/help"
: >"$work/commands"
: >"$work/choices"
commands=$(awk -f "$here/cli-help.awk" -f "$here/cli-commands.awk" "$work/help")
[ -n "$commands" ] || { echo "$0: $cli --help names no commands" >&2; exit 1; }
awk -v command='*' -v commandsFile="$work/commands" -v choicesFile="$work/choices" \
    -f "$here/cli-help.awk" -f "$here/cli-completion.awk" "$work/help"
for command in $commands; do
    "$cli" "$command" --help >"$work/help"
    awk -v command="$command" -v commandsFile="$work/commands" -v choicesFile="$work/choices" \
        -f "$here/cli-help.awk" -f "$here/cli-completion.awk" "$work/help"
done

# The program's own options (no command yet) are the default case, last.
{ sed 1d "$work/commands"; sed -n 1p "$work/commands"; } >"$work/commands.sorted"
printf '%s\n' $commands | paste -sd' ' >"$work/names"
awk -v names="$work/names" -v commands="$work/commands.sorted" -v choices="$work/choices" '
    function Insert(file,    line) { while ((getline line < file) > 0) print line }
    /@VELTRIN_CLI_COMMANDS@/ { getline line < names; sub(/@VELTRIN_CLI_COMMANDS@/, line) }
    /@VELTRIN_CLI_COMMAND_TABLE@/ { Insert(commands); next }
    /@VELTRIN_CLI_FIXED_CHOICES@/ { Insert(choices); next }
    { print }' "$template" >"$output.tmp"
mv "$output.tmp" "$output"
