// The camera a file names, in every place that names it. A camera writes its own name into IFD0,
// sometimes again into IFD1, into the EXIF of its MPF images and, for some makers, into its
// MakerNote; an editor copies it into XMP. Metadata carried over from another camera's file, or a
// name rewritten in one place, disagrees with the rest. Names are compared without their padding
// and without regard to letter case; serial numbers by their digits.

#include "analysis/further/MetadataConsistency.h"
#include "analysis/further/MetadataRow.h"
#include "analysis/further/MetadataSources.h"

#include "base/StatusLevel.h"
#include "codec/Makers.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>

namespace pellvane {
namespace {

constexpr uint32_t kTagBodySerialNumber = 0xA431;
constexpr uint32_t kTagCanonImageType = 0x0006;    // "IMG:PowerShot A610 JPEG", "Canon EOS 1000D"
constexpr uint32_t kTagCanonSerialNumber = 0x000C; // a number
constexpr uint32_t kTagNikonSerialNumber = 0x001D; // text

std::string Folded(std::string_view text) {
    std::string folded;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)) || (!folded.empty() && folded.back() != ' '))
            folded += std::isspace(static_cast<unsigned char>(c))
                          ? ' '
                          : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!folded.empty() && folded.back() == ' ')
        folded.pop_back();
    return folded;
}

// A serial number's digits without leading zeros: makers print the same number padded or with a
// caption ("No= 00002539").
std::string SerialDigits(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    return digits;
}

struct NamePlace {
    std::string where;
    std::string text;
};

class cIdentityJudge {
  public:
    // `place` against `reference`, as `compare` reduces them; nothing to compare when either is
    // empty once reduced.
    template <typename Reduce>
    void Compare(const char* rule, const NamePlace& place, const NamePlace& reference, Reduce reduce) {
        const std::string a = reduce(place.text);
        const std::string b = reduce(reference.text);
        if (a.empty() || b.empty()) return;
        ++compared_;
        if (a == b) return;
        findings_.push_back(StatusFinding(rule, kStatusHighlySuspected)
                                .With("value", place.text)
                                .With("readFrom", place.where)
                                .With("against", reference.text)
                                .With("againstFrom", reference.where));
    }
    void Add(Finding finding) {
        ++compared_;
        findings_.push_back(std::move(finding));
    }
    Findings Row() { return MetadataRow(std::move(findings_), "further.identity.agree", compared_); }

  private:
    Findings findings_;
    int64_t compared_ = 0;
};

// The model Canon's ImageType names, without the "IMG:" and "JPEG" around it: every word of it
// must be a word of the Model. Early cameras write only "IMG:JPEG file", which names none.
void JudgeCanonModel(cIdentityJudge& judge, const IExifCodec& codec, const NamePlace& model) {
    if (codec.Manufacturer() != kMakerCanon) return;
    const std::string imageType = TrimmedTagText(codec, kTagCanonImageType, kIfdMakerNote);
    std::istringstream words(Folded(imageType));
    std::istringstream modelWords(Folded(model.text));
    std::vector<std::string> modelList{std::istream_iterator<std::string>(modelWords), {}};
    bool named = false;
    bool allFound = true;
    for (std::string word; words >> word;) {
        if (word.starts_with("img:")) word.erase(0, 4);
        if (word.empty() || word == "jpeg" || word == "file") continue;
        named = true;
        allFound = allFound && std::find(modelList.begin(), modelList.end(), word) != modelList.end();
    }
    if (!named || model.text.empty()) return;
    Finding finding = NoteFinding("further.identity.canon-image-type");
    if (!allFound) finding.status = kStatusHighlySuspected;
    judge.Add(std::move(finding.With("value", imageType)
                            .With("readFrom", "Canon MakerNote 0x0006 (ImageType)")
                            .With("against", model.text)
                            .With("againstFrom", model.where)));
}

// The codec found the MakerNote's header naming another maker than Make does.
void JudgeMakerNoteHeader(cIdentityJudge& judge, const IExifCodec& codec) {
    for (const Finding& finding : codec.CodecFindings()) {
        if (finding.rule != "makernote.header-disagrees-with-make") continue;
        Finding disagreement =
            StatusFinding("further.identity.makernote-maker-differs", kStatusHighlySuspected);
        for (const Fact& fact : finding.facts)
            if (fact.name == "headerMaker" || fact.name == "makeMaker" || fact.name == "model")
                disagreement.facts.push_back(fact);
        judge.Add(std::move(disagreement));
    }
}

// The body's serial number as EXIF, XMP and the MakerNote keep it.
void JudgeSerials(cIdentityJudge& judge, const IExifCodec& codec, const std::string& xmp) {
    std::vector<NamePlace> serials;
    auto add = [&](std::string text, std::string where) {
        if (!SerialDigits(text).empty()) serials.push_back({std::move(where), std::move(text)});
    };
    add(TrimmedTagText(codec, kTagBodySerialNumber, kIfdExif), "Exif BodySerialNumber");
    if (codec.Manufacturer() == kMakerCanon && codec.IsTagExisted(kTagCanonSerialNumber, kIfdMakerNote, true))
        add(std::to_string(ValueElement(codec.TagValue(kTagCanonSerialNumber, kIfdMakerNote), 0, true)),
            "Canon MakerNote 0x000C (SerialNumber)");
    if (codec.Manufacturer() == kMakerNikon)
        add(TrimmedTagText(codec, kTagNikonSerialNumber, kIfdMakerNote),
            "Nikon MakerNote 0x001D (SerialNumber)");
    add(XmpProperty(xmp, "exifEX:BodySerialNumber").value_or(""), "XMP exifEX:BodySerialNumber");
    add(XmpProperty(xmp, "aux:SerialNumber").value_or(""), "XMP aux:SerialNumber");
    for (size_t i = 1; i < serials.size(); ++i)
        judge.Compare("further.identity.serial-differs", serials[i], serials[0], SerialDigits);
}

} // namespace

Findings CameraIdentityCheck(const FurtherContext& context) {
    const IExifCodec& codec = context.codec;
    const std::string xmp = codec.XMPText();
    const NamePlace make{"IFD0 Make", TrimmedTagText(codec, kTagMake, kIfd0)};
    const NamePlace model{"IFD0 Model", TrimmedTagText(codec, kTagModel, kIfd0)};
    cIdentityJudge judge;
    auto both = [&](const std::string& makeText, const std::string& modelText, const std::string& where) {
        judge.Compare("further.identity.make-differs", {where + " Make", makeText}, make, Folded);
        judge.Compare("further.identity.model-differs", {where + " Model", modelText}, model, Folded);
    };
    both(TrimmedTagText(codec, kTagMake, kIfd1), TrimmedTagText(codec, kTagModel, kIfd1), "IFD1");
    judge.Compare("further.identity.make-differs",
                  {"XMP tiff:Make", XmpProperty(xmp, "tiff:Make").value_or("")}, make, Folded);
    judge.Compare("further.identity.model-differs",
                  {"XMP tiff:Model", XmpProperty(xmp, "tiff:Model").value_or("")}, model, Folded);
    for (const EmbeddedMetadata& image : MpfImagesMetadata(codec))
        both(image.make, image.model, image.image);
    JudgeCanonModel(judge, codec, model);
    JudgeMakerNoteHeader(judge, codec);
    JudgeSerials(judge, codec, xmp);
    return judge.Row();
}

} // namespace pellvane
