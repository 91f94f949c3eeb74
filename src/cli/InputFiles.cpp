/*
 * Turns the command line's inputs into the list of files to examine: a named folder is walked
 * recursively and its JPEG-looking files are added in sorted name order, while any other input is
 * passed through unchecked. A file counts as a JPEG by its extension or, failing that, by its
 * first three bytes. Files in a folder that fail both are only counted as skipped, and a folder
 * that yields no JPEG is reported on standard error.
 */
#include "cli/InputFiles.h"

#include "report/ReportText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iostream>
#include <string_view>

namespace pellvane::cli {
namespace {

namespace fs = std::filesystem;

// A folder's JPEG files in name order, so that the output does not depend on the order the
// file system lists them in; the others are counted.
void AddJpegFilesUnder(const fs::path& folder, InputFiles& inputs) {
    std::vector<std::string> found;
    size_t skipped = 0;
    std::error_code error;
    // Unreadable subfolders are passed over; any other walk error ends the walk, keeping what was
    // already found.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        std::error_code statusError;
        // An entry whose status cannot be read is neither added nor counted as skipped.
        if (!walk->is_regular_file(statusError)) continue;
        if (LooksLikeJpeg(walk->path()))
            found.push_back(walk->path().string());
        else
            ++skipped;
    }
    if (found.empty()) {
        std::cerr << "pellvane-validate: " << Printable(folder.string()) << ": no JPEG files";
        if (skipped > 0)
            std::cerr << " (" << skipped << (skipped == 1 ? " other file" : " other files") << " skipped)";
        std::cerr << "\n";
    }
    std::sort(found.begin(), found.end());
    inputs.files.insert(inputs.files.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
    inputs.skipped += skipped;
}

} // namespace

bool LooksLikeJpeg(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::string_view, 4> kJpegExtensions{".jpg", ".jpeg", ".jpe", ".jfif"};
    // The extension is lower-cased first, so ".JPG" matches; a file with another extension is
    // still checked by its first bytes.
    return std::find(kJpegExtensions.begin(), kJpegExtensions.end(), extension) != kJpegExtensions.end() ||
           StartsLikeJpeg(path);
}

bool StartsLikeJpeg(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 3> start{};
    // A file that cannot be opened, or whose read fails hard, counts as a JPEG and so stays in the
    // list; a file shorter than three bytes does not.
    if (!file || !file.read(start.data(), start.size())) return !file.is_open() || file.bad();
    return static_cast<unsigned char>(start[0]) == 0xFF && static_cast<unsigned char>(start[1]) == 0xD8 &&
           static_cast<unsigned char>(start[2]) == 0xFF;
}

InputFiles ExpandInputs(const std::vector<std::string>& inputs) {
    InputFiles expanded;
    for (const std::string& input : inputs) {
        std::error_code error;
        // A path that is not a folder, including one that does not exist, is kept as given.
        if (fs::is_directory(input, error)) {
            expanded.folderNamed = true;
            AddJpegFilesUnder(input, expanded);
        } else {
            expanded.files.push_back(input);
        }
    }
    return expanded;
}

} // namespace pellvane::cli
