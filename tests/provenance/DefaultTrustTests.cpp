// The installed default trust lists: found from the build tree as an installed program finds
// them beside itself, and replaced by a folder of the user's choosing.

#include "provenance/DefaultTrust.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace pellvane::provenance {
namespace {

namespace fs = std::filesystem;

// The override variable is cleared first, so DefaultTrustFolder has to find the folder from the
// running program's own place. The test expects two anchor files in this order, one allowed list,
// a config file and one time-stamp anchor file.
TEST(DefaultTrust, TheProgramFindsTheListsAndEachHasItsPlace) {
    ::unsetenv("PELLVANE_C2PA_TRUST_DIR");
    const std::optional<fs::path> folder = DefaultTrustFolder();
    ASSERT_TRUE(folder.has_value());
    const DefaultTrustLists lists = DefaultTrust(*folder);
    ASSERT_EQ(lists.settings.anchorFiles.size(), 2u);
    EXPECT_EQ(fs::path(lists.settings.anchorFiles[0]).filename(), "C2PA-TRUST-LIST.pem");
    EXPECT_EQ(fs::path(lists.settings.anchorFiles[1]).filename(), "interim-anchors.pem");
    ASSERT_EQ(lists.settings.allowedFiles.size(), 1u);
    EXPECT_EQ(fs::path(lists.settings.allowedFiles[0]).filename(), "interim-allowed.pem");
    EXPECT_EQ(fs::path(lists.settings.configFile).filename(), "interim-store.cfg");
    ASSERT_EQ(lists.timeStampAnchorFiles.size(), 1u);
    EXPECT_EQ(fs::path(lists.timeStampAnchorFiles[0]).filename(), "C2PA-TSA-TRUST-LIST.pem");
}

TEST(DefaultTrust, AFolderOfTheUsersChoosingReplacesThem) {
    // The variable is unset again at the end of this test, so later tests in the same process get
    // the default lookup.
    test::ScopedTempFolder temp;
    ::setenv("PELLVANE_C2PA_TRUST_DIR", temp.Path().c_str(), 1);
    EXPECT_FALSE(DefaultTrustFolder().has_value()); // no lists there
    // A trust list file holding only a certificate header is enough for DefaultTrustFolder to
    // accept the folder. The allowed list and the config file are absent, so DefaultTrust leaves
    // allowedFiles and configFile empty.
    std::ofstream(temp.Path() / "C2PA-TRUST-LIST.pem") << "-----BEGIN CERTIFICATE-----\n";
    EXPECT_EQ(DefaultTrustFolder(), temp.Path());
    const DefaultTrustLists lists = DefaultTrust(temp.Path());
    EXPECT_EQ(lists.settings.anchorFiles.size(), 1u);
    EXPECT_TRUE(lists.settings.allowedFiles.empty());
    EXPECT_TRUE(lists.settings.configFile.empty());
    ::unsetenv("PELLVANE_C2PA_TRUST_DIR");
}

} // namespace
} // namespace pellvane::provenance
