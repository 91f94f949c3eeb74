#!/usr/bin/env bash
# Learning photos into the exemplar library against analysing them alone: the camera pictures
# copied to N files (default 1000), each copy made distinct by a few bytes after its end so that
# every one is a new exemplar, then
#   A. pellvane-validate --jobs 1 --quiet FOLDER              (the analysis alone)
#   B. pellvane-validate --force --learn --library NEW FOLDER  (analysis and learning)
# each ROUNDS times (default 3) in turn; the fastest of each is kept. Goal: B at most 1.5 times A.
# Usage: bench/bench_learn.sh [BUILD_DIR] [N]   (a Release build; default: build 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-1000}
rounds=${ROUNDS:-3}
validate="$build/pellvane-validate"
corpus=../shared/corpus/camera
[ -x "$validate" ] || { echo "bench_learn: no $validate; build it first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos"
mapfile -t originals < <(find "$corpus" -maxdepth 1 -type f -name '*.jpg' | sort)
for ((i = 0; i < count; i++)); do
  source=${originals[i % ${#originals[@]}]}
  copy="$work/photos/$(printf '%05d' "$i").jpg"
  cp "$source" "$copy"
  printf 'copy %08d' "$i" >>"$copy"
done
# The copies reach the disk first, so that neither run waits for their writing.
sync

seconds() { # command...: the wall-clock seconds it takes
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
best_analysis=
best_learning=
for ((round = 1; round <= rounds; round++)); do
  a=$(seconds "$validate" --jobs 1 --quiet "$work/photos")
  rm -f "$work/library.sqlite"*
  b=$(seconds "$validate" --force --learn --quiet --library "$work/library.sqlite" "$work/photos")
  learned=$("$validate" --library "$work/library.sqlite" --library-list | wc -l)
  printf 'round %d: analysis %.2f s, learning %.2f s (%d exemplars)\n' "$round" "$a" "$b" "$learned"
  if [ -z "$best_analysis" ] || (($(echo "$a < $best_analysis" | bc -l))); then best_analysis=$a; fi
  if [ -z "$best_learning" ] || (($(echo "$b < $best_learning" | bc -l))); then best_learning=$b; fi
done
ratio=$(echo "$best_learning / $best_analysis" | bc -l)
printf '%d files: analysis %.2f s, learning %.2f s, ratio %.3f (goal at most 1.5)\n' "$count" \
  "$best_analysis" "$best_learning" "$ratio"
(($(echo "$ratio <= 1.5" | bc -l)))
