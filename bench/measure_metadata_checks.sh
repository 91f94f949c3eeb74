#!/usr/bin/env bash
# How often the metadata checks beside the fourteen (dates, sizes, camera identity) give a row of
# status 2 or lower ("contradiction") and 3 or lower, on the camera pictures as they are and on
# edits of each made here: every date moved by an hour (exiftool -AllDates+=1:0:0), the capture
# time alone rewritten, a GPS stamp unrelated to the capture, IFD0's Model rewritten, a lossless
# crop and a lossless turn (jpegtran -crop 1000x800+0+0 / -rotate 90, metadata copied).
# Goal: at most one camera picture in twenty with a row at 2 or lower.
# Measured on the 41 camera pictures (Debian 12's exiftool 12.57 and jpegtran of libjpeg-turbo 2.1,
# which writes the new size into the EXIF of a cropped or turned copy):
#   kind            dates <=2/<=3   sizes <=2/<=3   identity <=2/<=3
#   original            0 / 3           0 / 6           0 / 0
#   alldates            3 / 5           0 / 6           0 / 0
#   original-only      35 / 38          0 / 6           0 / 0
#   gps-stamp           0 / 40          0 / 6           0 / 0
#   model               0 / 3           0 / 6           7 / 7
#   crop                0 / 3          11 / 39          0 / 0
#   rotate              0 / 3           0 / 36          0 / 0
# Usage: bench/measure_metadata_checks.sh [BUILD_DIR] [--list]   (default: build; needs the
# further_metadata_rows target: cmake -DPELLVANE_BUILD_BENCH=ON, then build it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
list=${2:-}
rows="$build/bench/further_metadata_rows"
corpus=../shared/corpus/camera
[ -x "$rows" ] || { echo "measure_metadata_checks: no $rows" >&2; exit 2; }
command -v exiftool >/dev/null && command -v jpegtran >/dev/null ||
  { echo "measure_metadata_checks: needs exiftool and jpegtran" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kinds="original alldates original-only gps-stamp model crop rotate"
for kind in $kinds; do mkdir -p "$work/$kind"; done

n=0
for source in "$corpus"/*.jpg "$corpus"/*.JPG; do
  n=$((n + 1))
  name=$(printf '%02d.jpg' "$n")
  cp "$source" "$work/original/$name"
  edit() { # kind, exiftool arguments...
    local kind=$1
    shift
    exiftool -q -q -m "$@" -o "$work/$kind/$name" "$source" >/dev/null 2>&1 || true
  }
  edit alldates '-AllDates+=1:0:0'
  edit original-only '-DateTimeOriginal=2015:06:01 12:00:00'
  edit gps-stamp '-GPSDateStamp=2001:01:01' '-GPSTimeStamp=00:00:00'
  edit model '-IFD0:Model=Pellvane Test Camera'
  jpegtran -copy all -crop 1000x800+0+0 -outfile "$work/crop/$name" "$source" 2>/dev/null || true
  jpegtran -copy all -rotate 90 -outfile "$work/rotate/$name" "$source" 2>/dev/null || true
done

printf '%-14s %6s %22s %22s %22s\n' kind files 'dates <=2 / <=3' 'sizes <=2 / <=3' 'identity <=2 / <=3'
for kind in $kinds; do
  shopt -s nullglob
  files=("$work/$kind"/*.jpg)
  shopt -u nullglob
  [ ${#files[@]} -gt 0 ] || continue
  "$rows" "${files[@]}" >"$work/$kind.rows"
  [ -z "$list" ] || sed "s|^|$kind |" "$work/$kind.rows"
  awk -v kind="$kind" '
    function count(column, limit) { return ($column != "-" && $column + 0 <= limit) }
    { total++; for (c = 1; c <= 3; c++) { two[c] += count(c, 2); three[c] += count(c, 3) } }
    END { printf "%-14s %6d", kind, total
          for (c = 1; c <= 3; c++) printf " %10d / %-9d", two[c], three[c]
          printf "\n" }' "$work/$kind.rows"
done
