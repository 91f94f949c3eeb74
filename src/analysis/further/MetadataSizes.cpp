// Every size a file records against the picture it holds. A camera writes the size of the picture
// it stores, and the thumbnail and MPF previews it makes from it; a lossless crop or turn
// (jpegtran -crop / -rotate with the metadata copied) changes the picture and none of these.
// Cameras that store a turned picture but record the size before the turn, that record the
// sensor's size in a smaller mode, or that turn the picture and not its thumbnail exist among our
// pictures: a turned or scaled size is suspect, a size of another shape is a contradiction.

#include "analysis/further/MetadataConsistency.h"
#include "analysis/further/MetadataRow.h"
#include "analysis/further/MetadataSources.h"

#include "base/StatusLevel.h"

#include <cstdlib>

namespace pellvane {
namespace {

// Cameras record sizes rounded to their coding blocks of up to 16 pixels.
constexpr int64_t kBlockPixels = 16;
// Two shapes are the same within one percent.
constexpr double kShapeTolerance = 0.01;

constexpr uint32_t kTagRelatedImageWidth = 0x1001;
constexpr uint32_t kTagRelatedImageLength = 0x1002;

struct Sides {
    int64_t width = 0;
    int64_t height = 0;
    bool Known() const { return width > 0 && height > 0; }
};

enum class SizeRelation { Same, Turned, Scaled, Reshaped };

bool Near(int64_t a, int64_t b) {
    return std::llabs(a - b) <= kBlockPixels;
}

bool SameShape(double a, double b) {
    return std::abs(a - b) <= kShapeTolerance * b;
}

SizeRelation Relate(const Sides& recorded, const Sides& picture) {
    if (Near(recorded.width, picture.width) && Near(recorded.height, picture.height))
        return SizeRelation::Same;
    if (Near(recorded.width, picture.height) && Near(recorded.height, picture.width))
        return SizeRelation::Turned;
    const double shape = static_cast<double>(recorded.width) / static_cast<double>(recorded.height);
    const double pictureShape = static_cast<double>(picture.width) / static_cast<double>(picture.height);
    if (SameShape(shape, pictureShape) || SameShape(1.0 / shape, pictureShape)) return SizeRelation::Scaled;
    return SizeRelation::Reshaped;
}

class cSizeJudge {
  public:
    // A recorded size against the frame it describes.
    void Size(const Sides& recorded, const std::string& where, const Sides& frame,
              const std::string& frameName) {
        if (!recorded.Known() || !frame.Known()) return;
        ++compared_;
        const SizeRelation relation = Relate(recorded, frame);
        if (relation == SizeRelation::Same) return;
        const char* rule = relation == SizeRelation::Turned   ? "further.size.turned"
                           : relation == SizeRelation::Scaled ? "further.size.scaled"
                                                              : "further.size.reshaped";
        const int16_t status = relation == SizeRelation::Reshaped ? kStatusHighlySuspected : kStatusSuspected;
        findings_.push_back(StatusFinding(rule, status)
                                .With("recordedWidth", recorded.width)
                                .With("recordedHeight", recorded.height)
                                .With("readFrom", where)
                                .With("width", frame.width)
                                .With("height", frame.height)
                                .With("of", frameName));
    }
    // An Orientation value against the one IFD0 holds.
    void Orientation(int64_t value, const std::string& where, int64_t main) {
        if (value < 1 || value > 8 || main < 1 || main > 8) return;
        ++compared_;
        if (value == main) return;
        findings_.push_back(StatusFinding("further.size.orientation-differs", kStatusSuspected)
                                .With("value", value)
                                .With("readFrom", where)
                                .With("against", main)
                                .With("againstFrom", "IFD0 Orientation"));
    }
    void Add(Finding finding, bool compared) {
        compared_ += compared ? 1 : 0;
        findings_.push_back(std::move(finding));
    }
    Findings Row() { return MetadataRow(std::move(findings_), "further.size.agree", compared_); }

