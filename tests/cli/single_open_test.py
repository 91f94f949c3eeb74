#!/usr/bin/env python3
"""One examination opens the examined file once: the decoders, the codec and every hash read the
bytes read then. Traces the command line's opens with strace for the text, JSON, CSV and report
outputs and for the image-data comparison, on a camera picture, an edited one and a broken one.

Usage: single_open_test.py PELLVANE_VALIDATE CORPUS_DIR   (exit 77: strace is missing)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

OPEN_CALL = re.compile(r'^\d+\s+(open|openat|openat2)\((?:AT_FDCWD, )?"([^"]*)"')


def opens_of(validate, arguments, picture):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "trace")
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=open,openat,openat2", "-o", log, validate]
                       + arguments, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
        with open(log, encoding="utf-8", errors="replace") as trace:
            calls = [OPEN_CALL.match(line) for line in trace]
    return sum(1 for call in calls if call and call.group(2) == picture)


def main():
    validate, corpus = os.path.abspath(sys.argv[1]), sys.argv[2]
    if shutil.which("strace") is None:
        print("strace is missing (scripts/install-deps.sh test installs it)")
        return 77
    pictures = [os.path.join(corpus, "camera", "Nikon D70.jpg")]
    for folder in ("edited", "broken"):
        names = sorted(os.listdir(os.path.join(corpus, folder)))
        pictures.append(os.path.join(corpus, folder, next(n for n in names if n.lower().endswith(".jpg"))))
    failures = []
    with tempfile.TemporaryDirectory() as reports:
        for picture in pictures:
            report = os.path.join(reports, "report.html")
            for arguments in ([picture], ["--json", picture], ["--csv", picture],
                              ["--report", report, picture]):
                count = opens_of(validate, arguments, picture)
                if count != 1:
                    failures.append(f"{' '.join(arguments)}: {count} opens")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
