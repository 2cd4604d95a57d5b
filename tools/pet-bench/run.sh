#!/usr/bin/env bash
# Runs pet-bench under a private Xvfb with xcompmgr and a private PulseAudio
# with a null sink, as the window and audio tests run.
# Usage: tools/pet-bench/run.sh [build dir] [pet-bench options]
#   e.g. tools/pet-bench/run.sh build --scenario pet,music --runs 5
set -euo pipefail
build=build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build="$1"
  shift
fi

session="$(mktemp -d)"
chmod 700 "$session"
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cleanup() {
  [ -n "${monitor_reader:-}" ] && kill "$monitor_reader" 2>/dev/null || true
  pulseaudio --kill >/dev/null 2>&1 || true
  [ -n "${compositor:-}" ] && kill "$compositor" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

display=":$((500 + RANDOM % 400))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$session/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xcompmgr >"$session/xcompmgr.log" 2>&1 &
compositor=$!

# The subjects keep homes of their own; the sound server's socket is found
# through PULSE_RUNTIME_PATH and open to them without a cookie.
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
HOME="$session" pulseaudio -D --exit-idle-time=-1 --disallow-exit -n \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=hushwend_null" >/dev/null 2>&1 \
  && pactl set-default-sink hushwend_null \
  || echo "run.sh: no PulseAudio; the audio scenarios will fail" >&2
# Left alone, the null sink renders in two-second blocks; a reader asking for
# low latency keeps it rendering in small blocks, as a sound card would.
if pactl info >/dev/null 2>&1; then
  parec -d hushwend_null.monitor --latency-msec=20 >/dev/null 2>&1 &
  monitor_reader=$!
fi
sleep 0.5
"$build/tools/pet-bench/pet-bench" "$@"
