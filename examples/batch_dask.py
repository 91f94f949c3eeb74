#!/usr/bin/python3
"""Analyses every JPEG file under a folder on a Dask cluster, writes one JSON object per file
(JSON Lines, in the order of the file names) and prints how many files fell in each class.

    examples/batch_dask.py ~/Pictures                                # a local cluster
    examples/batch_dask.py /data/pictures --scheduler tcp://host:8786 --output results.jsonl

An existing output file is kept unless --overwrite is given. Each refused file is named on
standard error with its reason; the exit status is 0 when every file was analysed, 1 when
some were refused, 2 when nothing could be done.

The pellvane module must be importable on this machine and on every worker
(PYTHONPATH=build/python, or installed).
"""

import argparse
import collections
import json
import os
import sys
import time

import dask
from dask.distributed import Client, LocalCluster

import pellvane
import pellvane.dask


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", help="folder searched for .jpg and .jpeg files at any depth")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler (default: a local cluster)")
    parser.add_argument("--workers", type=int, default=2, help="worker processes of the local cluster")
    parser.add_argument("--partitions", type=int, help="Dask tasks (default: 4 per worker)")
    parser.add_argument("--output", default="pellvane-results.jsonl", help="the JSON Lines file to write")
    parser.add_argument("--overwrite", action="store_true", help="replace the output file if it exists")
    return parser.parse_args()


def connect(arguments):
    if arguments.scheduler:
        return Client(arguments.scheduler), None
    with dask.config.set(pellvane.dask.BATCH_CONFIG):
        cluster = LocalCluster(n_workers=arguments.workers, threads_per_worker=1, dashboard_address=None)
    return Client(cluster), cluster


def summary_table(counts, total):
    lines = [f"{'class':<10}{'files':>8}{'share':>9}"]
    for label in sorted(counts, key=str):
        lines.append(f"{label:<10}{counts[label]:>8}{counts[label] / max(total, 1):>9.1%}")
    lines.append(f"{'total':<10}{total:>8}")
    return "\n".join(lines)


def write_results(results, path, overwrite):
    # "x" creates the file and fails if it exists, so that nothing written in between is lost.
    with open(path, "w" if overwrite else "x", encoding="utf-8") as output:
        for result in results:
            output.write(json.dumps(result, ensure_ascii=False, separators=(",", ":")) + "\n")


def main():
    arguments = parse_arguments()
    if os.path.exists(arguments.output) and not arguments.overwrite:
        print(f"batch_dask: {arguments.output} exists; give --overwrite to replace it", file=sys.stderr)
        return 2
    if not os.path.isdir(arguments.folder):
        print(f"batch_dask: {arguments.folder}: not a folder", file=sys.stderr)
        return 2
    paths = pellvane.jpeg_files(arguments.folder)
    if not paths:
        print(f"batch_dask: {arguments.folder}: no .jpg or .jpeg files", file=sys.stderr)
        return 2
    client, cluster = connect(arguments)
    try:
        workers = max(1, len(client.scheduler_info()["workers"]))
        partitions = arguments.partitions or 4 * workers
        started = time.monotonic()
        results = client.compute(pellvane.dask.analyze(paths, npartitions=partitions)).result()
        seconds = time.monotonic() - started
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    counts = collections.Counter(
        "refused" if result["status"] == "refused" else f"class {result['class']}" for result in results
    )
    try:
        write_results(results, arguments.output, arguments.overwrite)
    except FileExistsError:
        print(f"batch_dask: {arguments.output} appeared while the files were analysed; kept", file=sys.stderr)
        return 2
    for result in results:
        if result["status"] == "refused":
            print(f"batch_dask: {result['file']}: refused: {pellvane.dask.refusal_reason(result)}", file=sys.stderr)
    print(summary_table(counts, len(results)))
    print(f"{len(results)} files in {seconds:.1f} s on {workers} workers; results in {arguments.output}")
    return 0 if counts["refused"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
