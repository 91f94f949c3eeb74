#pragma once
// The names of directory entries, for listings: the standard TIFF, Exif, GPS and
// Interoperability tags, and the MakerNote entries this program reads.

#include <cstdint>
#include <string_view>

namespace pellvane {

// Where an entry was read: the directory selector (ExifTags.h) and, for MakerNote entries,
// the maker code and the MakerNote's layout as the codec identified them.
struct TagPlace {
    int32_t ifd = 0;
    int32_t maker = 0;
    int32_t makerNoteLayout = 0;
};

// The entry's name, "" for a tag without one. `tagNoID` is the codec's tag number: above
// 0xFFFF it names an entry of a MakerNote sub-directory (parent tag << 16 | tag).
std::string_view TagName(const TagPlace& place, uint32_t tagNoID);

} // namespace pellvane
