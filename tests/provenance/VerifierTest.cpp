// The verifier over whole files built in code: signatures and signers, the hard binding, the
// faults of a store's structure, and the budgets that cut a verification short.

#include "provenance/ContentCredentials.h"
#include "provenance/Jumbf.h"
#include "provenance/ManifestBuilder.h"
#include "provenance/TestSigner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pellvane::provenance;
using namespace pellvane::provenance::testing;

namespace {

// A fixed validation time that all trust checks are judged against, so that certificate validity
// windows give the same result whatever the clock reads.
constexpr int64_t kValidationTime = 1796083200; // 2026-12-01

// Matches a code of any kind, whether success, information or failure.
bool HasCode(const ContentCredentials& credentials, std::string_view code) {
    return std::any_of(credentials.status.begin(), credentials.status.end(),
                       [&](const StatusEntry& entry) { return entry.code == code; });
}

// Keeps the order in which the verifier reported the failures, so comparing with EXPECT_EQ checks
// both the set of codes and the order.
std::vector<std::string> FailureCodes(const ContentCredentials& credentials) {
    std::vector<std::string> codes;
    for (const StatusEntry& entry : credentials.status)
        if (entry.kind == StatusKind::Failure) codes.push_back(entry.code);
    return codes;
}

class SignedFiles : public ::testing::Test {
  protected:
    // Writes only this signer's root into the test's temp folder as the single anchor. A signer
    // with a different root is then untrusted.
    TrustSettings Anchored(const cTestSigner& signer) {
        TrustSettings trust;
        trust.anchorFiles = {signer.WriteRoot(folder_.Path())};
        trust.validationTime = kValidationTime;
        return trust;
    }
    // The lambda captures the signer by reference, so the signer must outlive every build made
    // from this spec.
    static ManifestSpec SignedBy(const cTestSigner& signer, int claimVersion = 2) {
        ManifestSpec spec;
        spec.claimVersion = claimVersion;
        spec.sign = [&signer](const Bytes& claim) { return signer.Sign(claim); };
        return spec;
    }
    pellvane::test::ScopedTempFolder folder_;
};

} // namespace

// Runs six combinations, three key kinds times two claim versions. Each one gets a fresh signer
// and anchors only that signer's own root.
TEST_F(SignedFiles, EachAlgorithmAndClaimVersionVerifiesAsTrusted) {
    for (KeyKind key : {KeyKind::Ec, KeyKind::Rsa, KeyKind::Ed25519})
        for (int version : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << "key " << static_cast<int>(key) << " claim v" << version);
            // Only the key kind changes here; the default validity window encloses
            // kValidationTime.
            const cTestSigner signer(SignerOptions{.key = key});
            const auto credentials =
                VerifyContentCredentials(BuildJpeg(SignedBy(signer, version)), Anchored(signer));
            EXPECT_EQ(FailureCodes(credentials), std::vector<std::string>{});
            EXPECT_EQ(credentials.state, ValidationState::Trusted);
            EXPECT_TRUE(HasCode(credentials, "claimSignature.validated"));
            EXPECT_TRUE(HasCode(credentials, "assertion.dataHash.match"));
            ASSERT_EQ(credentials.manifests.size(), 1u);
            EXPECT_EQ(credentials.manifests[0].claimVersion, version);
            // The chain holds two certificates, the signer and the root, both taken from x5chain.
            EXPECT_EQ(credentials.manifests[0].chain.size(), 2u);
            // With no time-stamp, the reported validation time is kValidationTime itself,
            // formatted as UTC.
            EXPECT_EQ(credentials.trust.validationTime, "2026-12-01T00:00:00Z");
        }
}

