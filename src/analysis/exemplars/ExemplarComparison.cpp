/*
 * Compares a file's header signature with every exemplar of its camera model, group by group, and
 * turns the result into the findings of one row. Compared does the work for both public functions:
 * it derives a padding rule from all exemplars of the model, lists for each exemplar the groups
 * that differ, and keeps the best-ranked one. CompareWithExemplars returns only the summary.
 * ExemplarFindings also needs the closest exemplar's groups, which the summary drops, so it reads
 * them through the returned pointer.
 */
#include "analysis/exemplars/ExemplarComparison.h"

#include "analysis/exemplars/SignatureParts.h"
#include "base/StatusLevel.h"

#include <algorithm>

namespace pellvane {
namespace {

// Shortened shows at most 72 characters of a long value, starting up to 24 before the first
// difference.
constexpr size_t kShownCharacters = 72;
constexpr size_t kShownBefore = 24;

// Linear search that returns the first group with the name, or null when the signature has none.
const std::string* GroupValue(const HeaderSignature& signature, std::string_view name) {
    for (const SignatureGroup& group : signature.groups)
        if (group.name == name) return &group.value;
    return nullptr;
}

// How the model's exemplars end their EXIF: whether any left it at an odd length, and whether any
// padded it to an even one. Only an odd end shows which the camera does.
struct TailRule {
    bool leavesOdd = false;
    bool padsToEven = false;
};

// A tail counts only as the layout's last word: the layout is longer than the tail and has a space
// just before it. Candidates are tried in the order odd, padded, even; with no tail the result is
// empty, so callers compare whole strings.
std::string_view TailOf(std::string_view layout) {
    for (const std::string_view tail : {signature::kTailOdd, signature::kTailPadded, signature::kTailEven})
        if (layout.size() > tail.size() && layout.ends_with(tail) &&
            layout[layout.size() - tail.size() - 1] == ' ')
            return tail;
    return {};
}

// The rule is gathered over every exemplar of the model, not only the closest, so one odd-ending
// exemplar is enough to set leavesOdd.
TailRule LibraryTail(const ExemplarSet& exemplars) {
    TailRule rule;
    for (const Exemplar& exemplar : exemplars.ofModel)
        if (const std::string* layout = GroupValue(exemplar.signature, kGroupExifLayout)) {
            rule.leavesOdd = rule.leavesOdd || TailOf(*layout) == signature::kTailOdd;
            rule.padsToEven = rule.padsToEven || TailOf(*layout) == signature::kTailPadded;
        }
    return rule;
}

// Two EXIF layouts agree when they do but for their ends, and the file's end does not contradict
// what the model's exemplars show of padding.
bool LayoutsAgree(std::string_view file, std::string_view exemplar, const TailRule& rule) {
    const std::string_view fileTail = TailOf(file);
    const std::string_view exemplarTail = TailOf(exemplar);
    if (file.substr(0, file.size() - fileTail.size()) !=
        exemplar.substr(0, exemplar.size() - exemplarTail.size()))
        return false;
    // An even tail is never rejected. A padded file is rejected if any exemplar left its EXIF odd,
    // and an odd file if any exemplar padded.
    return !(fileTail == signature::kTailPadded && rule.leavesOdd) &&
           !(fileTail == signature::kTailOdd && rule.padsToEven);
}

// The groups of `file` whose value `exemplar` does not share; a group either lacks counts.
std::vector<std::string> DifferingGroups(const HeaderSignature& file, const HeaderSignature& exemplar,
                                         const TailRule& rule) {
    std::vector<std::string> differing;
    for (const SignatureGroup& group : file.groups) {
        const std::string* other = GroupValue(exemplar, group.name);
        const bool agrees =
            other != nullptr && (group.name == kGroupExifLayout ? LayoutsAgree(group.value, *other, rule)
                                                                : *other == group.value);
        if (!agrees) differing.push_back(group.name);
    }
    // Groups only the exemplar has are appended after the file's own, so they come last in the
    // list of differences.
    for (const SignatureGroup& group : exemplar.groups)
        if (GroupValue(file, group.name) == nullptr) differing.push_back(group.name);
    return differing;
}

bool TablesAgree(const std::vector<std::string>& differing) {
    return std::none_of(differing.begin(), differing.end(),
                        [](const std::string& name) { return IsTableGroup(name); });
}

// A long group value shown around the place where it first differs from the other.
std::string Shortened(const std::string& value, const std::string& other) {
    // Example: a 200-character value whose first difference is at 100 gives from 76 and shows
    // characters 76 to 147, marked "…" at both ends. A difference at 10 gives from 0 and only a
    // trailing "…".
    if (value.size() <= kShownCharacters) return value;
    const auto firstDifference = static_cast<size_t>(
        std::mismatch(value.begin(), value.end(), other.begin(), other.end()).first - value.begin());
    const size_t from = firstDifference > kShownBefore ? firstDifference - kShownBefore : 0;
    std::string shown = value.substr(from, kShownCharacters);
    if (from > 0) shown = "…" + shown;
    if (from + kShownCharacters < value.size()) shown += "…";
    return shown;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text.append(text.empty() ? "" : ", ").append(name);
    return text;
}

// The comparison, and which exemplar of the set is the closest (none when the set is empty).
std::pair<ExemplarComparison, const Exemplar*> Compared(const HeaderSignature& signature,
                                                        const ExemplarSet& exemplars) {
    ExemplarComparison comparison;
    comparison.library = exemplars.library;
    comparison.problem = exemplars.problem;
    comparison.make = signature.make;
    comparison.model = signature.model;
    comparison.compared = static_cast<int64_t>(exemplars.ofModel.size());
    // Rank: a full match first, then tables agreeing, then the fewest differing groups.
    std::optional<std::pair<int, size_t>> best;
    const Exemplar* closest = nullptr;
    const TailRule tail = LibraryTail(exemplars);
    for (const Exemplar& exemplar : exemplars.ofModel) {
        std::vector<std::string> differing = DifferingGroups(signature, exemplar.signature, tail);
        const bool tables = TablesAgree(differing);
        // These flags cover every exemplar, not just the closest. Because agreeing tables rank
        // first, the closest exemplar agrees in its tables whenever any exemplar does.
        comparison.tablesMatched = comparison.tablesMatched || tables;
        comparison.matched = comparison.matched || differing.empty();
        const std::pair<int, size_t> rank{tables ? 0 : 1, differing.size()};
        if (best && *best <= rank) continue;
        best = rank;
        closest = &exemplar;
        comparison.closest = exemplar;
        // The copy keeps the exemplar's id and file name but not its groups. The pointer into
        // exemplars.ofModel stays valid only while the set lives.
        comparison.closest->signature.groups.clear();
        comparison.differingGroups = std::move(differing);
    }
    return {std::move(comparison), closest};
}

} // namespace

ExemplarComparison CompareWithExemplars(const HeaderSignature& signature, const ExemplarSet& exemplars) {
    return Compared(signature, exemplars).first;
}

Findings ExemplarFindings(const HeaderSignature& signature, const ExemplarSet& exemplars) {
    const auto [comparison, closestExemplar] = Compared(signature, exemplars);
    // The checks run in this order: an unreadable library, then no camera named, then no exemplar
    // of the model; each returns a single undecided finding.
    if (!comparison.problem.empty())
        return {StatusFinding("further.exemplars.library-unreadable", kStatusUncertain)
                    .With("library", comparison.library)
                    .With("problem", comparison.problem)};
    if (signature.make.empty() && signature.model.empty())
        return {StatusFinding("further.exemplars.no-camera", kStatusUncertain)
                    .With("library", comparison.library)};
    if (closestExemplar == nullptr)
        return {StatusFinding("further.exemplars.no-exemplar", kStatusUncertain)
                    .With("make", signature.make)
                    .With("model", signature.model)
                    .With("library", comparison.library)};
    // closest is set here, because the loop assigns it whenever it assigns the pointer.
    const Exemplar& closest = *comparison.closest;
    if (comparison.matched)
        return {StatusFinding("further.exemplars.match", kStatusPass)
                    .With("exemplarId", closest.id)
                    .With("exemplarFile", closest.fileName)
                    .With("exemplarsCompared", comparison.compared)
                    .With("groupsCompared", static_cast<int64_t>(signature.groups.size()))};
    Findings findings;
    const HeaderSignature& exemplar = closestExemplar->signature;
    // Each differing group becomes a note, with "absent" standing for the side that lacks the
    // group.
    for (const std::string& name : comparison.differingGroups) {
        const std::string* mine = GroupValue(signature, name);
        const std::string* theirs = GroupValue(exemplar, name);
        const std::string value = mine ? *mine : "absent";
        const std::string against = theirs ? *theirs : "absent";
        findings.push_back(NoteFinding("further.exemplars.group-differs")
                               .With("group", name)
                               .With("value", Shortened(value, against))
                               .With("against", Shortened(against, value))
                               .With("exemplarFile", closest.fileName));
    }
    // Agreeing tables with a differing layout is judged highly suspected; differing tables may
    // only mean other settings, so that case stays uncertain.
    const char* rule =
        comparison.tablesMatched ? "further.exemplars.layout-differs" : "further.exemplars.settings-differ";
    findings.push_back(
        StatusFinding(rule, comparison.tablesMatched ? kStatusHighlySuspected : kStatusUncertain)
            .With("groups", Joined(comparison.differingGroups))
            .With("exemplarId", closest.id)
            .With("exemplarFile", closest.fileName)
            .With("exemplarsCompared", comparison.compared)
            .With("model", signature.model));
    return findings;
}

} // namespace pellvane
