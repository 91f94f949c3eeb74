#pragma once
// Pictures of a known compression history, built with libjpeg: a textured grey picture
// compressed once, and the same saved again with its tables after a region from a picture
// compressed with other tables on a shifted grid was pasted into it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace pellvane::test {

inline constexpr int kSide = 256;

using Grey = std::vector<uint8_t>; // kSide x kSide, top row first

// A textured picture: smoothed noise of a fixed seed over a gradient, as photos have both.
inline Grey Texture(uint32_t seed) {
    std::vector<int> noise(kSide * kSide);
    for (int& value : noise) {
        seed = seed * 1664525u + 1013904223u;
        value = static_cast<int>(seed >> 24);
    }
    Grey picture(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += noise[std::clamp(y + dy, 0, kSide - 1) * kSide + std::clamp(x + dx, 0, kSide - 1)];
            picture[y * kSide + x] = static_cast<uint8_t>((sum / 9 + x / 2 + y / 4) / 2 + 20);
        }
    return picture;
}

inline std::vector<uint8_t> Compress(const Grey& picture, int quality, bool progressive = false) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kSide;
    cinfo.image_height = kSide;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&picture[cinfo.next_scanline * kSide]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

inline Grey Decompress(const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    Grey picture(kSide * kSide);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &picture[cinfo.output_scanline * kSide];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return picture;
}

// A picture saved again at quality 97 with a region pasted in from another picture compressed
// at quality 50 on a grid shifted by (3, 5).
struct PastedPicture {
    static constexpr int kQuality = 97;
    static constexpr int kLeft = 96 + 3, kTop = 128 + 5, kRegion = 112;
    std::vector<uint8_t> bytes;
};

inline PastedPicture PastedRegionPicture() {
    Grey picture = Decompress(Compress(Texture(7), PastedPicture::kQuality));
    const Grey other = Decompress(Compress(Texture(99), 50));
    for (int y = 0; y < PastedPicture::kRegion; ++y)
        for (int x = 0; x < PastedPicture::kRegion; ++x) {
            const int at = (PastedPicture::kTop + y) * kSide + PastedPicture::kLeft + x;
            picture[static_cast<size_t>(at)] = other[static_cast<size_t>(at)];
        }
    return {Compress(picture, PastedPicture::kQuality)};
}

} // namespace pellvane::test
