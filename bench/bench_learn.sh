#!/usr/bin/env bash
# Learning photos into the exemplar library against analysing them alone: the camera pictures
# copied to N files (default 1000), each copy made distinct by a few bytes after its end so that
# every one is a new exemplar, then
#   A. pellvane-validate --jobs 1 --quiet FOLDER              (the analysis alone)
#   B. pellvane-validate --force --learn --library NEW FOLDER  (analysis and learning)
# each ROUNDS times (default 3) in turn; the fastest of each is kept. Goal: B at most 1.5 times A,
# in wall-clock and in processor time.
# Usage: bench/bench_learn.sh [BUILD_DIR] [N]   (a Release build; default: build 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-1000}
rounds=${ROUNDS:-3}
validate="$build/pellvane-validate"
corpus=../shared/corpus/camera
[ -x "$validate" ] || { echo "bench_learn: no $validate; build it first" >&2; exit 2; }
time=/usr/bin/time
[ -x "$time" ] || { echo "bench_learn: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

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

# The wall-clock and processor seconds of a command: "WALL CPU". On a machine others share the
# processor seconds are the steadier figure; both are printed and the goal is judged on each.
measure() {
  "$time" -f '%e %U %S' -o "$work/time" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time" | awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }'
}
best() { # current candidate: the smaller
  if [ -z "$1" ] || (($(echo "$2 < $1" | bc -l))); then echo "$2"; else echo "$1"; fi
}
aw= ac= lw= lc=
for ((round = 1; round <= rounds; round++)); do
  read -r a_wall a_cpu < <(measure "$validate" --jobs 1 --quiet "$work/photos")
  rm -f "$work/library.sqlite"*
  read -r l_wall l_cpu < <(measure "$validate" --force --learn --quiet --library "$work/library.sqlite" "$work/photos")
  learned=$("$validate" --library "$work/library.sqlite" --library-list | wc -l)
  printf 'round %d: analysis %s s (%s s processor), learning %s s (%s s processor), %d exemplars\n' \
    "$round" "$a_wall" "$a_cpu" "$l_wall" "$l_cpu" "$learned"
  aw=$(best "$aw" "$a_wall") ac=$(best "$ac" "$a_cpu") lw=$(best "$lw" "$l_wall") lc=$(best "$lc" "$l_cpu")
done
wall=$(echo "$lw / $aw" | bc -l)
cpu=$(echo "$lc / $ac" | bc -l)
printf '%d files, fastest of %d: analysis %s s, learning %s s: ratio %.3f wall clock, %.3f processor (goal: at most 1.5)\n' \
  "$count" "$rounds" "$aw" "$lw" "$wall" "$cpu"
(($(echo "$wall <= 1.5 && $cpu <= 1.5" | bc -l)))
