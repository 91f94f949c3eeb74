#!/bin/sh
# The whole analysis of the largest camera picture, with the compression history checks, against
# djpeg: the command's CPU time (user + system, from each child's resource usage) and wall time,
# the medians of ROUNDS rounds (9 unless set) in which the commands take turns; the checks'
# stand-alone read (compression_history_probe, which reads the file and decodes its blocks
# itself, as the window's run does); and the analysis's peak memory.
# Goal: the analysis with the checks takes at most twice as long as djpeg (wall time); its CPU
# time is printed beside it. Needs GNU time (peak memory) and a Release
# build with the benchmarks (cmake --build build --target compression_history_probe
# pellvane-validate).
set -eu
build=${1:-build}
corpus=${2:-$(dirname "$0")/../../shared/corpus}
rounds=${ROUNDS:-9}
picture=$(ls -S "$corpus"/camera/*.jpg | head -n 1)
peak_kb=$(/usr/bin/time -f "%M" "$build/pellvane-validate" --json "$picture" 2>&1 >/dev/null | tail -n 1)
echo "picture: $picture; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$build" "$picture" "$rounds" "$peak_kb" <<'PY'
import os, statistics, subprocess, sys, time
build, picture, rounds, peak_kb = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
commands = {
    "djpeg": ["djpeg", "-outfile", os.devnull, picture],
    "analysis": [f"{build}/pellvane-validate", "--json", picture],
    "analysis, one thread": [f"{build}/pellvane-validate", "--jobs", "1", "--json", picture],
    "stand-alone checks": [f"{build}/bench/compression_history_probe", picture],
}
cpu = {name: [] for name in commands}
wall = {name: [] for name in commands}
for _ in range(rounds):
    for name, command in commands.items():
        start = time.perf_counter()
        with open(os.devnull, "wb") as null:
            child = subprocess.Popen(command, stdout=null, stderr=null)
            _, _, usage = os.wait4(child.pid, 0)
        wall[name].append(time.perf_counter() - start)
        cpu[name].append(usage.ru_utime + usage.ru_stime)
base_cpu, base_wall = statistics.median(cpu["djpeg"]), statistics.median(wall["djpeg"])
for name in commands:
    c, w = statistics.median(cpu[name]), statistics.median(wall[name])
    print(f"  {name:22} CPU {c * 1000:6.1f} ms ({c / base_cpu:4.2f} x djpeg)   "
          f"wall {w * 1000:6.1f} ms ({w / base_wall:4.2f} x djpeg)")
ratio_cpu = statistics.median(cpu["analysis"]) / base_cpu
ratio_wall = statistics.median(wall["analysis"]) / base_wall
verdict = "ok" if ratio_wall <= 2.0 else "MISSED"
print(f"analysis with the checks: wall {ratio_wall:.2f} x djpeg (goal: at most 2) {verdict}; "
      f"CPU {ratio_cpu:.2f} x; peak memory {peak_kb / 1024:.1f} MB")
PY
