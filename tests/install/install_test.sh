#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets: every promised
# file, the installed command line giving the build's result from another working folder,
# the desktop entry, metainfo, manual pages and bash completion passing their checkers and
# naming the options --help names, and
# the installed desktop program showing German captions from the installed translations.
#
#   install_test.sh BUILD_DIR PHOTO [CAPTION_PROBE]
#
# Without CAPTION_PROBE (a build without the desktop program) only the command line's part
# is checked. The installed Python package is checked when the build has it (PYTHON names
# the interpreter it was built for).
set -euo pipefail

build=$1
photo=$2
probe=${3:-}
app_id=com.pellvane.PhotoValidator

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

# --- every file the installation promises ---
docdir=share/doc/pellvane-photo-validator
expected=(
    bin/pellvane-validate
    share/man/man1/pellvane-validate.1.gz
    share/bash-completion/completions/pellvane-validate
    "$docdir/copyright"
    "$docdir/changelog.gz"
    share/pellvane/c2pa-trust/C2PA-TRUST-LIST.pem
    share/pellvane/c2pa-trust/C2PA-TSA-TRUST-LIST.pem
    share/pellvane/c2pa-trust/interim-anchors.pem
    share/pellvane/c2pa-trust/interim-allowed.pem
    share/pellvane/c2pa-trust/interim-store.cfg
    share/pellvane/c2pa-trust/README.md
)
pythondir=lib/python3/dist-packages
if [ -n "${PYTHON:-}" ]; then
    expected+=("$pythondir/pellvane/__init__.py" "$pythondir/pellvane/dask.py" "$pythondir/pellvane/_analyst.py"
        "$pythondir/pellvane/py.typed")
fi
if [ -n "$probe" ]; then
    expected+=(
        bin/pellvane-validator
        share/man/man1/pellvane-validator.1.gz
        share/pellvane/Lang/1031/lang.cfg
        share/pellvane/Lang/2052/lang.cfg
        "share/applications/$app_id.desktop"
        "share/metainfo/$app_id.metainfo.xml"
        "share/icons/hicolor/scalable/apps/$app_id.svg"
    )
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
    done
fi
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/bin/pellvane-validate" ] || fail "pellvane-validate is not executable"

for size in 16 48 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -z "$probe" ] || file "$png" | grep -q "PNG image data, $size x $size" ||
        fail "the ${size}x${size} icon is not a PNG of that size: $(file "$png")"
done

# --- the installed command line, run from another folder, answers as the build's does ---
for options in "" "--segments --tags" "--json"; do
    # shellcheck disable=SC2086 # the options are meant to split
    built=$(cd "$build" && ./pellvane-validate $options "$photo"; echo "exit $?")
    # shellcheck disable=SC2086
    installed=$(cd "$elsewhere" && "$prefix/bin/pellvane-validate" $options "$photo"; echo "exit $?")
    [ "$built" = "$installed" ] || fail "installed pellvane-validate $options differs from the build's"
    case $options in
    --json) grep -q '"class":' <<<"$installed" || fail "no JSON report: $installed" ;;
    *) grep -q 'TRUST RATING: Class' <<<"$installed" || fail "no rating: $installed" ;;
    esac
done
(cd "$elsewhere" && "$prefix/bin/pellvane-validate" --help | grep -q -- '--jobs') ||
    fail "pellvane-validate --help names no --jobs"

