// Hashed URIs, the hard binding to the file's bytes and the manifests of ingredients.

#include "provenance/ManifestChecks.h"

#include <algorithm>
#include <array>

namespace pellvane::provenance {

namespace {

// Absent items and items that IsText rejects both give an empty string, so chained Find lookups
// need no null checks and a missing field reads like an empty one.
std::string TextOf(const CborItem* item) {
    return item && item->IsText() ? item->Text() : std::string();
}

// Lengths are compared first, so a digest never matches a stored hash of a different length, even
// when one is a prefix of the other.
bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text, so a text shorter than the prefix compares shorter and yields
    // false.
    return text.substr(0, prefix.size()) == prefix;
}

// Collects the hashed-URI entries of the three lists in this order, keeping duplicates. A key that
// is absent or not an array is skipped. The pointers point into claim and live only as long as it
// does.
std::vector<const CborItem*> AssertionReferences(const CborItem& claim) {
    std::vector<const CborItem*> references;
    for (const char* key : {"assertions", "created_assertions", "gathered_assertions"})
        if (const CborItem* list = claim.Find(key); list && list->kind == CborItem::Kind::Array)
            for (const CborItem& item : list->items)
                references.push_back(&item);
    return references;
}

// A hashed URI covers the superbox it names without the superbox's own header: its description
// box and content boxes.
std::span<const uint8_t> HashedSpan(const JumbfBox& box) {
    return box.payload;
}

bool IsUpdateManifest(const JumbfBox& manifest) {
    // Only the first four bytes of the manifest's uuid are compared, so the uuid must hold at
    // least four.
    static constexpr std::array<uint8_t, 4> kUpdateType{'c', '2', 'u', 'm'};
    return std::equal(kUpdateType.begin(), kUpdateType.end(), manifest.uuid.begin());
}

// Accepts the bare label, instance-suffixed labels such as "c2pa.ingredient__2", and versioned
// ones such as "c2pa.ingredient.v3__1" through the ".v" prefix.
bool IsIngredient(std::string_view label) {
    return label == "c2pa.ingredient" || StartsWith(label, "c2pa.ingredient__") ||
           StartsWith(label, "c2pa.ingredient.v");
}

// Cuts at the first "__": "c2pa.hash.data__2" gives "c2pa.hash.data". find returns npos when there
// is no suffix, and substr then keeps the whole label.
std::string BaseLabel(std::string_view label) {
    const size_t suffix = label.find("__");
    return std::string(label.substr(0, suffix));
}

} // namespace

