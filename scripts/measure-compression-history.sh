#!/bin/sh
# Measures the compression history checks on the camera originals of the shared corpus that the
# classic rating places at class 3 or above, and on edits of them: each decoded and saved again
# with its own quantization tables and chroma sampling, once as it is and once with a small
# region copied from elsewhere in the picture, its EXIF segment (tags and thumbnail) put back.
# Prints, per check and for any check, the share of originals and of edits with a row at
# status 2 or below. For the other two checks it also measures, apart, the same originals saved
# again at quality 80 (a double quantization with other tables) and cropped by (3, 5) pixels
# before they were saved again with their own tables (a shifted grid).
#
# Usage: scripts/measure-compression-history.sh [BUILD_DIR] [CORPUS_DIR]
# Needs python3-pil and the build's pellvane-validate and bench/compression_history_probe.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
corpus=${2:-$root/../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
# The Debian package's Pillow may sit beside another python3 first on the path.
python=python3
python3 -c 'import PIL' 2>/dev/null || python=/usr/bin/python3
"$python" - "$build" "$corpus/camera" "$work" <<'PY'
import json, os, subprocess, sys
from PIL import Image, JpegImagePlugin

build, camera, work = sys.argv[1:4]
validate = os.path.join(build, "pellvane-validate")
probe = os.path.join(build, "bench", "compression_history_probe")

def rating_class(path):
    out = subprocess.run([validate, "--json", path], capture_output=True, text=True).stdout
    try:
        return json.loads(out).get("class") or 0
    except ValueError:
        return 0

def save_again(original, picture, out):
    options = {"qtables": original.quantization, "exif": original.info.get("exif", b"")}
    sampling = JpegImagePlugin.get_sampling(original)
    if sampling >= 0:
        options["subsampling"] = sampling
    picture.save(out, "JPEG", **options)

def copy_region(picture):
    # A square of a tenth of the shorter side, moved by a third of the picture.
    side = max(16, min(picture.size) // 10)
    width, height = picture.size
    source = (width // 5, height // 5)
    target = (width // 5 + width // 3, height // 5 + height // 3)
    patch = picture.crop((*source, source[0] + side, source[1] + side))
    changed = picture.copy()
    changed.paste(patch, target)
    return changed

originals, edits, requantized, shifted = [], [], [], []
for name in sorted(os.listdir(camera)):
    path = os.path.join(camera, name)
    if not name.lower().endswith(".jpg") or rating_class(path) < 3:
        continue
    original = Image.open(path)
    if original.mode not in ("RGB", "L"):
        continue
    picture = original.convert(original.mode)
    stem = os.path.join(work, str(len(originals)))
    save_again(original, picture, stem + "-saved.jpg")
    save_again(original, copy_region(picture), stem + "-changed.jpg")
    picture.save(stem + "-q80.jpg", "JPEG", quality=80, exif=original.info.get("exif", b""))
    save_again(original, picture.crop((3, 5, picture.size[0], picture.size[1])), stem + "-cropped.jpg")
    originals.append(path)
    edits += [stem + "-saved.jpg", stem + "-changed.jpg"]
    requantized.append(stem + "-q80.jpg")
    shifted.append(stem + "-cropped.jpg")

def flags(paths):
    if not paths:
        return []
    out = subprocess.run([probe, *paths], capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines()]

checks = ("resaved", "quantizedTwice", "shiftedGrid")
def rates(rows):
    n = max(len(rows), 1)
    each = {c: sum(1 for r in rows if r.get(c)) / n for c in checks}
    each["any"] = sum(1 for r in rows if any(r.get(c) for c in checks)) / n
    return each

for label, paths in (("originals", originals), ("edits", edits),
                     ("saved again at quality 80", requantized), ("cropped, then saved again", shifted)):
    rows = flags(paths)
    r = rates(rows)
    print(f"{label}: {len(rows)} files; at status 2 or below: " +
          ", ".join(f"{c} {100 * v:.0f} %" for c, v in r.items()))
    if os.environ.get("VERBOSE"):
        for row in rows:
            print("  ", json.dumps(row))
PY
