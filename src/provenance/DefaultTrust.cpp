/*
 * Finds the folder of the installed default trust lists and turns its files into trust settings.
 * DefaultTrustFolder accepts a folder only if it holds the signer root list, and DefaultTrust then
 * collects whichever known list files that folder holds, skipping absent ones.
 */
#include "provenance/DefaultTrust.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#ifndef PELLVANE_INSTALLED_C2PA_TRUST_FOLDER
#define PELLVANE_INSTALLED_C2PA_TRUST_FOLDER "../share/pellvane/c2pa-trust"
#endif
#ifndef PELLVANE_BUILD_C2PA_TRUST_FOLDER
#define PELLVANE_BUILD_C2PA_TRUST_FOLDER ""
#endif

namespace pellvane::provenance {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignerRoots = "C2PA-TRUST-LIST.pem";
constexpr std::string_view kInterimRoots = "interim-anchors.pem";
constexpr std::string_view kInterimAllowed = "interim-allowed.pem";
constexpr std::string_view kInterimConfig = "interim-store.cfg";
constexpr std::string_view kTimeStampRoots = "C2PA-TSA-TRUST-LIST.pem";

// Only the signer root list decides; an empty path fails at once, and file-system errors count as
// absent through the error code.
bool HoldsLists(const fs::path& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(folder / kSignerRoots, ec);
}

fs::path ProgramFolder() {
    std::error_code ec;
    // On Linux this link resolves to the running program; any error gives an empty path.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : program.parent_path();
}

void AddIfPresent(const fs::path& folder, std::string_view name, std::vector<std::string>& files) {
    std::error_code ec;
    if (fs::is_regular_file(folder / name, ec)) files.push_back((folder / name).string());
}

} // namespace

std::optional<fs::path> DefaultTrustFolder() {
    // A set, non-empty variable is final: if its folder lacks the lists the result is nothing,
    // with no fall-back to the other candidates.
    if (const char* chosen = std::getenv("PELLVANE_C2PA_TRUST_DIR"); chosen && *chosen)
        return HoldsLists(chosen) ? std::optional<fs::path>(chosen) : std::nullopt;
    // The installed folder is tried first; the build-tree path defaults to empty, which HoldsLists
    // rejects, and a chosen folder is returned lexically normalised, collapsing the ".." it joins.
    const std::array<fs::path, 2> candidates = {ProgramFolder() / PELLVANE_INSTALLED_C2PA_TRUST_FOLDER,
                                                fs::path(PELLVANE_BUILD_C2PA_TRUST_FOLDER)};
    for (const fs::path& folder : candidates)
        if (HoldsLists(folder)) return folder.lexically_normal();
    return std::nullopt;
}

DefaultTrustLists DefaultTrust(const fs::path& folder) {
    DefaultTrustLists lists;
    // Both root lists feed anchorFiles, signer roots first; only the first config file found is
    // kept.
    AddIfPresent(folder, kSignerRoots, lists.settings.anchorFiles);
    AddIfPresent(folder, kInterimRoots, lists.settings.anchorFiles);
    AddIfPresent(folder, kInterimAllowed, lists.settings.allowedFiles);
    std::vector<std::string> config;
    AddIfPresent(folder, kInterimConfig, config);
    if (!config.empty()) lists.settings.configFile = config.front();
    AddIfPresent(folder, kTimeStampRoots, lists.timeStampAnchorFiles);
    return lists;
}

} // namespace pellvane::provenance
