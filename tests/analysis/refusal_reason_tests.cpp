// A refused file's reason in plain words, as the run finds it, whichever way it decodes.

#include "analysis/AnalyzeFile.h"
#include "analysis/RefusalReason.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace pellvane {
namespace {

ByteArray Cut(ByteArray bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(RefusalReason, SaysWhatIsWrongWithTheFileInBothWaysOfDecoding) {
    test::ScopedTempFolder temp;
    const ByteArray jpeg = test::EncodeSmallJpeg(64, 64);
    std::filesystem::create_directories(temp.Input("folder.jpg"));
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {temp.Input("folder.jpg").string(), "cannot be opened: it is a folder"},
        {test::WriteFile(temp.Input("cut.jpg"), Cut(jpeg, jpeg.size() / 2)),
         "truncated at byte " + std::to_string(jpeg.size() / 2)},
        {test::WriteFile(temp.Input("broken.jpg"), {0xFF, 0xD8, 0x00, 0x11, 0x22, 0x33}),
         "a JPEG file whose segments break off at byte 2"},
        // A scan without a frame: the data ends properly, but there is no picture to decode.
        {test::WriteFile(temp.Input("noframe.jpg"),
                         {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0x01, 0x00, 0x12, 0x34, 0xFF, 0xD9}),
         "a JPEG file whose picture data does not decode"},
        {test::WriteFile(temp.Input("broken.gif"), test::TextBytes("GIF89a, and then nothing of a picture")),
         "a GIF file that does not decode"},
    };
    for (const Case& c : cases)
        for (const bool overlapped : {false, true}) {
            std::unique_ptr<IExifCodec> codec;
            cSilentObserver silent;
            const AnalysisReport report = AnalyzeFile(
                c.path, codec, {.keepPicture = !overlapped, .overlapDecoding = overlapped}, silent);
            EXPECT_TRUE(report.refused) << c.path;
            EXPECT_EQ(report.refusal, "Unsupported file format!") << c.path;
            EXPECT_EQ(report.refusalReason, c.reason) << c.path << (overlapped ? " (overlapped)" : "");
        }
}

TEST(RefusalReason, AnAnalysedFileHasNone) {
    test::ScopedTempFolder temp;
    const std::string path = test::WriteFile(temp.Input("whole.jpg"), test::EncodeSmallJpeg(64, 64));
    std::unique_ptr<IExifCodec> codec;
    cSilentObserver silent;
    const AnalysisReport report = AnalyzeFile(path, codec, {}, silent);
    EXPECT_FALSE(report.refused);
    EXPECT_EQ(report.refusalReason, "");
    EXPECT_EQ(RefusalReasonOf(path, report), "");
}

} // namespace
} // namespace pellvane
