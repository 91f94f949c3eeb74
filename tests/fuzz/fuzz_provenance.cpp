// The Content Credentials readers and verifier: an arbitrary file verified as a JPEG, or the input
// read as one CBOR item, as JUMBF boxes, or as a manifest store carried in APP11 segments.

#include "FuzzSupport.h"

#include "provenance/Cbor.h"
#include "provenance/ContentCredentials.h"
#include "provenance/Jumbf.h"

#include <algorithm>
#include <vector>

using namespace pellvane;
using namespace pellvane::provenance;

namespace {

// SOI, the store in APP11 segments of `chunk` bytes each (the JPEG XT form), a scan and EOI.
std::vector<uint8_t> WrapStore(std::span<const uint8_t> store, size_t chunk) {
    std::vector<uint8_t> file{0xFF, 0xD8};
    uint32_t sequence = 1;
    for (size_t at = 0; at < store.size(); at += chunk, ++sequence) {
        const size_t end = std::min(store.size(), at + chunk);
        const size_t repeated = at > 0 ? std::min<size_t>(8, store.size()) : 0;
        const size_t length = 2 + 8 + repeated + (end - at);
        file.insert(file.end(),
                    {0xFF, 0xEB, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 'J', 'P', 0,
                     1, static_cast<uint8_t>(sequence >> 24), static_cast<uint8_t>(sequence >> 16),
                     static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)});
        file.insert(file.end(), store.begin(), store.begin() + static_cast<long>(repeated));
        file.insert(file.end(), store.begin() + static_cast<long>(at),
                    store.begin() + static_cast<long>(end));
    }
    file.insert(file.end(), {0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9});
    return file;
}

void Walk(const CborItem& item) {
    (void)item.Text();
    (void)item.Integer();
    (void)item.Find("x5chain");
    (void)item.Find(int64_t{33});
    for (const CborItem& child : item.Untagged().items)
        Walk(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::cInputSplitter input({data, size});
    const uint8_t choice = input.TakeByte();
    const std::span<const uint8_t> rest = input.Rest();
    switch (choice % 4) {
    case 0:
        (void)VerifyContentCredentials(rest, {});
        break;
    case 1:
        if (auto decoded = DecodeCbor(rest, CborLimits{16, 5000}); decoded.item) Walk(*decoded.item);
        break;
    case 2:
        (void)ParseJumbf(rest, JumbfLimits{1 << 20, 8, 2000});
        break;
    default: {
        // 0xFFF0 keeps each segment within an APP11 length field.
        const size_t chunk = std::clamp<size_t>(size_t{choice} * 64, 32, 0xFFF0 - 24);
        (void)VerifyContentCredentials(WrapStore(rest, chunk), {});
        break;
    }
    }
    return 0;
}
