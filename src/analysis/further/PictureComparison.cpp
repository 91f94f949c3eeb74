#include "analysis/further/PictureComparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace pellvane::comparison {
namespace {

constexpr size_t kPixelBytes = 4;

// The taps of an axis: for every target pixel the first source pixel it takes, and its weights,
// which lie one after another in `weights` from start[i] to start[i + 1].
struct AxisTaps {
    std::vector<int32_t> first;
    std::vector<size_t> start;
    std::vector<float> weights;

    size_t Count(size_t i) const { return start[i + 1] - start[i]; }
};

// Area averaging when shrinking, linear interpolation at the pixel's centre when enlarging.
AxisTaps TapsOf(int32_t source, int32_t target) {
    AxisTaps taps;
    taps.first.resize(static_cast<size_t>(target));
    taps.start.reserve(static_cast<size_t>(target) + 1);
    const double ratio = static_cast<double>(source) / target;
    for (int32_t i = 0; i < target; ++i) {
        int32_t& first = taps.first[static_cast<size_t>(i)];
        taps.start.push_back(taps.weights.size());
        if (ratio <= 1.0) {
            const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, source - 1.0);
            first = static_cast<int32_t>(std::floor(centre));
            const double part = centre - first;
            taps.weights.push_back(static_cast<float>(1.0 - part));
            if (first + 1 < source) taps.weights.push_back(static_cast<float>(part));
            continue;
        }
        const double begin = i * ratio;
        const double end = std::min<double>((i + 1) * ratio, source);
        first = static_cast<int32_t>(std::floor(begin));
        for (int32_t s = first; s < end; ++s)
            taps.weights.push_back(
                static_cast<float>((std::min<double>(s + 1, end) - std::max<double>(s, begin)) / ratio));
    }
    taps.start.push_back(taps.weights.size());
    return taps;
}

GrayPicture Blank(int32_t width, int32_t height) {
    return {width, height, std::vector<float>(static_cast<size_t>(width) * static_cast<size_t>(height))};
}

// A 3 x 3 box filter, the edges repeated: what the comparison treats as the same picture. Summed
// across each row first, then down the columns of those sums.
GrayPicture Smoothed(const GrayPicture& picture) {
    const int32_t w = picture.width, h = picture.height;
    GrayPicture across = Blank(w, h);
    for (int32_t y = 0; y < h; ++y) {
        const float* in = &picture.values[static_cast<size_t>(y) * w];
        float* out = &across.values[static_cast<size_t>(y) * w];
        for (int32_t x = 0; x < w; ++x)
            out[x] = in[std::max(x - 1, 0)] + in[x] + in[std::min(x + 1, w - 1)];
    }
    GrayPicture out = Blank(w, h);
    for (int32_t y = 0; y < h; ++y) {
        const float* above = &across.values[static_cast<size_t>(std::max(y - 1, 0)) * w];
        const float* here = &across.values[static_cast<size_t>(y) * w];
        const float* below = &across.values[static_cast<size_t>(std::min(y + 1, h - 1)) * w];
        float* row = &out.values[static_cast<size_t>(y) * w];
        for (int32_t x = 0; x < w; ++x)
            row[x] = (above[x] + here[x] + below[x]) / 9.0f;
    }
    return out;
}

// Sums over rectangles of a picture and of its squares in constant time.
class cAreaSums {
  public:
    explicit cAreaSums(const GrayPicture& picture)
        : stride_(picture.width + 1), sums_(static_cast<size_t>(stride_) * (picture.height + 1)),
          squares_(sums_.size()) {
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x) {
                const double v = picture.At(x, y);
                const size_t at = Index(x + 1, y + 1);
                sums_[at] = v + sums_[Index(x, y + 1)] + sums_[Index(x + 1, y)] - sums_[Index(x, y)];
                squares_[at] =
                    v * v + squares_[Index(x, y + 1)] + squares_[Index(x + 1, y)] - squares_[Index(x, y)];
            }
    }
    double Sum(int32_t x, int32_t y, int32_t w, int32_t h) const { return Area(sums_, x, y, w, h); }
    double Squares(int32_t x, int32_t y, int32_t w, int32_t h) const { return Area(squares_, x, y, w, h); }

  private:
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * stride_ + x; }
    double Area(const std::vector<double>& table, int32_t x, int32_t y, int32_t w, int32_t h) const {
        return table[Index(x + w, y + h)] - table[Index(x, y + h)] - table[Index(x + w, y)] +
               table[Index(x, y)];
    }

    int32_t stride_;
    std::vector<double> sums_;
    std::vector<double> squares_;
};

