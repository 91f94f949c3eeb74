/*
 * Builds small files whose declared structure asks a reader for far more work or memory than their
 * bytes hold, either around a real picture from EncodeSmallJpeg or laid out by hand. The Exif
 * cases go through WithIfd0InTrailingData, which writes an APP1 whose IFD0 offset points past the
 * picture's end; a lambda receives that offset and returns the directory and its value bytes,
 * serialised by Ifd. PutU16 and PutU32 write little-endian unless told otherwise: TIFF, GIF and
 * Exif use the default, while JPEG frame fields, PNG and MPF pass bigEndian.
 */
#include "support/HostileFiles.h"

#include "support/JpegBuilder.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace pellvane::test {
namespace {

// Only the low 16 bits of value are written: 0x1234 comes out as 34 12, or as 12 34 with
// bigEndian.
void PutU16(ByteArray& out, uint32_t value, bool bigEndian = false) {
    if (bigEndian) {
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(static_cast<uint8_t>(value));
    } else {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
}

// The high half goes first for big-endian and the low half otherwise, and each half keeps that
// order, so 0x01020304 becomes 04 03 02 01 or 01 02 03 04.
void PutU32(ByteArray& out, uint32_t value, bool bigEndian = false) {
    PutU16(out, bigEndian ? value >> 16 : value & 0xFFFF, bigEndian);
    PutU16(out, bigEndian ? value & 0xFFFF : value >> 16, bigEndian);
}

// The four fields of one 12-byte IFD entry, in the order Ifd writes them.
struct Entry {
    uint16_t tag, format;
    uint32_t count, valueField;
};

// Adding this to an offset measured from the TIFF header gives the file offset.
constexpr uint32_t kTiffBase = 12; // SOI, the APP1 marker and length, "Exif\0\0"

// SOI, an Exif APP1 whose IFD0 lies in the trailing data, the rest of a real picture, then
// `tail`: IFD0 (built by `entries` from the tail's own start, relative to the TIFF header)
// and whatever the entries name.
template <typename MakeTail> ByteArray WithIfd0InTrailingData(MakeTail makeTail) {
    const ByteArray picture = EncodeSmallJpeg(64, 48);
    ByteArray tiffHeader = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    ByteArray head = {0xFF, 0xD8};
    // headSize is the file offset where the tail will start: tiffHeader still holds 10 bytes here,
    // the 4 for the IFD0 offset are counted by hand, and the picture's own SOI is dropped. With a
    // 300-byte picture it is 2 + 4 + 10 + 4 + 298 = 318, so IFD0 lies 306 bytes after the TIFF
    // header.
    const size_t headSize = 2 + 4 + tiffHeader.size() + 4 + (picture.size() - 2);
    // The IFD0 offset has to be in the payload before Segment measures it, which is why headSize
    // is worked out ahead of the layout.
    PutU32(tiffHeader, static_cast<uint32_t>(headSize - kTiffBase));
    const ByteArray app1 = Segment(0xE1, tiffHeader);
    head.insert(head.end(), app1.begin(), app1.end());
    // The picture after its SOI, so everything appended later lies behind its end of image.
    head.insert(head.end(), picture.begin() + 2, picture.end());
    // Equals headSize - kTiffBase; the lambda gets it so offsets inside the tail can point at the
    // tail's own bytes.
    const ByteArray tail = makeTail(static_cast<uint32_t>(head.size() - kTiffBase));
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Entry count, 12 bytes per entry, then a zero next-IFD link, so n entries take 2 + 12n + 4 bytes,
// the size the callers add when placing values right behind.
ByteArray Ifd(const std::vector<Entry>& entries) {
    ByteArray out;
    PutU16(out, static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        PutU16(out, e.tag);
        PutU16(out, e.format);
        PutU32(out, e.count);
        PutU32(out, e.valueField);
    }
    PutU32(out, 0);
    return out;
}

} // namespace

ByteArray TagAmplificationFile(int32_t entries, uint32_t valueBytes, uint16_t format) {
    return WithIfd0InTrailingData([&](uint32_t tailOffset) {
        // Bytes per element: 2 for SHORT and SSHORT, 4 for LONG and SLONG, 1 for any other format;
        // 4096 value bytes as SHORT give each entry a count of 2048.
        const uint32_t elementSize = format == 3 || format == 8 ? 2 : format == 4 || format == 9 ? 4 : 1;
        // Values start right after the directory and its zero link: with 1000 entries that is
        // tailOffset + 12006.
        const uint32_t valueAt = tailOffset + 2 + 12 * static_cast<uint32_t>(entries) + 4;
        std::vector<Entry> list;
        // Every entry names the same valueAt, so the declared total grows with entries while the
        // file holds the value bytes once; tags count up from 0x1000 so none repeat.
        for (int32_t i = 0; i < entries; ++i)
            list.push_back({static_cast<uint16_t>(0x1000 + i), format, valueBytes / elementSize, valueAt});
        ByteArray tail = Ifd(list);
        tail.resize(tail.size() + valueBytes, 'A');
        return tail;
    });
}

ByteArray CrLfXmpFile(uint32_t pairs) {
    return WithIfd0InTrailingData([&](uint32_t tailOffset) {
        const uint32_t valueAt = tailOffset + 2 + 12 + 4;
        // Tag 0x02BC as UNDEFINED (format 7), counting two bytes per pair, with the packet 2 + 12
        // + 4 = 18 bytes after the tail's start.
        ByteArray tail = Ifd({{0x02BC, 7, 2 * pairs, valueAt}});
        for (uint32_t i = 0; i < pairs; ++i) {
            tail.push_back('\r');
            tail.push_back('\n');
        }
        return tail;
    });
}

ByteArray DeclaredHugeJpeg(uint16_t width, uint16_t height) {
    ByteArray out = {0xFF, 0xD8};
    // 65 bytes: the precision and table byte, then 64 table values, all 1.
    ByteArray dqt(65, 1);
    dqt[0] = 0x00; // table 0, 8-bit values
    const ByteArray table = Segment(0xDB, dqt);
    out.insert(out.end(), table.begin(), table.end());
    ByteArray frame = {8};
    PutU16(frame, height, true);
    PutU16(frame, width, true);
    // One component: id 1, sampling 0x11, quantisation table 0.
    frame.insert(frame.end(), {1, 1, 0x11, 0});
    const ByteArray sof = Segment(0xC9, frame); // SOF9: arithmetic coding
    out.insert(out.end(), sof.begin(), sof.end());
    // A scan of component 1 over coefficients 0 to 63; only two zero bytes of entropy data and EOI
    // follow, so the declared size is never backed by data.
    const ByteArray sos = Segment(0xDA, {1, 1, 0x00, 0, 63, 0});
    out.insert(out.end(), sos.begin(), sos.end());
    out.insert(out.end(), {0x00, 0x00, 0xFF, 0xD9});
    return out;
}

ByteArray ManyScanJpeg(uint16_t width, uint16_t height, int32_t scans, bool progressive) {
    ByteArray out = {0xFF, 0xD8};
    ByteArray dqt(65, 1);
    dqt[0] = 0x00;
    const ByteArray table = Segment(0xDB, dqt);
    out.insert(out.end(), table.begin(), table.end());
    ByteArray frame = {8};
    PutU16(frame, height, true);
    PutU16(frame, width, true);
    // Four components, each sampled 1x1 on table 0.
    frame.push_back(4);
    for (uint8_t component = 1; component <= 4; ++component)
        frame.insert(frame.end(), {component, 0x11, 0});
    // 0xCA is SOF10 for progressive, 0xC9 SOF9 for sequential.
    const ByteArray sof = Segment(progressive ? 0xCA : 0xC9, frame); // arithmetic coding
    out.insert(out.end(), sof.begin(), sof.end());
    // Each scan gets its SOS and two zero bytes of entropy data.
    const auto addScan = [&out](const ByteArray& header) {
        const ByteArray sos = Segment(0xDA, header);
        out.insert(out.end(), sos.begin(), sos.end());
        out.insert(out.end(), {0x00, 0x00});
    };
    if (progressive) {
        // Every progressive scan is the same interleaved DC scan (Ss = Se = 0, Ah = Al = 0) over
        // components 1 to 4.
        for (int32_t scan = 0; scan < scans; ++scan)
            addScan({4, 1, 0x00, 2, 0x00, 3, 0x00, 4, 0x00, 0, 0, 0});
    } else {
        // One non-interleaved scan per component over all 64 coefficients; `scans` is not read on
        // this path.
        for (uint8_t component = 1; component <= 4; ++component)
            addScan({1, component, 0x00, 0, 63, 0});
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

ByteArray DeclaredHugeGif(uint16_t width, uint16_t height) {
    ByteArray out = {'G', 'I', 'F', '8', '9', 'a'};
    // Logical screen size, little-endian; the only frame that follows is 1 x 1.
    PutU16(out, width);
    PutU16(out, height);
    // A global colour table of two colours, black and white.
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
    // A comment, so the file is long enough to be taken for a picture.
    const std::string comment = "a small frame on a large screen, padded to count as a picture";
    // The comment's length is a single sub-block byte, so the text must stay under 256 bytes; the
    // zero pushed after it ends the sub-block chain.
    out.insert(out.end(), {0x21, 0xFE, static_cast<uint8_t>(comment.size())});
    out.insert(out.end(), comment.begin(), comment.end());
    out.push_back(0);
    // One 1 x 1 frame at the top left, its LZW data, and the trailer.
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
    return out;
}

ByteArray DeclaredHugeTiff(uint32_t width, uint32_t height) {
    ByteArray out = {'I', 'I', 42, 0};
    // IFD0 directly after the 8-byte header.
    PutU32(out, 8);
    // Nine entries in ascending tag order: width and height as given, 8-bit single-sample grey, no
    // compression, one strip of height rows whose byte count is 1.
    const std::vector<std::array<uint32_t, 4>> entries = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},      {259, 3, 1, 1}, {262, 3, 1, 1},
        {273, 4, 1, 0},     {277, 3, 1, 1},      {278, 4, 1, height}, {279, 4, 1, 1}};
    // The strip byte follows the directory: 8 + 2 + 12 * 9 + 4 = 122.
    const auto stripAt = static_cast<uint32_t>(8 + 2 + 12 * entries.size() + 4);
    PutU16(out, static_cast<uint32_t>(entries.size()));
    for (const auto& [tag, type, count, value] : entries) {
        PutU16(out, tag);
        PutU16(out, type);
        PutU32(out, count);
        // A SHORT value fills the first two bytes of the value field, zero-padded to four.
        if (type == 3) {
            PutU16(out, value);
            PutU16(out, 0);
        } else {
            // StripOffsets gets the computed 122 in place of its listed 0.
            PutU32(out, tag == 273 ? stripAt : value);
        }
    }
    PutU32(out, 0);
    out.push_back(0x80); // the one byte of the one strip
    return out;
}

// The CRC-32 of PNG chunks over `bytes`.
uint32_t PngCrc(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        // Reflected CRC-32 with polynomial 0xEDB88320, one bit at a time; 0 - (crc & 1) is all
        // ones when the low bit is set and zero otherwise, masking the polynomial without a
        // branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

ByteArray DeclaredHugePng(uint32_t width, uint32_t height) {
    ByteArray out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    PutU32(out, width, true);
    PutU32(out, height, true);
    // Bit depth 8, colour type 0, then compression, filter and interlace methods 0.
    out.insert(out.end(), {8, 0, 0, 0, 0}); // eight-bit grey
    // The CRC covers chunk type and data, so it starts at 12, after the signature and length:
    // "IHDR" plus 13 bytes.
    PutU32(out, PngCrc(std::span<const uint8_t>(out).subspan(12)), true);
    // An empty IDAT and IEND.
    out.insert(out.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E});
    out.insert(out.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    return out;
}

ByteArray MpfAmplificationFile(int32_t images, const ByteArray& embedded) {
    const ByteArray picture = EncodeSmallJpeg(64, 48);
    // The MPF payload: identifier, MP header (big-endian), the index IFD, then the entries.
    constexpr uint32_t kIfdOffset = 8;
    // Offsets in the MP header are relative to its "MM" bytes: the index IFD at 8, whose three
    // entries and zero link end at 8 + 2 + 36 + 4 = 50, where the 16-byte MP entries begin.
    constexpr uint32_t kEntriesOffset = kIfdOffset + 2 + 3 * 12 + 4;
    // This must fit a 16-bit segment length: 4 + 50 + 16 * 4000 = 64054, while 4096 images would
    // give 65590, past 65533.
    const uint32_t mpfPayloadSize = 4 + kEntriesOffset + 16 * static_cast<uint32_t>(images);
    // File offset of the "MM" header, from which entries after the first measure their offset.
    const uint32_t mpBase = 2 + 4 + 4; // SOI, marker, length, "MPF\0"
    // Size of the primary picture up to its EOI, which is also the file offset where embedded
    // begins.
    const uint32_t primaryEnd = 2 + 4 + mpfPayloadSize + static_cast<uint32_t>(picture.size()) - 2;
    ByteArray payload = {'M', 'P', 'F', 0, 'M', 'M', 0, 42};
    PutU32(payload, kIfdOffset, true);
    PutU16(payload, 3, true);
    const auto count = static_cast<uint32_t>(images);
    // Tag, format, components, value (or offset): MPFVersion "0100", NumberOfImages, MPEntry.
    const std::vector<std::array<uint32_t, 4>> entries = {
        {0xB000, 7, 4, 0x30313030}, {0xB001, 4, 1, count}, {0xB002, 7, 16 * count, kEntriesOffset}};
    for (const auto& [tag, format, components, value] : entries) {
        PutU16(payload, tag, true);
        PutU16(payload, format, true);
        PutU32(payload, components, true);
        PutU32(payload, value, true);
    }
    PutU32(payload, 0, true);
    for (int32_t i = 0; i < images; ++i) {
        // The first entry describes the primary picture at offset 0 with size primaryEnd; all
        // others give embedded's size and the same offset, primaryEnd - mpBase.
        PutU32(payload, i == 0 ? 0x20030000 : 0, true);
        PutU32(payload, i == 0 ? primaryEnd : static_cast<uint32_t>(embedded.size()), true);
        PutU32(payload, i == 0 ? 0 : primaryEnd - mpBase, true);
        PutU32(payload, 0, true);
    }
    ByteArray out = {0xFF, 0xD8};
    const ByteArray app2 = Segment(0xE2, payload);
    out.insert(out.end(), app2.begin(), app2.end());
    out.insert(out.end(), picture.begin() + 2, picture.end());
    out.insert(out.end(), embedded.begin(), embedded.end());
    return out;
}

ByteArray ThumbnailFile(const ByteArray& thumbnail) {
    TiffSpec spec;
    spec.ifd0 = {Short(0x0112, {1})};
    // IFD1 holds compression 6 and the thumbnail's offset and length; the offset is a raw 0 for
    // the first build.
    spec.ifd1 = {Short(0x0103, {6}), WithOffset(0x0201, 4, 1, 0),
                 Long(0x0202, {static_cast<uint32_t>(thumbnail.size())})};
    // The builder lays out IFD1 last; the thumbnail follows the structure.
    ByteArray tiff = BuildTiff(spec);
    // Every entry fits inline, so no value area follows and the structure ends with IFD1; its size
    // is the thumbnail's offset from the TIFF header.
    const auto at = static_cast<uint32_t>(tiff.size());
    // A one-value LONG takes the same 12 bytes as the placeholder, so the rebuild keeps the layout
    // and `at` stays correct.
    spec.ifd1[1] = Long(0x0201, {at});
    tiff = BuildTiff(spec);
    tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());
    const ByteArray picture = EncodeSmallJpeg(64, 48);
    ByteArray out = {0xFF, 0xD8};
    const ByteArray app1 = ExifSegment(tiff);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), picture.begin() + 2, picture.end());
    return out;
}

} // namespace pellvane::test
