#!/usr/bin/env bash
# Cost of the conversation window beside a bare baseline (the same process and
# conversation without the window): first-open time (the window built at
# launch as in the program, and once built at the request), idle CPU over a
# window of seconds (default 30) and resident memory, with --rows rows.
# Usage: DISPLAY=:N measure.sh <path to conversation-window-cost> [seconds] [rows]
set -euo pipefail
binary="$1"; seconds="${2:-30}"; rows="${3:-500}"
run() { # label, arguments...
  local label="$1"; shift
  local config; config="$(mktemp -d)"; chmod 700 "$config"
  local out="$config/out.txt"
  XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$config" "$binary" "$@" >"$out" 2>/dev/null &
  local pid=$!
  sleep 6
  local hz start end rss_kib
  hz=$(getconf CLK_TCK)
  start=$(awk '{print $14 + $15}' "/proc/$pid/stat"); sleep "$seconds"; end=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  rss_kib=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v l="$label" -v t=$((end - start)) -v hz="$hz" -v s="$seconds" -v rss="$rss_kib" 'BEGIN {
    printf "%-34s CPU %.2f%% of one core over %d s, RSS %.1f MiB\n", l, 100 * t / hz / s, s, rss / 1024 }'
  sed 's/^/    /' "$out"
  rm -rf "$config"
}
run "baseline, no window ($rows rows)" --baseline --rows "$rows"
run "window open, idle (greeting only)"
run "window built at the request (cold)" --cold
run "window open, idle ($rows rows)" --rows "$rows"
run "window, scrolled ($rows rows)" --rows "$rows" --scroll
