/*
 * Writes reports and compares two photos' image data for the command line. ReportPaths picks a
 * distinct HTML name per photo in a report folder. WriteReportFile writes text without replacing
 * an existing file unless told to, and WriteReport uses it directly for HTML. For a name ending in
 * .pdf, WriteReport instead reserves the name and has a PDF printer fill it. ComparePictures
 * hashes each file's image data through HashImageData and prints a verdict as text or one JSON
 * line, exiting with 0, 1 or 2.
 */
#include "cli/ReportOutput.h"

#include "analysis/AnalyzeFile.h"
#include "codec/cExifCodec.h"
#include "report/CodecListing.h"
#include "report/Digest.h"
#include "report/IdentityJson.h"
#include "report/JsonReport.h"
#include "report/PdfPrint.h"
#include "report/ReportText.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace pellvane::cli {
namespace {

namespace fs = std::filesystem;

// Lets unique_ptr close the FILE on every return path of WriteReportFile.
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The image data's hash, or the reason there is none.
struct ImageDataHash {
    std::optional<std::string> sha256;
    std::string problem;
};

// The file is read once: the codec and the hash read the same bytes.
ImageDataHash HashImageData(const std::string& path) {
    const EvidencePtr evidence = cEvidenceSnapshot::OfFile(path, EvidenceLimitsOfRun());
    cExifCodec codec;
    const int32_t result = codec.OpenEvidence(evidence, false, false);
    ImageDataHash hash;
    // When the codec finds no model, the reason comes from OpenFailureReason, with a fallback text
    // when that is empty.
    if (!report::HasModel(result)) {
        hash.problem = report::OpenFailureReason(result);
        if (hash.problem.empty()) hash.problem = "the file has no JPEG image data";
        return hash;
    }
    // Only the byte range the codec reports as the image stream is hashed, so the comparison
    // covers that range, not the whole files.
    hash.sha256 = evidence->RangeSha256(codec.streamOffset(), codec.streamSize());
    if (!hash.sha256) hash.problem = "the file has no readable image data";
    codec.CloseFile();
    return hash;
}

} // namespace

std::vector<std::string> ReportPaths(const std::vector<std::string>& photos, const std::string& folder) {
    std::vector<std::string> paths;
    std::set<std::string> taken;
    for (const std::string& photo : photos) {
        const std::string stem = fs::path(photo).stem().string();
        std::string name = stem + ".html";
        // Taken names, and index.html, which is kept for the index, get a counter starting at 2.
        // Photos a/x.jpg, b/x.jpg and c/x-2.jpg give x.html, x-2.html and x-2-2.html, and
        // index.jpg gives index-2.html.
        for (int n = 2; taken.contains(name) || name == "index.html"; ++n)
            name = stem + "-" + std::to_string(n) + ".html";
        taken.insert(name);
        paths.push_back((fs::path(folder) / name).string());
    }
    return paths;
}

std::string WriteReportFile(const std::string& path, const std::string& text, bool overwrite) {
    // "x" creates the file only when it does not exist yet, in one step with the check.
    const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), overwrite ? "wb" : "wbx"));
    if (!file) {
        // EEXIST is what the exclusive mode sets for an existing file; any other failure is named
        // by strerror.
        if (errno == EEXIST) return "the report exists already (--force overwrites it)";
        return std::string("the report cannot be written: ") + std::strerror(errno);
    }
    // The flush is checked so that data still held in the buffer fails to write here, where it is
    // reported.
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() || std::fflush(file.get()) != 0)
        return std::string("the report cannot be written: ") + std::strerror(errno);
    // An empty text means success, and callers test for it.
    return "";
}

namespace {

bool NamesPdf(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    // The extension is compared without regard to case, so "a.PDF" counts as a PDF name.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".pdf";
}

} // namespace

std::string WriteReport(const std::string& path, const std::string& html, bool overwrite) {
    if (!NamesPdf(path)) return WriteReportFile(path, html, overwrite);
    const fs::path printer = report::FindPdfPrinter();
    if (printer.empty())
        return "a PDF report needs Chromium, which is not installed (apt install chromium); "
               "a report named .html needs nothing";
    // The name is taken first, so that a report written meanwhile is not replaced; the printed
    // PDF then replaces the empty file and takes on its permissions, as a report written
    // directly would have them.
    std::error_code error;
    const bool existed = fs::exists(path, error);
    // With --force and an existing file, the name is already held and its permissions are kept.
    // Without --force, an existing file makes the placeholder write fail with the "exists already"
    // message.
    if (!existed || !overwrite)
        if (std::string problem = WriteReportFile(path, "", false); !problem.empty()) return problem;
    const fs::perms permissions = fs::status(path, error).permissions();
    const report::PdfOutcome printed = report::PrintHtmlToPdf(html, path, printer);
    if (!printed.written) {
        // Only a placeholder created by this call is removed; an existing file that was to be
        // overwritten stays.
        if (!existed) fs::remove(path, error);
        return "the PDF report cannot be written: " + printed.error;
    }
    fs::permissions(path, permissions, error);
    return "";
}

int ComparePictures(const std::string& first, const std::string& second, bool json) {
    const ImageDataHash a = HashImageData(first);
    // Both files are hashed before anything is printed, so a problem with each file is named.
    const ImageDataHash b = HashImageData(second);
    const bool readable = a.sha256 && b.sha256;
    for (const auto& [path, hash] : {std::pair{&first, &a}, std::pair{&second, &b}})
        if (!hash->sha256)
            std::cerr << "pellvane-validate: " << Printable(*path) << ": " << Printable(hash->problem)
                      << "\n";
    const bool same = readable && *a.sha256 == *b.sha256;
    if (json) {
        nlohmann::json files = nlohmann::json::array();
        for (const auto& [path, hash] : {std::pair{&first, &a}, std::pair{&second, &b}}) {
            nlohmann::json file = {
                {"imageDataSha256", hash->sha256 ? nlohmann::json(*hash->sha256) : nullptr},
                {"error", hash->sha256 ? nlohmann::json(nullptr) : nlohmann::json(hash->problem)}};
            report::SetFileName(file, *path);
            files.push_back(std::move(file));
        }
        // samePicture is null rather than false when either file has no hash.
        const nlohmann::json verdict = {{"samePicture", readable ? nlohmann::json(same) : nullptr},
                                        {"files", std::move(files)}};
        std::cout << report::JsonLine(verdict);
    } else if (same) {
        std::cout << "same picture: the image data of both files is identical (SHA-256 " << *a.sha256
                  << ")\n";
    } else if (readable) {
        std::cout << "different pictures: the image data differs\n  " << *a.sha256 << "  " << Printable(first)
                  << "\n  " << *b.sha256 << "  " << Printable(second) << "\n";
    }
    // Status 2 when either file is unreadable, else 0 for the same picture and 1 for different
    // ones; in text mode an unreadable pair prints no verdict.
    if (!readable) return 2;
    return same ? 0 : 1;
}

} // namespace pellvane::cli
