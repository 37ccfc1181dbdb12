#!/usr/bin/env bash
# kexsim in its real SDL window on a virtual X display (Xvfb), driven by an X
# input tool (xdotool) as a person would: a held click on the title screen's
# Connect Four button, then one instant click (press and release at once)
# that drops a red token; the computer answers. Screenshots of the window (at
# scale 1) are compared with the golden images of the same screens taken
# from the frame buffer. Exits 77 (skipped) with a clear message where Xvfb
# cannot start.
#
#   window_test.sh KEXSIM SDCARD_DIR GOLDEN_DIR OUT_DIR
#
# Its own waits on the wall clock add up to at most about 350 s (display 60,
# window 120, title 60, two clicks of four tries at 10 s each, the answer
# 20, Esc 5), inside the 420 s that ctest allows it (tests/app/CMakeLists.txt),
# so a run that fails says what it waited for.
set -u
KEXSIM=$1 SDCARD=$2 GOLDEN=$3 OUT=$4
SKIP=77

for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed (./kex deps installs it)"; exit $SKIP; }
done
rm -rf "$OUT" && mkdir -p "$OUT"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; }
trap cleanup EXIT

# A display of our own: Xvfb picks a free number itself and writes it once it
# is ready (-displayfd), so tests that run at the same time never share one.
started=0
exec 3< <(Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp 2>"$OUT/xvfb.log")
xpid=$!
n=""
read -r -t 60 n <&3 || true
if [ -n "$n" ] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
  started=1; pids+=("$xpid"); export DISPLAY=":$n"; echo "display :$n" >"$OUT/display"
else
  kill "$xpid" 2>/dev/null
fi
if [ $started -ne 1 ]; then
  echo "SKIPPED: Xvfb could not start a virtual display ($(tail -1 "$OUT/xvfb.log" 2>/dev/null))"
  exit $SKIP
fi
unset WAYLAND_DISPLAY
# In sanitizer builds the system's window libraries (D-Bus, modules they load
# and unload) keep memory to the end of the process, which the leak checker
# cannot tell from ours: leaks are checked by the headless runs of the same
# firmware, not by this one.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

"$KEXSIM" --sdcard "$SDCARD" --auto-calibrate --scale 1 --quiet --screenshot-dir "$OUT" \
  >"$OUT/kexsim.log" 2>&1 &
kpid=$!
pids=("$kpid" "${pids[@]}")

fail() { echo "FAILED: $*"; cat "$OUT/kexsim.log"; exit 1; }

# A sanitizer build on a loaded machine may take long to open its window;
# a passing run does not wait for the limit.
win=""
window_end=$((SECONDS + 120))
while [ $SECONDS -lt $window_end ]; do
  win=$(xdotool search --onlyvisible --name '^kexsim$' 2>/dev/null | head -1)
  [ -n "$win" ] && break
  kill -0 "$kpid" 2>/dev/null || fail "kexsim ended before its window appeared"
  sleep 0.2
done
[ -n "$win" ] || fail "the kexsim window did not appear within 120 s"

# Waits up to LIMIT seconds until the window shows the golden picture NAME.
shot() { import -silent -window "$win" "$OUT/$1.png" 2>/dev/null; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
wait_for() {
  local name=$1 limit=$2 golden="$GOLDEN/$1.png"
  local end=$((SECONDS + limit))
  while [ $SECONDS -lt $end ]; do
    shot "$name" && same "$OUT/$name.png" "$golden" && return 0
    kill -0 "$kpid" 2>/dev/null || fail "kexsim ended early"
    sleep 0.25
  done
  fail "the window did not show $golden (last screenshot: $OUT/$name.png)"
}

# Start-up: the card is mounted, the simulated finger calibrates, the title
# screen comes (the panel's own title image).
wait_for title 60

# The demo takes no tap that begins within a reaction time of a screen
# being shown (virtual time, which a sanitizer build on a loaded machine may
# run far behind the wall clock): a click the window ignored leaves it
# showing just what it showed before, and is made again, as a player would.
#
# Waits up to LIMIT seconds until the window differs from the picture FROM
# and holds still for a second (five screenshots a quarter of a second apart
# agree; a pressed button that a slow run has not yet drawn released does
# not count): the next screen is up and its transition over. Fails (status
# 1) if it did not change.
wait_for_change() {
  local from=$1 end=$((SECONDS + $2)) still=0
  while [ $SECONDS -lt $end ]; do
    shot next
    if [ -s "$OUT/next.png" ] && ! same "$OUT/next.png" "$from"; then
      if [ $still -gt 0 ] && same "$OUT/next.png" "$OUT/before.png"; then
        still=$((still + 1))
        [ $still -ge 5 ] && return 0
      else
        cp "$OUT/next.png" "$OUT/before.png"
        still=1
      fi
    else
      still=0
    fi
    kill -0 "$kpid" 2>/dev/null || fail "kexsim ended early"
    sleep 0.25
  done
  return 1
}
# Clicks (COMMAND... of xdotool) until the window leaves the picture FROM.
click_until_change() {
  local from=$1 what=$2; shift 2
  for _ in 1 2 3 4; do
    xdotool "$@"
    wait_for_change "$from" 10 && return 0
  done
  fail "the window did not leave $what (last screenshot: $OUT/next.png)"
}

# A held click on the Connect Four button, a second after the title came.
sleep 1
click_until_change "$GOLDEN/title.png" "the title screen" \
  mousemove --window "$win" 217 160 mousedown 1 sleep 0.2 mouseup 1
cp "$OUT/next.png" "$OUT/c4_empty.png"
# One instant click in column 4: press and release in one X request.
click_until_change "$OUT/c4_empty.png" "the empty board" \
  mousemove --window "$win" 136 136 click 1
wait_for c4_answered 20

xdotool key --window "$win" Escape 2>/dev/null
for _ in $(seq 1 50); do kill -0 "$kpid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$kpid" 2>/dev/null && fail "kexsim did not end on Esc"
wait "$kpid"; status=$?
[ $status -eq 0 ] || fail "kexsim ended with status $status"
echo "PASSED: title, Connect Four and a dropped token in the real window"
