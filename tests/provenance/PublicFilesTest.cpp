// The public C2PA test files against the results the reference implementation gives for them with
// the same trust material: the same validation state and the same failure codes for every file.

#include "provenance/ContentCredentials.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace pellvane::provenance;
namespace fs = std::filesystem;

namespace {

// PELLVANE_C2PA_DIR and PELLVANE_SOURCE_DIR come from the build. kReference holds one JSON per
// test file, and each JSON names its file in kFiles.
const fs::path kFiles = fs::path(PELLVANE_C2PA_DIR) / "public-testfiles";
const fs::path kTrust = fs::path(PELLVANE_C2PA_DIR) / "trust";
const fs::path kReference = fs::path(PELLVANE_SOURCE_DIR) / "tests/fixtures/c2pa-reference";
// A fixed validation time, set in TestTrust, keeps certificate expiry independent of the day the
// test runs.
constexpr int64_t kValidationTime = 1796083200; // 2026-12-01T00:00:00Z

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file. A missing file gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), {}};
}

TrustSettings TestTrust() {
    TrustSettings trust;
    trust.anchorFiles = {(kTrust / "c2pa-rs-test_cert_root_bundle.pem").string()};
    trust.allowedFiles = {(kTrust / "c2pa-rs-allowed_list.pem").string()};
    trust.configFile = (kTrust / "c2pa-rs-store.cfg").string();
    trust.validationTime = kValidationTime;
    return trust;
}

// Any state other than Trusted or Valid is printed as Invalid, the spelling used in the reference
// JSON.
std::string StateName(ValidationState state) {
    return state == ValidationState::Trusted ? "Trusted"
           : state == ValidationState::Valid ? "Valid"
                                             : "Invalid";
}

// The failure codes the reference reading recorded (scripts/c2pa-witness): the active manifest's
// and those of its ingredients' manifests.
std::set<std::string> ReferenceFailures(const nlohmann::json& reference) {
    std::set<std::string> codes;
    // Only entries whose kind is failure count. at() throws if an entry lacks kind or code.
    const auto addFailures = [&codes](const nlohmann::json& status) {
        for (const auto& entry : status)
            if (entry.at("kind") == "failure") codes.insert(entry.at("code").get<std::string>());
    };
    // value() falls back to an empty array when status or ingredients is missing, so such a file
    // adds no codes.
    addFailures(reference.value("status", nlohmann::json::array()));
    for (const auto& ingredient : reference.value("ingredients", nlohmann::json::array()))
        addFailures(ingredient.value("status", nlohmann::json::array()));
    return codes;
}

// Both sides are sets, so order and repeats are ignored: only which failure codes occur is
// compared.
std::set<std::string> Failures(const ContentCredentials& credentials) {
    std::set<std::string> codes;
    for (const StatusEntry& entry : credentials.status)
        if (entry.kind == StatusKind::Failure) codes.insert(entry.code);
    return codes;
}

} // namespace

TEST(PublicTestFiles, StateAndFailureCodesEqualTheReference) {
    const TrustSettings trust = TestTrust();
    int compared = 0;
    // Files without a .json extension are skipped.
    for (const auto& entry : fs::directory_iterator(kReference)) {
        if (entry.path().extension() != ".json") continue;
        const auto reference = nlohmann::json::parse(std::ifstream(entry.path()));
        const std::string name = reference.at("file");
        SCOPED_TRACE(name);
        const auto credentials = VerifyContentCredentials(ReadBytes(kFiles / name), trust);
        ++compared;
        // For files the reference found no credentials in, only absence is checked.
        if (!reference.at("present").get<bool>()) {
            EXPECT_FALSE(credentials.present);
            continue;
        }
        ASSERT_TRUE(credentials.present);
        EXPECT_EQ(StateName(credentials.state), reference.at("state").get<std::string>());
        EXPECT_EQ(Failures(credentials), ReferenceFailures(reference));
    }
    // Counts files read, not files passed. The fixed count of 26 makes a missing or partly copied
    // reference folder fail the test instead of silently shrinking it.
    EXPECT_EQ(compared, 26);
}