// The sum of a[i] * b[i] over a row, in independent lanes the compiler can keep in vector
// registers: a row is a few hundred values at most, so the lanes' float sums lose nothing that
// shows in a correlation.
double RowProduct(const float* a, const float* b, int32_t count) {
    constexpr int32_t kLanes = 8;
    std::array<float, kLanes> lanes{};
    int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (int32_t lane = 0; lane < kLanes; ++lane)
            lanes[static_cast<size_t>(lane)] += a[i + lane] * b[i + lane];
    double sum = 0.0;
    for (const float lane : lanes)
        sum += lane;
    for (; i < count; ++i)
        sum += static_cast<double>(a[i]) * b[i];
    return sum;
}

// The correlation of `part` with the rectangle of `whole` at (x, y) of its size.
double CorrelationAt(const GrayPicture& whole, const cAreaSums& sums, const GrayPicture& part, double partSum,
                     double partSquares, int32_t x, int32_t y) {
    const double n = static_cast<double>(part.width) * part.height;
    double cross = 0.0;
    for (int32_t row = 0; row < part.height; ++row) {
        const float* a = &whole.values[static_cast<size_t>(y + row) * whole.width + x];
        const float* b = &part.values[static_cast<size_t>(row) * part.width];
        cross += RowProduct(a, b, part.width);
    }
    const double wholeSum = sums.Sum(x, y, part.width, part.height);
    const double wholeVariance = sums.Squares(x, y, part.width, part.height) - wholeSum * wholeSum / n;
    const double partVariance = partSquares - partSum * partSum / n;
    // A flat area fits anything and shows nothing.
    if (wholeVariance <= n * 4.0 || partVariance <= n * 4.0) return 0.0;
    return (cross - wholeSum * partSum / n) / std::sqrt(wholeVariance * partVariance);
}

// The best position of `part` inside `whole` among those within `reach` of (x, y), every
// position when reach is negative.
Placement BestPosition(const GrayPicture& whole, const cAreaSums& sums, const GrayPicture& part,
                       int32_t orientation, int32_t centreX = 0, int32_t centreY = 0, int32_t reach = -1) {
    Placement best{orientation, 0, 0, part.width, part.height, -1.0};
    if (part.width > whole.width || part.height > whole.height) return best;
    double partSum = 0.0, partSquares = 0.0;
    for (const float v : part.values) {
        partSum += v;
        partSquares += static_cast<double>(v) * v;
    }
    const int32_t maxX = whole.width - part.width, maxY = whole.height - part.height;
    const int32_t x0 = reach < 0 ? 0 : std::clamp(centreX - reach, 0, maxX);
    const int32_t x1 = reach < 0 ? maxX : std::clamp(centreX + reach, 0, maxX);
    const int32_t y0 = reach < 0 ? 0 : std::clamp(centreY - reach, 0, maxY);
    const int32_t y1 = reach < 0 ? maxY : std::clamp(centreY + reach, 0, maxY);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (const double r = CorrelationAt(whole, sums, part, partSum, partSquares, x, y);
                r > best.correlation) {
                best.x = x;
                best.y = y;
                best.correlation = r;
            }
    return best;
}

