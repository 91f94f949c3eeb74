#!/bin/bash
# Measures how often the further checks catch edits that keep the camera's own compression: the
# picture mirrored, turned half round or cropped losslessly with every tag kept, and a region
# pasted into the picture saved with the camera's own tables and given back its tags and
# thumbnail. Counted over the camera originals the fourteen tests place at class 3 or above:
# the share of edits with a further row at status 2 or below, and of the originals themselves.
#
#   scripts/measure-further-checks.sh [pellvane-validate] [folder of camera originals]
#
# Needs jpegtran (libjpeg-turbo-progs) and Pillow (python3-pil). The edits go to a temporary
# folder that is removed at the end. ONLY=<rule prefix> counts only the rows of one check.
set -euo pipefail

validate=${1:-build/pellvane-validate}
originals=${2:-/work/shared/corpus/camera}
python=/usr/bin/python3
command -v jpegtran >/dev/null || { echo "jpegtran is missing (apt-get install libjpeg-turbo-progs)" >&2; exit 2; }
"$python" -c 'import PIL' 2>/dev/null || { echo "Pillow is missing (apt-get install python3-pil)" >&2; exit 2; }

work=$(mktemp -d)
if [[ -n ${KEEP:-} ]]; then echo "edits kept in $work" >&2; else trap 'rm -rf "$work"' EXIT; fi

"$python" - "$validate" "$originals" "$work" <<'EOF'
import io, json, os, subprocess, sys
from PIL import Image, JpegImagePlugin

validate, originals, work = sys.argv[1:4]
only = os.environ.get("ONLY", "")

def segments_before_scan(data):
    """The APPn and COM segments of a JPEG, as bytes, and the offset where the rest starts."""
    at, kept = 2, b""
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        length = int.from_bytes(data[at + 2:at + 4], "big")
        if not (0xE0 <= marker <= 0xEF or marker == 0xFE):
            break
        kept += data[at:at + 2 + length]
        at += 2 + length
    return kept, at

def pasted(path, out, seed):
    original = open(path, "rb").read()
    im = Image.open(path)
    w, h = im.size
    pw, ph = max(8, w // 5), max(8, h // 5)
    # A copy-move: a region from one side of the picture pasted onto the other.
    sx, sy = (seed * 37) % max(1, w // 2 - pw) , (seed * 53) % max(1, h - ph)
    dx, dy = w - pw - sx // 2, (sy + h // 3) % max(1, h - ph)
    edited = im.copy()
    edited.paste(im.crop((sx, sy, sx + pw, sy + ph)), (dx, dy))
    buffer = io.BytesIO()
    edited.save(buffer, "JPEG", qtables=im.quantization, subsampling=JpegImagePlugin.get_sampling(im))
    new = buffer.getvalue()
    header, _ = segments_before_scan(original)
    _, rest = segments_before_scan(new)
    open(out, "wb").write(b"\xff\xd8" + header + new[rest:])

def edits(path, stem, seed):
    w, h = Image.open(path).size
    made = {}
    for name, args in (("mirrored", ["-flip", "horizontal"]), ("turned", ["-rotate", "180"])):
        made[name] = os.path.join(work, f"{stem}.{name}.jpg")
        subprocess.run(["jpegtran", *args, "-copy", "all", "-outfile", made[name], path], check=True)
    part = 0.5 + (seed % 8) * 0.05
    cw, ch = int(w * part), int(h * part)
    x, y = (seed * 97) % max(1, w - cw), (seed * 61) % max(1, h - ch)
    made["cropped"] = os.path.join(work, f"{stem}.cropped.jpg")
    subprocess.run(["jpegtran", "-crop", f"{cw}x{ch}+{x}+{y}", "-copy", "all", "-outfile", made["cropped"], path],
                   check=True)
    made["pasted"] = os.path.join(work, f"{stem}.pasted.jpg")
    pasted(path, made["pasted"], seed)
    return made

def judge(path):
    line = subprocess.run([validate, "--json", path], capture_output=True, text=True).stdout.splitlines()
    record = json.loads(line[0]) if line else {}
    rows = [row for row in record.get("furtherChecks", [])
            if not only or any(e["rule"].startswith(only) for e in row["evidence"])]
    worst = min((row["status"] for row in rows), default=None)
    if os.environ.get("SHOW"):
        print("   ", os.path.basename(path), [[e["text"] for e in row["evidence"]] for row in rows], file=sys.stderr)
    return record.get("class"), worst

counts = {}
flagged = {}
for seed, name in enumerate(sorted(os.listdir(originals))):
    path = os.path.join(originals, name)
    if not name.lower().endswith((".jpg", ".jpeg")):
        continue
    rating, worst = judge(path)
    if rating is None or rating < 3:
        continue
    results = {"original": worst}
    try:
        for kind, edited in edits(path, f"{seed:03d}", seed).items():
            edited_rating, edited_worst = judge(edited)
            if edited_rating is not None and edited_rating >= 3:
                results[kind] = edited_worst
    except Exception as error:
        print(f"{name}: no edits ({error})", file=sys.stderr)
    for kind, worst in results.items():
        counts[kind] = counts.get(kind, 0) + 1
        flagged[kind] = flagged.get(kind, 0) + (worst is not None and worst <= 2)
    print(name, " ".join(f"{k}={v}" for k, v in results.items()), file=sys.stderr)

for kind in ("original", "mirrored", "turned", "cropped", "pasted"):
    n = counts.get(kind, 0)
    share = 100.0 * flagged.get(kind, 0) / n if n else 0.0
    print(f"{kind:9s} {flagged.get(kind, 0):4d} of {n:4d} at status 2 or below ({share:.0f} %)")
EOF
