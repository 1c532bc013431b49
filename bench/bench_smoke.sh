#!/bin/bash
# Runs a benchmark program once, briefly, with a home folder of its own, and fails when the
# program fails or wrote into that home: it keeps its settings and the exchange history it
# learns to a profile of its own, never the user's.
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    "$program" --benchmark_min_time=0.001 || exit 1
written=$(find "$home" -path '*QuorvelLogger*' -type f)
if [ -n "$written" ]; then
    echo "$(basename "$program") wrote into the user's folders:"
    echo "$written"
    exit 1
fi
