/*
 * Turns a Finding, a rule name with named facts, into one readable sentence, and exposes the table
 * of every known sentence. The table is put together once from the checks', the codec's, the
 * metadata, the Content Credentials', the further checks' and the exemplars' groups. EvidenceText
 * may add a wording suffix to the rule when the finding's facts pick a variant sentence. It then
 * looks the wording up by its "Evidence." key with the English as the default, and fills each
 * {fact} placeholder. A rule without a sentence falls back to a listing of its identifier and
 * facts. FactText shows each fact value, and is also used on its own by callers outside this file.
 */
#include "analysis/Evidence.h"
#include "analysis/further/MetadataSentences.h"

#include "analysis/ContentCredentialsFindings.h"
#include "analysis/exemplars/ExemplarSentences.h"
#include "analysis/further/FurtherSentences.h"
#include "base/Text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <variant>
#include <vector>

namespace pellvane {
namespace {

// The sentences of the checks' rules, grouped by check in the order the checks run, then the
// run's own. Codec rules follow in kCodecSentences.
constexpr std::array kCheckSentences = std::to_array<EvidenceSentence>({
    {"signature.editor-tables", "The quantization tables (signature {signature}) are those {editor} writes."},
    {"signature.samsung-writes-adobe-tables",
     "The quantization tables (signature {signature}) are Adobe's, which Samsung phones also write."},
    {"signature.no-editor-tables",
     "The quantization tables (signature {signature}) are not those of a known editor."},
    {"signature.listed-for-camera", "Signature {signature} is listed for this camera ({maker} \"{model}\")."},
    {"signature.not-listed-for-camera", "Signature {signature} is not listed for this camera ({maker} "
                                        "\"{model}\"); its cameras write other tables."},
    {"signature.maker-without-tables", "There is no table of camera signatures for {maker}: the signature is "
                                       "unknown to the table, which is not "
                                       "the same as incompatible."},
    {"signature.maker-without-tables.no-maker", "There is no table of camera signatures for this file, which "
                                                "names no maker: the signature is unknown to "
                                                "the table, which is not the same as incompatible."},

    {"makernote.maker-without-rules",
     "The maker has no MakerNote rules; MakerNote present: {makerNotePresent}, EXIF present: {exifPresent}."},
    {"makernote.apple-missing",
     "The Apple file has no MakerNote; iOS {softwareVersion} (iOS writes one from version "
     "{firstVersionWithMakerNote} on)."},
    {"makernote.sony-missing",
     "The Sony file has no MakerNote; Make \"{make}\" (Sony Ericsson phones write none)."},
    {"makernote.samsung-missing",
     "The Samsung file has no MakerNote; model \"{model}\", of a phone series that writes one: "
     "{phoneWithMakerNote}."},
    {"makernote.samsung-own-segments", "The phone's own APP4 segment and trailer are intact."},
    {"makernote.model-missing", "The file has no MakerNote; model \"{model}\" writes one: {modelWritesOne}."},
    {"makernote.missing", "The camera maker's MakerNote is missing."},
    {"makernote.not-read", "The MakerNote was not read."},
    {"makernote.not-original",
     "The MakerNote is not the camera's own; the camera's own tables: {signatureMatched}."},
    {"makernote.no-entries", "The MakerNote holds no entries."},
    {"makernote.original", "The MakerNote ({length} bytes at offset {offset}) is the camera's own and holds "
                           "{entries} entries."},
    {"makernote.canon-short-serial",
     "The Canon serial entry has {serialLength} characters where cameras write at least {minimumLength}; "
     "EOS model: {eos}."},

    {"exif-format.no-exif", "The file has no EXIF data."},
    {"exif-format.exif-only",
     "The EXIF segment is there (at byte {exifOffset}) and no JFIF segment was added beside it."},
    {"exif-format.jfif-beside-camera-tables",
     "A JFIF segment (at byte {jfifOffset}) stands beside the EXIF data "
     "(at byte {exifOffset}), but the tables are the camera's own."},
    {"exif-format.jfif-huawei", "A JFIF segment (at byte {jfifOffset}) stands beside the EXIF data (at byte "
                                "{exifOffset}), as Huawei phones write it."},
    {"exif-format.jfif-added",
     "A JFIF segment (at byte {jfifOffset}) was added beside the EXIF data (at byte {exifOffset})."},

    {"image-size.square-or-below-640", "The picture is {width} x {height} pixels ({source}): square, or "
                                       "under {smallestPlausibleSide} pixels on "
                                       "its longer side."},
    {"image-size.at-most-800", "The picture is {width} x {height} pixels ({source}): at most "
                               "{largestEditedSide} pixels on its longer side."},

    {"software.editor-named", "The metadata names the editing software \"{software}\"."},
    {"software.icc-profile",
     "No editor is named, but the file carries an ICC profile of the kind editors add "
     "(description \"{description}\", creator \"{creator}\")."},
    {"software.no-editor-named", "The metadata names no known editing software."},
    {"software.not-a-known-editor", "{where} names \"{name}\", which is not a known editor."},

    {"flashpix.present", "The FlashPix segment Fujifilm cameras write is there (model \"{model}\")."},
    {"flashpix.missing-old-camera-own-tables", "The FlashPix segment is missing, but the picture was taken "
                                               "before 2010 and the tables are the camera's own."},
    {"flashpix.missing-x-series",
     "The FlashPix segment every X-series camera writes is missing (model \"{model}\")."},
    {"flashpix.missing-own-tables", "The FlashPix segment is missing; the tables are the camera's own."},
    {"flashpix.missing", "The FlashPix segment Fujifilm cameras write is missing (model \"{model}\")."},

    {"mpf.valid", "The Multi-Picture Format index is consistent ({images} images)."},
    {"mpf.invalid", "The Multi-Picture Format index is inconsistent ({images} images)."},

    {"arot.covers-the-rows",
     "The AROT segment holds {values} values, one for each 16 rows of a {height}-row picture."},
    {"arot.rows-differ",
     "The AROT segment holds {values} values where a {height}-row picture needs {expectedValues}."},
    {"arot.missing", "The AROT segment iOS writes is missing (iOS {softwareVersion})."},
    {"arot.missing-before-ios-12",
     "The AROT segment is missing; iOS {softwareVersion} did not always write it."},

    {"embedded.images-found",
     "Embedded images: a thumbnail of {thumbnailBytes} bytes, {mpfImages} MPF images, {makerNotePreviews} "
     "MakerNote previews."},
    {"embedded.nikon-thumbnail-unreadable",
     "The Nikon thumbnail cannot be read as a JPEG (result {openResult})."},
    {"embedded.nikon-thumbnail-main-tables",
     "The Nikon thumbnail uses the main picture's tables ({mainSignature}), which a camera never does."},
    {"embedded.nikon-thumbnail-own-tables",
     "The Nikon thumbnail has tables of its own ({thumbnailSignature})."},
    {"embedded.similarity",
     "{image} {index} ({width} x {height}) against the main picture: similarity level {level}."},
    {"embedded.not-decodable", "{image} {index} cannot be decoded to compare it with the main picture."},

    {"histogram.continuity",
     "The histograms of the {width} x {height} picture show {suspiciousBins} gaps or spikes (red {red}, "
     "green "
     "{green}, blue {blue}; fewer than {passBelow} pass) at the threshold {threshold}."},

    {"internal.file-time-against-digitized",
     "File time {fileTime} against digitizing time {digitized}: not both can be read as dates."},
    {"internal.file-time-against-digitized.file-time",
     "File time {fileTime} against digitizing time {digitized}: the file time is {hoursApart} hours later "
     "(limit {limitHours})."},
    {"internal.file-time-against-digitized.digitized",
     "File time {fileTime} against digitizing time {digitized}: the digitizing time is {hoursApart} hours "
     "later (limit {limitHours})."},
    {"internal.file-time-against-digitized.neither",
     "File time {fileTime} against digitizing time {digitized}: both fall within the same hour (limit "
     "{limitHours} hours)."},
    {"internal.capture-time-against-gps",
     "Capture time {captureTime} against GPS time {gpsTime} (UTC): {hoursApart} hours apart (limit "
     "{limitHours})."},
    {"internal.capture-time-against-gps.capture-time",
     "Capture time {captureTime} against GPS time {gpsTime} (UTC): the capture time is {hoursApart} hours "
     "later (limit {limitHours})."},
    {"internal.capture-time-against-gps.gps-time",
     "Capture time {captureTime} against GPS time {gpsTime} (UTC): the GPS time is {hoursApart} hours later "
     "(limit {limitHours})."},
    {"internal.capture-time-against-gps.neither",
     "Capture time {captureTime} against GPS time {gpsTime} (UTC): both fall within the same hour (limit "
     "{limitHours} hours)."},
    {"internal.nikon-iso", "Nikon's own ISO value {makerNoteIso} against the EXIF ISO value {exifIso}."},
    {"internal.nikon-data-size",
     "Nikon recorded {recorded} bytes of image data; the file holds {imageData}."},

    {"external.pixel-dimension",
     "{tag} records {recorded} pixels against a frame of {frameWidth} x {frameHeight}."},
    {"external.samsung-trailer-short",
     "The Samsung trailer of {trailerBytes} bytes is too short for its time stamp."},
    {"external.samsung-trailer-without-stamp", "The Samsung trailer holds no UTC time stamp."},
    {"external.samsung-stamp-without-capture-time",
     "There is no capture time to compare the trailer's time stamp with."},
    {"external.samsung-stamp", "The trailer's UTC time stamp {stamp} against the capture time {captureTime}: "
                               "{secondsApart} seconds apart "
                               "(limit {limitSeconds})."},
    {"external.makernote-size",
     "MakerNote size entry {tag}, element {element}, reads {recorded} against a frame of {frameWidth} x "
     "{frameHeight}."},
    {"external.camera-tables-soften-size",
     "A size disagrees, but the tables are the camera's own: more likely a camera's quirk than an edit."},

    {"aspect-ratio.against-sensor",
     "Aspect ratio {ratio} against the sensor ratio {sensorRatio}: a deviation of {deviation}."},

    {"legacy.editor-block", "The block left by the maker's early metadata editor was found: {editor}."},

    {"run.unknown-structure", "The file's structure cannot be read (result {openResult})."},

    // The per-file budget: work a file's structure asked for beyond its limits, left undone.
    {"budget.tag-values-not-decoded",
     "The values of {entries} directory entries ({bytes} bytes) were not decoded: the file's entries name "
     "more value bytes than the limit of {limit}."},
    {"budget.embedded-images-not-written", "{images} embedded images ({bytes} bytes) were not extracted: "
                                           "{bytesWritten} bytes were written already, "
                                           "the limit is {limit}."},
    {"budget.thumbnail-not-decoded",
     "The thumbnail declares {declaredPixels} pixels, more than the {limit} a thumbnail is decoded with."},
    {"budget.file-read-in-part", "Only the first {bytesRead} bytes of the file's {fileBytes} were read and "
                                 "examined: a file is held in memory up to {limit} bytes."},
    {"budget.trailing-data-kept-in-part",
     "The data after the end of the image holds {trailingBytes} bytes; its first {bytesKept} were kept "
     "(the limit is {limit})."},
    {"budget.embedded-images-not-compared",
     "{notCompared} embedded images were not compared with the main picture: {notWritten} not extracted, "
     "{beyondImageLimit} beyond the limit of {imageLimit} images, {beyondPixelLimit} beyond the limit of "
     "{pixelLimit} pixels."},
    {"budget.segments-not-listed",
     "The file has {segments} segments, more than the {limit} the segment list holds: {listed} are listed, "
     "the others were walked over on the way to the image data."},
    {"budget.embedded-image-not-decoded.pixels",
     "{image} {index} was not decoded: over budget: {needed} pixels against a limit of {limit}."},
    {"budget.embedded-image-not-decoded.coefficient-memory",
     "{image} {index} was not decoded: over budget: {needed} bytes of coefficient memory against a limit of "
     "{limit}."},
    {"budget.embedded-image-not-decoded.work",
     "{image} {index} was not decoded: over budget: {needed} coefficient block passes against a limit of "
     "{limit}."},
    {"temp.files-not-written", "{files} embedded images ({bytes} bytes) could not be copied to the temporary "
                               "folder {folder}; they were examined from the file itself."},
    {"evidence.changed-during-analysis",
     "The file changed while it was examined ({changed}): it held {sizeBefore} bytes when it was read and "
     "{sizeAfter} afterwards; the results and the hashes are those of the {bytesExamined} bytes read."},
});

// The sentences of the codec's integrity rules: MakerNote identification and originality,
// previews, the thumbnail and the MPF index.
constexpr std::array kCodecSentences = std::to_array<EvidenceSentence>({
    {"makernote.none-read",
     "To begin with, no MakerNote counts as the camera's own: one must first be read and identified."},
    {"makernote.not-processed", "The MakerNote was not processed."},
    {"makernote.set-by-writer", "The MakerNote's originality was set by the program writing the file."},
    {"makernote.header-agrees-with-make", "The MakerNote's header names {headerMaker}, which agrees with the "
                                          "Make ({makeMaker}, model \"{model}\"); it "
                                          "has {length} bytes at offset {offset}."},
    {"makernote.header-disagrees-with-make",
     "The MakerNote's header names {headerMaker}, but the Make names {makeMaker} (model \"{model}\")."},
    {"makernote.header-unsigned",
     "The MakerNote carries no known header signature, so it is taken as the camera's own ({length} bytes at "
     "offset {offset})."},
    {"makernote.layout-unknown", "No MakerNote layout of this maker matches the block."},
    {"makernote.canon-offset-kept",
     "The Canon MakerNote is still at offset {offset}, where its trailer records it."},
    {"makernote.offset-moved",
     "The MakerNote was moved: it is at offset {offset}, but its trailer records {recordedOffset}."},
    {"makernote.canon-trailer-outside-file",
     "The Canon MakerNote's trailer would lie past the end of the file ({makerNoteLength} bytes declared, "
     "{bytesInFile} in the file)."},
    {"makernote.canon-trailer-missing",
     "The Canon MakerNote's trailer, which records its offset, is missing."},
    {"makernote.canon-recorded-offset-implausible",
     "The Canon MakerNote's trailer records the offset {recordedOffset}, beyond a file of {fileSize} bytes."},
    {"makernote.directory-outside-file",
     "A MakerNote directory at {directoryAt} lies outside the file of {fileSize} bytes."},
    {"makernote.subifd-count-implausible",
     "The MakerNote sub-directory {subIfdTag} declares an implausible {entryCount} entries."},
    {"makernote.subifd-first-entry-unusable",
     "The first entry of MakerNote sub-directory {subIfdTag} is unusable."},
    {"makernote.entry-components-negative",
     "MakerNote entry {tag} declares a negative count ({components})."},
    {"makernote.apple-stamp-changed",
     "The Apple MakerNote's fixed entry {tag} no longer reads as the camera wrote it ({stamp})."},
    {"makernote.pentax-exif-end-intact",
     "The Pentax EXIF segment still ends at {exifSegmentEnd} where the next marker begins."},
    {"makernote.pentax-exif-end-changed", "The Pentax EXIF segment's end at {exifSegmentEnd} is followed by "
                                          "bytes {byteAtEnd} {byteAfterEnd}, not a marker."},
    {"makernote.nikon-image-data-size-kept", "Nikon's recorded image data size {recordedImageDataSize} "
                                             "matches the image data ({streamSize} bytes plus "
                                             "its end marker)."},
    {"makernote.nikon-image-data-size-changed", "Nikon's recorded image data size {recordedImageDataSize} "
                                                "does not match the image data ({streamSize} bytes "
                                                "plus its end marker)."},
    {"makernote.samsung-phone-segments",
     "The Samsung phone's APP4 segment and trailer block are there ({trailingBytes} trailing bytes)."},
    {"makernote.samsung-phone-segments-missing", "The Samsung phone's own segments are incomplete: APP4 "
                                                 "segment {app4Segment}, trailer block {trailerBlock}."},
    {"makernote.preview-starts-as-jpeg", "The MakerNote preview (tag {tag}) at {position} starts as a JPEG."},
    {"makernote.preview-start-not-jpeg",
     "The MakerNote preview (tag {tag}) at {position} does not start as a JPEG (first byte {firstByte})."},
    {"makernote.preview-overwritten", "The MakerNote preview at {position} has been overwritten."},
    {"makernote.sony-preview-offset-missing",
     "The Sony preview's recorded offset {offset} (length {length}) holds no preview."},
    {"makernote.sony-preview-not-found",
     "No Sony preview was found at or near its recorded position {recordedPosition}."},
    {"makernote.sony-preview-found",
     "The Sony preview was found {shift} bytes from its recorded position {recordedPosition}."},

    {"thumbnail.none-extracted",
     "To begin with, no thumbnail counts as valid: one must first be extracted and decode."},
    {"thumbnail.not-extracted",
     "The thumbnail ({thumbnailSize} bytes at {thumbnailOffset}) was not extracted."},
    {"thumbnail.outside-file",
     "The thumbnail ({thumbnailSize} bytes at {thumbnailOffset}) lies outside the file."},
    {"thumbnail.not-written", "The thumbnail could not be copied out for decoding."},
    {"thumbnail.no-picture-check", "No decoder was at hand to check the thumbnail."},
    {"thumbnail.decodes", "The thumbnail ({thumbnailSize} bytes at {thumbnailOffset}) decodes as a picture."},
    {"thumbnail.does-not-decode",
     "The thumbnail ({thumbnailSize} bytes at {thumbnailOffset}) does not decode as a picture."},

    {"mpf.none-read", "No Multi-Picture Format segment was read."},
    {"mpf.not-parsed", "The Multi-Picture Format segment was not read."},
    {"mpf.not-parsed.none", "The file has no Multi-Picture Format segment."},
    {"mpf.set-by-writer", "The MPF validity was set by the program writing the file."},
    {"mpf.byte-order-unknown", "The MPF segment's byte order mark is unknown ({firstByte} {secondByte})."},
    {"mpf.header-read", "The MPF header was read."},
    {"mpf.total-frames-differ", "{message} (NumberOfImages {numberOfImages}, TotalFrames {totalFrames})"},
    {"mpf.entry-block-size", "{message} ({numberOfImages} images, a block of {blockSize} bytes)"},
    {"mpf.primary-offset", "{message} (offset {offset})"},
    {"mpf.primary-size-short-dji", "{message} (size {size}, the primary image ends at {primaryEnd})"},
    {"mpf.primary-size-short", "{message} (size {size}, the primary image ends at {primaryEnd})"},
    {"mpf.image-start-not-soi", "{message} (image {image} at {start})"},
    {"mpf.image-start-outside-file", "{message} (image {image} at {start}, file of {fileSize} bytes)"},
    {"mpf.image-end-not-eoi", "{message} (image {image} ending at {end})"},
    {"mpf.image-end-outside-file", "{message} (image {image} ending at {end}, file of {fileSize} bytes)"},
    {"mpf.unique-id-format", "{message} (format {format})"},
    {"mpf.unique-id-block-size", "{message} ({numberOfImages} images, a block of {blockSize} bytes)"},
});

// Every sentence, the checks' first.
const std::vector<EvidenceSentence>& AllSentences() {
    // A function-local static is built once, on first use, and its initialisation is thread-safe
    // under C++11 and later. The order of the groups matters because EnglishSentence returns the
    // first entry with a given rule.
    static const std::vector<EvidenceSentence> all = [] {
        // The checks' and the run's own sentences come first, then the codec's.
        std::vector<EvidenceSentence> sentences(kCheckSentences.begin(), kCheckSentences.end());
        sentences.insert(sentences.end(), kCodecSentences.begin(), kCodecSentences.end());
        // The remaining groups come from their own headers, appended in a fixed order: metadata
        // checks, Content Credentials, further checks, exemplars.
        sentences.insert(sentences.end(), kMetadataCheckSentences.begin(), kMetadataCheckSentences.end());
        // The span points into a static array, so copying from it here is valid.
        const auto credentials = ContentCredentialsSentences();
        sentences.insert(sentences.end(), credentials.begin(), credentials.end());
        sentences.insert(sentences.end(), kFurtherSentences.begin(), kFurtherSentences.end());
        sentences.insert(sentences.end(), kExemplarSentences.begin(), kExemplarSentences.end());
        return sentences;
    }();
    // Never changed after it is built, so the reference and any span over it stay valid for the
    // program's lifetime.
    return all;
}

// Rules whose sentence depends on what they found: the wording's name, appended to the rule
// ("internal.file-time-against-digitized.digitized"), names the sentence to use; "" keeps the
// rule's own.
std::string Wording(const Finding& finding) {
    // Facts are checked in the order they were attached, and the first one that decides the
    // wording ends the search.
    for (const Fact& fact : finding.facts) {
        // A negative integer segmentIndex on "mpf.not-parsed" picks "mpf.not-parsed.none", the
        // sentence for a file without an MPF segment. A zero or positive index keeps the general
        // "was not read" sentence.
        if (finding.rule == "mpf.not-parsed" && fact.name == "segmentIndex" &&
            std::get_if<int64_t>(&fact.value) != nullptr && std::get<int64_t>(fact.value) < 0)
            return "none";
        // The checks below only apply to text facts, so every other value type is skipped here.
        const auto* text = std::get_if<std::string>(&fact.value);
        if (text == nullptr) continue;
        // A "later" fact names the variant on any rule. For example, "digitized" turns
        // "internal.file-time-against-digitized" into
        // "internal.file-time-against-digitized.digitized".
        if (fact.name == "later") return *text;
        // The bare budget rule has no sentence of its own. Its "exceeded" text, such as "pixels",
        // "coefficient-memory" or "work", selects one of the three variant sentences.
        if (fact.name == "exceeded" && finding.rule == "budget.embedded-image-not-decoded") return *text;
        // An empty maker would leave "{maker}" blank in the general sentence, so the variant for a
        // file that names no maker is used instead.
        if (fact.name == "maker" && finding.rule == "signature.maker-without-tables" && text->empty())
            return "no-maker";
    }
    // An empty result tells EvidenceText to keep the rule as it is.
    return "";
}

// Linear scan over the whole table, first match wins. The empty view returned on a miss is what
// EvidenceText treats as "no sentence".
std::string_view EnglishSentence(std::string_view rule) {
    for (const EvidenceSentence& sentence : EvidenceSentences())
        if (sentence.rule == rule) return sentence.english;
    return {};
}

// Returns the first fact with the name, so a repeated name is filled from its first value. The
// pointer is valid only while the finding lives.
const Fact* FindFact(const Finding& finding, std::string_view name) {
    for (const Fact& fact : finding.facts)
        if (fact.name == name) return &fact;
    return nullptr;
}

// The sentence with every {fact} replaced, in one pass; a name without a fact stays as written.
std::string FillIn(std::string_view sentence, const Finding& finding) {
    // Reserves a little beyond the template, since filled values are usually short.
    std::string text;
    text.reserve(sentence.size() + 32);
    size_t at = 0;
    while (at < sentence.size()) {
        // With no '{' left, close is set to npos as well, so the loop stops and the rest of the
        // sentence is appended after it.
        const size_t open = sentence.find('{', at);
        const size_t close = open == std::string_view::npos ? open : sentence.find('}', open);
        // A '{' without a closing '}' also stops the loop; the tail from "at" on, brace included,
        // is then copied literally.
        if (close == std::string_view::npos) break;
        // Copies the literal text between the previous placeholder and this '{'.
        text.append(sentence.substr(at, open - at));
        // The name between the braces, such as "signature" from "{signature}".
        const Fact* fact = FindFact(finding, sentence.substr(open + 1, close - open - 1));
        // A placeholder with no matching fact is written back with its braces. For example, a
        // finding without a "model" fact leaves "{model}" visible in the sentence.
        text +=
            fact != nullptr ? FactText(fact->value) : std::string(sentence.substr(open, close - open + 1));
        // Scanning resumes after the '}' in the template, so braces inside an inserted fact value
        // are never treated as placeholders.
        at = close + 1;
    }
    // "at" is at most size() here; the min keeps substr in range all the same.
    text.append(sentence.substr(std::min(at, sentence.size())));
    return text;
}

// A rule without a sentence: its identifier and its facts.
std::string PlainListing(const Finding& finding) {
    // For example, a rule "x.y" with facts a = 3 and b = true gives "x.y: a 3, b yes"; a finding
    // with no facts gives the rule name alone.
    std::string text = finding.rule;
    for (size_t i = 0; i < finding.facts.size(); ++i)
        text += (i == 0 ? ": " : ", ") + finding.facts[i].name + " " + FactText(finding.facts[i].value);
    return text;
}

} // namespace

// Handles the variant's bool, int64_t and double alternatives explicitly; the remaining
// alternative is returned as it is.
std::string FactText(const Fact::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                // Yes and no go through the translation lookup, with the English words as
                // defaults.
                return v ? GetText("Evidence", "Evidence.Yes", "yes")
                         : GetText("Evidence", "Evidence.No", "no");
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                // 32 bytes hold both forms: a whole number below 1e15 has at most 15 digits plus a
                // sign, and %.4g stays short.
                char text[32];
                // Whole numbers below 1e15 lose the decimals, so 12.0 gives "12". Other values get
                // four significant digits: 2.71828 gives "2.718", 1e20 gives "1e+20", and NaN
                // gives "nan".
                if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
                    std::snprintf(text, sizeof text, "%.0f", v);
                else
                    std::snprintf(text, sizeof text, "%.4g", v);
                return text;
            } else {
                return v;
            }
        },
        value);
}

