// The names an embedded ICC profile gives itself, read from bytes the file chooses.

#include "analysis/IccProfile.h"

#include <gtest/gtest.h>
#include <string>

namespace pellvane {
namespace {

void PutU32(ByteArray& bytes, size_t at, uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void PutText(ByteArray& bytes, size_t at, const std::string& text) {
    if (bytes.size() < at + text.size()) bytes.resize(at + text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// A profile header with the creator "HP  " and one 'desc' tag at offset 144 holding `tag`.
ByteArray ProfileWithDescription(const ByteArray& tag) {
    ByteArray profile(144, 0);
    PutText(profile, 80, "HP  ");
    PutU32(profile, 128, 1);
    PutText(profile, 132, "desc");
    PutU32(profile, 136, 144);
    PutU32(profile, 140, static_cast<uint32_t>(tag.size()));
    profile.insert(profile.end(), tag.begin(), tag.end());
    return profile;
}

TEST(IccProfile, ReadsTheDescriptionOfBothVersionsAndTheCreator) {
    ByteArray v2;
    PutText(v2, 0, "desc");
    PutU32(v2, 8, 18); // with its zero byte
    PutText(v2, 12, std::string("sRGB IEC61966-2.1", 18));
    const IccProfileNames names = ReadIccProfileNames(ProfileWithDescription(v2));
    EXPECT_EQ(names.description, "sRGB IEC61966-2.1");
    EXPECT_EQ(names.creator, "HP");

    ByteArray v4;
    PutText(v4, 0, "mluc");
    PutU32(v4, 8, 1);   // one record
    PutU32(v4, 12, 12); // of 12 bytes
    PutText(v4, 16, "enUS");
    PutU32(v4, 20, 12); // 6 UTF-16 characters
    PutU32(v4, 24, 28);
    PutText(v4, 28, std::string("\0D\0i\0s\0p\0l\0a", 12));
    EXPECT_EQ(ReadIccProfileNames(ProfileWithDescription(v4)).description, "Displa");
}

TEST(IccProfile, FieldsOutsideTheBytesStayEmpty) {
    ByteArray v2;
    PutText(v2, 0, "desc");
    PutU32(v2, 8, 0xFFFFFFFF); // a count far past the end: what is there is kept
    PutText(v2, 12, "sRGB");
    ByteArray profile = ProfileWithDescription(v2);
    EXPECT_EQ(ReadIccProfileNames(profile).description, "sRGB");
    PutU32(profile, 136, 0xFFFFFF00); // the tag itself past the end
    EXPECT_EQ(ReadIccProfileNames(profile).description, "");
    profile.resize(100);
    const IccProfileNames cut = ReadIccProfileNames(profile);
    EXPECT_EQ(cut.description, "");
    EXPECT_EQ(cut.creator, "HP");
    EXPECT_EQ(ReadIccProfileNames({}).creator, "");
}

} // namespace
} // namespace pellvane
