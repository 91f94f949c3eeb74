#!/usr/bin/env bash
# The further checks' share of the analysis of the largest camera files (goal: at most 15 %):
# the reduced picture and the checks, each timed alone, against the whole run; CPU time.
# Usage: bench/bench_further.sh [BUILD_DIR]   (a Release build with PELLVANE_BUILD_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bench="$build/bench/bench_further"
[ -x "$bench" ] || { echo "bench_further: no $bench; build it first" >&2; exit 2; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cores: $(nproc)"
"$bench" --benchmark_min_time=1 --benchmark_repetitions=5 --benchmark_format=json 2>/dev/null | python3 -c '
import json, statistics, sys
times = {}
for run in json.load(sys.stdin)["benchmarks"]:
    if run.get("run_type") == "iteration":
        times.setdefault(run["run_name"], []).append(run["cpu_time"])
median = {name: statistics.median(values) for name, values in times.items()}
for file in ("MostPixels", "MostBytes"):
    whole, reduced, checks = (median[f"{part}/{file}"] for part in ("Analyze", "ReducedPicture", "FurtherChecks"))
    share = (reduced + checks) / whole
    verdict = "ok" if share <= 0.15 else "MISSED"
    print(f"{file:10}  analysis {whole:6.1f} ms  reduced picture {reduced:5.2f} ms  checks {checks:5.2f} ms"
          f"  share {100 * share:4.1f} % (at most 15 %) {verdict}")
'
