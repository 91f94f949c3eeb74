#!/bin/sh
# Records the reference readings of the public C2PA test files as fixtures for the verifier's
# tests: each file read with the C2PA test roots as anchors (NAME.json), plus the state and
# failure codes without any anchor. Run `npm ci` here first.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
files=${C2PA_TESTFILES:-/work/shared/c2pa/public-testfiles}
trust=${C2PA_TRUST:-/work/shared/c2pa/trust}
out=${1:-$here/../../tests/fixtures/c2pa-reference}
mkdir -p "$out"
for f in "$files"/*.jpg "$files"/*.jpeg; do
    name=$(basename "$f"); name=${name%.*}
    node "$here/witness.mjs" --anchors "$trust/c2pa-rs-test_cert_root_bundle.pem" \
        --allowed "$trust/c2pa-rs-allowed_list.pem" --config "$trust/c2pa-rs-store.cfg" "$f" >"$out/$name.trusted.tmp"
    node "$here/witness.mjs" "$f" >"$out/$name.untrusted.tmp"
    node -e '
        const fs = require("fs");
        const [trusted, untrusted, dest] = process.argv.slice(1);
        const a = JSON.parse(fs.readFileSync(trusted, "utf8"));
        const b = JSON.parse(fs.readFileSync(untrusted, "utf8"));
        a.withoutAnchors = { state: b.state, failures: b.status.filter((s) => s.kind === "failure").map((s) => s.code) };
        fs.writeFileSync(dest, JSON.stringify(a, null, 1) + "\n");
    ' "$out/$name.trusted.tmp" "$out/$name.untrusted.tmp" "$out/$name.json"
    rm -f "$out/$name.trusted.tmp" "$out/$name.untrusted.tmp"
done
