#!/usr/bin/env bash
# The template, as a newcomer gets it: ./kex new writes an application from a
# fresh copy, which builds against the Kex build folder and passes its own
# golden test without a change.
#   fresh_app_test.sh KEX_SOURCES KEX_BUILD OUT CC CXX BUILD_TYPE
set -euo pipefail
src=$1 build=$2 out=$3 cc=$4 cxx=$5 type=${6:-Release}
rm -rf "$out"
mkdir -p "$out"
"$src/kex" new fresh --dir "$out/fresh"
# The template's pictures are the golden test's: none may be missing.
for f in "$src"/template/tests/golden/*.png; do
  cmp -s "$f" "$out/fresh/tests/golden/$(basename "$f")" || { echo "not copied: $f"; exit 1; }
done
grep -rq myapp "$out/fresh" && { echo "the name myapp is left in:"; grep -rl myapp "$out/fresh"; exit 1; }
cmake -S "$out/fresh" -B "$out/fresh/build" -G Ninja -DKex_DIR="$build" -DCMAKE_BUILD_TYPE="$type" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" > "$out/configure.log" || { cat "$out/configure.log"; exit 1; }
cmake --build "$out/fresh/build" -j "${KEX_JOBS:-2}"
ctest --test-dir "$out/fresh/build" --output-on-failure
if [ "${KEX_UPDATE_GOLDENS:-}" = "1" ]; then
  cp "$out"/fresh/tests/golden/*.png "$src/template/tests/golden/"
  echo "template/tests/golden/ written anew: look at every picture before committing it"
fi
