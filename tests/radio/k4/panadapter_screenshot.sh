#!/bin/bash
# The panadapter window over a K4 on the network, drawn by a real X server (Xvfb): the test
# writes panadapter_window.png into the artifact folder and checks its size and colours.
set -u
test_program="$1"
artifacts="$2"
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not installed (scripts/setup.sh installs it)"; exit 1; }
mkdir -p "$artifacts"
rm -f "$artifacts/panadapter_window.png"
here="$(cd "$(dirname "$0")/../../.." && pwd)"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/tests/support/lsan.supp:print_suppressions=0}"
QL_ARTIFACT_DIR="$artifacts" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$test_program" --gtest_filter='PanadapterInTheProgram.*' || exit 1
test -s "$artifacts/panadapter_window.png" || { echo "no picture written"; exit 1; }
echo "screenshot: $artifacts/panadapter_window.png"
