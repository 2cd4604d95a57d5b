#!/usr/bin/env bash
# Runs pet-bench under a private Xvfb with xcompmgr, as the window tests run.
# Usage: tools/pet-bench/run.sh [build dir] [pet-bench options]
set -euo pipefail
build="${1:-build}"; shift || true
display=":$((500 + RANDOM % 400))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill ${compositor:-} $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xcompmgr >/dev/null 2>&1 &
compositor=$!
sleep 0.5
"$build/tools/pet-bench/pet-bench" "$@"
