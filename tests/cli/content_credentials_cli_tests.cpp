// Content Credentials through the command line: the trust options, the JSON object and the text
// block for a file of the public C2PA test collection, compared with the reference reading.

#include "cli/ValidateRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace pellvane {
namespace {

using test::ProcessRun;
using test::RunValidate;
using test::ShellQuoted;

const std::string kShared = std::string(PELLVANE_SOURCE_DIR) + "/../shared/c2pa";

nlohmann::json ReferenceReading(const std::string& name) {
    std::ifstream in(std::string(PELLVANE_SOURCE_DIR) + "/tests/fixtures/c2pa-reference/" + name + ".json");
    return nlohmann::json::parse(in);
}

TEST(ContentCredentialsCommandLine, ReportsTheManifestWithTheTrustGiven) {
    const std::string photo = kShared + "/public-testfiles/adobe-20220124-CA.jpg";
    if (!std::filesystem::exists(photo)) GTEST_SKIP() << "the public C2PA test files are not here";
    test::ScopedTempFolder temp;
    const std::string trust = "--c2pa-trust " +
                              ShellQuoted(kShared + "/trust/c2pa-rs-test_cert_root_bundle.pem") +
                              " --c2pa-allowed " + ShellQuoted(kShared + "/trust/c2pa-rs-allowed_list.pem") +
                              " --c2pa-trust-config " + ShellQuoted(kShared + "/trust/c2pa-rs-store.cfg");
    const ProcessRun json = RunValidate("--json " + trust + " " + ShellQuoted(photo), temp);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json credentials = nlohmann::json::parse(json.out)["contentCredentials"];
    ASSERT_TRUE(credentials["present"].get<bool>());
    EXPECT_EQ(credentials["findings"].back()["rule"].get<std::string>().rfind("credentials.summary-", 0), 0u);
    // The verifier reads this file as the reference does.
    const nlohmann::json reference = ReferenceReading("adobe-20220124-CA");
    EXPECT_EQ(credentials["state"], reference["state"]);
    EXPECT_EQ(credentials["activeManifest"], reference["activeManifest"]);

    const ProcessRun text = RunValidate(trust + " " + ShellQuoted(photo), temp);
    EXPECT_NE(text.out.find("\n  CONTENT CREDENTIALS: "), std::string::npos) << text.out;
}

TEST(ContentCredentialsCommandLine, ATrustFileThatIsNotThereIsAUsageError) {
    test::ScopedTempFolder temp;
    const ProcessRun run =
        RunValidate("--c2pa-trust " + ShellQuoted(temp.Input("missing.pem").string()) + " " +
                        ShellQuoted(std::string(PELLVANE_SOURCE_DIR) + "/examples/sample.jpg"),
                    temp);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--c2pa-trust"), std::string::npos) << run.err;
}

} // namespace
} // namespace pellvane
