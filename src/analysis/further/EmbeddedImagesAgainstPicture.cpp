#include "analysis/further/EmbeddedImagesAgainstPicture.h"

#include "analysis/further/PictureComparison.h"
#include "base/StatusLevel.h"
#include "codec/ExifTags.h"
#include "codec/ExifValue.h"
#include "imaging/DecodeBudget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace pellvane {
namespace {

using comparison::GrayPicture;
using comparison::Placement;

// An embedded image smaller than this on either side shows too little to compare.
constexpr int32_t kSmallestComparedSide = 24;
// A fit at least this good shows the same picture.
constexpr double kGoodFit = 0.90;
// Another fit wins only when it leaves at most this part of the other's misfit (1 - correlation).
constexpr double kClearlyBetter = 0.5;
// A whole fit this good needs no search for a crop.
constexpr double kNoCropSearchAbove = 0.97;
// A crop covers at most this part of the embedded image's width.
constexpr double kLargestCropPart = 0.93;
// The largest local difference, in typical blocks' differences, that a camera's own thumbnail
// filter and compression still explain.
constexpr double kLocalDifferenceLimit = 9.0;

struct EmbeddedImage {
    std::string name;
    ReducedPicture reduced;
};

// Embedded images are compared at most this many pixels across, a thumbnail's size: a local
// change shows at it, and a larger preview would cost its square in every position tried.
constexpr int32_t kLargestComparedSide = 160;

// `picture` shrunk by area averaging to at most kLargestComparedSide across.
ReducedPicture AtComparedSize(ReducedPicture picture) {
    const int32_t longer = std::max(picture.width, picture.height);
    if (longer <= kLargestComparedSide) return picture;
    const auto side = [longer](int32_t length) {
        return std::max<int32_t>(1, static_cast<int32_t>(int64_t{length} * kLargestComparedSide / longer));
    };
    ReducedPicture smaller{side(picture.width), side(picture.height), {}};
    std::vector<uint32_t> sums(static_cast<size_t>(smaller.width) * smaller.height * 4, 0);
    for (int32_t y = 0; y < picture.height; ++y) {
        const auto row = static_cast<size_t>(int64_t{y} * smaller.height / picture.height);
        for (int32_t x = 0; x < picture.width; ++x) {
            const auto column = static_cast<size_t>(int64_t{x} * smaller.width / picture.width);
            uint32_t* sum = &sums[(row * smaller.width + column) * 4];
            const uint8_t* pixel = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4];
            for (size_t channel = 0; channel < 3; ++channel)
                sum[channel] += pixel[channel];
            ++sum[3];
        }
    }
    smaller.pixels.resize(sums.size());
    for (size_t i = 0; i < sums.size(); i += 4) {
        const uint32_t count = std::max<uint32_t>(sums[i + 3], 1);
        for (size_t channel = 0; channel < 3; ++channel)
            smaller.pixels[i + channel] = static_cast<uint8_t>((sums[i + channel] + count / 2) / count);
        smaller.pixels[i + 3] = 255;
    }
    return smaller;
}

// The reduced picture of an embedded image's digest at the size compared; nothing when it did not
// decode or is too small.
std::optional<ReducedPicture> Usable(const std::optional<PictureDigest>& digest) {
    if (!digest || !digest->reduced) return std::nullopt;
    if (digest->reduced->width < kSmallestComparedSide || digest->reduced->height < kSmallestComparedSide)
        return std::nullopt;
    if (digest->reduced->pixels.size() !=
        static_cast<size_t>(digest->reduced->width) * digest->reduced->height * 4)
        return std::nullopt;
    return AtComparedSize(*digest->reduced);
}

// The thumbnail is decoded here within a thumbnail's budget; the MPF images and previews were
// digested ahead by the fourteen tests, within theirs, and those left out are left out here too.
std::vector<EmbeddedImage> EmbeddedImages(const FurtherContext& context) {
    std::vector<EmbeddedImage> images;
    if (const ByteArray bytes = context.codec.ThumbnailBytes(); !bytes.empty()) {
        cDecodingBudget budget(DecodeLimits::ForThumbnail(static_cast<int64_t>(bytes.size())));
        if (auto reduced = Usable(DigestPictureBytes(bytes, kEmbeddedDigestParts, budget)))
            images.push_back({"thumbnail", std::move(*reduced)});
    }
    if (context.digestsAhead == nullptr) return images;
    for (const auto& [name, decoded] : *context.digestsAhead)
        if (auto reduced = Usable(decoded.digest)) images.push_back({name, std::move(*reduced)});
    return images;
}

int32_t ExifOrientation(const IExifCodec& codec) {
    if (!codec.IsTagExisted(kTagOrientation, kIfd0, true)) return 1;
    const int64_t value = ValueElement(codec.TagValue(kTagOrientation, kIfd0), 0);
    return value >= 1 && value <= 8 ? static_cast<int32_t>(value) : 1;
}

// A camera may apply the EXIF orientation to the embedded image and not to the picture, or
// the other way round: either way is the camera's own.
bool CameraOrientation(int32_t orientation, int32_t exif) {
    const int32_t inverse = exif == 6 ? 8 : exif == 8 ? 6 : exif;
    return orientation == 1 || orientation == exif || orientation == inverse;
}

// Whether `better` fits so much better than `other` that it is what the embedded image shows.
bool ClearlyBetter(const Placement& better, const Placement& other) {
    return better.correlation >= kGoodFit &&
           1.0 - better.correlation <= kClearlyBetter * (1.0 - other.correlation);
}

