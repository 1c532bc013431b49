#!/usr/bin/env bash
# Installs what is missing, builds the Release program and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}"
# Paths relative to the clone, so every clone (and CI) shares one cache.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" --target quorvellogger
exec "$build/src/quorvellogger" "$@"