TEST_F(SignedFiles, EachFaultGivesItsFailureCode) {
    const cTestSigner signer;
    // notAfter one second before kValidationTime, so the signer has just expired at validation.
    const cTestSigner expired(SignerOptions{.notAfter = kValidationTime - 1});
    const cTestSigner notYetValid(SignerOptions{.notBefore = kValidationTime + 1});
    // The signer's certificate carries CA:TRUE and keyCertSign instead of digitalSignature.
    const cTestSigner authority(SignerOptions{.signerIsCa = true});
    const cTestSigner withoutChain(SignerOptions{.withX5chain = false});

    Bytes pixelsChanged = BuildJpeg(SignedBy(signer));
    // Flips one bit in the fourth byte from the end of the file, so the bytes covered by the data
    // hash no longer match.
    pixelsChanged[pixelsChanged.size() - 4] ^= 0x01;
    ManifestSpec claimChanged = SignedBy(signer);
    // The claim is taken by value, so only the copy handed to Sign changes. The stored claim then
    // differs from what was signed.
    claimChanged.sign = [&signer](Bytes claim) {
        claim.back() ^= 0x01;
        return signer.Sign(claim);
    };
    ManifestSpec headerExcluded = SignedBy(signer);
    // The case below names this exclusion as lying outside the store's segments, and it leads to a
    // data hash mismatch.
    headerExcluded.exclusion = {0, 2};
    ManifestSpec noBinding = SignedBy(signer);
    noBinding.dataHash = false;

    // anchor is a reference, so the signers declared above must outlive the cases array.
    const struct {
        const char* name;
        Bytes file;
        const cTestSigner& anchor;
        std::vector<std::string> failures;
        ValidationState state;
    } cases[] = {
        {"pixels changed", pixelsChanged, signer, {"assertion.dataHash.mismatch"}, ValidationState::Invalid},
        {"claim changed after signing",
         BuildJpeg(claimChanged),
         signer,
         {"claimSignature.mismatch"},
         ValidationState::Invalid},
        {"unknown root",
         BuildJpeg(SignedBy(signer)),
         expired,
         {"signingCredential.untrusted"},
         ValidationState::Valid},
        {"expired signer",
         BuildJpeg(SignedBy(expired)),
         expired,
         {"signingCredential.expired"},
         ValidationState::Invalid},
        {"signer not yet valid",
         BuildJpeg(SignedBy(notYetValid)),
         notYetValid,
         {"signingCredential.expired"},
         ValidationState::Invalid},
        {"signer is a CA",
         BuildJpeg(SignedBy(authority)),
         authority,
         {"signingCredential.invalid"},
         ValidationState::Invalid},
        {"no certificate",
         BuildJpeg(SignedBy(withoutChain)),
         withoutChain,
         {"signingCredential.invalid"},
         ValidationState::Invalid},
        {"an exclusion outside the store's segments",
         BuildJpeg(headerExcluded),
         signer,
         {"assertion.dataHash.mismatch"},
         ValidationState::Invalid},
        {"no hard binding",
         BuildJpeg(noBinding),
         signer,
         {"claim.hardBindings.missing"},
         ValidationState::Invalid},
    };
    // Each case is verified against its own anchor, and the failure codes must match exactly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto credentials = VerifyContentCredentials(c.file, Anchored(c.anchor));
        EXPECT_EQ(FailureCodes(credentials), c.failures);
        EXPECT_EQ(credentials.state, c.state);
    }
}