// The size of `main` that fits inside a width x height frame keeping its proportions.
std::array<int32_t, 2> InscribedSize(const GrayPicture& main, int32_t width, int32_t height) {
    const double aspect = static_cast<double>(main.width) / main.height;
    if (aspect >= static_cast<double>(width) / height)
        return {width, std::max(1, static_cast<int32_t>(std::lround(width / aspect)))};
    return {std::max(1, static_cast<int32_t>(std::lround(height * aspect))), height};
}

constexpr int32_t kSmallestCropSide = 12;
// How far from the middle the picture may lie between bars of a thumbnail.
constexpr int32_t kBarSlack = 3;
// The coarse search for a crop looks at the embedded image at most this many pixels across.
constexpr int32_t kCoarseSide = 32;
constexpr double kLargestCropScale = 0.92;
constexpr double kSmallestCropScale = 0.34;
constexpr double kCropScaleStep = 0.04;

} // namespace

GrayPicture Brightness(const ReducedPicture& picture) {
    GrayPicture out = Blank(picture.width, picture.height);
    for (size_t i = 0; i < out.values.size(); ++i) {
        const uint8_t* p = &picture.pixels[i * kPixelBytes];
        out.values[i] = 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2];
    }
    return out;
}

GrayPicture Oriented(const GrayPicture& picture, int32_t orientation) {
    const int64_t w = picture.width, h = picture.height;
    const bool across = orientation >= 5 && orientation <= 8;
    GrayPicture out = across ? Blank(picture.height, picture.width) : Blank(picture.width, picture.height);
    // Where the shown picture's top left pixel comes from, and how far a step right and a step
    // down move in the stored picture.
    struct Walk {
        int64_t start, right, down;
    };
    const Walk walk = [&]() -> Walk {
        switch (orientation) {
        case 2:
            return {w - 1, -1, w};
        case 3:
            return {(h - 1) * w + w - 1, -1, -w};
        case 4:
            return {(h - 1) * w, 1, -w};
        case 5:
            return {0, w, 1};
        case 6:
            return {(h - 1) * w, -w, 1};
        case 7:
            return {(h - 1) * w + w - 1, -w, -1};
        case 8:
            return {w - 1, w, -1};
        default:
            return {0, 1, w};
        }
    }();
    float* target = out.values.data();
    for (int32_t y = 0; y < out.height; ++y) {
        int64_t source = walk.start + y * walk.down;
        for (int32_t x = 0; x < out.width; ++x, source += walk.right)
            *target++ = picture.values[static_cast<size_t>(source)];
    }
    return out;
}

// Each target pixel sums its taps in their order, along the rows and then down the columns; the
// second pass adds one source row at a time to a whole target row, which vectorises.
GrayPicture Scaled(const GrayPicture& picture, int32_t width, int32_t height) {
    const AxisTaps columns = TapsOf(picture.width, width);
    const AxisTaps rows = TapsOf(picture.height, height);
    GrayPicture across = Blank(width, picture.height);
    for (int32_t y = 0; y < picture.height; ++y) {
        const float* source = &picture.values[static_cast<size_t>(y) * picture.width];
        float* out = &across.values[static_cast<size_t>(y) * width];
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            const float* taken = source + columns.first[x];
            const float* weight = &columns.weights[columns.start[x]];
            float sum = 0.0f;
            for (size_t k = 0; k < columns.Count(x); ++k)
                sum += weight[k] * taken[k];
            out[x] = sum;
        }
    }
    GrayPicture out = Blank(width, height);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        float* target = &out.values[y * static_cast<size_t>(width)];
        for (size_t k = 0; k < rows.Count(y); ++k) {
            const float weight = rows.weights[rows.start[y] + k];
            const float* source = &across.values[(static_cast<size_t>(rows.first[y]) + k) * width];
            for (int32_t x = 0; x < width; ++x)
                target[x] += weight * source[x];
        }
    }
    return out;
}

