#!/bin/sh
# CPU time of the compression history checks on the largest camera picture, against djpeg: the
# command's analysis (pellvane-validate --json), the checks' own measure
# (compression_history_probe, which reads the file, its coefficients and replays them) and the
# two together, each the median of ROUNDS runs (5 unless set), as multiples of djpeg's.
# Goal: the analysis with the checks within 2 x djpeg. CPU time (user + system) is measured, so
# that a busy machine skews it less than wall time. Needs GNU time and a Release build with the
# benchmarks (cmake --build build --target compression_history_probe pellvane-validate).
set -eu
build=${1:-build}
corpus=${2:-$(dirname "$0")/../../shared/corpus}
rounds=${ROUNDS:-5}
picture=$(ls -S "$corpus"/camera/*.jpg | head -n 1)

cpu() { # median CPU seconds of a command over the rounds
    for _ in $(seq "$rounds"); do
        /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ print $1 + $2 }'
    done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

djpeg_s=$(cpu djpeg -outfile /dev/null "$picture")
analysis_s=$(cpu "$build/pellvane-validate" --json "$picture")
checks_s=$(cpu "$build/bench/compression_history_probe" "$picture")
echo "picture: $picture"
awk -v d="$djpeg_s" -v a="$analysis_s" -v c="$checks_s" 'BEGIN {
    printf "djpeg %.3f s; analysis %.3f s (%.2f x); checks %.3f s (%.2f x); together %.2f x djpeg (goal 2)\n",
           d, a, a / d, c, c / d, (a + c) / d }'