double Rounded(double value, double unit) {
    return std::round(value / unit) * unit;
}

constexpr std::array<const char*, 9> kTurnedRules = {"",
                                                     "",
                                                     "embedded-fit.mirrored-left-right",
                                                     "embedded-fit.turned-half-round",
                                                     "embedded-fit.mirrored-top-bottom",
                                                     "embedded-fit.transposed",
                                                     "embedded-fit.turned-quarter-clockwise",
                                                     "embedded-fit.transverse",
                                                     "embedded-fit.turned-quarter-counter-clockwise"};

Finding PlacementFinding(Finding finding, const EmbeddedImage& image, const Placement& placement) {
    finding.With("image", image.name)
        .With("width", image.reduced.width)
        .With("height", image.reduced.height)
        .With("orientation", placement.orientation)
        .With("correlation", Rounded(placement.correlation, 0.001));
    return finding;
}

// Where the picture lies in the embedded image, in percent of its width and height.
Finding WithArea(Finding finding, const EmbeddedImage& image, const Placement& placement) {
    const auto percent = [](int32_t part, int32_t whole) { return Rounded(100.0 * part / whole, 0.1); };
    return finding.With("left", percent(placement.x, image.reduced.width))
        .With("top", percent(placement.y, image.reduced.height))
        .With("areaWidth", percent(placement.width, image.reduced.width))
        .With("areaHeight", percent(placement.height, image.reduced.height));
}

struct Judgement {
    Finding finding;
    Placement placement; // where the pictures beside the finding compare
};

// Whole fits in the camera's orientations, then the others, then a crop, then local changes.
Judgement Judge(const EmbeddedImage& image, const ReducedPicture& mainPicture, int32_t exifOrientation) {
    const GrayPicture embedded = comparison::Brightness(image.reduced);
    const GrayPicture main = comparison::Brightness(mainPicture);
    const std::vector<Placement> fits = comparison::WholeFits(embedded, main);
    Placement own, other;
    for (const Placement& fit : fits) {
        Placement& best = CameraOrientation(fit.orientation, exifOrientation) ? own : other;
        if (fit.correlation > best.correlation) best = fit;
    }
    if (ClearlyBetter(other, own))
        return {PlacementFinding(StatusFinding(kTurnedRules[static_cast<size_t>(other.orientation)],
                                               kStatusHighlySuspected),
                                 image, other)
                    .With("cameraCorrelation", Rounded(own.correlation, 0.001)),
                // Shown as the camera would have it, where the difference is plain to see.
                own};
    const Placement whole = own.correlation >= other.correlation ? own : other;
    if (whole.correlation < kNoCropSearchAbove) {
        const Placement crop = comparison::BestCropFit(embedded, main);
        if (ClearlyBetter(crop, whole) && crop.width <= kLargestCropPart * image.reduced.width)
            return {WithArea(PlacementFinding(StatusFinding("embedded-fit.cropped", kStatusHighlySuspected),
                                              image, crop),
                             image, crop)
                        .With("wholeCorrelation", Rounded(whole.correlation, 0.001)),
                    crop};
    }
    if (whole.correlation < kGoodFit)
        return {PlacementFinding(StatusFinding("embedded-fit.no-fit", kStatusUncertain), image, whole),
                whole};
    const comparison::LocalDifference local = comparison::LocalDifferences(embedded, main, own);
    const bool changed = local.largest > kLocalDifferenceLimit;
    Finding finding =
        PlacementFinding(StatusFinding(changed ? "embedded-fit.local-change" : "embedded-fit.fits",
                                       changed ? kStatusHighlySuspected : kStatusPass),
                         image, own);
    const auto percent = [](double part) { return Rounded(100.0 * part, 1.0); };
    finding.With("localDifference", Rounded(local.largest, 0.1))
        .With("localLimit", kLocalDifferenceLimit)
        .With("changeLeft", percent(local.left))
        .With("changeTop", percent(local.top))
        .With("changeRight", percent(local.right))
        .With("changeBottom", percent(local.bottom));
    return {std::move(finding), own};
}

} // namespace

Findings EmbeddedImagesAgainstPictureCheck(const FurtherContext& context) {
    if (!context.picture.reduced) return {};
    const std::vector<EmbeddedImage> images = EmbeddedImages(context);
    const int32_t exifOrientation = ExifOrientation(context.codec);
    std::vector<Judgement> judgements;
    for (const EmbeddedImage& image : images)
        judgements.push_back(Judge(image, *context.picture.reduced, exifOrientation));
    // The worst last: the row takes the status of its last finding.
    std::stable_sort(judgements.begin(), judgements.end(), [](const Judgement& a, const Judgement& b) {
        return *a.finding.status > *b.finding.status;
    });
    Findings findings;
    for (const Judgement& judgement : judgements)
        findings.push_back(judgement.finding);
    if (context.pictures != nullptr && !judgements.empty()) {
        const Judgement& deciding = judgements.back();
        const auto& image = *std::find_if(images.begin(), images.end(), [&](const EmbeddedImage& candidate) {
            return candidate.name == std::get<std::string>(deciding.finding.facts.front().value);
        });
        context.pictures->embedded = EmbeddedComparisonView{
            image.name, deciding.finding.rule,
            comparison::MakeSideBySide(image.reduced, *context.picture.reduced, deciding.placement)};
    }
    return findings;
}

} // namespace pellvane