TEST_F(SignedFiles, StapledOcspResponsesDecideRevocation) {
    const struct {
        const char* name;
        SignerOptions options;
        std::string code;
        ValidationState state;
    } cases[] = {
        {"none stapled", SignerOptions{}, "signingCredential.ocsp.skipped", ValidationState::Trusted},
        {"good", SignerOptions{.ocsp = Stapled::Good}, "signingCredential.ocsp.notRevoked",
         ValidationState::Trusted},
        {"revoked before the validation time", SignerOptions{.ocsp = Stapled::Revoked},
         "signingCredential.ocsp.revoked", ValidationState::Invalid},
        {"revoked after the validation time",
         SignerOptions{.ocsp = Stapled::Revoked, .revokedAt = kValidationTime + 60},
         "signingCredential.ocsp.notRevoked", ValidationState::Trusted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cTestSigner signer(c.options);
        const auto credentials = VerifyContentCredentials(BuildJpeg(SignedBy(signer)), Anchored(signer));
        EXPECT_TRUE(HasCode(credentials, c.code));
        EXPECT_EQ(credentials.state, c.state);
    }
}

TEST_F(SignedFiles, ATrustedTimeStampDatesTheSignature) {
    // Expiry falls before kValidationTime. Without a usable stamp the signer is therefore expired,
    // and only a stamp earlier than the expiry keeps it in date.
    constexpr std::time_t kExpiry = 1760000000; // 2025-10-09, before the validation time
    // The stamp time lies before kExpiry, so a stamp that the verifier accepts dates the signature
    // inside the certificate's window.
    constexpr std::time_t kStamped = 1750000000;
    enum class TsaList { OfTheAuthority, WithoutTheAuthority, None };
    const struct {
        const char* name;
        Stamp stamp;
        int claimVersion;
        TsaList list;
        std::vector<std::string> failures;
        std::string stampCode;
    } cases[] = {
        {"v2 token from a listed authority",
         Stamp::Matching,
         2,
         TsaList::OfTheAuthority,
         {},
         "timeStamp.trusted"},
        {"v1 response from a listed authority",
         Stamp::Matching,
         1,
         TsaList::OfTheAuthority,
         {},
         "timeStamp.trusted"},
        {"an authority off the list",
         Stamp::Matching,
         2,
         TsaList::WithoutTheAuthority,
         {"signingCredential.expired"},
         "timeStamp.untrusted"},
        {"no list of authorities", Stamp::Matching, 2, TsaList::None, {}, "timeStamp.untrusted"},
        {"a token over other bytes",
         Stamp::OverOtherBytes,
         2,
         TsaList::OfTheAuthority,
         {"signingCredential.expired"},
         "timeStamp.mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cTestSigner signer(SignerOptions{
            .notAfter = kExpiry, .stamp = c.stamp, .stampTime = kStamped, .claimVersion = c.claimVersion});
        TrustSettings trust = Anchored(signer);
        if (c.list == TsaList::OfTheAuthority)
            trust.timeStampAnchorFiles = {signer.WriteTimeStampRoot(folder_.Path())};
        // Lists the signer's root as the only TSA anchor. The TSA chains to a different root, so
        // the authority is off the list.
        if (c.list == TsaList::WithoutTheAuthority) trust.timeStampAnchorFiles = trust.anchorFiles;
        const auto credentials = VerifyContentCredentials(BuildJpeg(SignedBy(signer, c.claimVersion)), trust);
        EXPECT_EQ(FailureCodes(credentials), c.failures);
        EXPECT_TRUE(HasCode(credentials, c.stampCode));
        // Cases with no expected failures are the ones where the stamp time is taken. The
        // validation time then becomes the stamp time and timeStampTime is set. Otherwise the
        // validation time stays at kValidationTime.
        const bool dated = c.failures.empty();
        EXPECT_EQ(credentials.trust.validationTime, dated ? "2025-06-15T15:06:40Z" : "2026-12-01T00:00:00Z");
        EXPECT_EQ(credentials.manifests.front().timeStampTime.has_value(), dated);
    }
}

