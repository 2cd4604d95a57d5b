#!/usr/bin/env bash
# Idle cost of the meditation panel: CPU of the panel (signed out, nothing
# playing) and of a bare window of the same size, each over a window of
# seconds (default 60), sampled together, and their difference.
# Usage: DISPLAY=:N measure.sh <path to meditation-idle-cost> [seconds] [settle seconds]
set -euo pipefail
binary="$1"; seconds="${2:-60}"; settle="${3:-3}"
config="$(mktemp -d)"; chmod 700 "$config"
XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$config" HUSHWEND_PREFERENCES_FILE="$config/preferences.json" "$binary" &
panel=$!
XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$config" "$binary" --baseline &
bare=$!
trap 'kill $panel $bare 2>/dev/null; rm -rf "$config"' EXIT
sleep $((1 + settle))
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
p0=$(ticks $panel); b0=$(ticks $bare); sleep "$seconds"; p1=$(ticks $panel); b1=$(ticks $bare)
awk -v p=$((p1 - p0)) -v b=$((b1 - b0)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  panel = 100 * p / hz / s; bare = 100 * b / hz / s
  printf "panel: %.2f%% of one core over %d s\nbare window: %.2f%%\ndifference: %.2f%%\n", panel, s, bare, panel - bare }'
