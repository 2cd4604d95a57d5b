#!/usr/bin/env bash
# Idle cost of a feature panel (signed out, nothing playing) beside a bare
# window of the same size, sampled together over a window of seconds
# (default 60): CPU of each, and resident memory at the end.
# Usage: DISPLAY=:N measure.sh <path to panel-idle-cost> meditation|music [seconds] [settle seconds]
set -euo pipefail
binary="$1"; panel="$2"; seconds="${3:-60}"; settle="${4:-3}"
config="$(mktemp -d)"; chmod 700 "$config"
XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$config" HUSHWEND_PREFERENCES_FILE="$config/preferences.json" "$binary" "$panel" &
shown=$!
XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$config" "$binary" "$panel" --bare &
bare=$!
trap 'kill $shown $bare 2>/dev/null; rm -rf "$config"' EXIT
sleep $((1 + settle))
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)
p0=$(ticks $shown); b0=$(ticks $bare); sleep "$seconds"; p1=$(ticks $shown); b1=$(ticks $bare)
awk -v p=$((p1 - p0)) -v b=$((b1 - b0)) -v hz="$hz" -v s="$seconds" -v pr="$(rss $shown)" -v br="$(rss $bare)" \
    -v name="$panel" 'BEGIN {
  shown = 100 * p / hz / s; bare = 100 * b / hz / s
  printf "%s panel: %.2f%% of one core over %d s, %.1f MiB resident\n", name, shown, s, pr / 1024
  printf "bare window: %.2f%%, %.1f MiB\n", bare, br / 1024
  printf "difference: %.2f%% of one core; memory %.2f x bare\n", shown - bare, pr / br }'
