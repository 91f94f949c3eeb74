#pragma once
// The maps of a picture's compression history, for the eye beside the further checks' rows: the
// per-block likelihood that a region missed the picture's last compression, the error level of
// one more compression and the noise residual. They are aids, never verdicts.

#include <cstdint>
#include <optional>
#include <vector>

namespace pellvane {

// One map: a grid of cells over the picture as stored (before any EXIF orientation), top row
// first, each value in 0..1, or a negative value for a cell no block was sampled in.
struct CompressionMap {
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t cellPixels = 0; // the side of one cell in the picture's pixels
    std::vector<float> values;

    float At(int32_t column, int32_t row) const {
        return values[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
    }
    bool operator==(const CompressionMap&) const = default;
};

// The region the likelihood map points at, in the picture's pixels as stored.
struct MapRegion {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t cells = 0; // the hot cells it holds

    bool operator==(const MapRegion&) const = default;
};

struct CompressionMaps {
    CompressionMap secondCompressionMissed; // likelihood that the blocks missed a second compression
    CompressionMap errorLevel;              // the error of one more compression at quality 90, scaled
    CompressionMap noiseResidual;           // what a 3 x 3 mean leaves of the luminance, scaled
    // The largest group of neighbouring cells above kHotCell when it covers a part of the
    // picture, not most of it; nothing otherwise.
    std::optional<MapRegion> region;
    int32_t width = 0; // the picture's pixels as stored
    int32_t height = 0;
    int32_t orientation = 1; // the EXIF orientation the preview turns the picture by

    bool operator==(const CompressionMaps&) const = default;
};

// A cell whose likelihood exceeds this counts as hot.
inline constexpr float kHotCell = 0.95F;

} // namespace pellvane
