#pragma once
// The installed default trust lists of Content Credentials (share/pellvane/c2pa-trust): where
// they are, and the trust settings they make. A run whose TrustSettings name no anchors uses them.

#include "provenance/ContentCredentials.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellvane::provenance {

// The folder that holds the lists: $PELLVANE_C2PA_TRUST_DIR when set, else the installed folder
// beside the running program, else the source tree's for a program run from the build tree.
// Nothing when none of them holds the lists.
std::optional<std::filesystem::path> DefaultTrustFolder();

struct DefaultTrustLists {
    TrustSettings settings;                        // claim signers: anchors, allowed certificates, key usages
    std::vector<std::string> timeStampAnchorFiles; // trusted time-stamping authorities
};

// The default lists as files of `folder` (those present only).
DefaultTrustLists DefaultTrust(const std::filesystem::path& folder);

} // namespace pellvane::provenance