# --- the copyright names the licence in Debian's format; the changelog names this version ---
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$prefix/$docdir/copyright" ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: MIT' "$prefix/$docdir/copyright" || fail "the copyright file names no licence"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
changelog_version=$(gzip -dc "$prefix/$docdir/changelog.gz" | sed -n '1s/^pellvane-photo-validator (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog names '$changelog_version', the build $version"

# --- the installed Python package, imported from another folder, answers as the command line ---
if [ -n "${PYTHON:-}" ]; then
    python_answer=$(cd "$elsewhere" && PYTHONPATH=$prefix/$pythondir PYTHONDONTWRITEBYTECODE=1 "$PYTHON" -c '
import json, sys, pellvane
assert pellvane.__file__.startswith(sys.argv[2]), pellvane.__file__
assert pellvane.__version__ == sys.argv[3], pellvane.__version__
print(json.dumps(pellvane.analyze(sys.argv[1]), sort_keys=True))' "$photo" "$prefix/$pythondir" "$version") ||
        fail "the installed Python package cannot be imported"
    cli_answer=$(cd "$elsewhere" && "$prefix/bin/pellvane-validate" --json "$photo" |
        "$PYTHON" -c 'import json, sys; print(json.dumps(json.loads(sys.stdin.read()), sort_keys=True))')
    [ "$python_answer" = "$cli_answer" ] || fail "the installed Python package answers otherwise than the command line"
fi

# --- the manual pages render without a warning ---
for page in "$prefix"/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
    rendered=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$work/man-warnings")
    if ! grep -q "^NAME" <<<"$rendered" || ! grep -q "$name" <<<"$rendered"; then
        fail "man -l $page renders no page"
    fi
    [ ! -s "$work/man-warnings" ] || fail "man -l $page warns: $(cat "$work/man-warnings")"
done

# --- the bash completion completes options and JPEG files ---
completion=$prefix/share/bash-completion/completions/pellvane-validate
mkdir -p "$elsewhere/photos" && touch "$elsewhere/photos/a.jpg" "$elsewhere/photos/b.JPEG" "$elsewhere/photos/c.png"
completed=$(cd "$elsewhere" && bash -c '
    source "$1"
    complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _pellvane_validate; echo "${COMPREPLY[*]}"; }
    complete_words pellvane-validate --se
    complete_words pellvane-validate --jobs ""
    complete_words pellvane-validate photos/' _ "$completion")
expected_completion=$'--segments\n1 2 4 8 16\nphotos/a.jpg photos/b.JPEG'
[ "$completed" = "$expected_completion" ] || fail "bash completion gave: $completed"

# --- the manual page and the completion name exactly the options --help names ---
help_options=$("$prefix/bin/pellvane-validate" --help | sed -n 's/^  \(-[a-z],\)\?\(--[a-z0-9-]*\).*/\2/p' | sort)
man_options=$(MANWIDTH=200 man -l "$prefix/share/man/man1/pellvane-validate.1.gz" 2>/dev/null |
    sed -n '/^OPTIONS/,/^EXIT STATUS/s/^       \(-[a-z], \)\?\(--[a-z0-9-]*\).*/\2/p' | sort)
completed_options=$(bash -c '
    source "$1"
    COMP_WORDS=(pellvane-validate --); COMP_CWORD=1; _pellvane_validate; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion" | sort)
for option in --explain --report --report-dir --force --same-picture --csv --version; do
    grep -qx -- "$option" <<<"$help_options" || fail "--help names no $option: $help_options"
done
[ "$man_options" = "$help_options" ] ||
    fail "the manual page's options differ from --help's: $(diff <(echo "$help_options") <(echo "$man_options"))"
[ "$completed_options" = "$help_options" ] ||
    fail "the completion's options differ from --help's: $(diff <(echo "$help_options") <(echo "$completed_options"))"
completed_values=$(cd "$elsewhere" && bash -c '
    source "$1"
    complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _pellvane_validate; echo "[${COMPREPLY[*]}]"; }
    complete_words pellvane-validate --report-dir ph
    complete_words pellvane-validate --report photos/c
    complete_words pellvane-validate --case ""' _ "$completion")
[ "$completed_values" = $'[photos]\n[photos/c.png]\n[]' ] || fail "bash completion of option values gave: $completed_values"

if [ -n "$probe" ]; then
    # --- the desktop entry and the metainfo pass their checkers ---
    desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >"$work/appstream" 2>&1 ||
        fail "appstreamcli validate: $(cat "$work/appstream")"
    grep -q '^MimeType=image/jpeg;$' "$prefix/share/applications/$app_id.desktop" || fail "no MimeType"
    grep -q '^Exec=pellvane-validator %f$' "$prefix/share/applications/$app_id.desktop" || fail "no %f"
    for key in 'Name[zh_CN]' 'Comment[zh_CN]'; do
        grep -qF "$key=" "$prefix/share/applications/$app_id.desktop" || fail "the desktop entry has no $key"
    done
    grep -qF '<name xml:lang="zh_CN">' "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "no Chinese name in the metainfo"
    grep -qF "<release version=\"$version\"" "$prefix/share/metainfo/$app_id.metainfo.xml" ||
        fail "the metainfo names another release than $version"

    # --- the installed window, started in German, finds its installed translations ---
    config=$work/config
    mkdir -p "$config/Pellvane"
    printf '[Validator]\nLocaleID=1031\n' >"$config/Pellvane/Pellvane.conf"
    captions=$(cd "$elsewhere" && TEMP=$work XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=offscreen LD_PRELOAD=$probe \
        "$prefix/bin/pellvane-validator")
    for line in $'lblDescription\tPrüfen Sie, ob ein digitales Foto' $'cmdClose\t&Schließen' \
        $'cmdLanguage\tDeutsch' $'tbStart\tHierher ziehen'; do
        grep -qF "$line" <<<"$captions" || fail "the installed window shows no German '${line//$'\t'/ }': $captions"
    done
    grep -qxF "Validator=$prefix/bin/pellvane-validator" "$config/Pellvane/Pellvane.conf" ||
        fail "the installed window recorded another location: $(cat "$config/Pellvane/Pellvane.conf")"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "the installed tree in a temporary prefix passed every check"
