#!/usr/bin/env python3
"""Writes the crafted replay inputs of fuzz_provenance: small manifest stores, CBOR items and JUMBF
boxes built byte by byte that take the verifier through its readers and their limits. The first
byte of each input chooses the target's mode (0 a JPEG, 1 CBOR, 2 JUMBF, 3 a store put into APP11
segments of 64 times that byte)."""

import struct
from pathlib import Path

OUT = Path(__file__).resolve().parent / "fuzz_provenance"


def box(kind, payload):
    return struct.pack(">I", len(payload) + 8) + kind + payload


def superbox(label, *children):
    description = box(b"jumd", b"\x11" * 16 + b"\x03" + label + b"\x00")
    return box(b"jumb", description + b"".join(children))


def cbor_text(text):
    return (bytes([0x60 + len(text)]) if len(text) < 24 else bytes([0x78, len(text)])) + text


def app11(store, chunk, sequences=None):
    out = b"\xff\xd8"
    parts = [store[i:i + chunk] for i in range(0, len(store), chunk)]
    for index, part in enumerate(parts):
        sequence = sequences[index] if sequences else index + 1
        data = b"JP" + struct.pack(">HI", 1, sequence) + (store[:8] if index else b"") + part
        out += b"\xff\xeb" + struct.pack(">H", len(data) + 2) + data
    return out + b"\xff\xda\x00\x02\x11\x22\xff\xd9"


# A claim and a COSE_Sign1 whose protected header is no map and whose x5chain is no certificate.
claim = b"\xa1" + cbor_text(b"created_assertions") + b"\x81\xa2" + cbor_text(b"url") + \
    cbor_text(b"self#jumbf=c2pa.assertions/c2pa.hash.data") + cbor_text(b"hash") + b"\x41\x00"
cose = b"\xd2\x84\x43\xa1\x01\x26\xa1\x18\x21\x42\x30\x00\xf6\x40"
store = superbox(b"c2pa", superbox(b"urn:c2pa:fuzz", superbox(b"c2pa.assertions"),
                                   superbox(b"c2pa.claim.v2", box(b"cbor", claim)),
                                   superbox(b"c2pa.signature", box(b"cbor", cose))))
nested = box(b"cbor", b"\xa0")
for _ in range(12):
    nested = superbox(b"n", nested)

INPUTS = {
    "store-with-broken-signature": b"\x00" + app11(store, 60),
    "store-segments-with-a-gap": b"\x00" + app11(store, 60, list(range(1, 2)) + list(range(3, 40))),
    "store-in-tiny-segments": b"\x03" + store,
    "cbor-nested-past-the-limit": b"\x01" + b"\x81" * 40 + b"\x01",
    "cbor-count-past-the-end": b"\x01" + b"\x9b" + b"\xff" * 8,
    "cbor-indefinite-strings": b"\x01" + b"\xbf\x5f\x41\x01\xff\x7f\x61a\xff\xff",
    "jumbf-nested-past-the-limit": b"\x02" + nested,
}

OUT.mkdir(exist_ok=True)
for name, data in INPUTS.items():
    (OUT / name).write_bytes(data)
(OUT / "README.md").write_text(
    "# fuzz_provenance replay inputs\n\nCrafted by `../make_provenance_inputs.py`; no fuzzing crash yet. "
    "Each takes a reader of the verifier to a limit or a fault:\n\n" +
    "".join(f"- `{name}`\n" for name in INPUTS))
