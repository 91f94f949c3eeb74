#!/bin/sh
# CPU time of the compression history checks on the largest camera picture, against djpeg: the
# command's analysis (pellvane-validate --json, whose own decode of the picture hands the checks
# their blocks) and the checks' stand-alone measure (compression_history_probe, which reads the
# file and decodes its blocks itself, as the window's run does), each the median of ROUNDS runs
# (5 unless set), as multiples of djpeg's; and the analysis's peak memory.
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
peak_kb=$(/usr/bin/time -f "%M" "$build/pellvane-validate" --json "$picture" 2>&1 >/dev/null | tail -n 1)
echo "picture: $picture"
awk -v d="$djpeg_s" -v a="$analysis_s" -v c="$checks_s" -v m="$peak_kb" 'BEGIN {
    printf "djpeg %.3f s; analysis with the checks %.3f s (%.2f x djpeg, goal 2); stand-alone checks %.3f s (%.2f x); analysis peak %.1f MB\n",
           d, a, a / d, c, c / d, m / 1024 }'
