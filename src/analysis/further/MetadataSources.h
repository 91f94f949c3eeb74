#pragma once
// What the metadata checks read besides the EXIF directories: the XMP packet's properties, the
// IPTC datasets of the Photoshop segment, the EXIF of the MPF images and of the thumbnail, and
// date-time texts of every form these write, as moments on a wall clock.

#include "analysis/ExifDates.h"
#include "codec/IExifCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellvane {

// A date, with or without its time of day, as the text wrote it.
struct Moment {
    DateTime clock;                       // the wall clock the text names
    bool hasTime = false;                 // a date alone ("2002:06:20") names no time of day
    std::optional<int32_t> offsetMinutes; // east of UTC, when the text names its zone
};

// Reads "2010:12:12 12:41:35", "2010-12-12T12:41:35.00+01:00", "2002-06-20", IPTC's "20020620"
// and "20020620 124135+0100"; nothing for a text that names no date that exists.
std::optional<Moment> ParseMoment(std::string_view text);

// A zone as EXIF's OffsetTime tags write it ("+01:00"); nothing for any other text.
std::optional<int32_t> ParseZoneOffset(std::string_view text);

// A tag's text without its padding of zero bytes and blanks.
std::string TrimmedTagText(const IExifCodec& codec, uint32_t tag, int32_t ifd);

// The value of an XMP property, written as an attribute (name="value") or as a simple element
// (<name>value</name>); nothing when the packet holds neither.
std::optional<std::string> XmpProperty(std::string_view packet, std::string_view qualifiedName);

// One IPTC dataset ("2:55" is record 2, dataset 55) with its bytes as text.
struct IptcDataset {
    uint8_t record = 0;
    uint8_t dataset = 0;
    std::string value;
};

// The datasets of the IPTC block (Photoshop resource 0x0404) of every APP13 segment.
std::vector<IptcDataset> IptcDatasets(const IExifCodec& codec);
std::optional<std::string> IptcValue(const std::vector<IptcDataset>& datasets, uint8_t record,
                                     uint8_t dataset);

// What an embedded JPEG (an MPF image, the thumbnail) records of itself, read with a codec of
// its own.
struct EmbeddedMetadata {
    std::string image; // "MPF image 2", "thumbnail"
    int32_t sofWidth = 0;
    int32_t sofHeight = 0;
    std::string make;
    std::string model;
    std::string dateTimeOriginal;
    int64_t pixelX = 0; // 0: not recorded
    int64_t pixelY = 0;
    int64_t orientation = 0; // 0: not recorded
};

// The MPF images after the primary one that the file holds whole; at most a few.
std::vector<EmbeddedMetadata> MpfImagesMetadata(const IExifCodec& codec);
std::optional<EmbeddedMetadata> ThumbnailMetadata(const IExifCodec& codec);

} // namespace pellvane
