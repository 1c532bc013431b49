#!/usr/bin/env bash
# Installs what is missing, builds (Debug with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test with CTest. Benchmarks are built and run once, briefly.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}"
# Paths relative to the clone, so every clone (and CI) shares one cache.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
build="$here/build/test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=ON -DQL_BENCH=ON
cmake --build "$build" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
