// The report's Pictures section shows the embedded images from the file's own bytes: a
// temporary folder that takes no file shows the same pictures as a writable one.

#include "cli/ValidateRun.h"
#include "support/Commands.h"
#include "support/HostileFiles.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace pellvane {
namespace {

using test::ProcessRun;
using test::RunValidate;

// The Pictures section of the report `run` writes for `path`.
std::string PicturesSection(const std::string& path, const test::ScopedTempFolder& temp,
                            const std::string& environment) {
    const auto report = temp.Input("report.html");
    std::filesystem::remove(report);
    const ProcessRun run = RunValidate(
        "--report " + test::ShellQuoted(report.string()) + " " + test::ShellQuoted(path), temp, environment);
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(report, std::ios::binary);
    const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t start = html.find("id=\"pictures\"");
    if (start == std::string::npos) return "";
    return html.substr(start, html.find("</section>", start) - start);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(ReportPictures, ATemporaryFolderThatTakesNoFileShowsTheSamePictures) {
    struct Case {
        const char* name;
        ByteArray file;
        const char* caption; // of an embedded image, as decoded
        size_t pictures;     // the main picture and the embedded ones
    };
    const std::vector<Case> cases = {
        {"an EXIF thumbnail", test::ThumbnailFile(test::EncodeSmallJpeg(40, 30)),
         "<b>Thumbnail 0</b><br>40 × 30", 2},
        {"two MPF images", test::MpfAmplificationFile(3, test::EncodeSmallJpeg(32, 24)),
         "<b>MPF image 2</b><br>32 × 24", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedTempFolder temp;
        const std::string path = test::WriteFile(temp.Input("embedded.jpg"), c.file);
        const std::string writable = PicturesSection(path, temp, "");
        EXPECT_NE(writable.find(c.caption), std::string::npos) << writable.substr(0, 2000);
        EXPECT_EQ(Count(writable, "<img "), c.pictures);
        // procfs creates no file for anyone.
        const std::string unwritable = PicturesSection(path, temp, "TEMP=/proc/self");
        EXPECT_TRUE(unwritable == writable) << Count(unwritable, "<img ") << " pictures, not " << c.pictures;
        EXPECT_TRUE(temp.LeftoverFiles().empty());
    }
}

} // namespace
} // namespace pellvane
