// Files signed in the test with our own C2PA test signer, read back by the verifier: valid,
// tampered, untrusted and expired signatures, each giving the state and the status code the
// C2PA specification defines (checked by hand against the reference implementation).

#include "provenance/ContentCredentials.h"
#include "support/C2paSigner.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace pellvane::provenance {
namespace {

using namespace pellvane::test::c2pa;

// A year counted as 365 days. Every validity window below is a multiple of it, placed around now.
constexpr std::time_t kYear = 365 * 24 * 3600;

// A test root, an intermediate, signers and a time-stamping authority, made once for all tests.
struct TestPki {
    // The clock is read once, when the suite builds TestPki. Every window and stamp time below is
    // relative to it, so the tests do not depend on the date they run.
    std::time_t now = std::time(nullptr);
    // Members are initialised in declaration order. root exists before intermediate takes its
    // address, and intermediate exists before the signers take theirs, so reordering these fields
    // would pass a pointer to a credential not yet built.
    Credential root = MakeCredential(
        {"Pellvane Test Root", KeyType::EcP256, nullptr, true, now - 10 * kYear, now + 10 * kYear, ""});
    Credential intermediate = MakeCredential(
        {"Pellvane Test Intermediate", KeyType::EcP256, &root, true, now - 9 * kYear, now + 9 * kYear, ""});
    // The signer's window of now ± 1 year lies inside the intermediate's ± 9 years, which lies
    // inside the root's ± 10 years, so the whole chain is in force at verification.
    Credential signer = MakeCredential({"Pellvane Test Signer", KeyType::EcP256, &intermediate, false,
                                        now - kYear, now + kYear, "emailProtection"});
    // Valid from now − 3 years to now − 2 years, under the same intermediate as signer. Only the
    // leaf's expiry sets it apart.
    Credential expired = MakeCredential({"Pellvane Expired Signer", KeyType::EcP256, &intermediate, false,
                                         now - 3 * kYear, now - 2 * kYear, "emailProtection"});
    // A second root that TestRootTrusted never anchors. stranger chains to it, so it is the only
    // credential here whose chain does not reach root.
    Credential strangerRoot = MakeCredential(
        {"Unknown Root", KeyType::EcP256, nullptr, true, now - 10 * kYear, now + 10 * kYear, ""});
    Credential stranger = MakeCredential({"Unknown Signer", KeyType::EcP256, &strangerRoot, false,
                                          now - kYear, now + kYear, "emailProtection"});
    // An RSA key issued under the trusted intermediate, with timeStamping marked critical. Its ± 5
    // year window covers both stamp times below.
    Credential tsaSigner = MakeCredential({"Pellvane Test TSA", KeyType::Rsa2048, &intermediate, false,
                                           now - 5 * kYear, now + 5 * kYear, "critical,timeStamping"});
    // tsaNow stamps 60 seconds before now. tsaPast sits at now − 2.5 years, midway through the
    // expired signer's window of now − 3 to now − 2 years.
    TimeStampAuthority tsaNow{tsaSigner, {intermediate, root}, now - 60};
    // Inside the expired signer's validity.
    TimeStampAuthority tsaPast{tsaSigner, {intermediate, root}, now - 2 * kYear - kYear / 2};
};

// One TestPki, whose keys are made once in SetUpTestSuite, is shared by every test, while each
// test object gets its own folder_ for the trust file.
class FilesSignedInTheTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { pki_ = new TestPki; }
    // The pointer is nulled after deletion, so a later SetUpTestSuite starts from a fresh TestPki.
    static void TearDownTestSuite() {
        delete pki_;
        pki_ = nullptr;
    }

    // Dereferences pki_ without a check, so it is only usable between SetUpTestSuite and
    // TearDownTestSuite.
    const TestPki& Pki() const { return *pki_; }

    // Each call signs a new 64×48 JPEG. Callers pass the chain leaf first, followed by its issuers
    // but never the root. A null tsa signs without a time-stamp.
    SignedJpeg Sign(int claimVersion, std::vector<Credential> chain,
                    const TimeStampAuthority* tsa = nullptr) const {
        SignRequest request;
        request.claimVersion = claimVersion;
        request.chain = std::move(chain);
        // Only the pointer is stored, so the authority must live until SignJpeg returns; the ones
        // owned by TestPki do.
        request.timeStamp = tsa;
        return SignJpeg(pellvane::test::EncodeSmallJpeg(64, 48), request);
    }

