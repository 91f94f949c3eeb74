#!/bin/bash
# Measures the "Reference Exemplars" row on camera originals and on metadata-only edits of them
# written with exiftool: dates shifted, GPS added, a tag written.
#
#   scripts/measure-exemplars.sh [exemplar-probe] [folder of camera originals, read with its subfolders]
#
# Leave-one-out over the camera models with two or more files: each file is held against a library
# learned from its model's other files. Counted: the originals that match their library, the
# originals flagged (a row at 2 or below), and per kind of edit, of the originals that match, the
# edits caught (no match and a row at 2 or below). A second table holds each original's edits
# against a library of that original alone, which every model with one file allows.
#
# Needs exiftool (libimage-exiftool-perl) and the probe (build target exemplar-probe). The edits go
# to a temporary folder that is removed at the end.
set -euo pipefail

probe=${1:-build/tests/exemplar-probe}
originals=${2:-/work/shared/corpus/camera}
command -v exiftool >/dev/null || { echo "exiftool is missing (apt-get install libimage-exiftool-perl)" >&2; exit 2; }
[[ -x $probe ]] || { echo "build the probe first: cmake --build build --target exemplar-probe" >&2; exit 2; }

work=$(mktemp -d)
if [[ -n ${KEEP:-} ]]; then echo "edits kept in $work" >&2; else trap 'rm -rf "$work"' EXIT; fi

/usr/bin/python3 - "$probe" "$originals" "$work" <<'PYEOF'
import collections, hashlib, json, os, shutil, subprocess, sys

probe, originals, work = sys.argv[1:4]
EDITS = {
    "dates": ["-AllDates+=0:0:0 1:0:0"],
    "gps": ["-GPSLatitude=48.8583", "-GPSLatitudeRef=N", "-GPSLongitude=2.2945", "-GPSLongitudeRef=E"],
    "tag": ["-Artist=Jane Doe"],
}

def run_probe(*paths):
    out = subprocess.run([probe, *paths], capture_output=True, text=True)
    return json.loads(out.stdout.splitlines()[0]) if out.stdout else {"error": out.stderr}

def edited(path, kind):
    target = os.path.join(work, kind + "-" + hashlib.sha256(path.encode()).hexdigest()[:16] + ".jpg")
    if not os.path.exists(target):
        shutil.copyfile(path, target)
        done = subprocess.run(["exiftool", "-q", "-q", "-m", "-overwrite_original", *EDITS[kind], target],
                              capture_output=True)
        if done.returncode != 0 or open(target, "rb").read() == open(path, "rb").read():
            os.remove(target)
            open(target + ".failed", "w").close()
    return target if os.path.exists(target) else None

def caught(result):
    return not result.get("matched") and 0 < result.get("status", 0) <= 2

def measure(title, cases):
    """cases: (model, file, library files). Prints the table and returns the totals."""
    print(f"\n== {title}")
    per_model = collections.OrderedDict()
    totals = {"files": 0, "matched": 0, "flagged": 0, **{k: [0, 0] for k in EDITS}}
    unmatched, flagged = [], []
    for model, path, library in cases:
        row = per_model.setdefault(model, {"files": 0, "matched": 0, **{k: [0, 0] for k in EDITS}})
        row["files"] += 1
        totals["files"] += 1
        own = run_probe(path, *library)
        if 0 < own.get("status", 0) <= 2:
            flagged.append((path, own.get("differingGroups")))
            totals["flagged"] += 1
        if not own.get("matched"):
            unmatched.append((path, own.get("rule"), own.get("differingGroups")))
            continue
        row["matched"] += 1
        totals["matched"] += 1
        for kind in EDITS:
            copy = edited(path, kind)
            if copy is None:
                continue
            hit = caught(run_probe(copy, *library))
            for counts in (row[kind], totals[kind]):
                counts[0] += hit
                counts[1] += 1
            if not hit:
                print(f"   missed {kind}: {os.path.basename(path)}")
    for model, row in per_model.items():
        edits = "  ".join(f"{k} {row[k][0]}/{row[k][1]}" for k in EDITS)
        print(f"{model[:44]:44} files {row['files']}  matched {row['matched']}  {edits}")
    print("-- total: files {files}, originals matched {matched}, originals flagged {flagged}".format(**totals))
    for kind in EDITS:
        hit, total = totals[kind]
        share = f"{100.0 * hit / total:.1f} %" if total else "n/a"
        print(f"   {kind:6} caught {hit}/{total} ({share})")
    for path, rule, groups in unmatched:
        print(f"   not matched: {os.path.basename(path)}: {rule} {groups}")
    for path, groups in flagged:
        print(f"   FLAGGED original: {os.path.basename(path)}: {groups}")
    return totals

files = sorted(os.path.join(folder, f) for folder, _, names in os.walk(originals, followlinks=True) for f in names
               if f.lower().endswith((".jpg", ".jpeg")))
models = collections.defaultdict(list)
for path in files:
    signature = run_probe(path)
    if "error" in signature or not (signature.get("make") or signature.get("model")):
        continue
    models[(signature["make"] + " " + signature["model"]).strip()].append(path)

leave_one_out = [(model, path, [other for other in paths if other != path])
                 for model, paths in sorted(models.items()) if len(paths) >= 2 for path in paths]
print(f"{len(files)} files, {len(models)} camera models, "
      f"{sum(1 for p in models.values() if len(p) >= 2)} with two or more files")
measure("leave-one-out over models with two or more files", leave_one_out)
measure("each original against a library of itself alone",
        [(model, path, [path]) for model, paths in sorted(models.items()) for path in paths])
PYEOF
