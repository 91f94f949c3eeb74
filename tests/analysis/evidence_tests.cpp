// Evidence sentences: facts filled into the translated sentence, and nothing a rule found left
// unsaid when it has no sentence.

#include "analysis/Evidence.h"
#include "base/Text.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace pellvane {
namespace {

// Installs a translation provider for one test and removes it again.
class ScopedTranslation {
  public:
    // The provider is global: this sets it for the test's duration. Resetting it to nullptr on
    // destruction returns later tests to the English sentences.
    explicit ScopedTranslation(TextProvider provider) { SetTextProvider(std::move(provider)); }
    ~ScopedTranslation() { SetTextProvider(nullptr); }
};

TEST(Evidence, FillsEveryFactIntoTheSentence) {
    const Finding finding = StatusFinding("external.pixel-dimension", 1)
                                .With("tag", "PixelYDimension")
                                .With("recorded", 1200)
                                .With("frameWidth", 800)
                                .With("frameHeight", 600);
    // Each placeholder in the sentence is named after a fact and filled with that fact's text.
    EXPECT_EQ(EvidenceText(finding), "PixelYDimension records 1200 pixels against a frame of 800 x 600.");
}

TEST(Evidence, ShowsNumbersAndTruthValuesAsAReaderExpects) {
    struct Case {
        Fact::Value value;
        std::string text;
    };
    // The numbers fit four significant digits with trailing zeros dropped, so 12.0 shows as "12"
    // and 1.33333 as "1.333". Small values switch to exponent form, and true and false become
    // "yes" and "no". Strings pass through unchanged.
    const Case cases[] = {
        {int64_t{-3}, "-3"},      {12.0, "12"},  {1.504, "1.504"}, {1.33333, "1.333"},
        {3.373e-06, "3.373e-06"}, {true, "yes"}, {false, "no"},    {std::string("E950"), "E950"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FactText(c.value), c.text);
}

TEST(Evidence, TheTranslationDecidesTheSentenceAndItsWordOrder) {
    // The provider is asked by section and key, with keys of the form "Evidence.<rule>" and
    // "Evidence.Yes" for the truth word. Returning nullopt leaves the English text in place.
    ScopedTranslation german(
        [](std::string_view section, std::string_view key) -> std::optional<std::string> {
            if (section == "Evidence" && key == "Evidence.makernote.original")
                return "Die MakerNote ({entries} Einträge) stammt von der Kamera.";
            if (section == "Evidence" && key == "Evidence.Yes") return "ja";
            return std::nullopt;
        });
    // The translated sentence places the fact where its own word order needs it, not where the
    // English sentence has it.
    EXPECT_EQ(EvidenceText(StatusFinding("makernote.original", 5).With("entries", 47)),
              "Die MakerNote (47 Einträge) stammt von der Kamera.");
    EXPECT_EQ(FactText(true), "ja");
}

TEST(Evidence, ARuleWithoutASentenceIsListedWithItsFactsAndAMissingFactStaysNamed) {
    // With no sentence, the rule is followed by each fact's name and value in the order they were
    // added.
    EXPECT_EQ(EvidenceText(NoteFinding("new.rule").With("a", 1).With("b", "x")), "new.rule: a 1, b x");
    // The sentence exists, but the finding lacks the facts length and offset, so their
    // placeholders stay in the text unfilled.
    EXPECT_EQ(EvidenceText(NoteFinding("makernote.original").With("entries", 3)),
              "The MakerNote ({length} bytes at offset {offset}) is the camera's own and holds 3 entries.");
}

TEST(Evidence, EveryRuleHasOneSentenceAndAStableIdentifier) {
    std::set<std::string_view> rules;
    // A rule worded by what it found has one sentence for each wording, named after the rule.
    const std::regex identifier("[a-z0-9-]+\\.[a-z0-9-]+(\\.[a-z0-9-]+)?");
    for (const EvidenceSentence& sentence : EvidenceSentences()) {
        // A rule may appear only once, so each rule maps to exactly one English sentence.
        EXPECT_TRUE(rules.insert(sentence.rule).second) << sentence.rule << " twice";
        // Identifiers have two or three dot-separated parts of lower-case letters, digits and
        // hyphens, such as "internal.file-time-against-digitized".
        EXPECT_TRUE(std::regex_match(std::string(sentence.rule), identifier)) << sentence.rule;
        EXPECT_FALSE(sentence.english.empty()) << sentence.rule;
    }
}

// Times are compared without a sign: the sentence names the later one; a maker's name that is
// empty is not left as a hole.
TEST(Evidence, TheWordingFollowsWhatTheRuleFound) {
    // "later" names which time is the later one and hoursApart is never signed. "neither" selects
    // the wording for times within the same hour.
    const auto fileTime = [](int64_t hours, const char* later) {
        return StatusFinding("internal.file-time-against-digitized", 5)
            .With("fileTime", "2020:01:01 12:00:00")
            .With("digitized", "2020:01:01 09:00:00")
            .With("hoursApart", hours)
            .With("later", later)
            .With("limitHours", 12);
    };
    const auto gps = [](const char* later) {
        return StatusFinding("internal.capture-time-against-gps", 5)
            .With("captureTime", "2020:01:01 12:00:00")
            .With("gpsTime", "2020-01-01 14:00:00")
            .With("hoursApart", 2)
            .With("later", later)
            .With("limitHours", 24);
    };
    const std::pair<Finding, std::string> cases[] = {
        {fileTime(3, "file-time"),
         "File time 2020:01:01 12:00:00 against digitizing time 2020:01:01 09:00:00: "
         "the file time is 3 hours later (limit 12)."},
        {fileTime(3, "digitized"),
         "File time 2020:01:01 12:00:00 against digitizing time 2020:01:01 09:00:00: "
         "the digitizing time is 3 hours later (limit 12)."},
        {fileTime(0, "neither"), "File time 2020:01:01 12:00:00 against digitizing time 2020:01:01 09:00:00: "
                                 "both fall within the same hour (limit 12 hours)."},
        {NoteFinding("internal.file-time-against-digitized").With("fileTime", "x").With("digitized", "y"),
         "File time x against digitizing time y: not both can be read as dates."},
        {gps("gps-time"),
         "Capture time 2020:01:01 12:00:00 against GPS time 2020-01-01 14:00:00 (UTC): the GPS "
         "time is 2 hours later (limit 24)."},
        {gps("capture-time"),
         "Capture time 2020:01:01 12:00:00 against GPS time 2020-01-01 14:00:00 (UTC): the "
         "capture time is 2 hours later (limit 24)."},
        {NoteFinding("signature.maker-without-tables").With("maker", ""),
         "There is no table of camera signatures for this file, which names no maker: the signature is "
         "unknown "
         "to the table, which is not the same as incompatible."},
        {NoteFinding("mpf.not-parsed").With("segmentIndex", -1).With("fileType", 0),
         "The file has no Multi-Picture Format segment."},
        {NoteFinding("mpf.not-parsed").With("segmentIndex", 3).With("fileType", 2),
         "The Multi-Picture Format segment was not read."},
        {NoteFinding("signature.maker-without-tables").With("maker", "Leica"),
         "There is no table of camera signatures for Leica: the signature is unknown to the table, which is "
         "not "
         "the same as incompatible."},
    };
    // Each finding's facts choose one wording of its rule's sentence, and the whole text must
    // match exactly.
    for (const auto& [finding, text] : cases)
        EXPECT_EQ(EvidenceText(finding), text);
}

} // namespace
} // namespace pellvane
