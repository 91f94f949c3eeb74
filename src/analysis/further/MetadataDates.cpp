// The dates of a file against each other. A camera writes DateTimeOriginal, DateTimeDigitized and
// DateTime at the moment of capture (a few seconds apart at most), repeats them where it keeps
// copies, and stamps the GPS fix in UTC. A re-dating tool rewrites the EXIF dates it knows and
// leaves the copies; an editor writes its own copies when it saves.
//
// What the cameras and editors of our pictures do decides the statuses: a copy of the capture time
// that names another moment, a capture time moved away from the digitizing and file times, or a
// file time before the capture is a contradiction; a copy that editors fill in their own way
// (xmp:CreateDate, IPTC's and Photoshop's DateCreated, xmp:ModifyDate), a file saved later, or a
// zone that differs is suspect; a digitizing time alone that differs (some phones write a fixed
// one) and a GPS fix older than the capture (phones keep the last fix) are uncertain.

#include "analysis/further/MetadataConsistency.h"
#include "analysis/further/MetadataRow.h"
#include "analysis/further/MetadataSources.h"

#include "base/StatusLevel.h"
#include "codec/Makers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pellvane {
namespace {

// Copies of one moment that one device wrote.
constexpr int64_t kSameMomentSeconds = 5;
// A camera writes the file time when it has stored the picture: after a long exposure and the
// dark frame it takes for noise, a minute or two after the capture.
constexpr int64_t kFileWrittenWithinSeconds = 120;
// Local time lies between UTC-12 and UTC+14; a GPS time stamp may lag its fix by a while.
constexpr int64_t kWestmostZoneSeconds = 12 * 3600;
constexpr int64_t kEastmostZoneSeconds = 14 * 3600;
constexpr int64_t kGpsSlackSeconds = 3600;
constexpr int64_t kQuarterHourSeconds = 900;
// A phone keeps its last fix for hours, not for weeks.
constexpr int64_t kStaleFixSeconds = 7 * 24 * 3600;

constexpr uint32_t kTagSubSecTimeOriginal = 0x9291;
constexpr uint32_t kTagSubSecTimeDigitized = 0x9292;
constexpr uint32_t kTagOffsetTimeOriginal = 0x9011;
constexpr uint32_t kTagOffsetTimeDigitized = 0x9012;
constexpr uint32_t kTagPentaxDate = 0x0006; // year (big-endian), month, day
constexpr uint32_t kTagPentaxTime = 0x0007; // hour, minute, second

struct DatePlace {
    std::string where;
    std::string text;
    Moment moment;
};

std::optional<DatePlace> PlaceOf(std::optional<std::string> text, std::string where) {
    if (!text || text->empty()) return std::nullopt;
    const auto moment = ParseMoment(*text);
    if (!moment) return std::nullopt;
    return DatePlace{std::move(where), std::move(*text), *moment};
}

std::optional<DatePlace> ExifPlace(const IExifCodec& codec, uint32_t tag, int32_t ifd, std::string where) {
    return PlaceOf(TrimmedTagText(codec, tag, ifd), std::move(where));
}

int64_t SecondsApart(const Moment& a, const Moment& b) {
    return WallClockSeconds(a.clock) - WallClockSeconds(b.clock);
}

bool SameMoment(const Moment& a, const Moment& b) {
    if (!a.hasTime || !b.hasTime)
        return a.clock.year == b.clock.year && a.clock.month == b.clock.month && a.clock.day == b.clock.day;
    return std::llabs(SecondsApart(a, b)) <= kSameMomentSeconds;
}

// A copy written in UTC by a program that knew the zone, where the original is local.
bool WrittenInUtc(const Moment& copy, const Moment& original) {
    if (copy.offsetMinutes != 0 || !copy.hasTime || !original.hasTime) return false;
    const int64_t apart = std::llabs(SecondsApart(copy, original));
    const int64_t fromQuarter = apart % kQuarterHourSeconds;
    return apart <= kEastmostZoneSeconds &&
           std::min(fromQuarter, kQuarterHourSeconds - fromQuarter) <= kSameMomentSeconds;
}

Finding Disagreement(const char* rule, int16_t status, const DatePlace& place, const DatePlace& against) {
    Finding finding = StatusFinding(rule, status)
                          .With("value", place.text)
                          .With("readFrom", place.where)
                          .With("against", against.text)
                          .With("againstFrom", against.where);
    if (place.moment.hasTime && against.moment.hasTime)
        finding.With("secondsApart", SecondsApart(place.moment, against.moment));
    return finding;
}

class cDateJudge {
  public:
    // A copy of `original`: a contradiction of `status` when it names another moment.
    void Copy(const std::optional<DatePlace>& copy, const std::optional<DatePlace>& original,
              int16_t status) {
        if (!copy || !original) return;
        ++compared_;
        if (SameMoment(copy->moment, original->moment)) return;
        if (WrittenInUtc(copy->moment, original->moment))
            findings_.push_back(
                Disagreement("further.dates.copy-in-utc", kStatusUncertain, *copy, *original));
        else
            findings_.push_back(Disagreement("further.dates.copy-differs", status, *copy, *original));
    }
    void Add(Finding finding) { findings_.push_back(std::move(finding)); }
    void Compared() { ++compared_; }
    Findings Row() { return MetadataRow(std::move(findings_), "further.dates.agree", compared_); }

