#!/bin/sh
# Writes veltrin-cli's manual page: help2man over the program's --help with the
# include file, then each command's own --help as the COMMANDS section, so
# that the page says what the program takes.
#   make-cli-man.sh HELP2MAN VELTRIN_CLI INCLUDE OUTPUT
set -eu
help2man=$1
cli=$2
include=$3
output=$4
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" --help >"$work/help"
commands=$(awk -f "$here/cli-help.awk" -f "$here/cli-commands.awk" "$work/help")
[ -n "$commands" ] || { echo "$0: $cli --help names no commands" >&2; exit 1; }
: >"$work/commands"
for command in $commands; do
    "$cli" "$command" --help >"$work/help"
    awk -v command="$command" -f "$here/cli-help.awk" -f "$here/cli-command-man.awk" \
        "$work/help" >>"$work/commands"
done

"$help2man" --no-info --no-discard-stderr --locale=C.UTF-8 --section=1 --include="$include" \
    --output="$work/page" "$cli"
# help2man makes the program's "Subcommands:" and "Exit status:" subsections of
# OPTIONS: they become sections of their own, the commands' details below the list.
awk -v commands="$work/commands" '
    $0 == ".SS \"Subcommands:\"" { print ".SH COMMANDS"; found++; next }
    $0 == ".SS \"Exit status:\"" {
        while ((getline line < commands) > 0) print line
        print ".SH \"EXIT STATUS\""
        found++
        next
    }
    { print }
    END { if (found != 2) exit 1 }' "$work/page" >"$work/page.sections" ||
    { echo "$0: help2man's page of $cli lacks the commands or the exit statuses" >&2; exit 1; }
mv "$work/page.sections" "$output"
