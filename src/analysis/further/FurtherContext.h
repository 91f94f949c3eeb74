#pragma once
// The further checks: a second layer beside the fourteen tests, for what metadata and tables
// cannot show (the thumbnail against the picture, metadata against itself, the compression
// history). They run after the fourteen and never change their rows, the class or the messages;
// each returns the findings that decide its own row, on the same status scale.

#include "analysis/checks/CheckContext.h"
#include "analysis/exemplars/HeaderSignature.h"
#include "analysis/further/FurtherPictures.h"
#include "base/Finding.h"
#include "codec/IExifCodec.h"
#include "imaging/PictureDigest.h"

#include <cstdint>
#include <span>

namespace pellvane {

class cHistoryAhead;

struct FurtherContext {
    const IExifCodec& codec;            // the file, open
    const PictureDigest& picture;       // the main picture as decoded, before any EXIF orientation
    std::span<const uint8_t> fileBytes; // the bytes the analysis examined
    int16_t ratingClass = 0;            // the class the fourteen tests gave
    // The embedded images the fourteen tests digested ahead, with their reduced pictures.
    const DigestsAhead* digestsAhead = nullptr;
    // Where a check leaves the pictures a report shows beside its finding; may be null.
    FurtherPictures* pictures = nullptr;
    // The exemplar library's exemplars of the file's make and model; null when the run has none.
    const ExemplarSet* exemplars = nullptr;
    // The file's header signature; null when the caller made none.
    const HeaderSignature* signature = nullptr;
    // The compression history of the decode's blocks, measured ahead; null to measure it here.
    const cHistoryAhead* historyAhead = nullptr;
};

// A further check returns the findings that decide its row (the status of the last finding that
// sets one), or no finding with a status when the file gives it nothing to judge.
using FurtherCheckFunction = Findings (*)(const FurtherContext& context);

} // namespace pellvane