    // Trust settings with the test root as the only anchor, written into the test's folder.
    TrustSettings TestRootTrusted() const {
        // Each call writes the same path with the same content, so calling it twice in one test is
        // harmless.
        const auto path = folder_.Path() / "test-root.pem";
        std::ofstream(path) << Pki().root.Pem();
        TrustSettings trust;
        trust.anchorFiles = {path.string()};
        return trust;
    }

    // Every verification passes through KeepForInspection, so when saving is requested the saved
    // bytes are exactly the ones checked.
    ContentCredentials Verify(const Bytes& file, const TrustSettings& trust) const {
        KeepForInspection(file);
        return VerifyContentCredentials(file, trust);
    }

    // Matches the code in any status entry, whatever its kind.
    static bool Has(const ContentCredentials& c, const std::string& code) {
        return std::any_of(c.status.begin(), c.status.end(),
                           [&](const StatusEntry& s) { return s.code == code; });
    }

  private:
    // PELLVANE_KEEP_SIGNED_FILES=DIR keeps each file for reading with the reference witness.
    void KeepForInspection(const Bytes& file) const {
        const char* dir = std::getenv("PELLVANE_KEEP_SIGNED_FILES");
        // With the variable unset or empty, nothing is written.
        if (!dir || !*dir) return;
        // Static, so numbering runs across all tests in the process. With the test name in the
        // path, the third file saved overall, in test T, becomes T-3.jpg, and no two saves share a
        // name.
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The root PEM is written beside the images, so an outside reader can use the same anchor.
        std::ofstream(std::string(dir) + "/test-root.pem") << Pki().root.Pem();
        // Binary mode writes the signed bytes unchanged.
        std::ofstream(std::string(dir) + "/" + info->name() + "-" + std::to_string(++counter) + ".jpg",
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    static TestPki* pki_;
    pellvane::test::ScopedTempFolder folder_;
};

TestPki* FilesSignedInTheTest::pki_ = nullptr;

TEST_F(FilesSignedInTheTest, ValidClaimsAreTrustedWithTheTestRootAndValidWithoutIt) {
    struct Case {
        int claimVersion;
        bool timeStamped;
    };
    // Both claim versions are run with and without a time-stamp. Each signed file is read twice:
    // once with the test root as anchor, and once with empty TrustSettings. The second read must
    // still find the signature sound but the signer untrusted, giving Valid instead of Trusted.
    for (const Case c : {Case{1, false}, Case{1, true}, Case{2, false}, Case{2, true}}) {
        SCOPED_TRACE("claim v" + std::to_string(c.claimVersion) +
                     (c.timeStamped ? " with a time-stamp" : ""));
        const SignedJpeg signedFile =
            Sign(c.claimVersion, {Pki().signer, Pki().intermediate}, c.timeStamped ? &Pki().tsaNow : nullptr);
        const ContentCredentials trusted = Verify(signedFile.bytes, TestRootTrusted());
        EXPECT_TRUE(trusted.present);
        EXPECT_EQ(trusted.state, ValidationState::Trusted);
        EXPECT_EQ(trusted.activeManifest, signedFile.manifestLabel);
        EXPECT_TRUE(Has(trusted, "claimSignature.validated"));
        EXPECT_TRUE(Has(trusted, "assertion.dataHash.match"));
        if (c.timeStamped) {
            EXPECT_TRUE(Has(trusted, "timeStamp.validated"));
        }

        const ContentCredentials unknownSigner = Verify(signedFile.bytes, TrustSettings{});
        EXPECT_EQ(unknownSigner.state, ValidationState::Valid);
        EXPECT_TRUE(Has(unknownSigner, "signingCredential.untrusted"));
    }
}

TEST_F(FilesSignedInTheTest, OtherSignatureAlgorithmsVerify) {
    for (const KeyType type : {KeyType::Rsa2048, KeyType::Ed25519}) {
        // Only the leaf's key type changes. The intermediate and root stay EC P-256, so each chain
        // mixes algorithms.
        const Credential signer = MakeCredential({"Pellvane Test Signer", type, &Pki().intermediate, false,
                                                  Pki().now - kYear, Pki().now + kYear, "emailProtection"});
        const ContentCredentials result =
            Verify(Sign(2, {signer, Pki().intermediate}).bytes, TestRootTrusted());
        EXPECT_EQ(result.state, ValidationState::Trusted) << (type == KeyType::Rsa2048 ? "PS256" : "Ed25519");
    }
}

// Flips one bit of the entropy-coded data after the last start of scan.
Bytes WithPixelsChanged(Bytes file) {
    // The loop keeps overwriting sos, so it ends on the last FF DA pair.
    size_t sos = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) sos = i;
    // Skips the two marker bytes and the header, whose big-endian length counts its own two bytes.
    // With sos at 100 and a length of 12, data is 100 + 2 + 12 = 114, the first byte of scan data.
    const size_t data = sos + 2 + (size_t{file[sos + 2]} << 8 | file[sos + 3]);
    // Starts four bytes into the scan data and stops before the file's last two bytes, leaving the
    // final marker alone.
    for (size_t i = data + 4; i + 2 < file.size(); ++i)
        if (file[i] != 0xFF && (file[i] ^ 0x01) != 0xFF && file[i - 1] != 0xFF) {
            file[i] ^= 0x01;
            break;
        }
    return file;
}

// Three separate copies of one signed file each get one change. Each kind of change must give its
// own failure code.
TEST_F(FilesSignedInTheTest, TamperingIsReportedByTheCodeOfWhatWasChanged) {
    const SignedJpeg original = Sign(2, {Pki().signer, Pki().intermediate});

    const ContentCredentials pixels = Verify(WithPixelsChanged(original.bytes), TestRootTrusted());
    EXPECT_EQ(pixels.state, ValidationState::Invalid);
    EXPECT_TRUE(Has(pixels, "assertion.dataHash.mismatch"));

    Bytes assertionChanged = original.bytes;
    const std::string capture = "digitalCapture";
    // The first occurrence of this text in the file is capitalised. The pixels stay intact, and
    // the test expects a hashed-URI mismatch, not a data-hash mismatch.
    auto at = std::search(assertionChanged.begin(), assertionChanged.end(), capture.begin(), capture.end());
    ASSERT_NE(at, assertionChanged.end());
    *at = 'D';
    const ContentCredentials assertion = Verify(assertionChanged, TestRootTrusted());
    EXPECT_EQ(assertion.state, ValidationState::Invalid);
    EXPECT_TRUE(Has(assertion, "assertion.hashedURI.mismatch"));

    Bytes signatureChanged = original.bytes;
    // Flips the low bit of the signature's last byte, found from the offset and length SignJpeg
    // reports.
    signatureChanged[original.signatureOffset + original.signatureLength - 1] ^= 0x01;
    const ContentCredentials signature = Verify(signatureChanged, TestRootTrusted());
    EXPECT_EQ(signature.state, ValidationState::Invalid);
    EXPECT_TRUE(Has(signature, "claimSignature.mismatch"));
}

TEST_F(FilesSignedInTheTest, ASignerFromAnUnknownRootIsValidButUntrusted) {
    // Signed by stranger alone, without an issuer. Its root is no anchor, yet a sound signature
    // still gives Valid.
    const ContentCredentials result = Verify(Sign(2, {Pki().stranger}).bytes, TestRootTrusted());
    EXPECT_EQ(result.state, ValidationState::Valid);
    EXPECT_TRUE(Has(result, "signingCredential.untrusted"));
}

TEST_F(FilesSignedInTheTest, AnExpiredSignerNeedsATrustedTimeStampFromItsValidity) {
    // Without a stamp, the expired leaf makes the result Invalid even though its chain reaches the
    // trusted root.
    const ContentCredentials bare =
        Verify(Sign(1, {Pki().expired, Pki().intermediate}).bytes, TestRootTrusted());
    EXPECT_EQ(bare.state, ValidationState::Invalid);
    EXPECT_TRUE(Has(bare, "signingCredential.expired"));

    // The same credential, stamped by tsaPast inside its validity, must come out Trusted, with no
    // expiry code.
    const ContentCredentials stamped =
        Verify(Sign(1, {Pki().expired, Pki().intermediate}, &Pki().tsaPast).bytes, TestRootTrusted());
    EXPECT_EQ(stamped.state, ValidationState::Trusted);
    EXPECT_TRUE(Has(stamped, "timeStamp.trusted"));
    EXPECT_FALSE(Has(stamped, "signingCredential.expired"));
}

} // namespace
} // namespace pellvane::provenance