  private:
    Findings findings_;
    int64_t compared_ = 0;
};

// DateTimeOriginal, DateTimeDigitized and DateTime: which of them moved away from the others.
void JudgeExifTimes(cDateJudge& judge, const DatePlace& original, const std::optional<DatePlace>& digitized,
                    const std::optional<DatePlace>& fileTime) {
    auto same = [](const std::optional<DatePlace>& a, const DatePlace& b) {
        return a && SameMoment(a->moment, b.moment);
    };
    if (digitized) {
        judge.Compared();
        if (!SameMoment(digitized->moment, original.moment)) {
            // The file time sides with one of them: the other one moved. Without it, either may have.
            if (same(fileTime, *digitized))
                judge.Add(Disagreement("further.dates.capture-time-moved", kStatusHighlySuspected, original,
                                       *digitized));
            else if (same(fileTime, original))
                judge.Add(Disagreement("further.dates.digitized-time-differs", kStatusUncertain, *digitized,
                                       original));
            else
                judge.Add(Disagreement("further.dates.capture-and-digitized-differ", kStatusSuspected,
                                       original, *digitized));
            return;
        }
    }
    if (!fileTime) return;
    judge.Compared();
    const int64_t later = SecondsApart(fileTime->moment, original.moment);
    if (later < -kSameMomentSeconds)
        judge.Add(Disagreement("further.dates.file-time-before-capture", kStatusHighlySuspected, *fileTime,
                               original));
    else if (later > kFileWrittenWithinSeconds)
        judge.Add(Disagreement("further.dates.file-time-after-capture", kStatusSuspected, *fileTime, original)
                      .With("limitSeconds", kFileWrittenWithinSeconds));
}

// The GPS date and time stamp as a moment in UTC.
std::optional<DatePlace> GpsPlace(const IExifCodec& codec) {
    const std::string date = TrimmedTagText(codec, kTagGpsDateStamp, kIfdGps);
    const ExifValue time = codec.TagValue(kTagGpsTimeStamp, kIfdGps);
    if (date.empty() || ValueElementCount(time) < 6) return std::nullopt;
    double parts[3];
    for (size_t i = 0; i < 3; ++i) {
        const int64_t denominator = ValueElement(time, 2 * i + 1, true);
        if (denominator == 0) return std::nullopt;
        parts[i] = static_cast<double>(ValueElement(time, 2 * i, true)) / static_cast<double>(denominator);
    }
    // A time of day, or nothing to compare.
    if (parts[0] >= 24 || parts[1] >= 60 || parts[2] >= 61) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d:%02d:%02dZ", date.c_str(), static_cast<int>(parts[0]),
                  static_cast<int>(parts[1]), static_cast<int>(std::floor(parts[2])));
    return PlaceOf(std::string(text), "GPS GPSDateStamp and GPSTimeStamp (UTC)");
}

