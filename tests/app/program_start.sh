#!/usr/bin/env bash
# Starts the real program the way an operator would.
#   program_start.sh no-display <binary>  : without a display it says so on one line and exits 2
#   program_start.sh xvfb <binary>        : under a virtual X server with an empty profile it shows its
#                                           windows, and SIGTERM runs the quit sequence to a clean exit
# Exit 77 marks a skip (no xvfb-run on this machine).
set -u
mode="$1"
bin="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out" 2>/dev/null; echo "--- stderr"; tail -n 40 "$work/err" 2>/dev/null; exit 1; }

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

case "$mode" in
no-display)
    env -u DISPLAY "$bin" >"$work/out" 2>"$work/err"
    rc=$?
    [ "$rc" -eq 2 ] || fail "exit code $rc, expected 2"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "expected one line on stderr"
    grep -q "no display found" "$work/err" || fail "message does not say what is wrong"
    echo "PASS: $(cat "$work/err")"
    ;;
xvfb)
    command -v xvfb-run >/dev/null 2>&1 || { echo "SKIP: xvfb-run is not installed"; exit 77; }
    export QL_REPORT_READY=1
    xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" >"$work/out" 2>"$work/err" &
    runner=$!
    pid=""
    for _ in $(seq 1 900); do  # at most 90 s (sanitizer builds start slowly)
        if grep -q "QuorvelLogger ready" "$work/out"; then
            pid="$(sed -n 's/.*ready pid=\([0-9]*\).*/\1/p' "$work/out")"
            break
        fi
        kill -0 "$runner" 2>/dev/null || fail "the program ended before it was ready"
        sleep 0.1
    done
    [ -n "$pid" ] || { kill "$runner" 2>/dev/null; fail "no ready line"; }
    windows="$(sed -n 's/.*windows=//p' "$work/out")"
    # The radio families registered in their own files are in the program itself.
    families="$(sed -n 's/.* radio-families=\([^ ]*\) .*/\1/p' "$work/out")"
    for f in ICOM Phantom Unavailable; do
        case ",$families," in *",$f,"*) ;; *) kill "$pid"; fail "radio family \"$f\" not registered (registered: $families)" ;; esac
    done
    # The simulator's audio chain is linked in, but nothing of it runs until practice starts.
    for lib in libfftw3f libsamplerate libsndfile; do
        ldd "$bin" | grep -q "$lib" || { kill "$pid"; fail "$lib is not linked"; }
    done
    grep -q " audio-workers=0 fft-plans=0 " "$work/out" || { kill "$pid"; fail "audio threads or transform plans made at start"; }
    for w in "QuorvelLogger" "Status Messages" "Getting Started with QuorvelLogger"; do
        case "|$windows|" in *"|$w|"*) ;; *) kill "$pid"; fail "window \"$w\" not shown (shown: $windows)" ;; esac
    done
    kill -TERM "$pid"
    wait "$runner"
    rc=$?
    [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
    conf="$XDG_CONFIG_HOME/QuorvelLogger/QuorvelLogger.conf"
    grep -q "^StatusMessagesToolIsVisible=true" "$conf" 2>/dev/null || fail "window visibility not saved at quit"
    echo "PASS: windows $windows; radio families $families; audio chain linked, idle; clean exit on SIGTERM"
    ;;
*)
    echo "usage: $0 no-display|xvfb <binary>"
    exit 2
    ;;
esac
