// Prints the rows the metadata checks beside the fourteen give each file named on the command line:
// one line per file, "<dates> <sizes> <identity> <path>", a status 1 to 5 or "-" when a check had
// nothing to judge; with --why, the deciding finding of each row below it. The rates of
// scripts/measure-metadata-checks.sh are counted from these lines.

#include "analysis/further/MetadataConsistency.h"
#include "codec/cExifCodec.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string StatusText(const pellvane::Findings& findings) {
    const auto status = pellvane::DecidedStatus(findings);
    return status ? std::to_string(*status) : "-";
}

void PrintDeciding(const char* row, const pellvane::Findings& findings) {
    if (findings.empty() || !findings.back().status) return;
    std::printf("    %s: %s", row, findings.back().rule.c_str());
    for (const auto& fact : findings.back().facts)
        if (const auto* text = std::get_if<std::string>(&fact.value))
            std::printf(" %s=\"%s\"", fact.name.c_str(), text->c_str());
        else if (const auto* number = std::get_if<int64_t>(&fact.value))
            std::printf(" %s=%lld", fact.name.c_str(), static_cast<long long>(*number));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    bool why = false;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        if (path == "--why") {
            why = true;
            continue;
        }
        pellvane::cExifCodec codec;
        codec.OpenFile(path, true, true);
        pellvane::PictureDigest picture;
        picture.width = codec.ImageWidth();
        picture.height = codec.ImageHeight();
        const pellvane::FurtherContext context{codec, picture, {}, 0};
        const auto dates = pellvane::MetadataDatesCheck(context);
        const auto sizes = pellvane::MetadataSizesCheck(context);
        const auto identity = pellvane::CameraIdentityCheck(context);
        std::printf("%s %s %s %s\n", StatusText(dates).c_str(), StatusText(sizes).c_str(),
                    StatusText(identity).c_str(), path.c_str());
        if (!why) continue;
        PrintDeciding("dates", dates);
        PrintDeciding("sizes", sizes);
        PrintDeciding("identity", identity);
    }
    return 0;
}