// Each reference is resolved, hashed and reported on its own, so one bad assertion does not stop
// the rest. Non-ingredient boxes enter run.assertions only after their hash matches. At the end, a
// claim that binds no bytes is reported.
void cStoreVerifier::CheckAssertions(ManifestRun& run, const CborItem& claim) {
    const auto references = AssertionReferences(claim);
    // The budget is checked before anything is resolved. Too many references rejects the whole
    // claim with a single general.error and no status per assertion.
    if (static_cast<int64_t>(references.size()) > kProvenanceBudgets.maxAssertions) {
        Cut("assertions", static_cast<int64_t>(references.size()), kProvenanceBudgets.maxAssertions);
        return Add(run, "general.error", StatusKind::Failure, "Too many assertions to verify.", Url(run, ""));
    }
    bool hardBinding = false;
    for (const CborItem* reference : references) {
        const std::string target = TextOf(reference->Find("url"));
        const CborItem* hash = reference->Find("hash");
        const JumbfBox* box = Resolve(run, target);
        // Strips as many characters as "self#jumbf=" has, with min guarding short targets.
        // "self#jumbf=/c2pa/m/c2pa.assertions/x" keeps "/c2pa/m/c2pa.assertions/x" and is reported
        // as an absolute URL, while a relative remainder goes through Url(run, ...).
        std::string path = target.substr(std::min(target.size(), std::string_view("self#jumbf=").size()));
        const std::string url = StartsWith(path, "/") ? "self#jumbf=" + path : Url(run, path);
        // An unresolved reference is reported and skipped, so it never counts as a hard binding.
        if (!box) {
            Add(run, "assertion.missing", StatusKind::Failure,
                "The claim names an assertion that is missing: " + target, url);
            continue;
        }
        // Ingredients are followed even when their own hash fails, to report what they name.
        if (IsIngredient(box->label)) run.assertions.emplace_back(box->label, box);
        std::string alg = TextOf(reference->Find("alg"));
        // A reference without its own alg falls back to the claim-level algorithm in run.alg.
        if (alg.empty()) alg = run.alg;
        const auto digest = Digest(alg, HashedSpan(*box));
        if (!digest) {
            Add(run, "algorithm.unsupported", StatusKind::Failure, "Unknown hash algorithm " + alg, url);
            continue;
        }
        // A missing hash, a hash that is not a byte string, and a digest of another length all
        // report as a mismatch.
        if (!hash || !hash->IsBytes() || !SameBytes(*digest, hash->Data())) {
            Add(run, "assertion.hashedURI.mismatch", StatusKind::Failure,
                "The hash does not match the assertion: " + target, url);
            continue;
        }
        Add(run, "assertion.hashedURI.match", StatusKind::Success,
            "The hash matches the assertion: " + target, url);
        // An ingredient was already added before its hash was checked; this test keeps it from
        // being added twice.
        if (!IsIngredient(box->label)) run.assertions.emplace_back(box->label, box);
        const std::string base = BaseLabel(box->label);
        // hardBinding is set on the hash match alone, even when CheckDataHash later reports a
        // mismatch or the run is not active.
        if (base == "c2pa.hash.data") {
            hardBinding = true;
            // dataHashes_ is a member, so the limit covers every active run of this verifier, not
            // just this claim. Returning here leaves the later references unchecked and skips the
            // missing-binding test.
            if (run.active && ++dataHashes_ > kProvenanceBudgets.maxDataHashes) {
                Cut("dataHashes", dataHashes_, kProvenanceBudgets.maxDataHashes);
                return Add(run, "general.error", StatusKind::Failure, "Too many data hashes to verify.", url);
            }
            if (run.active) CheckDataHash(run, *box, url);
        }
        // These other binding labels are credited on their hashed-URI match alone; their content
        // is not checked here.
        hardBinding |= base == "c2pa.hash.bmff" || base == "c2pa.hash.bmff.v2" ||
                       base == "c2pa.hash.bmff.v3" || base == "c2pa.hash.boxes" ||
                       base == "c2pa.hash.collection.data";
        // Actions and thumbnails are read only from assertions whose hash matched.
        if (base == "c2pa.actions" || base == "c2pa.actions.v2") ReadActions(run, *box);
        // Compared against the full label, so suffixed instances such as "__1" are read too.
        if (StartsWith(box->label, "c2pa.thumbnail.claim"))
            ReadThumbnail(*box, run.manifest.thumbnail, run.manifest.thumbnailFormat);
    }
    // An update manifest (JUMBF type "c2um") binds nothing of its own: its ingredient does.
    if (run.active && !hardBinding && !IsUpdateManifest(*run.box))
        Add(run, "claim.hardBindings.missing", StatusKind::Failure, "The claim binds no bytes of the file.",
            Url(run, ""));
}

// Each action appends its name in order, or an empty string when "action" is not text. A later
// nonempty digitalSourceType replaces an earlier one, so the last one wins. Missing content or a
// failed decode leaves the manifest unchanged.
void cStoreVerifier::ReadActions(ManifestRun& run, const JumbfBox& box) {
    const JumbfBox* content = box.Content("cbor");
    const auto decoded = content ? Decode(content->payload, "actions") : std::nullopt;
    const CborItem* actions = decoded ? decoded->Find("actions") : nullptr;
    if (!actions || actions->kind != CborItem::Kind::Array) return;
    for (const CborItem& action : actions->items) {
        run.manifest.actions.push_back(TextOf(action.Find("action")));
        if (const std::string source = TextOf(action.Find("digitalSourceType")); !source.empty())
            run.manifest.digitalSourceType = source;
    }
}

void cStoreVerifier::ReadThumbnail(const JumbfBox& box, std::vector<uint8_t>& bytes, std::string& format) {
    // Each output is left untouched when its box is absent, so values set before survive. The
    // format skips the first payload byte and stops at the first zero byte, or takes the rest when
    // there is none. A payload of one byte or less leaves the format unchanged.
    if (const JumbfBox* data = box.Content("bidb")) bytes.assign(data->payload.begin(), data->payload.end());
    if (const JumbfBox* description = box.Content("bfdb"); description && description->payload.size() > 1) {
        const auto text = description->payload.subspan(1);
        format.assign(text.begin(), std::find(text.begin(), text.end(), uint8_t{0}));
    }
}