std::vector<Placement> WholeFits(const GrayPicture& embedded, const GrayPicture& main) {
    const GrayPicture target = Smoothed(embedded);
    const cAreaSums sums(target);
    // Shrinking and the box filter commute with turning and mirroring: the picture is shrunk and
    // smoothed once upright and once across, each orientation then turns the small picture.
    const GrayPicture across{main.height, main.width, {}}; // the turned picture's proportions
    // The picture shrunk to the size the turned picture takes in the embedded image, in its own axes.
    const auto shrunk = [&](bool turnedAcross, bool stretched) {
        const auto [w, h] =
            stretched ? std::array<int32_t, 2>{embedded.width, embedded.height}
                      : InscribedSize(turnedAcross ? across : main, embedded.width, embedded.height);
        return Smoothed(turnedAcross ? Scaled(main, h, w) : Scaled(main, w, h));
    };
    const std::array<GrayPicture, 2> fitted = {shrunk(false, false), shrunk(true, false)};
    std::array<std::optional<GrayPicture>, 2> stretchedFits;
    std::vector<Placement> fits;
    for (int32_t orientation = 1; orientation <= 8; ++orientation) {
        const size_t axis = orientation >= 5 ? 1 : 0;
        const GrayPicture part = Oriented(fitted[axis], orientation);
        const int32_t w = part.width, h = part.height;
        // Bars beside the picture are as wide on either side, give or take a few pixels.
        Placement best = BestPosition(target, sums, part, orientation, (embedded.width - w) / 2,
                                      (embedded.height - h) / 2, kBarSlack);
        // Some cameras stretch the picture to the thumbnail's proportions instead.
        if (std::abs(w - embedded.width) > 1 || std::abs(h - embedded.height) > 1) {
            if (!stretchedFits[axis]) stretchedFits[axis] = shrunk(axis == 1, true);
            const Placement stretched =
                BestPosition(target, sums, Oriented(*stretchedFits[axis], orientation), orientation);
            if (stretched.correlation > best.correlation) best = stretched;
        }
        fits.push_back(best);
    }
    return fits;
}

Placement BestCropFit(const GrayPicture& embedded, const GrayPicture& main) {
    // Coarsely at most kCoarseSide pixels across, every orientation and scale, then refined at the
    // full size around the coarse fit.
    const double factor =
        std::max(1.0, static_cast<double>(std::max(embedded.width, embedded.height)) / kCoarseSide);
    const GrayPicture coarse =
        Smoothed(Scaled(embedded, std::max(1, static_cast<int32_t>(std::lround(embedded.width / factor))),
                        std::max(1, static_cast<int32_t>(std::lround(embedded.height / factor)))));
    const cAreaSums coarseSums(coarse);
    // The picture at twice the coarse size holds detail enough for the coarse search, and scaling
    // it at every step then costs a fraction of scaling the whole reduced picture.
    const double mainFactor =
        std::max(1.0, static_cast<double>(std::max(main.width, main.height)) / (2 * kCoarseSide));
    const GrayPicture coarseMain =
        mainFactor > 1.0
            ? Scaled(main, std::max(1, static_cast<int32_t>(std::lround(main.width / mainFactor))),
                     std::max(1, static_cast<int32_t>(std::lround(main.height / mainFactor))))
            : main;
    Placement best;
    double bestScale = 0.0;
    for (int32_t orientation = 1; orientation <= 8; ++orientation) {
        const GrayPicture turned = Oriented(coarseMain, orientation);
        const auto [fullW, fullH] = InscribedSize(turned, coarse.width, coarse.height);
        for (double scale = kLargestCropScale; scale >= kSmallestCropScale; scale -= kCropScaleStep) {
            const auto w = static_cast<int32_t>(std::lround(fullW * scale));
            const auto h = static_cast<int32_t>(std::lround(fullH * scale));
            if (w < kSmallestCropSide || h < kSmallestCropSide) break;
            const Placement fit =
                BestPosition(coarse, coarseSums, Smoothed(Scaled(turned, w, h)), orientation);
            if (fit.correlation > best.correlation) {
                best = fit;
                bestScale = scale;
            }
        }
    }
    if (best.correlation < 0.0) return best;
    const GrayPicture target = Smoothed(embedded);
    const cAreaSums sums(target);
    const GrayPicture turned = Oriented(main, best.orientation);
    const std::array<int32_t, 2> full = InscribedSize(turned, embedded.width, embedded.height);
    const auto reach = static_cast<int32_t>(std::ceil(factor)) + 1;
    const auto fitAt = [&](double scale, int32_t x, int32_t y, int32_t within) {
        const auto w = static_cast<int32_t>(std::lround(full[0] * scale));
        const auto h = static_cast<int32_t>(std::lround(full[1] * scale));
        return BestPosition(target, sums, Smoothed(Scaled(turned, w, h)), best.orientation, x, y, within);
    };
    // The place first, at the coarse fit's scale and as far as a coarse pixel reaches; then the
    // scale around it, each a pixel either way of that place: a fraction of trying every place
    // at every scale, and the fit moves little between neighbouring scales.
    Placement refined = fitAt(bestScale, static_cast<int32_t>(std::lround(best.x * factor)),
                              static_cast<int32_t>(std::lround(best.y * factor)), reach);
    const Placement placed = refined;
    for (double scale = bestScale - kCropScaleStep / 2; scale <= bestScale + kCropScaleStep / 2 + 1e-9;
         scale += kCropScaleStep / 4) {
        if (std::abs(scale - bestScale) < 1e-9) continue;
        const Placement fit = fitAt(scale, placed.x, placed.y, 1);
        if (fit.correlation > refined.correlation) refined = fit;
    }
    return refined;
}