TEST_F(SignedFiles, IngredientManifestsAreFollowedThroughTheirHash) {
    const cTestSigner signer;
    ManifestSpec parentSpec = SignedBy(signer);
    parentSpec.label = "urn:c2pa:parent";
    // The parent manifest is built on its own and then parsed again. Its claim's CBOR payload
    // gives exactly the bytes that an ingredient's hash must cover.
    const Bytes parent = BuildManifest(parentSpec, 0);
    const JumbfParse parsed = ParseJumbf(parent);
    const auto claimPayload = parsed.root.Child("c2pa.claim.v2")->Content("cbor")->payload;
    const Bytes parentClaim(claimPayload.begin(), claimPayload.end());
    // Builds an ingredient assertion whose activeManifest is a hashed URI. Each case varies the
    // URL or the hash.
    auto ingredient = [](std::string_view url, const Bytes& hash) {
        return CborMap({{"title", CborText("parent.jpg")},
                        {"relationship", CborText("parentOf")},
                        {"activeManifest", CborMap({{"url", CborText(url)}, {"hash", CborBytes(hash)}})}});
    };
    const struct {
        const char* name;
        Bytes assertion;
        std::vector<std::string> failures;
    } cases[] = {
        {"present and matching", ingredient("self#jumbf=/c2pa/urn:c2pa:parent", Sha256(parentClaim)), {}},
        {"absent from the store",
         ingredient("self#jumbf=/c2pa/urn:c2pa:absent", Sha256(parentClaim)),
         {"ingredient.manifest.missing"}},
        {"changed since it was hashed",
         ingredient("self#jumbf=/c2pa/urn:c2pa:parent", Sha256({1})),
         {"ingredient.manifest.mismatch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManifestSpec spec = SignedBy(signer);
        // Places the parent in the same store ahead of the active manifest, so a self#jumbf URL
        // can reach it by label.
        spec.earlierManifests = {parent};
        spec.assertions = {{"c2pa.ingredient.v3", c.assertion}};
        const auto credentials = VerifyContentCredentials(BuildJpeg(spec), Anchored(signer));
        EXPECT_EQ(FailureCodes(credentials), c.failures);
        ASSERT_EQ(credentials.manifests.front().ingredients.size(), 1u);
        EXPECT_EQ(credentials.manifests.front().ingredients[0].title, "parent.jpg");
        // A missing or mismatched parent is not followed, so only the active manifest is reported.
        // A matching parent adds a second manifest.
        ASSERT_EQ(credentials.manifests.size(), c.failures.empty() ? 2u : 1u);
        if (!c.failures.empty()) continue;
        EXPECT_TRUE(HasCode(credentials, "ingredient.manifest.validated"));
        EXPECT_EQ(credentials.manifests[1].label, "urn:c2pa:parent");
        EXPECT_EQ(credentials.manifests[1].chain.size(), 2u); // its signer named, though not judged
    }
}

TEST(ManifestStructure, EachFaultOfTheStoreGivesItsFailureCode) {
    // A c2pa store with no children at all, carried in one APP11 segment.
    const Bytes noManifest = JpegWith(App11Segments(Superbox("c2pa", {}), 1000));
    const Bytes noClaim = JpegWith(
        App11Segments(Superbox("c2pa", {Superbox("urn:c2pa:x", {Superbox("c2pa.assertions", {})})}), 1000));
    const Bytes claimNotAMap = JpegWith(App11Segments(
        Superbox("c2pa", {Superbox("urn:c2pa:x", {CborAssertion("c2pa.claim.v2", CborArray({}))})}), 1000));
    ManifestSpec unsigned_;
    ManifestSpec notCose;
    // Returns a two-element CBOR array with no 0xD2 tag, not a COSE_Sign1.
    notCose.sign = [](const Bytes&) { return CborArray({CborBytes({}), CborMap({})}); };
    ManifestSpec missingAssertion;
    missingAssertion.assertions = {{"c2pa.actions.v2", CborMap({})}};
    Bytes withMissing = BuildJpeg(missingAssertion);
    const std::string label = "c2pa.actions.v2";
    // Finds the first occurrence of the label in the file. Offset 5 is the letter after "c2pa.",
    // and it is replaced there.
    auto at = std::search(withMissing.begin(), withMissing.end(), label.begin(), label.end());
    *(at + 5) = 'X'; // the box's label no longer matches the claim's reference
    const struct {
        const char* name;
        Bytes file;
        std::string code;
    } cases[] = {
        {"a store without manifests", noManifest, "claim.missing"},
        {"a manifest without claim", noClaim, "claim.missing"},
        {"a claim that is no map", claimNotAMap, "claim.malformed"},
        {"an unsigned claim", BuildJpeg(unsigned_), "claimSignature.missing"},
        {"a signature that is no COSE_Sign1", BuildJpeg(notCose), "claimSignature.mismatch"},
        {"an assertion the claim names but the store lacks", withMissing, "assertion.missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty trust settings suffice, because each of these faults is judged on structure alone.
        const auto credentials = VerifyContentCredentials(c.file, {});
        EXPECT_TRUE(credentials.present);
        EXPECT_TRUE(HasCode(credentials, c.code));
        EXPECT_EQ(credentials.state, ValidationState::Invalid);
    }
    // A JPEG without any APP11 segment has no credentials, so present is false.
    EXPECT_FALSE(VerifyContentCredentials(JpegWith({}), {}).present);
}

TEST(ManifestStructure, BudgetsCutTheVerificationWithTheirFigures) {
    ManifestSpec manyAssertions;
    // 5001 assertions, one more than the 5000 budget.
    for (int i = 0; i < 5001; ++i)
        manyAssertions.assertions.push_back({std::string("a").append(std::to_string(i)), CborMap({})});
    ManifestSpec deepAssertion;
    // Each 0x81 opens a CBOR array of one item, and a final 0x01 closes the chain. That gives 40
    // levels of nesting against a budget of 32.
    Bytes deep(40, 0x81);
    deep.push_back(0x01);
    deepAssertion.assertions = {{"c2pa.actions.v2", CborMap({{"actions", deep}})}};
    ManifestSpec manyDataHashes;
    for (int i = 1; i <= 8; ++i)
        manyDataHashes.assertions.push_back(
            {std::string("c2pa.hash.data__").append(std::to_string(i)), CborMap({})});
    // One cbor box wrapped in 20 superboxes, and then in the c2pa store. That is deeper than the
    // box budget of 16.
    Bytes deepBoxes = Box("cbor", {0xA0});
    for (int i = 0; i < 20; ++i)
        deepBoxes = Superbox("level", {deepBoxes});
    const struct {
        const char* name;
        Bytes file;
        std::string rule;
        int64_t limit;
    } cases[] = {
        {"assertions", BuildJpeg(manyAssertions), "provenance.budget.assertions", 5000},
        {"data hashes", BuildJpeg(manyDataHashes), "provenance.budget.dataHashes", 8},
        {"CBOR nesting", BuildJpeg(deepAssertion), "provenance.budget.cborDepth.actions", 32},
        {"box nesting", JpegWith(App11Segments(Superbox("c2pa", {deepBoxes}), 1000)),
         "provenance.budget.boxDepth", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto credentials = VerifyContentCredentials(c.file, {});
        // Each file must trip exactly one budget. The cut's second fact carries the limit that was
        // crossed.
        ASSERT_EQ(credentials.cuts.size(), 1u);
        EXPECT_EQ(credentials.cuts[0].rule, c.rule);
        ASSERT_EQ(credentials.cuts[0].facts.size(), 2u);
        EXPECT_EQ(credentials.cuts[0].facts[1].value, pellvane::Fact::Value{c.limit});
        EXPECT_EQ(credentials.state, ValidationState::Invalid);
    }
}

TEST(ManifestStructure, AManifestStoreNamedInXmpIsReportedAndNeverFetched) {
    // An XMP APP1 packet: the XMP namespace, a NUL, then a dcterms:provenance attribute naming a
    // remote store.
    const std::string packet =
        std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
        "<x:xmpmeta><rdf:Description dcterms:provenance=\"https://example.invalid/m.c2pa\"/>"
        "</x:xmpmeta>";
    const Bytes xmp =
        Concat({{0xFF, 0xE1}, BigEndian(packet.size() + 2, 2), Bytes(packet.begin(), packet.end())});
    const auto credentials = VerifyContentCredentials(JpegWith({xmp}), {});
    // The URL is only reported. The file still has no credentials, since nothing is fetched.
    EXPECT_FALSE(credentials.present);
    EXPECT_EQ(credentials.remoteManifest, "https://example.invalid/m.c2pa");
    EXPECT_EQ(VerifyContentCredentials(JpegWith({}), {}).remoteManifest, "");
    std::string local = packet;
    // Replaces the 30 characters of the remote URL with a self#jumbf reference, which is not
    // reported as a remote manifest.
    local.replace(local.find("https://example.invalid/m.c2pa"), 30, "self#jumbf=/c2pa/urn:c2pa:x/c2pa.claim");
    const Bytes localXmp =
        Concat({{0xFF, 0xE1}, BigEndian(local.size() + 2, 2), Bytes(local.begin(), local.end())});
    EXPECT_EQ(VerifyContentCredentials(JpegWith({localXmp}), {}).remoteManifest, "");
}
