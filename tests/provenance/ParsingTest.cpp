// The readers under the verifier: CBOR items with their exact bytes, JUMBF boxes, the manifest
// store reassembled from APP11 segments, and the budgets that bound all three.

#include "provenance/Cbor.h"
#include "provenance/ContentCredentials.h"
#include "provenance/Jumbf.h"
#include "provenance/StoreBuilder.h"

#include <gtest/gtest.h>

using namespace pellvane::provenance;
using namespace pellvane::provenance::testing;

namespace {

// One decoder case. The error None also means an item must come back.
struct CborCase {
    const char* name;
    Bytes input;
    CborError error;
};

// depth copies of 0x81, an array of one item, wrapped around the integer 1. For example, Nested(2)
// is 81 81 01.
Bytes Nested(int depth) {
    Bytes out(static_cast<size_t>(depth), 0x81); // arrays of one item
    out.push_back(0x01);
    return out;
}

} // namespace

TEST(CborReader, DecodesOrRefusesEachForm) {
    // The refusals are truncated arguments, lengths or counts claiming more bytes than remain, a
    // reserved additional-info value, stray or missing breaks, mixed chunk types, a key without a
    // value, and bytes after the single top-level item.
    const CborCase cases[] = {
        {"one-byte tag 18 (COSE_Sign1)", {0xD2, 0x80}, CborError::None},
        {"eight-byte unsigned", {0x1B, 1, 2, 3, 4, 5, 6, 7, 8}, CborError::None},
        {"indefinite byte string", {0x5F, 0x41, 0xAA, 0x42, 0xBB, 0xCC, 0xFF}, CborError::None},
        {"indefinite map", {0xBF, 0x61, 'a', 0x01, 0xFF}, CborError::None},
        {"half float", {0xF9, 0x3C, 0x00}, CborError::None},
        {"argument cut short", {0x19, 0x01}, CborError::Malformed},
        {"string past the end", {0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, CborError::Malformed},
        {"array count past the end",
         {0x9B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         CborError::Malformed},
        {"reserved additional info", {0x1C}, CborError::Malformed},
        {"break outside an indefinite item", {0xFF}, CborError::Malformed},
        {"trailing byte", {0x01, 0x02}, CborError::Malformed},
        {"text chunk in a byte string", {0x5F, 0x61, 'a', 0xFF}, CborError::Malformed},
        {"indefinite map with a key alone", {0xBF, 0x01, 0xFF}, CborError::Malformed},
        {"unterminated indefinite array", {0x9F, 0x01}, CborError::Malformed},
        {"empty input", {}, CborError::Malformed},
        {"nesting over the depth budget", Nested(40), CborError::TooDeep},
    };
    for (const CborCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CborResult result = DecodeCbor(c.input);
        EXPECT_EQ(result.error, c.error);
        // An item must come back exactly when there is no error, never a partial item beside an
        // error.
        EXPECT_EQ(result.item.has_value(), c.error == CborError::None);
    }
}

TEST(CborReader, KeepsTheExactBytesOfEveryItem) {
    // A map whose value 5 is written in the two-byte form a canonical encoder would not choose.
    const Bytes input{0xD2, 0xA2, 0x61, 'k', 0x18, 0x05, 0x01, 0x5F, 0x41, 0xAA, 0x41, 0xBB, 0xFF};
    const CborResult result = DecodeCbor(input);
    ASSERT_TRUE(result.item);
    EXPECT_EQ(result.item->kind, CborItem::Kind::Tag);
    EXPECT_EQ(result.item->number, 18u);
    // Untagged steps through the tag 18 wrapper to the map inside it.
    const CborItem& map = result.item->Untagged();
    ASSERT_NE(map.Find("k"), nullptr);
    // encoded must hold the value's bytes as written, 18 05, not a canonical re-encoding such as
    // 05.
    EXPECT_EQ(Bytes(map.Find("k")->encoded.begin(), map.Find("k")->encoded.end()), (Bytes{0x18, 0x05}));
    EXPECT_EQ(map.Find("k")->Integer(), 5);
    // Find also takes integer keys. Data joins the indefinite string's chunks AA and BB into one
    // span.
    ASSERT_NE(map.Find(1), nullptr);
    const auto joined = map.Find(1)->Data();
    EXPECT_EQ(Bytes(joined.begin(), joined.end()), (Bytes{0xAA, 0xBB}));
    // The map's span runs from just after the one-byte tag to the end of the input, break byte
    // included.
    EXPECT_EQ(Bytes(map.encoded.begin(), map.encoded.end()), Bytes(input.begin() + 1, input.end()));
}

TEST(CborReader, StopsAtTheItemBudget) {
    Bytes manyItems{0x99, 0x01, 0x00}; // 256 items
    manyItems.insert(manyItems.end(), 256, 0x00);
    // With CborLimits{32, 100}, the 257 items (the array and its 256 members) exceed a budget.
    // With the default limits, the same input decodes.
    const CborResult result = DecodeCbor(manyItems, CborLimits{32, 100});
    EXPECT_EQ(result.error, CborError::TooManyItems);
    EXPECT_TRUE(DecodeCbor(manyItems).item);
}

namespace {

// The smallest store these tests use: one manifest holding an empty assertions superbox and a
// claim that is an empty CBOR map.
Bytes SmallStore() {
    return Superbox("c2pa", {Superbox("urn:uuid:one", {Superbox("c2pa.assertions", {}),
                                                       CborAssertion("c2pa.claim", CborMap({}))})});
}

} // namespace

TEST(ManifestStoreSegments, JoinsTheSegmentsOfTheStoreInSequenceOrder) {
    const Bytes store = SmallStore();
    // With 20 as the size argument, the store must come out as at least three APP11 segments, so
    // the swap below has two middle ones to exchange.
    auto segments = App11Segments(store, 20);
    ASSERT_GE(segments.size(), 3u);
    const ManifestStoreBytes inOrder = ReassembleManifestStore(JpegWith(segments));
    EXPECT_EQ(inOrder.error, StoreError::None);
    EXPECT_EQ(inOrder.bytes, store);
    EXPECT_EQ(inOrder.segments.size(), segments.size());
    // The first segment starts at offset 2, just after the two-byte start-of-image marker. Its
    // recorded length is the whole segment as written.
    EXPECT_EQ(inOrder.segments.front().start, 2);
    EXPECT_EQ(inOrder.segments.front().length, static_cast<int64_t>(segments.front().size()));

    // Swapping segments in the file must not change the store, because the order comes from
    // sequence numbers, not file position.
    std::swap(segments[1], segments[2]);
    EXPECT_EQ(ReassembleManifestStore(JpegWith(segments)).bytes, store);
}

TEST(ManifestStoreSegments, RefusesOrIgnoresWhatIsNotAWholeStore) {
    const Bytes store = SmallStore();
    auto segments = App11Segments(store, 40); // the first holds the store's description
    auto missing = segments;
    // Dropping segment 1 leaves a gap in the sequence numbers, and repeating it makes a duplicate.
    // Both must be Malformed.
    missing.erase(missing.begin() + 1);
    auto duplicated = segments;
    duplicated.push_back(segments[1]);
    // Well-formed JUMBF whose top superbox is not a manifest store counts as no store at all.
    const Bytes otherJumbf = Superbox("jpxt", {Box("json", {'{', '}'})});
    const struct {
        const char* name;
        Bytes file;
        StoreError error;
    } cases[] = {
        {"a sequence number missing", JpegWith(missing), StoreError::Malformed},
        {"a sequence number twice", JpegWith(duplicated), StoreError::Malformed},
        {"JUMBF of another kind", JpegWith(App11Segments(otherJumbf, 100)), StoreError::NotFound},
        {"no JPEG", store, StoreError::NotFound},
        {"no APP11 segment", JpegWith({}), StoreError::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReassembleManifestStore(c.file).error, c.error);
    }
    // The same whole segments, read with a first limit of 40, must give TooLarge instead of the
    // store.
    EXPECT_EQ(ReassembleManifestStore(JpegWith(segments), JumbfLimits{40, 16, 100}).error,
              StoreError::TooLarge);
}

TEST(JumbfBoxes, ParsesSuperboxesOrNamesTheFault) {
    Bytes cutShort = SmallStore();
    cutShort.pop_back();
    // Twenty superbox levels around one cbor box, beyond the default depth budget.
    Bytes deep = Box("cbor", {0xA0});
    for (int i = 0; i < 20; ++i)
        deep = Superbox("level", {deep});
    // Drops the description's last byte, the label's terminating zero. Below, its first 8 bytes,
    // the box header, are cut off and a new jumd header is put on.
    Bytes unterminatedLabel = Description("c2pa");
    unterminatedLabel.pop_back();
    const struct {
        const char* name;
        Bytes input;
        StoreError error;
    } cases[] = {
        {"a store", SmallStore(), StoreError::None},
        {"a box longer than its parent",
         Concat({BigEndian(100, 4), {'j', 'u', 'm', 'b'}, Description("c2pa")}), StoreError::Malformed},
        {"the last byte missing", cutShort, StoreError::Malformed},
        {"a superbox without description", Box("jumb", Box("cbor", {0xA0})), StoreError::Malformed},
        {"a label without its terminating zero",
         Box("jumb", Box("jumd", Bytes(unterminatedLabel.begin() + 8, unterminatedLabel.end()))),
         StoreError::Malformed},
        {"superboxes nested past the depth budget", deep, StoreError::TooDeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseJumbf(c.input).error, c.error);
    }
    // A good parse gives a tree: root label c2pa, one manifest child, and Child finding the claim
    // box by its label.
    const JumbfParse parsed = ParseJumbf(SmallStore());
    EXPECT_EQ(parsed.root.label, "c2pa");
    ASSERT_EQ(parsed.root.children.size(), 1u);
    EXPECT_NE(parsed.root.children[0].Child("c2pa.claim"), nullptr);
    // Two nested superboxes already pass the box-count budget when the third limit is 2.
    EXPECT_EQ(ParseJumbf(Superbox("a", {Superbox("b", {})}), JumbfLimits{1 << 20, 16, 2}).error,
              StoreError::TooManyBoxes);
}