// The GPS fix against the capture time: within the zone the file names, or within any zone.
void JudgeGpsTime(cDateJudge& judge, const IExifCodec& codec, const DatePlace& original) {
    const auto gps = GpsPlace(codec);
    if (!gps) return;
    judge.Compared();
    const auto zone = ParseZoneOffset(TrimmedTagText(codec, kTagOffsetTimeOriginal, kIfdExif));
    int64_t gpsLater = SecondsApart(gps->moment, original.moment); // UTC against local
    int64_t earliest = -kEastmostZoneSeconds - kGpsSlackSeconds;
    int64_t latest = kWestmostZoneSeconds + kGpsSlackSeconds;
    if (zone) {
        gpsLater += int64_t{*zone} * 60;
        earliest = -kGpsSlackSeconds;
        latest = kGpsSlackSeconds;
    }
    if (gpsLater >= earliest && gpsLater <= latest) return;
    // A phone stamps the last fix it had, which may be hours old; a fix after the capture, or weeks
    // before it, is not that.
    const int64_t beyond = gpsLater < earliest ? earliest - gpsLater : gpsLater - latest;
    Finding finding = gpsLater > latest
                          ? Disagreement("further.dates.gps-after-capture", kStatusSuspected, *gps, original)
                      : beyond > kStaleFixSeconds
                          ? Disagreement("further.dates.gps-fix-far-older", kStatusSuspected, *gps, original)
                          : Disagreement("further.dates.gps-fix-older", kStatusUncertain, *gps, original);
    judge.Add(std::move(finding.With("zoneKnown", zone.has_value()).With("secondsBeyondZones", beyond)));
}

// The fractions of a second of the capture and the digitizing: a camera takes both from one clock
// reading; a tool that rewrites one writes the other its own way, if at all.
void JudgeSubSeconds(cDateJudge& judge, const IExifCodec& codec) {
    const std::string original = TrimmedTagText(codec, kTagSubSecTimeOriginal, kIfdExif);
    const std::string digitized = TrimmedTagText(codec, kTagSubSecTimeDigitized, kIfdExif);
    if (original.empty() || digitized.empty()) return;
    judge.Compared();
    if (original == digitized) return;
    judge.Add(StatusFinding("further.dates.subseconds-differ", kStatusUncertain)
                  .With("value", original)
                  .With("readFrom", "Exif SubSecTimeOriginal")
                  .With("against", digitized)
                  .With("againstFrom", "Exif SubSecTimeDigitized"));
}

// The zones EXIF names for the capture and the digitizing, and the one XMP's copy names.
void JudgeZones(cDateJudge& judge, const IExifCodec& codec, const std::optional<DatePlace>& xmpOriginal) {
    const std::string original = TrimmedTagText(codec, kTagOffsetTimeOriginal, kIfdExif);
    const auto zone = ParseZoneOffset(original);
    if (!zone) return;
    auto differs = [&](const std::string& text, const char* where, std::optional<int32_t> other) {
        judge.Compared();
        if (other == zone) return;
        judge.Add(StatusFinding("further.dates.zone-differs", kStatusSuspected)
                      .With("value", text)
                      .With("readFrom", where)
                      .With("against", original)
                      .With("againstFrom", "Exif OffsetTimeOriginal"));
    };
    const std::string digitized = TrimmedTagText(codec, kTagOffsetTimeDigitized, kIfdExif);
    if (const auto other = ParseZoneOffset(digitized)) differs(digitized, "Exif OffsetTimeDigitized", other);
    if (xmpOriginal && xmpOriginal->moment.offsetMinutes)
        differs(xmpOriginal->text, "XMP exif:DateTimeOriginal", xmpOriginal->moment.offsetMinutes);
}

// Pentax keeps the capture date and time in its MakerNote as numbers.
std::optional<DatePlace> PentaxPlace(const IExifCodec& codec) {
    if (codec.Manufacturer() != kMakerPentax) return std::nullopt;
    const ExifValue date = codec.TagValue(kTagPentaxDate, kIfdMakerNote);
    const ExifValue time = codec.TagValue(kTagPentaxTime, kIfdMakerNote);
    const auto* d = std::get_if<ByteArray>(&date);
    const auto* t = std::get_if<ByteArray>(&time);
    if (d == nullptr || t == nullptr || d->size() < 4 || t->size() < 3) return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", (*d)[0] << 8 | (*d)[1], (*d)[2],
                  (*d)[3], (*t)[0], (*t)[1], (*t)[2]);
    return PlaceOf(std::string(text), "Pentax MakerNote 0x0006 and 0x0007");
}

