#pragma once
// A whole JPEG with a C2PA manifest store built in code: the hard binding over the file's own
// bytes, hashed URIs to every assertion, a v1 or v2 claim and, when a signer is given, its
// COSE_Sign1 signature.

#include "provenance/StoreBuilder.h"

#include <functional>
#include <optional>

namespace pellvane::provenance::testing {

struct LabelledAssertion {
    std::string label;
    Bytes cbor;
};

struct ManifestSpec {
    std::string label = "urn:c2pa:test-active";
    int claimVersion = 2;
    bool dataHash = true;
    std::optional<std::pair<int64_t, int64_t>> exclusion; // instead of the store's own segments
    std::vector<LabelledAssertion> assertions;
    std::vector<Bytes> earlierManifests;           // put before the active one in the store
    std::function<Bytes(const Bytes& claim)> sign; // COSE_Sign1 of the claim; none: unsigned
    uint8_t pictureByte = 0x42;
};

inline Bytes ScanBytes(uint8_t pictureByte) {
    return Concat({{0xFF, 0xDA, 0x00, 0x03, 0x01}, Bytes(32, pictureByte), {0xFF, 0xD9}});
}

// The claim (CBOR) of a manifest whose assertion superboxes are given.
inline Bytes Claim(const ManifestSpec& spec, const std::vector<std::pair<std::string, Bytes>>& boxes) {
    std::vector<Bytes> references;
    for (const auto& [label, box] : boxes)
        references.push_back(HashedUri("self#jumbf=c2pa.assertions/" + label, box));
    if (spec.claimVersion == 1)
        return CborMap({{"claim_generator", CborText("pellvane-tests/1")},
                        {"signature", CborText("self#jumbf=c2pa.signature")},
                        {"assertions", CborArray(references)},
                        {"dc:format", CborText("image/jpeg")},
                        {"instanceID", CborText("xmp:iid:test")},
                        {"alg", CborText("sha256")}});
    return CborMap({{"instanceID", CborText("xmp:iid:test")},
                    {"claim_generator_info", CborMap({{"name", CborText("pellvane-tests")}})},
                    {"signature", CborText("self#jumbf=c2pa.signature")},
                    {"created_assertions", CborArray(references)},
                    {"alg", CborText("sha256")}});
}

inline Bytes BuildManifest(const ManifestSpec& spec, int64_t exclusionLength) {
    std::vector<std::pair<std::string, Bytes>> boxes;
    if (spec.dataHash) {
        const auto [start, length] = spec.exclusion.value_or(std::pair<int64_t, int64_t>{2, exclusionLength});
        const Bytes hashed = Concat({{0xFF, 0xD8}, ScanBytes(spec.pictureByte)});
        const Bytes dataHash = CborMap(
            {{"exclusions", CborArray({CborMap({{"start", CborUint(static_cast<uint64_t>(start))},
                                                {"length", CborUint(static_cast<uint64_t>(length))}})})},
             {"name", CborText("jumbf manifest")},
             {"alg", CborText("sha256")},
             {"hash", CborBytes(Sha256(hashed))}});
        boxes.emplace_back("c2pa.hash.data", CborAssertion("c2pa.hash.data", dataHash));
    }
    for (const LabelledAssertion& assertion : spec.assertions)
        boxes.emplace_back(assertion.label, CborAssertion(assertion.label, assertion.cbor));
    std::vector<Bytes> assertionBoxes;
    for (const auto& [label, box] : boxes)
        assertionBoxes.push_back(box);
    const Bytes claim = Claim(spec, boxes);
    std::vector<Bytes> parts{SuperboxOf("c2pa.assertions", assertionBoxes),
                             CborAssertion(spec.claimVersion == 1 ? "c2pa.claim" : "c2pa.claim.v2", claim)};
    if (spec.sign) parts.push_back(CborAssertion("c2pa.signature", spec.sign(claim)));
    return SuperboxOf(spec.label, parts);
}

// The file; the exclusion's length is found by building until the store's size stands still.
inline Bytes BuildJpeg(const ManifestSpec& spec) {
    int64_t length = 0;
    std::vector<Bytes> segments;
    for (int round = 0; round < 4; ++round) {
        std::vector<Bytes> manifests = spec.earlierManifests;
        manifests.push_back(BuildManifest(spec, length));
        segments = App11Segments(SuperboxOf("c2pa", manifests), 60000);
        int64_t total = 0;
        for (const Bytes& segment : segments)
            total += static_cast<int64_t>(segment.size());
        if (total == length) break;
        length = total;
    }
    return JpegWith(segments, spec.pictureByte);
}

} // namespace pellvane::provenance::testing
