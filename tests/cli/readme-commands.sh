#!/bin/sh
# Runs every command of README's "Your first dump" as written, on the
# virtual PC-8801: the serial device a reader would name becomes --simulate,
# and each command runs in a fresh folder, as in a reader's own.
#   readme-commands.sh README.md path/to/veltrin-cli
set -eu
readme=$1
cli=$2
device=/dev/ttyUSB0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk '/^## Your first dump$/ { inside = 1; next }
     /^## / { inside = 0 }
     inside && /^```/ { block = !block; next }
     inside && block && /^veltrin-cli / { print }' "$readme" > "$work/commands"
count=$(wc -l < "$work/commands")
if [ "$count" -lt 4 ]; then
    echo "README: only $count commands found in Your first dump" >&2
    exit 1
fi
grep -q -- "--device $device" "$work/commands" || {
    echo "README: the commands do not name $device" >&2
    exit 1
}

while read -r command; do
    folder=$(mktemp -d -p "$work")
    simulated=$(printf '%s\n' "$command" |
        sed -e "s|^veltrin-cli |\"\$cli\" |" -e "s|--device $device|--simulate|")
    echo "+ $command"
    if ! (cd "$folder" && eval "$simulated") < /dev/null > "$work/out" 2> "$work/err"; then
        echo "README command failed: $command" >&2
        cat "$work/err" >&2
        exit 1
    fi
done < "$work/commands"
