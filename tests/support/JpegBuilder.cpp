/*
 * Lays out TIFF directories and JPEG segments byte by byte from the specs and entries the header
 * declares, and encodes real greyscale JPEGs through libjpeg. Entry values go through ValueBytes,
 * which writes numbers in the file's byte order with a Writer; BuildTiff first computes every
 * directory's offset, then writes the directories while collecting values over four bytes into a
 * separate area appended after them. Segment frames every marker segment, and ExifSegment, Dqt,
 * Sof, Sos and BuildJpeg build on it.
 */
#include "support/JpegBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

namespace pellvane::test {
namespace {

// Element size in bytes per TIFF format code: 2 for SHORT and SSHORT, 4 for LONG, SLONG, FLOAT and
// IFD, 8 for RATIONAL, SRATIONAL and DOUBLE, 1 for all else, including BYTE, ASCII and UNDEFINED.
int FormatWidth(uint16_t format) {
    switch (format) {
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case 13:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 1;
    }
}

class Writer {
  public:
    explicit Writer(bool bigEndian) : big_(bigEndian) {}
    void U16(uint32_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    // Writes the low `width` bytes of v, most significant first when big-endian: 0x0102 at width 2
    // gives 01 02, otherwise 02 01.
    void Put(uint32_t v, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = big_ ? 8 * (width - 1 - i) : 8 * i;
            out.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    void Append(const ByteArray& b) { out.insert(out.end(), b.begin(), b.end()); }
    ByteArray out;

  private:
    bool big_;
};

ByteArray ValueBytes(const IfdEntry& e, bool bigEndian) {
    // Explicit bytes win; an entry with neither bytes nor numbers gives an empty value, which
    // BuildTiff pads to four zeros.
    if (!e.bytes.empty() || e.numbers.empty()) return e.bytes;
    Writer w(bigEndian);
    // RATIONAL and SRATIONAL keep numerator and denominator as separate numbers, so each is
    // written 4 wide although FormatWidth gives 8 per element.
    const int width = e.format == 5 || e.format == 10 ? 4 : FormatWidth(e.format);
    for (uint32_t n : e.numbers)
        w.Put(n, width);
    return w.out;
}

} // namespace

IfdEntry Short(uint16_t tag, std::initializer_list<uint32_t> values) {
    return {tag, 3, static_cast<uint32_t>(values.size()), values, {}, false};
}
IfdEntry Long(uint16_t tag, std::initializer_list<uint32_t> values) {
    return {tag, 4, static_cast<uint32_t>(values.size()), values, {}, false};
}
IfdEntry Rational(uint16_t tag, std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
    // count is the number of pairs, while numbers holds two values per pair.
    IfdEntry e{tag, 5, static_cast<uint32_t>(values.size()), {}, {}, false};
    for (auto [n, d] : values) {
        e.numbers.push_back(n);
        e.numbers.push_back(d);
    }
    return e;
}
IfdEntry Ascii(uint16_t tag, const std::string& text) {
    ByteArray b(text.begin(), text.end());
    b.push_back(0);
    // The count includes the added zero, so "ab" gives 3.
    return {tag, 2, static_cast<uint32_t>(b.size()), {}, b, false};
}
IfdEntry Undefined(uint16_t tag, ByteArray bytes) {
    const auto n = static_cast<uint32_t>(bytes.size());
    return {tag, 7, n, {}, std::move(bytes), false};
}
IfdEntry Bytes(uint16_t tag, ByteArray bytes) {
    const auto n = static_cast<uint32_t>(bytes.size());
    return {tag, 1, n, {}, std::move(bytes), false};
}
IfdEntry WithOffset(uint16_t tag, uint16_t format, uint32_t count, uint32_t offset) {
    // rawOffset makes BuildTiff put offset into the value field as it stands, with no value bytes.
    return {tag, format, count, {offset}, {}, true};
}

ByteArray BuildTiff(const TiffSpec& spec) {
    std::vector<IfdEntry> ifd0 = spec.ifd0, exif = spec.exif;
    // Link entries carry placeholder offsets, patched once the layout is known.
    if (!spec.exif.empty()) ifd0.push_back(Long(0x8769, {0}));
    if (!spec.gps.empty()) ifd0.push_back(Long(0x8825, {0}));
    if (!spec.interop.empty()) exif.push_back(Long(0xA005, {0}));
    const std::vector<const std::vector<IfdEntry>*> dirs = {&ifd0, &exif, &spec.gps, &spec.interop,
                                                            &spec.ifd1};

    // Layout: header, the directories in order, then the extra bytes after IFD0 are placed
    // right behind IFD0, then the value area.
    std::vector<uint32_t> dirOffset(dirs.size(), 0);
    uint32_t pos = 8;
    for (size_t d = 0; d < dirs.size(); ++d) {
        // IFD0 is always placed, even when empty; other empty directories take no space and keep
        // offset 0. Each placed directory takes 2 + 12n + 4 bytes, so 3 entries take 42.
        if (d > 0 && dirs[d]->empty()) continue;
        dirOffset[d] = pos;
        pos += 2 + 12 * static_cast<uint32_t>(dirs[d]->size()) + 4;
        // afterIfd0Link bytes sit between IFD0 and the next directory, so they shift every later
        // offset.
        if (d == 0) pos += static_cast<uint32_t>(spec.afterIfd0Link.size());
    }
    // A link tag maps to its target directory's offset; any other tag, or an empty target, gives
    // 0.
    auto linkOf = [&](uint16_t tag) -> uint32_t {
        if (tag == 0x8769) return dirOffset[1];
        if (tag == 0x8825) return dirOffset[2];
        if (tag == 0xA005) return dirOffset[3];
        return 0;
    };

    Writer w(spec.bigEndian);
    Writer data(spec.bigEndian);
    // Values over four bytes start after the last directory.
    const uint32_t dataStart = pos;
    w.Append(spec.bigEndian ? ByteArray{'M', 'M', 0, 42} : ByteArray{'I', 'I', 42, 0});
    w.U32(dirOffset[0]);
    for (size_t d = 0; d < dirs.size(); ++d) {
        if (d > 0 && dirs[d]->empty()) continue;
        w.U16(static_cast<uint32_t>(dirs[d]->size()));
        for (const IfdEntry& e : *dirs[d]) {
            w.U16(e.tag);
            w.U16(e.format);
            w.U32(e.count);
            if (e.rawOffset) {
                w.U32(e.numbers.at(0));
                continue;
            }
            ByteArray value = ValueBytes(e, spec.bigEndian);
            // Only link tags in IFD0 or the Exif directory get the target offset, and only when
            // that target was placed; otherwise the entry's own value is written.
            if (const uint32_t link = linkOf(e.tag); link != 0 && d < 2) {
                Writer l(spec.bigEndian);
                l.U32(link);
                value = l.out;
            }
            // Values of up to four bytes sit in the field itself, left-aligned and zero-padded.
            if (value.size() <= 4) {
                value.resize(4, 0);
                w.Append(value);
            } else {
                // Longer values go to the end of the data area; an odd length gets a zero so the
                // next value starts on an even offset.
                w.U32(dataStart + static_cast<uint32_t>(data.out.size()));
                data.Append(value);
                if (data.out.size() % 2) data.out.push_back(0);
            }
        }
        // IFD0 links to IFD1, which is 0 when IFD1 is empty; every other directory ends its chain.
        w.U32(d == 0 ? dirOffset[4] : 0);
        if (d == 0) w.Append(spec.afterIfd0Link);
    }
    w.Append(data.out);
    return w.out;
}

ByteArray Segment(uint8_t marker, const ByteArray& payload) {
    // The length counts its own two bytes and the payload but not FF and the marker: a 6-byte
    // payload gives length 8 and a 10-byte segment.
    const size_t length = payload.size() + 2;
    ByteArray out;
    out.reserve(length + 2);
    for (uint8_t b : {uint8_t{0xFF}, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)})
        out.push_back(b);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

ByteArray ExifSegment(const ByteArray& tiff) {
    ByteArray payload = {'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return Segment(0xE1, payload);
}

ByteArray Dqt(uint8_t tableId, const std::vector<uint8_t>& values64) {
    ByteArray payload = {tableId};
    payload.insert(payload.end(), values64.begin(), values64.end());
    return Segment(0xDB, payload);
}

ByteArray Sof(uint8_t marker, uint16_t width, uint16_t height, uint8_t components) {
    ByteArray payload = {8,
                         static_cast<uint8_t>(height >> 8),
                         static_cast<uint8_t>(height),
                         static_cast<uint8_t>(width >> 8),
                         static_cast<uint8_t>(width),
                         components};
    for (uint8_t c = 0; c < components; ++c) {
        payload.push_back(c + 1);
        // Component 1 is sampled 2x2 on table 0 and each other component 1x1 on table 1; the
        // payload is 6 bytes plus 3 per component.
        payload.push_back(c == 0 ? 0x22 : 0x11);
        payload.push_back(c == 0 ? 0 : 1);
    }
    return Segment(marker, payload);
}

ByteArray Sos() {
    // A one-component scan of component 1 over coefficients 0 to 63, both table selectors 0.
    return Segment(0xDA, {1, 1, 0x00, 0, 63, 0});
}

ByteArray BuildJpeg(const JpegSpec& spec) {
    ByteArray out = {0xFF, 0xD8};
    for (const auto& s : spec.segments)
        out.insert(out.end(), s.begin(), s.end());
    const ByteArray sos = Sos();
    out.insert(out.end(), sos.begin(), sos.end());
    // The entropy bytes follow this fixed scan header whatever the segments declared.
    out.insert(out.end(), spec.entropy.begin(), spec.entropy.end());
    if (spec.endOfImage) {
        out.push_back(0xFF);
        out.push_back(0xD9);
    }
    // Trailing bytes are appended even when EOI is left out.
    out.insert(out.end(), spec.trailing.begin(), spec.trailing.end());
    return out;
}

ByteArray Concat(std::initializer_list<ByteArray> parts) {
    ByteArray out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string WriteFile(const std::filesystem::path& path, const ByteArray& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

} // namespace pellvane::test

#include <cstdio>
#include <jpeglib.h>

namespace pellvane::test {

ByteArray EncodeSmallJpeg(int width, int height, bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Each row is the same gradient from 0 at the left to 255 at the right; max(1, width - 1)
    // keeps a one-pixel width from dividing by zero. At width 64, x = 32 gives 8160 / 63 = 129.
    std::vector<JSAMPLE> row(static_cast<size_t>(width));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x)
            row[static_cast<size_t>(x)] = static_cast<JSAMPLE>((x * 255) / std::max(1, width - 1));
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out of libjpeg's buffer before it is released with std::free.
    ByteArray bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

// Takes JpegSpec's default entropy bytes and EOI, with nothing trailing.
ByteArray Jpeg(std::vector<ByteArray> segments) {
    JpegSpec spec;
    spec.segments = std::move(segments);
    return BuildJpeg(spec);
}

ByteArray TextBytes(const std::string& text) {
    return ByteArray(text.begin(), text.end());
}

} // namespace pellvane::test