  private:
    Findings findings_;
    int64_t compared_ = 0;
};

Sides TagSides(const IExifCodec& codec, uint32_t widthTag, uint32_t heightTag, int32_t ifd) {
    if (!codec.IsTagExisted(widthTag, ifd, true) || !codec.IsTagExisted(heightTag, ifd, true)) return {};
    return {ValueElement(codec.TagValue(widthTag, ifd), 0, true),
            ValueElement(codec.TagValue(heightTag, ifd), 0, true)};
}

int64_t Number(const std::optional<std::string>& text) {
    if (!text) return 0;
    char* end = nullptr;
    const long long value = std::strtoll(text->c_str(), &end, 10);
    return end != text->c_str() && *end == '\0' ? value : 0;
}

Sides XmpSides(const std::string& xmp, const char* widthName, const char* heightName) {
    return {Number(XmpProperty(xmp, widthName)), Number(XmpProperty(xmp, heightName))};
}

// The thumbnail is made from the whole picture, scaled into its frame, and padded above and below
// when the picture is wider than the frame (E. Kee, H. Farid, 2010). A picture turned later has a
// thumbnail of the other shape; a picture cropped later is often narrower than its thumbnail. Some
// cameras turn the picture and not its thumbnail, and pad a square picture at its sides: both
// are suspect, not contradictions.
void JudgeThumbnail(cSizeJudge& judge, const IExifCodec& codec, const Sides& picture) {
    const auto thumbnail = ThumbnailMetadata(codec);
    if (!thumbnail || thumbnail->sofWidth <= 0 || thumbnail->sofHeight <= 0 || !picture.Known()) return;
    const double thumbnailShape = static_cast<double>(thumbnail->sofWidth) / thumbnail->sofHeight;
    const double pictureShape = static_cast<double>(picture.width) / static_cast<double>(picture.height);
    // Square shapes say nothing about a turn.
    const bool turned = (thumbnailShape > 1 + kShapeTolerance && pictureShape < 1 - kShapeTolerance) ||
                        (thumbnailShape < 1 - kShapeTolerance && pictureShape > 1 + kShapeTolerance);
    const bool narrower = !turned && pictureShape < thumbnailShape * (1 - 2 * kShapeTolerance);
    Finding finding = NoteFinding(turned     ? "further.size.thumbnail-turned"
                                  : narrower ? "further.size.thumbnail-wider-than-picture"
                                             : "further.size.thumbnail-shape");
    if (turned || narrower) finding.status = kStatusSuspected;
    judge.Add(std::move(finding.With("thumbnailWidth", thumbnail->sofWidth)
                            .With("thumbnailHeight", thumbnail->sofHeight)
                            .With("width", picture.width)
                            .With("height", picture.height)),
              true);
}

} // namespace

Findings MetadataSizesCheck(const FurtherContext& context) {
    const IExifCodec& codec = context.codec;
    const Sides picture = context.picture.width > 0 ? Sides{context.picture.width, context.picture.height}
                                                    : Sides{codec.ImageWidth(), codec.ImageHeight()};
    const std::string xmp = codec.XMPText();
    const std::string frame = "the picture";
    cSizeJudge judge;
    judge.Size(TagSides(codec, kTagPixelXDimension, kTagPixelYDimension, kIfdExif),
               "Exif PixelXDimension and PixelYDimension", picture, frame);
    judge.Size(TagSides(codec, kTagImageWidth, kTagImageLength, kIfd0), "IFD0 ImageWidth and ImageLength",
               picture, frame);
    judge.Size(TagSides(codec, kTagRelatedImageWidth, kTagRelatedImageLength, kIfdInterop),
               "Interop RelatedImageWidth and RelatedImageLength", picture, frame);
    judge.Size(XmpSides(xmp, "tiff:ImageWidth", "tiff:ImageLength"),
               "XMP tiff:ImageWidth and tiff:ImageLength", picture, frame);
    judge.Size(XmpSides(xmp, "exif:PixelXDimension", "exif:PixelYDimension"),
               "XMP exif:PixelXDimension and exif:PixelYDimension", picture, frame);
    JudgeThumbnail(judge, codec, picture);

    const int64_t orientation = codec.IsTagExisted(kTagOrientation, kIfd0, true)
                                    ? ValueElement(codec.TagValue(kTagOrientation, kIfd0), 0, true)
                                    : 0;
    if (codec.IsTagExisted(kTagOrientation, kIfd1, true))
        judge.Orientation(ValueElement(codec.TagValue(kTagOrientation, kIfd1), 0, true), "IFD1 Orientation",
                          orientation);
    judge.Orientation(Number(XmpProperty(xmp, "tiff:Orientation")), "XMP tiff:Orientation", orientation);
    for (const EmbeddedMetadata& image : MpfImagesMetadata(codec)) {
        judge.Size({image.pixelX, image.pixelY}, image.image + " Exif PixelXDimension and PixelYDimension",
                   {image.sofWidth, image.sofHeight}, image.image);
        judge.Orientation(image.orientation, image.image + " IFD0 Orientation", orientation);
    }
    return judge.Row();
}

} // namespace pellvane