namespace {

// The picture's brightness fitted to the embedded image's by least squares: what is left where
// they differ, and how much the picture changes around each pixel (where a fraction of a pixel's
// shift between them already leaves a difference).
struct Residuals {
    GrayPicture difference;
    GrayPicture slope;
};

Residuals FittedResiduals(const GrayPicture& target, const GrayPicture& placed, int32_t left, int32_t top) {
    double sa = 0, sb = 0, sab = 0, sbb = 0;
    const double n = static_cast<double>(placed.values.size());
    for (int32_t y = 0; y < placed.height; ++y)
        for (int32_t x = 0; x < placed.width; ++x) {
            const double a = target.At(left + x, top + y), b = placed.At(x, y);
            sa += a, sb += b, sab += a * b, sbb += b * b;
        }
    const double spread = sbb - sb * sb / n;
    const double gain = spread > 0 ? (sab - sa * sb / n) / spread : 0.0;
    const double offset = (sa - gain * sb) / n;
    Residuals out{Blank(placed.width, placed.height), Blank(placed.width, placed.height)};
    for (int32_t y = 0; y < placed.height; ++y)
        for (int32_t x = 0; x < placed.width; ++x) {
            const size_t at = static_cast<size_t>(y) * placed.width + x;
            const double fitted = gain * placed.At(x, y) + offset;
            out.difference.values[at] = static_cast<float>(std::abs(target.At(left + x, top + y) - fitted));
            const float across =
                placed.At(std::min(x + 1, placed.width - 1), y) - placed.At(std::max(x - 1, 0), y);
            const float down =
                placed.At(x, std::min(y + 1, placed.height - 1)) - placed.At(x, std::max(y - 1, 0));
            out.slope.values[at] =
                static_cast<float>(std::abs(gain) * 0.5 * (std::abs(across) + std::abs(down)));
        }
    return out;
}

// The edge pixels are left out: there the smoothing repeats them and bars meet the picture.
constexpr int32_t kEdgeLeftOut = 2;
// How much of the picture's local slope a difference may be before it counts: the shift of a
// fraction of a pixel that resampling leaves between two pictures of the same scene.
constexpr double kSlopeAllowance = 0.25;

} // namespace