// The JPEG rule of the hard binding: the exclusions cover the APP11 segments of the manifest store
// and nothing else, so that no other byte of the file escapes the hash.
void cStoreVerifier::CheckDataHash(ManifestRun& run, const JumbfBox& assertion, const std::string& url) {
    // The steps are: decode the assertion, validate its exclusions, merge adjacent store segments,
    // require every exclusion to lie inside one merged range, hash the file without the
    // exclusions, and compare the result with the stored hash.
    const JumbfBox* content = assertion.Content("cbor");
    const auto decoded = content ? Decode(content->payload, "dataHash") : std::nullopt;
    const CborItem* expected = decoded ? decoded->Find("hash") : nullptr;
    if (!expected || !expected->IsBytes())
        return Add(run, "assertion.dataHash.malformed", StatusKind::Failure, "The data hash does not decode.",
                   url);
    // With no exclusions array, excluded stays empty and the whole file is hashed.
    std::vector<std::pair<int64_t, int64_t>> excluded;
    if (const CborItem* exclusions = decoded->Find("exclusions");
        exclusions && exclusions->kind == CborItem::Kind::Array) {
        if (static_cast<int64_t>(exclusions->items.size()) > kProvenanceBudgets.maxExclusions) {
            Cut("exclusions", static_cast<int64_t>(exclusions->items.size()),
                kProvenanceBudgets.maxExclusions);
            return Add(run, "general.error", StatusKind::Failure, "Too many exclusions.", url);
        }
        for (const CborItem& range : exclusions->items) {
            // Integer() is nullopt for non-integers and for values beyond int64, so those fields
            // fail like missing ones.
            const auto start = range.Find("start") ? range.Find("start")->Integer() : std::nullopt;
            const auto length = range.Find("length") ? range.Find("length")->Integer() : std::nullopt;
            if (!start || !length || *start < 0 || *length < 0)
                return Add(run, "assertion.dataHash.malformed", StatusKind::Failure,
                           "An exclusion is malformed.", url);
            excluded.emplace_back(*start, *length);
        }
    }
    // Segments that follow each other form one range an exclusion may cover as a whole.
    std::vector<FileRange> ranges;
    // Only a segment that starts exactly where the previous range ends is merged, in list order.
    // Segments {100,50}, {150,20} and {300,10} become ranges {100,70} and {300,10}.
    for (const FileRange& segment : segments_)
        if (!ranges.empty() && ranges.back().start + ranges.back().length == segment.start)
            ranges.back().length += segment.length;
        else
            ranges.push_back(segment);
    for (const auto& exclusion : excluded) {
        const auto start = exclusion.first;
        const auto length = exclusion.second;
        const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const FileRange& segment) {
            // Written as length <= end - start so that start + length cannot overflow. Against
            // {100,70}, start 120 with length 50 fits (50 <= 50) and length 51 does not. A
            // zero-length exclusion at 170 also fits.
            return start >= segment.start && length <= segment.start + segment.length - start;
        });
        if (!inside)
            return Add(run, "assertion.dataHash.mismatch", StatusKind::Failure,
                       "The data hash excludes bytes outside the manifest store's segments.", url);
    }
    std::string alg = TextOf(decoded->Find("alg"));
    if (alg.empty()) alg = run.alg;
    // The exclusions are passed as the assertion lists them, unmerged and in their order.
    const auto digest = HashRanges(alg, file_, excluded);
    if (!digest)
        return Add(run, "algorithm.unsupported", StatusKind::Failure, "Unknown hash algorithm " + alg, url);
    if (!SameBytes(*digest, expected->Data()))
        return Add(run, "assertion.dataHash.mismatch", StatusKind::Failure,
                   "The file's bytes do not match the hash.", url);
    Add(run, "assertion.dataHash.match", StatusKind::Success, "The file's bytes match the hash.", url);
}

// count is local, so the ingredient budget applies per manifest run. An ingredient whose CBOR does
// not decode is skipped without a status and without an entry in the manifest.
void cStoreVerifier::CheckIngredients(ManifestRun& run, ContentCredentials& result) {
    int64_t count = 0;
    for (const auto& [label, box] : run.assertions) {
        if (!IsIngredient(label)) continue;
        if (++count > kProvenanceBudgets.maxIngredients) {
            Cut("ingredients", count, kProvenanceBudgets.maxIngredients);
            return Add(run, "general.error", StatusKind::Failure, "Too many ingredients to verify.",
                       Url(run, ""));
        }
        const JumbfBox* content = box->Content("cbor");
        const auto decoded = content ? Decode(content->payload, "ingredient") : std::nullopt;
        if (!decoded) continue;
        Ingredient ingredient;
        ingredient.title = TextOf(decoded->Find("dc:title"));
        // Each field prefers its "dc:" key and falls back to the plain key when that text is empty
        // or missing.
        if (ingredient.title.empty()) ingredient.title = TextOf(decoded->Find("title"));
        ingredient.format = TextOf(decoded->Find("dc:format"));
        if (ingredient.format.empty()) ingredient.format = TextOf(decoded->Find("format"));
        ingredient.relationship = TextOf(decoded->Find("relationship"));
        // "c2pa_manifest" is preferred, and "activeManifest" is used only when it is absent.
        const CborItem* reference = decoded->Find("c2pa_manifest");
        if (!reference) reference = decoded->Find("activeManifest");
        // The ingredient's own thumbnail is read here first. After verification, the inner
        // manifest's thumbnail fills it in only if this one is still empty.
        if (const CborItem* thumbnail = decoded->Find("thumbnail"))
            if (const JumbfBox* thumbnailBox = Resolve(run, TextOf(thumbnail->Find("url"))))
                ReadThumbnail(*thumbnailBox, ingredient.thumbnail, ingredient.thumbnailFormat);
        if (reference) CheckIngredientManifest(run, *reference, ingredient, result);
        run.manifest.ingredients.push_back(std::move(ingredient));
    }
}

