#!/usr/bin/env bash
# CPU time (user + system) and wall time of the command line against libjpeg-turbo's djpeg:
#   1. the largest camera file: pellvane-validate FILE (the default jobs, which decode on a
#      second thread while the file's metadata is read) against djpeg -outfile /dev/null FILE:
#      CPU ratio (goal: at most 1.2) and wall-time ratio (goal: at most 1.0);
#   2. the same file with --jobs 1, everything on one thread: CPU ratio (for information);
#   3. the camera folder with --jobs 1 against djpeg run once per file: CPU ratio (goal: at
#      most 1.0).
# Times are the medians of RUNS rounds, the commands taking turns in each round. CPU time is
# read from each child's resource usage (microseconds), so it suffers less than wall time when
# other programs share the machine; wall time on a busy machine is only a rough guide.
# Usage: bench/bench_cpu.sh [BUILD_DIR] [RUNS]   (a Release build; default: build, 15 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-15}
validate="$build/pellvane-validate"
corpus=../shared/corpus/camera
for tool in djpeg python3; do
  command -v "$tool" >/dev/null || { echo "bench_cpu: $tool is missing" >&2; exit 2; }
done
[ -x "$validate" ] || { echo "bench_cpu: no $validate; build it first" >&2; exit 2; }
largest=$(ls -S "$corpus"/*.jpg | head -n 1)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cores: $(nproc)"
echo "largest camera file: $largest ($(stat -c %s "$largest") bytes)"

python3 - "$validate" "$largest" "$corpus" "$runs" <<'PY'
import glob, os, statistics, subprocess, sys, time
validate, largest, corpus, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
camera = sorted(glob.glob(corpus + "/*"))

def run(command):
    """CPU seconds (user + system) and wall seconds of one run of command."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(command, stdout=null, stderr=null)
        _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_utime + usage.ru_stime, time.perf_counter() - start

def djpeg(path):
    return run(["djpeg", "-outfile", os.devnull, path])

def djpeg_folder():
    times = [djpeg(path) for path in camera]
    return sum(t[0] for t in times), sum(t[1] for t in times)

def medians(commands):
    """Median CPU and wall seconds of each command, run in turn, round after round."""
    cpu = {name: [] for name in commands}
    wall = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            c, w = command()
            cpu[name].append(c)
            wall[name].append(w)
    return ({n: statistics.median(v) for n, v in cpu.items()},
            {n: statistics.median(v) for n, v in wall.items()})

def verdict(ok):
    return "ok" if ok else "MISSED"

cpu, wall = medians({"djpeg": lambda: djpeg(largest),
                     "validate": lambda: run([validate, largest]),
                     "validate --jobs 1": lambda: run([validate, "--jobs", "1", largest])})
for name in cpu:
    print(f"  {name:18} CPU {cpu[name]*1000:7.1f} ms   wall {wall[name]*1000:7.1f} ms")
ratio = cpu["validate"] / cpu["djpeg"]
print(f"1. largest file, CPU  validate / djpeg = {ratio:.2f} (at most 1.2) {verdict(ratio <= 1.2)}")
ratio = wall["validate"] / wall["djpeg"]
print(f"   largest file, wall validate / djpeg = {ratio:.2f} (at most 1.0) {verdict(ratio <= 1.0)}")
print(f"2. largest file, CPU  --jobs 1 / djpeg = {cpu['validate --jobs 1'] / cpu['djpeg']:.2f}")

cpu, wall = medians({"djpeg per file": djpeg_folder,
                     "validate --jobs 1": lambda: run([validate, "--jobs", "1", corpus])})
for name in cpu:
    print(f"  {name:18} CPU {cpu[name]*1000:7.1f} ms   wall {wall[name]*1000:7.1f} ms")
ratio = cpu["validate --jobs 1"] / cpu["djpeg per file"]
print(f"3. camera folder ({len(camera)} files), CPU --jobs 1 / djpeg = {ratio:.2f} (at most 1.0) "
      f"{verdict(ratio <= 1.0)}")
PY
