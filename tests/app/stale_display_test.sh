#!/usr/bin/env bash
# kexsim with a display variable that names no display that answers (a
# stale DISPLAY): no invisible window. It says so and plays headless: without
# a script it stops at once with the reason, --check-window answers no, and
# with a script the run is the headless one, screenshots and all.
#
#   stale_display_test.sh KEXSIM SDCARD_DIR SCRIPT GOLDEN_DIR OUT_DIR
set -u
KEXSIM=$1 SDCARD=$2 SCRIPT=$3 GOLDEN=$4 OUT=$5
SKIP=77
command -v compare >/dev/null || { echo "SKIPPED: compare (ImageMagick) is not installed"; exit $SKIP; }
rm -rf "$OUT" && mkdir -p "$OUT"

# A display number that no X server holds.
n=""
for d in $(seq 170 230); do
  [ -e "/tmp/.X$d-lock" ] || [ -e "/tmp/.X11-unix/X$d" ] || { n=$d; break; }
done
[ -n "$n" ] || { echo "SKIPPED: no free display number"; exit $SKIP; }
export DISPLAY=":$n"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

fail() { echo "FAILED: $*"; exit 1; }

timeout 60 "$KEXSIM" --sdcard "$SDCARD" --quiet >"$OUT/plain.log" 2>&1
status=$?
[ $status -eq 124 ] && fail "kexsim without a script ran on behind a window nobody sees"
[ $status -eq 2 ] || fail "kexsim without a script ended with status $status: $(cat "$OUT/plain.log")"
grep -q "DISPLAY=:$n names no display that answers" "$OUT/plain.log" ||
  fail "kexsim did not say why there is no window: $(cat "$OUT/plain.log")"

timeout 60 "$KEXSIM" --check-window >"$OUT/check.log" 2>&1
status=$?
[ $status -eq 1 ] || fail "--check-window answered $status: $(cat "$OUT/check.log")"

timeout 120 "$KEXSIM" --sdcard "$SDCARD" --auto-calibrate --quiet --script "$SCRIPT" \
  --screenshot-dir "$OUT" >"$OUT/script.log" 2>&1
status=$?
[ $status -eq 0 ] || fail "the scripted run ended with status $status: $(cat "$OUT/script.log")"
grep -q "running headless" "$OUT/script.log" || fail "the scripted run did not say it plays headless"
[ "$(compare -metric AE "$OUT/title.png" "$GOLDEN/title.png" null: 2>&1)" = "0" ] ||
  fail "the headless run's title screen differs from $GOLDEN/title.png"
echo "PASSED: a stale DISPLAY gives no invisible window; the run plays headless"