// IPTC's date and time datasets joined as one text.
std::optional<std::string> IptcDateTime(const std::vector<IptcDataset>& iptc, uint8_t date, uint8_t time) {
    auto day = IptcValue(iptc, 2, date);
    if (!day) return std::nullopt;
    if (auto clock = IptcValue(iptc, 2, time)) return *day + " " + *clock;
    return day;
}

void JudgeCopies(cDateJudge& judge, const FurtherContext& context, const DatePlace& original,
                 const std::optional<DatePlace>& digitized, const std::optional<DatePlace>& fileTime,
                 const std::optional<DatePlace>& xmpOriginal) {
    const IExifCodec& codec = context.codec;
    const std::string xmp = codec.XMPText();
    const auto iptc = IptcDatasets(codec);
    const std::optional<DatePlace> capture = original;
    const std::optional<DatePlace> digitizing = digitized ? digitized : capture;

    judge.Copy(ExifPlace(codec, kTagDateTime, kIfd1, "IFD1 DateTime"), fileTime, kStatusHighlySuspected);
    judge.Copy(xmpOriginal, capture, kStatusHighlySuspected);
    judge.Copy(PlaceOf(XmpProperty(xmp, "exif:DateTimeDigitized"), "XMP exif:DateTimeDigitized"), digitizing,
               kStatusHighlySuspected);
    judge.Copy(PentaxPlace(codec), capture, kStatusHighlySuspected);
    for (const EmbeddedMetadata& image : MpfImagesMetadata(codec))
        judge.Copy(PlaceOf(image.dateTimeOriginal, image.image + " Exif DateTimeOriginal"), capture,
                   kStatusHighlySuspected);
    // Fields that programs fill in their own way: when the file was made, or the content.
    judge.Copy(PlaceOf(XmpProperty(xmp, "xmp:CreateDate"), "XMP xmp:CreateDate"), capture, kStatusSuspected);
    judge.Copy(PlaceOf(XmpProperty(xmp, "photoshop:DateCreated"), "XMP photoshop:DateCreated"), capture,
               kStatusSuspected);
    judge.Copy(PlaceOf(XmpProperty(xmp, "xmp:ModifyDate"), "XMP xmp:ModifyDate"), fileTime, kStatusSuspected);
    judge.Copy(PlaceOf(IptcDateTime(iptc, 55, 60), "IPTC DateCreated and TimeCreated (2:55, 2:60)"), capture,
               kStatusSuspected);
    judge.Copy(
        PlaceOf(IptcDateTime(iptc, 62, 63), "IPTC DigitalCreationDate and DigitalCreationTime (2:62, 2:63)"),
        digitizing, kStatusSuspected);
}

} // namespace

Findings MetadataDatesCheck(const FurtherContext& context) {
    const IExifCodec& codec = context.codec;
    const auto original = ExifPlace(codec, kTagDateTimeOriginal, kIfdExif, "Exif DateTimeOriginal");
    if (!original) return {};
    const auto digitized = ExifPlace(codec, kTagDateTimeDigitized, kIfdExif, "Exif DateTimeDigitized");
    const auto fileTime = ExifPlace(codec, kTagDateTime, kIfd0, "IFD0 DateTime");
    const auto xmpOriginal =
        PlaceOf(XmpProperty(codec.XMPText(), "exif:DateTimeOriginal"), "XMP exif:DateTimeOriginal");

    cDateJudge judge;
    JudgeExifTimes(judge, *original, digitized, fileTime);
    JudgeCopies(judge, context, *original, digitized, fileTime, xmpOriginal);
    JudgeGpsTime(judge, codec, *original);
    JudgeSubSeconds(judge, codec);
    JudgeZones(judge, codec, xmpOriginal);
    return judge.Row();
}

} // namespace pellvane
