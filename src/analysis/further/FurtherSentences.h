/*
 * Pairs each rule a further check can report with the English sentence that states it; each braced
 * name is a fact the finding carries under that name. The embedded-image rules take image, width,
 * height and correlation from PlacementFinding. The turned rules also take cameraCorrelation, the
 * cropped rule takes the area in percent and wholeCorrelation, and the fits and local-change rules
 * take the local difference facts. Renaming a fact in a check means renaming it here too.
 */
#pragma once
// The sentences of the further checks' rules, in the order the checks run.

#include "analysis/Evidence.h"

#include <array>

namespace pellvane {

// Correlations arrive rounded to 0.001, crop areas to 0.1 percent and change bounds to whole
// percents. For example, a crop starting 16 pixels into a 160-wide thumbnail reads as left 10.0.
// The compression rules reuse the names of the measures in the compression history, such as
// coefficientsChanged or gridVotes. foreignGridLog10Nfa is already a base-10 logarithm, which is
// why its sentence writes it as a power of 10. The sentences keep the order of the checks' table:
// the embedded images first, then the compression history.
inline constexpr auto kFurtherSentences = std::to_array<EvidenceSentence>({
    {"embedded-fit.fits",
     "The {image} ({width} x {height}) shows the picture: correlation {correlation} in orientation "
     "{orientation}; its largest local difference is {localDifference} times the typical one (limit "
     "{localLimit})."},
    {"embedded-fit.local-change",
     "The {image} ({width} x {height}) differs from the picture in one place, {changeLeft}-{changeRight} % "
     "across and {changeTop}-{changeBottom} % down: {localDifference} times the typical difference (limit "
     "{localLimit}), where the rest fits with correlation {correlation}."},
    {"embedded-fit.mirrored-left-right",
     "The {image} ({width} x {height}) shows the picture mirrored left to right: correlation {correlation}, "
     "against {cameraCorrelation} as the camera turned it."},
    {"embedded-fit.turned-half-round",
     "The {image} ({width} x {height}) shows the picture turned half round: correlation {correlation}, "
     "against {cameraCorrelation} as the camera turned it."},
    {"embedded-fit.mirrored-top-bottom",
     "The {image} ({width} x {height}) shows the picture mirrored top to bottom: correlation {correlation}, "
     "against {cameraCorrelation} as the camera turned it."},
    {"embedded-fit.transposed",
     "The {image} ({width} x {height}) shows the picture mirrored along its diagonal: correlation "
     "{correlation}, against {cameraCorrelation} as the camera turned it."},
    {"embedded-fit.turned-quarter-clockwise",
     "The {image} ({width} x {height}) shows the picture turned a quarter clockwise: correlation "
     "{correlation}, against {cameraCorrelation} as the camera turned it."},
    {"embedded-fit.transverse",
     "The {image} ({width} x {height}) shows the picture mirrored along its other diagonal: correlation "
     "{correlation}, against {cameraCorrelation} as the camera turned it."},
    {"embedded-fit.turned-quarter-counter-clockwise",
     "The {image} ({width} x {height}) shows the picture turned a quarter counter-clockwise: correlation "
     "{correlation}, against {cameraCorrelation} as the camera turned it."},
    {"embedded-fit.cropped",
     "The picture is a crop of the {image} ({width} x {height}): it shows the part {left} % from the left "
     "and "
     "{top} % from the top, {areaWidth} % wide and {areaHeight} % high (correlation {correlation}, against "
     "{wholeCorrelation} for the whole)."},
    {"embedded-fit.no-fit",
     "The {image} ({width} x {height}) does not show the picture in any orientation or crop: best "
     "correlation {correlation}."},
    {"further.compression.recompression-stability",
     "Compressed again with its own tables (nearest standard quality {quality}), {coefficientsChanged} of "
     "{coefficientsCompared} luminance coefficients of {blocksSampled} sampled blocks change where rounding "
     "alone would change {expectedChanges}: {changedToExpected} times as many (a picture saved more than "
     "once "
     "stays below {threshold}). Saved more than once: {savedMoreThanOnce}."},
    {"further.compression.double-quantization",
     "The histograms of the low frequencies of {blocksSampled} blocks depart from smooth by up to "
     "{histogramPeriodicity} ({periodicityPerThousandBlocks} per thousand blocks; a frequency counts above "
     "{periodicDeparture}): {frequenciesPeriodic} periodic frequencies, {threshold} show a second "
     "quantization; first step estimated at {estimatedPrimaryStep} where the file's is {currentStep}. "
     "Quantized twice: {quantizedTwice}."},
    {"further.compression.shifted-grid",
     "Of {gridVotes} windows, {ownGridVotes} vote for the file's own block grid and {foreignGridVotes} for "
     "the grid shifted by ({foreignGridX}, {foreignGridY}), at a number of false alarms of 10^"
     "{foreignGridLog10Nfa} (a shifted grid counts below 10^{threshold}). Shifted grid: {shiftedGrid}."},
});

} // namespace pellvane
