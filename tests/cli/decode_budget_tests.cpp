// The decoding budget through the command line: a picture over its budget is refused as a
// picture that does not decode, with the limit and its figures as the reason; pictures of other
// formats are refused from their header; embedded images over the budget are shown in the
// report as not decoded. Every run leaves TEMP empty. Their time and memory are measured by
// bench/bench_budgets.sh, not here.

#include "cli/ValidateRun.h"
#include "support/Commands.h"
#include "support/HostileFiles.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pellvane {
namespace {

using nlohmann::json;
using test::ProcessRun;
using test::RunValidate;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RefusedCase {
    const char* name;
    std::function<ByteArray()> build;
    const char* error;
    const char* reason; // the start of the refusal's reason
};

TEST(DecodeBudget, APictureOverItsBudgetIsRefusedWithTheLimitAndOtherFormatsFromTheirHeader) {
    const std::vector<RefusedCase> cases = {
        {"a JPEG declaring 240 megapixels", [] { return test::DeclaredHugeJpeg(16000, 15000); },
         "Unsupported file format!", "not decoded: over budget: the picture declares 240000000 pixels"},
        {"a sequential CMYK JPEG of four scans", [] { return test::ManyScanJpeg(4000, 4000, 4, false); },
         "Unsupported file format!", "not decoded: over budget: its scans need 128000000 bytes"},
        {"a progressive CMYK JPEG of 500 scans", [] { return test::ManyScanJpeg(1024, 1024, 500, true); },
         "Unsupported file format!", "not decoded: over budget: its scans pass over more than"},
        {"a GIF declaring 240 megapixels", [] { return test::DeclaredHugeGif(16000, 15000); },
         "Unsupported file format!", "not decoded: over budget: the picture declares 240000000 pixels"},
        {"a TIFF declaring 240 megapixels", [] { return test::DeclaredHugeTiff(16000, 15000); },
         "Unsupported file format!", "not decoded: over budget: the picture declares 240000000 pixels"},
        {"a PNG declaring 240 megapixels", [] { return test::DeclaredHugePng(16000, 15000); },
         "Unsupported file format!", "not decoded: over budget: the picture declares 240000000 pixels"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedTempFolder temp;
        const std::string path = test::WriteFile(temp.Input("hostile.jpg"), c.build());
        const ProcessRun run = RunValidate("--json " + test::ShellQuoted(path), temp);
        EXPECT_EQ(run.status, 1) << run.err;
        const json line = json::parse(run.out);
        EXPECT_EQ(line["status"], "refused");
        EXPECT_EQ(line["error"], c.error);
        EXPECT_TRUE(line["refusal"]["reason"].get<std::string>().starts_with(c.reason)) << line["refusal"];
        // Nothing was decoded, so there is no picture to describe.
        EXPECT_TRUE(line["picture"].is_null());

        const auto report = temp.Input("report.html");
        const ProcessRun reported = RunValidate(
            "--report " + test::ShellQuoted(report.string()) + " " + test::ShellQuoted(path), temp);
        EXPECT_NE(reported.err.find(c.reason), std::string::npos) << reported.err;
        EXPECT_TRUE(temp.LeftoverFiles().empty());
    }
}

TEST(DecodeBudget, ThumbnailsOfAnyFormatHaveTheThumbnailBudget) {
    const std::vector<std::pair<const char*, ByteArray>> thumbnails = {
        {"GIF", test::DeclaredHugeGif(16000, 15000)},
        {"TIFF", test::DeclaredHugeTiff(16000, 15000)},
    };
    for (const auto& [format, thumbnail] : thumbnails) {
        SCOPED_TRACE(format);
        test::ScopedTempFolder temp;
        const std::string path = test::WriteFile(temp.Input("thumbnail.jpg"), test::ThumbnailFile(thumbnail));
        const ProcessRun run = RunValidate("--json " + test::ShellQuoted(path), temp);
        ASSERT_EQ(run.status, 0) << run.err;
        const json line = json::parse(run.out);
        EXPECT_EQ(line["status"], "analysed");
        // Refused from its header, with the figures, before any decoder saw it.
        bool cut = false;
        for (const json& finding : line["codec"]["findings"])
            if (finding["rule"] == "budget.thumbnail-not-decoded") {
                cut = true;
                EXPECT_EQ(finding["facts"]["declaredPixels"], 240000000) << finding;
            }
        EXPECT_TRUE(cut) << line["codec"]["findings"];
        EXPECT_TRUE(temp.LeftoverFiles().empty());
    }
}

TEST(DecodeBudget, TheReportShowsEmbeddedImagesOverTheBudgetAsNotDecoded) {
    test::ScopedTempFolder temp;
    const std::string path = test::WriteFile(
        temp.Input("mpf.jpg"), test::MpfAmplificationFile(100, test::ManyScanJpeg(2048, 2048, 500, true)));
    const ProcessRun run = RunValidate("--json " + test::ShellQuoted(path), temp);
    ASSERT_EQ(run.status, 0) << run.err;
    const json line = json::parse(run.out);
    EXPECT_EQ(line["status"], "analysed");
    // The comparison still counts an image cut by the budget as not decodable; beside that, a
    // note names the limit it met with the figures.
    const json* embeddedRow = nullptr;
    for (const json& row : line["rows"])
        if (row["key"] == "Window.Main.Results.EmbeddedImageFeatures") embeddedRow = &row;
    ASSERT_NE(embeddedRow, nullptr) << line["rows"];
    int notDecodable = 0;
    int cut = 0;
    for (const json& finding : (*embeddedRow)["evidence"]) {
        if (finding["rule"] == "embedded.not-decodable") ++notDecodable;
        if (finding["rule"] != "budget.embedded-image-not-decoded") continue;
        ++cut;
        EXPECT_TRUE(finding["effect"].is_null()) << finding;
        EXPECT_EQ(finding["facts"]["exceeded"], "work") << finding;
        EXPECT_GT(finding["facts"]["needed"].get<int64_t>(), finding["facts"]["limit"].get<int64_t>());
        EXPECT_NE(finding["text"].get<std::string>().find("was not decoded: over budget: "),
                  std::string::npos);
    }
    EXPECT_GT(notDecodable, 0);
    EXPECT_EQ((*embeddedRow)["word"], "Highly Suspected");
    EXPECT_EQ(cut, notDecodable) << (*embeddedRow)["evidence"];

    const auto report = temp.Input("report.html");
    const ProcessRun reported =
        RunValidate("--report " + test::ShellQuoted(report.string()) + " " + test::ShellQuoted(path), temp);
    ASSERT_EQ(reported.status, 0) << reported.err;
    const std::string html = ReadText(report);
    // Each image's caption names the budget with its figures, none the image as undecodable.
    EXPECT_NE(html.find("<b>MPF image 1</b><br>not decoded: over budget<br>MPF image 1 was not decoded: "
                        "over budget: 4456448 coefficient block passes against a limit of 4339824."),
              std::string::npos);
    EXPECT_NE(html.find("<b>MPF image 99</b><br>not decoded: over budget<br>"), std::string::npos);
    EXPECT_EQ(html.find("</b><br>cannot be decoded<br>"), std::string::npos);
    EXPECT_TRUE(temp.LeftoverFiles().empty());
}

} // namespace
} // namespace pellvane
