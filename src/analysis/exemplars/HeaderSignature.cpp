/*
 * Builds a file's header signature: trimmed EXIF Make and Model from the codec, then canonical
 * texts for each group, all derived from one list of segments before the first scan. The first
 * APP1 segment starting with "Exif\0\0" yields the EXIF, MakerNote and thumbnail groups, and the
 * first APP2 starting with "MPF\0" yields the MPF group. Groups missing from the file keep the
 * text "none".
 */
#include "analysis/exemplars/HeaderSignature.h"

#include "analysis/exemplars/SignatureParts.h"
#include "analysis/further/MetadataSources.h"
#include "base/ByteReader.h"

namespace pellvane {

HeaderSignature MakeHeaderSignature(const IExifCodec& codec, std::span<const uint8_t> fileBytes) {
    using namespace signature;
    HeaderSignature result;
    result.make = TrimmedTagText(codec, kTagMake, kIfd0);
    result.model = TrimmedTagText(codec, kTagModel, kIfd0);
    const std::vector<Segment> segments = SegmentsBeforeScan(fileBytes);
    const cByteReader reader(fileBytes);
    ExifGroups exif;
    std::string mpf = "none";
    for (const Segment& segment : segments) {
        // The slice skips the six identifier bytes. A layout still at "none" means no earlier Exif
        // segment has given one, so a later segment is read only then.
        if (segment.marker == 0xE1 && exif.layout == "none" && reader.Matches(segment.payload, "Exif\0\0"))
            exif = ExifLayoutTexts(reader.Slice(segment.payload + 6, segment.length - 6));
        // Skips the four identifier bytes, so the slice starts at the TIFF data.
        if (segment.marker == 0xE2 && mpf == "none" && reader.Matches(segment.payload, "MPF\0"))
            mpf = MpfLayoutText(reader.Slice(segment.payload + 4, segment.length - 4));
    }
    result.groups = {
        {std::string(kGroupQuantization), QuantizationText(fileBytes, segments)},
        {std::string(kGroupHuffman), HuffmanText(fileBytes, segments)},
        {std::string(kGroupFrame), FrameText(fileBytes, segments)},
        {std::string(kGroupSegments), SegmentsText(fileBytes, segments)},
        {std::string(kGroupExifLayout), exif.layout},
        {std::string(kGroupMakerNoteLayout), exif.makerNote},
        {std::string(kGroupThumbnail), exif.thumbnail},
        {std::string(kGroupMpfLayout), mpf},
    };
    return result;
}

} // namespace pellvane
