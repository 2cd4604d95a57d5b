#!/usr/bin/env bash
# Idle cost of the pet: CPU over a window of seconds (default 60) with the pet
# shown and the pointer elsewhere, and resident memory at the end.
# Usage: DISPLAY=:N measure.sh <path to pet-idle-cost> [seconds] [settle seconds]
# The pet falls asleep after two idle minutes: a settle time of 150 s
# measures it asleep.
set -euo pipefail
binary="$1"; seconds="${2:-60}"; settle="${3:-3}"
config="$(mktemp -d)"; chmod 700 "$config"
XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$config" "$binary" &
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$config"' EXIT
sleep 1
command -v xdotool >/dev/null && xdotool mousemove 5 5 || true
sleep "$settle"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
start=$(ticks); sleep "$seconds"; end=$(ticks)
rss_kib=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" -v rss="$rss_kib" 'BEGIN {
  printf "CPU: %.2f%% of one core over %d s\nRSS: %.1f MiB\n", 100 * t / hz / s, s, rss / 1024 }'
