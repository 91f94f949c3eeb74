#pragma once
// Builds C2PA manifest stores in code for the verifier's tests: CBOR values, JUMBF boxes and
// superboxes, the APP11 segments that carry them and the JPEG around those segments.

#include "provenance/Cbor.h"

#include <openssl/sha.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellvane::provenance::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes BigEndian(uint64_t value, int width) {
    Bytes out;
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
    return out;
}

// CBOR pieces: a value is its encoding.
inline Bytes CborText(std::string_view text) {
    Bytes out;
    AppendCborText(out, text);
    return out;
}
inline Bytes CborBytes(const Bytes& bytes) {
    Bytes out;
    AppendCborBytes(out, bytes);
    return out;
}
inline Bytes CborUint(uint64_t value) {
    Bytes out;
    AppendCborHead(out, 0, value);
    return out;
}
inline Bytes CborArray(const std::vector<Bytes>& items) {
    Bytes out;
    AppendCborHead(out, 4, items.size());
    for (const Bytes& item : items)
        out.insert(out.end(), item.begin(), item.end());
    return out;
}
inline Bytes CborMap(const std::vector<std::pair<std::string, Bytes>>& entries) {
    Bytes out;
    AppendCborHead(out, 5, entries.size());
    for (const auto& [key, value] : entries) {
        AppendCborText(out, key);
        out.insert(out.end(), value.begin(), value.end());
    }
    return out;
}

inline Bytes Sha256(const Bytes& bytes) {
    Bytes digest(SHA256_DIGEST_LENGTH);
    SHA256(bytes.data(), bytes.size(), digest.data());
    return digest;
}

// JUMBF: a box is LBox, TBox and payload; a superbox a "jumb" box led by its "jumd" description.
inline Bytes Box(std::string_view type, const Bytes& payload) {
    return Concat({BigEndian(payload.size() + 8, 4), Bytes(type.begin(), type.end()), payload});
}
inline Bytes Description(std::string_view label) {
    Bytes payload(16, 0x11); // the type UUID; the verifier goes by labels
    payload.push_back(0x03); // requestable, labelled
    payload.insert(payload.end(), label.begin(), label.end());
    payload.push_back(0);
    return Box("jumd", payload);
}
inline Bytes Superbox(std::string_view label, std::initializer_list<Bytes> children) {
    Bytes payload = Description(label);
    for (const Bytes& child : children)
        payload.insert(payload.end(), child.begin(), child.end());
    return Box("jumb", payload);
}
inline Bytes SuperboxOf(std::string_view label, const std::vector<Bytes>& children) {
    Bytes payload = Description(label);
    for (const Bytes& child : children)
        payload.insert(payload.end(), child.begin(), child.end());
    return Box("jumb", payload);
}
inline Bytes CborAssertion(std::string_view label, const Bytes& cbor) {
    return Superbox(label, {Box("cbor", cbor)});
}

// A hashed URI to a box, hashed over the box's payload.
inline Bytes HashedUri(std::string_view url, const Bytes& box) {
    const Bytes payload(box.begin() + 8, box.end());
    return CborMap({{"url", CborText(url)}, {"hash", CborBytes(Sha256(payload))}});
}

// APP11 segments in the JPEG XT form: "JP", box instance 1, sequence numbers from 1; each segment
// after the first repeats the store's 8-byte box header.
inline std::vector<Bytes> App11Segments(const Bytes& store, size_t chunk, uint16_t instance = 1) {
    std::vector<Bytes> segments;
    const Bytes header(store.begin(), store.begin() + 8);
    uint32_t sequence = 1;
    for (size_t at = 0; at < store.size(); at += chunk, ++sequence) {
        const size_t end = std::min(store.size(), at + chunk);
        Bytes data = Concat({{'J', 'P'}, BigEndian(instance, 2), BigEndian(sequence, 4)});
        if (at > 0) data.insert(data.end(), header.begin(), header.end());
        data.insert(data.end(), store.begin() + static_cast<long>(at),
                    store.begin() + static_cast<long>(end));
        segments.push_back(Concat({{0xFF, 0xEB}, BigEndian(data.size() + 2, 2), data}));
    }
    return segments;
}

// SOI, the segments, a tiny "picture" after a start of scan, EOI.
inline Bytes JpegWith(const std::vector<Bytes>& segments, uint8_t pictureByte = 0x42) {
    Bytes file{0xFF, 0xD8};
    for (const Bytes& segment : segments)
        file.insert(file.end(), segment.begin(), segment.end());
    const Bytes scan = Concat({{0xFF, 0xDA, 0x00, 0x03, 0x01}, Bytes(32, pictureByte), {0xFF, 0xD9}});
    file.insert(file.end(), scan.begin(), scan.end());
    return file;
}

} // namespace pellvane::provenance::testing
