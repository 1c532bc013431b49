#!/usr/bin/env bash
# Installs what is missing, builds (Debug with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test with CTest. Benchmarks are built and run once, briefly. Then the fuzz
# build (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, in build/fuzz) runs
# each fuzz program of fuzz/ for a bounded time (CTest label "fuzz").
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}"
# Paths relative to the clone, so every clone (and CI) shares one cache.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
# Line tables only, compressed: sanitizer reports keep their files and lines. The layers are
# shared libraries here, so the many test and benchmark programs do not each carry a copy of the
# whole program: the build fits a machine with little disk and links quickly.
debug_flags="-g1 -gz"
build="$here/build/test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=ON -DQL_BENCH=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" -DBUILD_SHARED_LIBS=ON
cmake --build "$build" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -LE manual

# The fuzz stage: its own build of only the libraries the fuzz programs link, the same cache.
fuzz_start=$SECONDS
fuzz="$here/build/fuzz"
cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 -DQL_FUZZ=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags"
cmake --build "$fuzz" --parallel "$(nproc)"
cd "$fuzz"
ctest -L fuzz --output-on-failure --parallel "$(nproc)"
echo "Fuzz stage: $((SECONDS - fuzz_start)) s"
