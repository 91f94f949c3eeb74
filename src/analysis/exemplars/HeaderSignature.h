#pragma once
// A file's header signature: how its camera wrote the file around the picture. A camera writes its
// tables, its segments and its EXIF layout the same way every time, and an editor or a metadata
// tool that rewrites the file changes them even when it changes one value (Kee, Johnson and Farid,
// "Digital image authentication from JPEG headers", IEEE TIFS 2011). The signature is kept in
// named groups so that a difference can be named.

#include "codec/IExifCodec.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellvane {

// One feature group, e.g. "quantization", "huffman", "frame", "segments", "exif-layout",
// "makernote-layout", "thumbnail", "mpf-layout": its name and a canonical text of its features
// (two files agree in a group when the texts are equal).
struct SignatureGroup {
    std::string name;
    std::string value;

    bool operator==(const SignatureGroup&) const = default;
};

struct HeaderSignature {
    std::string make;  // EXIF Make, trimmed
    std::string model; // EXIF Model, trimmed
    std::vector<SignatureGroup> groups;

    bool operator==(const HeaderSignature&) const = default;
};

// The groups' names, in the order a signature lists them. The first three are the encoder's
// tables and frame, which follow the camera's settings; the rest are the layout around them.
inline constexpr std::string_view kGroupQuantization = "quantization";
inline constexpr std::string_view kGroupHuffman = "huffman";
inline constexpr std::string_view kGroupFrame = "frame";
inline constexpr std::string_view kGroupSegments = "segments";
inline constexpr std::string_view kGroupExifLayout = "exif-layout";
inline constexpr std::string_view kGroupMakerNoteLayout = "makernote-layout";
inline constexpr std::string_view kGroupThumbnail = "thumbnail";
inline constexpr std::string_view kGroupMpfLayout = "mpf-layout";

// True for the groups that follow the camera's settings (tables and frame) rather than its layout.
constexpr bool IsTableGroup(std::string_view name) {
    return name == kGroupQuantization || name == kGroupHuffman || name == kGroupFrame;
}

// The signature of the open file whose bytes are fileBytes.
HeaderSignature MakeHeaderSignature(const IExifCodec& codec, std::span<const uint8_t> fileBytes);

// A learned exemplar: a camera original's signature and where it came from.
struct Exemplar {
    int64_t id = 0;
    std::string fileName;  // the file's name when it was learned (no folder)
    std::string sha256;    // the whole file's SHA-256, hexadecimal
    std::string learnedAt; // UTC, ISO 8601
    HeaderSignature signature;
};

// What a run knows of the exemplar library: its path and the exemplars of the examined file's
// make and model.
struct ExemplarSet {
    std::string library;           // the library's path; empty when the run uses none
    std::string problem;           // why the library could not be read; empty when it was
    std::vector<Exemplar> ofModel; // exemplars whose make and model equal the file's
};

} // namespace pellvane
