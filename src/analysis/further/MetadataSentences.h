/*
 * Maps each rule identifier of the date, size and identity checks to the English sentence its
 * finding is shown with. Each name in braces is a field that the check making the finding attaches
 * to it. MetadataSizes attaches recordedWidth, recordedHeight, readFrom, width, height and of to
 * the turned, scaled and reshaped size findings. MetadataRow attaches placesCompared to the pass
 * finding that fills each "agree" sentence. The sentences are grouped by check (dates, then sizes,
 * then camera identity), with the agree sentence first in each group; the status a finding carries
 * is set by the check that makes it, not here.
 */
#pragma once
// The sentences of the metadata checks' findings: each names what was compared, where each value
// was read and what the disagreement tells.

#include "analysis/Evidence.h"

#include <array>

namespace pellvane {

// std::to_array takes the array's length from the list, so sentences can be added or removed
// without a count to keep in step, and constexpr makes the table a compile-time constant. A rule
// identifier must match, character for character, the text a check passes to StatusFinding or
// NoteFinding, and the brace names must match the keys it passes to With. For example,
// cSizeJudge::Orientation attaches value, readFrom, against and againstFrom = "IFD0 Orientation"
// for further.size.orientation-differs, giving "IFD1 Orientation reads 6 against 1 in IFD0
// Orientation."
inline constexpr std::array kMetadataCheckSentences = std::to_array<EvidenceSentence>({
    {"further.dates.agree", "The file's dates agree in the {placesCompared} places compared."},
    {"further.dates.copy-differs",
     "{readFrom} reads {value} against {against} in {againstFrom}: a copy of the same moment names another."},
    {"further.dates.copy-in-utc", "{readFrom} reads {value} in UTC against {against} in {againstFrom}: the "
                                  "same moment in another zone, as far as can be told."},
    {"further.dates.capture-time-moved",
     "{readFrom} reads {value}, {secondsApart} seconds from {against} in {againstFrom}, with which the file "
     "time agrees: the capture time was moved."},
    {"further.dates.digitized-time-differs",
     "{readFrom} reads {value}, {secondsApart} seconds from {against} in {againstFrom}, with which the file "
     "time agrees: the digitizing time alone differs, as some phones write it."},
    {"further.dates.capture-and-digitized-differ",
     "{readFrom} reads {value}, {secondsApart} seconds from {against} in {againstFrom}; no file time tells "
     "which one moved."},
    {"further.dates.file-time-before-capture",
     "{readFrom} reads {value}, {secondsApart} seconds from the capture time {against} in {againstFrom}: the "
     "file was written before the picture was taken."},
    {"further.dates.file-time-after-capture",
     "{readFrom} reads {value}, {secondsApart} seconds after the capture time {against} in {againstFrom} (a "
     "camera writes within {limitSeconds}): the file was saved again later."},
    {"further.dates.gps-after-capture",
     "{readFrom} reads {value}, {secondsBeyondZones} seconds later than any time zone allows for the capture "
     "time {against} in {againstFrom} (zone named: {zoneKnown})."},
    {"further.dates.gps-fix-older",
     "{readFrom} reads {value}, {secondsBeyondZones} seconds before any time zone allows for the capture "
     "time {against} in {againstFrom} (zone named: {zoneKnown}): a phone's last fix, perhaps."},
    {"further.dates.gps-fix-far-older",
     "{readFrom} reads {value}, {secondsBeyondZones} seconds before any time zone allows for the capture "
     "time {against} in {againstFrom} (zone named: {zoneKnown}): weeks older than a phone keeps a fix."},
    {"further.dates.zone-differs", "{readFrom} names the zone of {value}, {againstFrom} {against}."},
    {"further.dates.subseconds-differ",
     "{readFrom} reads {value} against {against} in {againstFrom}: one clock reading gives a camera both."},
    {"further.size.agree",
     "The sizes and orientations the file records agree in the {placesCompared} places compared."},
    {"further.size.turned", "{readFrom} records {recordedWidth} x {recordedHeight} against {width} x "
                            "{height} of {of}: the picture was turned since."},
    {"further.size.scaled", "{readFrom} records {recordedWidth} x {recordedHeight} against {width} x "
                            "{height} of {of}: the same shape at another scale."},
    {"further.size.reshaped", "{readFrom} records {recordedWidth} x {recordedHeight} against {width} x "
                              "{height} of {of}: a size of another shape, as a crop leaves it."},
    {"further.size.orientation-differs", "{readFrom} reads {value} against {against} in {againstFrom}."},
    {"further.size.thumbnail-shape", "The thumbnail of {thumbnailWidth} x {thumbnailHeight} has the shape of "
                                     "the {width} x {height} picture, or pads it above and below."},
    {"further.size.thumbnail-turned",
     "The thumbnail of {thumbnailWidth} x {thumbnailHeight} is turned against the {width} x {height} "
     "picture: the picture was turned without its thumbnail, or by the camera."},
    {"further.size.thumbnail-wider-than-picture",
     "The thumbnail of {thumbnailWidth} x {thumbnailHeight} is wider than the {width} x {height} picture: "
     "the picture was cropped since, or padded at its sides."},
    {"further.identity.agree", "The camera is named alike in the {placesCompared} places compared."},
    {"further.identity.make-differs", "{readFrom} reads \"{value}\" against \"{against}\" in {againstFrom}."},
    {"further.identity.model-differs",
     "{readFrom} reads \"{value}\" against \"{against}\" in {againstFrom}."},
    {"further.identity.serial-differs",
     "{readFrom} reads serial number \"{value}\" against \"{against}\" in {againstFrom}."},
    {"further.identity.canon-image-type",
     "{readFrom} reads \"{value}\" against the model \"{against}\" in {againstFrom}."},
    {"further.identity.makernote-maker-differs",
     "The MakerNote's header names {headerMaker}, the Make {makeMaker} (model \"{model}\")."},
});

} // namespace pellvane
