// EXIF format: a camera writes its EXIF segment and seldom a JFIF segment beside it, while
// many editors drop the first or add the second.

#include "analysis/Status.h"
#include "analysis/checks/Checks.h"

namespace pellvane {

namespace {

// Where the segment stands in the file, or -1 when the file has none.
int64_t SegmentAt(const IExifCodec& codec, int16_t markerNo, const std::string& identifier) {
    const int16_t index = codec.FindMarker(markerNo, identifier);
    return index < 0 ? -1 : codec.MarkerPointer(index);
}

} // namespace

Findings ExifFormatCheck(CheckContext& context) {
    if (context.openResult == kOpenNoExif) return {StatusFinding("exif-format.no-exif", kStatusFail)};
    const IExifCodec& codec = context.codec;
    const int64_t exifAt = SegmentAt(codec, kMarkerAPP1, "Exif");
    const int64_t jfifAt = SegmentAt(codec, kMarkerAPP0, "JFIF");
    const auto located = [&](Finding finding) {
        if (jfifAt >= 0) finding.With("jfifOffset", jfifAt);
        return Findings{std::move(finding.With("exifOffset", exifAt))};
    };
    if (jfifAt < 0) return located(StatusFinding("exif-format.exif-only", kStatusPass));
    // The camera's own tables make an added JFIF segment less telling; Huawei phones are
    // known to write one.
    if (context.flags.signatureMatched)
        return located(StatusFinding("exif-format.jfif-beside-camera-tables", kStatusUncertain));
    if (codec.Manufacturer() == kMakerHuawei)
        return located(StatusFinding("exif-format.jfif-huawei", kStatusSuspected)
                           .With("maker", codec.ManufacturerString()));
    return located(StatusFinding("exif-format.jfif-added", kStatusHighlySuspected));
}

} // namespace pellvane
