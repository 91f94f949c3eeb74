// Reads a JPEG with the C2PA reference implementation (WebAssembly build) and prints the
// validation state, the status codes and the active manifest's label as JSON, so that our own
// verifier can be compared with an independent reading of the same bytes.
//
//   node witness.mjs [--anchors PEM] [--allowed PEM] [--config CFG] [--no-trust] FILE...
//
// One file: one JSON object. Several files: one object a line, each with its "file".
import { readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { initSync, WasmReader } from '@contentauth/c2pa-wasm';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const wasmPath = join(dirname(require.resolve('@contentauth/c2pa-wasm/package.json')), 'pkg', 'c2pa_bg.wasm');
initSync({ module: readFileSync(wasmPath) });

function parseArgs(argv) {
  const opts = { anchors: [], allowed: [], config: null, trust: true, files: [] };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--anchors') opts.anchors.push(argv[++i]);
    else if (a === '--allowed') opts.allowed.push(argv[++i]);
    else if (a === '--config') opts.config = argv[++i];
    else if (a === '--no-trust') opts.trust = false;
    else opts.files.push(a);
  }
  return opts;
}

function settingsJson(opts) {
  const read = (files) => files.map((f) => readFileSync(f, 'utf8')).join('\n');
  const trust = {};
  if (opts.anchors.length) trust.trust_anchors = read(opts.anchors);
  if (opts.allowed.length) trust.allowed_list = read(opts.allowed);
  if (opts.config) trust.trust_config = readFileSync(opts.config, 'utf8');
  return JSON.stringify({
    verify: { verify_trust: opts.trust, verify_timestamp_trust: opts.trust, remote_manifest_fetch: false },
    trust,
  });
}

// Flattens validation_results (success/informational/failure per manifest) of the active manifest.
function statusList(store) {
  const active = store.validation_results?.activeManifest;
  const out = [];
  if (active) {
    for (const kind of ['success', 'informational', 'failure']) {
      for (const s of active[kind] ?? []) out.push({ code: s.code, kind, url: s.url ?? '' });
    }
  } else {
    for (const s of store.validation_status ?? []) out.push({ code: s.code, kind: 'failure', url: s.url ?? '' });
  }
  return out;
}

function ingredientResults(store) {
  const results = store.validation_results?.ingredientDeltas ?? [];
  return results.map((d) => ({
    uri: d.ingredientAssertionURI,
    status: ['success', 'informational', 'failure'].flatMap((kind) =>
      (d.validationDeltas?.[kind] ?? []).map((s) => ({ code: s.code, kind, url: s.url ?? '' }))),
  }));
}

async function witness(file, context) {
  const bytes = new Uint8Array(readFileSync(file));
  try {
    const reader = await WasmReader.fromBytes('image/jpeg', bytes, context);
    const store = JSON.parse(reader.json());
    return {
      file: basename(file),
      present: true,
      state: store.validation_state ?? null,
      activeManifest: reader.activeLabel() ?? null,
      status: statusList(store),
      ingredients: ingredientResults(store),
    };
  } catch (err) {
    const text = String(err?.message ?? err);
    const none = /JumbfNotFound|no JUMBF|ManifestNotFound|not found/i.test(text);
    return { file: basename(file), present: !none, state: null, activeManifest: null, status: [], error: text };
  }
}

const opts = parseArgs(process.argv.slice(2));
const context = settingsJson(opts);
for (const f of opts.files) {
  const result = await witness(f, context);
  console.log(opts.files.length === 1 ? JSON.stringify(result, null, 2) : JSON.stringify(result));
}
