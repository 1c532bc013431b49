#!/bin/bash
# The great-circle map window with the grey line and a target, drawn by a real X server (Xvfb):
# the test writes great_circle_map_xcb.png into the artifact folder and checks its colours.
# Skipped (77) where xvfb-run is missing.
set -u
test_program="$1"
artifacts="$2"
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not installed"; exit 77; }
mkdir -p "$artifacts"
here="$(cd "$(dirname "$0")/../../.." && pwd)"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/tests/support/lsan.supp:print_suppressions=0}"
QL_ARTIFACT_DIR="$artifacts" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$test_program" --gtest_filter='MapViewTest.ScreenshotOfTheGreatCircleMapWithOverlays' || exit 1
test -s "$artifacts/great_circle_map_xcb.png" || { echo "no picture written"; exit 1; }
echo "screenshot: $artifacts/great_circle_map_xcb.png"