LocalDifference LocalDifferences(const GrayPicture& embedded, const GrayPicture& main,
                                 const Placement& placement) {
    const GrayPicture placed =
        Smoothed(Scaled(Oriented(main, placement.orientation), placement.width, placement.height));
    const Residuals residuals = FittedResiduals(Smoothed(embedded), placed, placement.x, placement.y);
    // Windows of twice a block's side, a block apart: a change must fill a window to stand out,
    // where a single edge or a stray compression block does not.
    const int32_t block = std::max(4, std::min(placed.width, placed.height) / 12);
    const int32_t window = 2 * block;
    std::vector<double> scores;
    std::vector<std::array<int32_t, 2>> corners;
    for (int32_t wy = kEdgeLeftOut; wy + window <= placed.height - kEdgeLeftOut; wy += block)
        for (int32_t wx = kEdgeLeftOut; wx + window <= placed.width - kEdgeLeftOut; wx += block) {
            double difference = 0.0, slope = 0.0;
            for (int32_t y = wy; y < wy + window; ++y)
                for (int32_t x = wx; x < wx + window; ++x) {
                    difference += residuals.difference.At(x, y);
                    slope += residuals.slope.At(x, y);
                }
            scores.push_back(std::max(0.0, difference - kSlopeAllowance * slope) / (window * window));
            corners.push_back({wx, wy});
        }
    LocalDifference result;
    if (scores.empty()) return result;
    std::vector<double> sorted = scores;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    // The typical window's difference, never below a grey level's worth: a perfect copy has no noise.
    const double typical = std::max(sorted[sorted.size() / 2], 1.0);
    const auto largest = static_cast<size_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
    result.largest = scores[largest] / typical;
    result.left = static_cast<double>(corners[largest][0]) / placed.width;
    result.top = static_cast<double>(corners[largest][1]) / placed.height;
    result.right = static_cast<double>(corners[largest][0] + window) / placed.width;
    result.bottom = static_cast<double>(corners[largest][1] + window) / placed.height;
    return result;
}

SideBySide MakeSideBySide(const ReducedPicture& embedded, const ReducedPicture& main,
                          const Placement& placement) {
    SideBySide out{placement.width, placement.height, {}, {}, {}};
    const size_t pixels = static_cast<size_t>(placement.width) * static_cast<size_t>(placement.height);
    if (pixels == 0 || placement.x + placement.width > embedded.width ||
        placement.y + placement.height > embedded.height)
        return {};
    out.embedded.resize(pixels * kPixelBytes);
    out.picture.resize(pixels * kPixelBytes);
    out.difference.resize(pixels * kPixelBytes);
    for (size_t channel = 0; channel < 3; ++channel) {
        GrayPicture plane = Blank(main.width, main.height);
        for (size_t i = 0; i < plane.values.size(); ++i)
            plane.values[i] = main.pixels[i * kPixelBytes + channel];
        const GrayPicture placed =
            Scaled(Oriented(plane, placement.orientation), placement.width, placement.height);
        for (int32_t y = 0; y < placement.height; ++y)
            for (int32_t x = 0; x < placement.width; ++x) {
                const size_t at = (static_cast<size_t>(y) * placement.width + x) * kPixelBytes + channel;
                const size_t from =
                    (static_cast<size_t>(placement.y + y) * embedded.width + placement.x + x) * kPixelBytes +
                    channel;
                const float mine = placed.At(x, y);
                out.picture[at] = static_cast<uint8_t>(std::clamp(std::lround(mine), 0L, 255L));
                out.embedded[at] = embedded.pixels[from];
                // Differences shown four times as strong, dark on white.
                const long shown = 255 - 4 * std::abs(std::lround(mine) - embedded.pixels[from]);
                out.difference[at] = static_cast<uint8_t>(std::clamp(shown, 0L, 255L));
            }
    }
    for (size_t i = 0; i < pixels; ++i)
        out.embedded[i * kPixelBytes + 3] = out.picture[i * kPixelBytes + 3] =
            out.difference[i * kPixelBytes + 3] = 255;
    return out;
}

} // namespace pellvane::comparison