// Picks the sentence, translates it, then fills it. For example, a finding
// "internal.capture-time-against-gps" with later "gps-time" uses the "...gps-time" sentence. If
// the wording is unknown, the rule's own sentence is used.
std::string EvidenceText(const Finding& finding) {
    std::string rule = finding.rule;
    // The suffix is kept only when the variant has a sentence, so an unexpected wording falls back
    // to the base rule. For a rule with no base sentence, it falls back to the plain listing.
    if (const std::string wording = Wording(finding);
        !wording.empty() && !EnglishSentence(rule + "." + wording).empty())
        rule += "." + wording;
    const std::string_view english = EnglishSentence(rule);
    // Without an English sentence no translation is looked up; the listing shows the identifier
    // and every fact.
    if (english.empty()) return PlainListing(finding);
    // The key is "Evidence." plus the rule, suffix included, with the English sentence passed as
    // the default text. A translation must keep the placeholders, because the facts are filled in
    // after this lookup.
    const std::string sentence = GetText("Evidence", "Evidence." + rule, english);
    // Filling in after translation puts the same fact values into any language's wording.
    return FillIn(sentence, finding);
}

// The span views the static vector from AllSentences, which outlives every caller.
std::span<const EvidenceSentence> EvidenceSentences() {
    return AllSentences();
}

} // namespace pellvane