void cStoreVerifier::CheckIngredientManifest(ManifestRun& run, const CborItem& reference,
                                             Ingredient& ingredient, ContentCredentials& result) {
    const std::string target = TextOf(reference.Find("url"));
    const std::string_view prefix = "self#jumbf=/c2pa/";
    // "self#jumbf=/c2pa/abc" gives the label "abc". A target without that prefix is kept whole.
    ingredient.manifestLabel = StartsWith(target, prefix) ? target.substr(prefix.size()) : target;
    const JumbfBox* manifest = Resolve(run, target);
    // Each failure is recorded in both the ingredient's and the run's status, with the manifest
    // label as its URL, and marks the ingredient invalid.
    auto fail = [&](std::string code, std::string explanation) {
        StatusEntry entry{std::move(code), StatusKind::Failure, std::move(explanation),
                          ingredient.manifestLabel};
        ingredient.status.push_back(entry);
        run.status.push_back(std::move(entry));
        ingredient.state = ValidationState::Invalid;
    };
    if (!manifest || !manifest->IsSuperbox())
        return fail("ingredient.manifest.missing", "The ingredient's manifest is not in the store.");
    std::string alg = TextOf(reference.Find("alg"));
    if (alg.empty()) alg = run.alg;
    // The reference hashes the ingredient manifest's claim, the exact bytes its signature covers.
    const JumbfBox* claim = manifest->Child("c2pa.claim.v2");
    if (!claim) claim = manifest->Child("c2pa.claim");
    const JumbfBox* claimContent = claim ? claim->Content("cbor") : nullptr;
    const CborItem* hash = reference.Find("hash");
    const auto digest = Digest(alg, claimContent ? claimContent->payload : HashedSpan(*manifest));
    if (!digest || !hash || !hash->IsBytes() || !SameBytes(*digest, hash->Data()))
        return fail("ingredient.manifest.mismatch", "The ingredient's manifest does not match its hash.");
    // Depth is checked only after the hash matched, so a reference that is both too deep and wrong
    // reports the mismatch.
    if (run.depth + 1 > kProvenanceBudgets.maxIngredientDepth) {
        Cut("ingredientDepth", run.depth + 1, kProvenanceBudgets.maxIngredientDepth);
        return fail("general.error", "The ingredients nest too deeply to verify.");
    }
    // visited_ is keyed by manifest label. A manifest named twice, or a cycle of references, is
    // verified once. Later references return here with no further status and no second entry in
    // result.manifests.
    if (!visited_.insert(manifest->label).second) return; // verified once already
    // The parent's signature covers this manifest through the hash above; its own claim, assertions
    // and ingredients are checked here.
    ManifestRun inner;
    inner.box = manifest;
    inner.depth = run.depth + 1;
    VerifyManifest(inner, result);
    // Only failures are passed up; the inner run's success entries are dropped with it.
    for (const StatusEntry& entry : inner.status)
        if (entry.kind == StatusKind::Failure) {
            ingredient.status.push_back(entry);
            run.status.push_back(entry);
        }
    // At this point ingredient.status holds only the failures copied above, so Valid means the
    // nested verification reported no failure.
    ingredient.state = ingredient.status.empty() ? ValidationState::Valid : ValidationState::Invalid;
    if (ingredient.status.empty()) {
        StatusEntry validated{"ingredient.manifest.validated", StatusKind::Success,
                              "The ingredient's manifest matches its hash and its checks hold.",
                              ingredient.manifestLabel};
        ingredient.status.push_back(validated);
        run.status.push_back(std::move(validated));
    }
    if (ingredient.thumbnail.empty()) {
        ingredient.thumbnail = inner.manifest.thumbnail;
        ingredient.thumbnailFormat = inner.manifest.thumbnailFormat;
    }
    result.manifests.push_back(std::move(inner.manifest));
}

} // namespace pellvane::provenance
