#pragma once
// Comparing an embedded image (a thumbnail, a preview) with the main picture it was made from.
// The idea follows Kee and Farid, "Digital image authentication from thumbnails" (2010): a
// camera makes its thumbnail from the picture by cropping and shrinking it, so the thumbnail of
// an untouched file shows the picture as it is, while an edit that keeps the metadata leaves a
// thumbnail that shows the picture before the edit: mirrored or turned against it, larger than
// a crop of it, or different where a region was pasted in.
//
// Both pictures are compared in brightness at the embedded image's size, smoothed a little so
// that the camera's own thumbnail filter (sharpening, softening) does not count as a change, and
// normalised in brightness and contrast. Every one of the eight orientations is tried, with the
// picture filling the embedded image, placed inside it with bars beside it (a 4:3 thumbnail of a
// 3:2 picture), or as a crop of it.

#include "imaging/PictureDigest.h"

#include <cstdint>
#include <vector>

namespace pellvane::comparison {

// A brightness picture, top row first.
struct GrayPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> values;

    float At(int32_t x, int32_t y) const { return values[static_cast<size_t>(y) * width + x]; }
};

GrayPicture Brightness(const ReducedPicture& picture);

// The picture as EXIF orientation `orientation` (1 to 8) shows it; any other value leaves it.
GrayPicture Oriented(const GrayPicture& picture, int32_t orientation);

// The picture scaled to width x height by area averaging (linear interpolation when enlarging).
GrayPicture Scaled(const GrayPicture& picture, int32_t width, int32_t height);

// Where the main picture lies in the embedded image, in the embedded image's pixels.
struct Placement {
    int32_t orientation = 1; // what the embedded image shows: the picture turned as EXIF value
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    double correlation = -1.0; // of the brightness, after smoothing; 1 is a perfect fit
};

// The best placement of the picture in each orientation, filling the embedded image or placed
// inside it with bars (never a crop).
std::vector<Placement> WholeFits(const GrayPicture& embedded, const GrayPicture& main);

// The best placement of a crop: the picture covering less than the whole embedded image, in any
// orientation; searched coarsely first, then refined.
Placement BestCropFit(const GrayPicture& embedded, const GrayPicture& main);

// The local differences at a placement: the embedded image against the picture scaled to it,
// with the picture's brightness fitted to the embedded image's, in square blocks.
struct LocalDifference {
    double largest = 0.0; // the largest block's difference, in units of the typical block's
    // The largest block, as parts of the placed picture (0 to 1) from its left and top edge.
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

LocalDifference LocalDifferences(const GrayPicture& embedded, const GrayPicture& main,
                                 const Placement& placement);

// The pictures a report shows side by side, each the placement's size, 4 bytes a pixel (blue,
// green, red, alpha), top row first: the embedded image's part, the picture scaled to it, and
// their difference (white where they agree, darker where they differ).
struct SideBySide {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> embedded;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> difference;

    bool operator==(const SideBySide&) const = default;
};

SideBySide MakeSideBySide(const ReducedPicture& embedded, const ReducedPicture& main,
                          const Placement& placement);

} // namespace pellvane::comparison
