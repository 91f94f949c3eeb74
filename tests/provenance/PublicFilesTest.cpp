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

const fs::path kFiles = fs::path(PELLVANE_C2PA_DIR) / "public-testfiles";
const fs::path kTrust = fs::path(PELLVANE_C2PA_DIR) / "trust";
const fs::path kReference = fs::path(PELLVANE_SOURCE_DIR) / "tests/fixtures/c2pa-reference";
constexpr int64_t kValidationTime = 1796083200; // 2026-12-01T00:00:00Z

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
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

std::string StateName(ValidationState state) {
    return state == ValidationState::Trusted ? "Trusted"
           : state == ValidationState::Valid ? "Valid"
                                             : "Invalid";
}

std::set<std::string> ReferenceFailures(const nlohmann::json& reference) {
    std::set<std::string> codes;
    const auto& results = reference.value("validation_results", nlohmann::json::object());
    for (const auto& entry :
         results.value("activeManifest", nlohmann::json::object()).value("failure", nlohmann::json::array()))
        codes.insert(entry.at("code").get<std::string>());
    for (const auto& delta : results.value("ingredientDeltas", nlohmann::json::array()))
        for (const auto& entry : delta.at("validationDeltas").value("failure", nlohmann::json::array()))
            codes.insert(entry.at("code").get<std::string>());
    return codes;
}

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
    for (const auto& entry : fs::directory_iterator(kReference)) {
        const auto reference = nlohmann::json::parse(std::ifstream(entry.path()));
        const std::string name = reference.at("file");
        SCOPED_TRACE(name);
        const auto credentials = VerifyContentCredentials(ReadBytes(kFiles / name), trust);
        ++compared;
        if (reference.contains("error")) {
            EXPECT_FALSE(credentials.present);
            continue;
        }
        ASSERT_TRUE(credentials.present);
        EXPECT_EQ(StateName(credentials.state), reference.at("validation_state").get<std::string>());
        EXPECT_EQ(Failures(credentials), ReferenceFailures(reference));
    }
    EXPECT_EQ(compared, 26);
}
