#pragma once
// The files a run examines: files as named, and the JPEG files under the folders named. A JPEG
// file is known by its first bytes (FF D8 FF), whatever its name; a file named as a JPEG file
// is examined too, so that a damaged one is refused with the reason rather than passed over.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace pellvane::cli {

struct InputFiles {
    std::vector<std::string> files; // in the order named; a folder's files in name order
    size_t skipped = 0;             // files under the folders that are no JPEG files
    bool folderNamed = false;
};

// Whether a file under a folder is examined: it starts as a JPEG file does, or its name ends in
// .jpg, .jpeg, .jpe or .jfif (in any case).
bool LooksLikeJpeg(const std::filesystem::path& path);

// Whether the file starts as a JPEG file does. A file whose first bytes cannot be read counts
// as one, so that it is examined and named with the reason rather than passed over.
bool StartsLikeJpeg(const std::filesystem::path& path);

// Folders are walked at any depth; links to folders are not followed, so a link cycle cannot
// trap the walk, and folders that cannot be read are passed over. A folder without JPEG files
// is named on standard error.
InputFiles ExpandInputs(const std::vector<std::string>& inputs);

} // namespace pellvane::cli
