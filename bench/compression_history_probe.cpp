// Prints the compression history measures of each file named on the command line, one JSON
// object a line, for scripts/measure-compression-history.sh. With --maps FOLDER first, it also
// writes each file's three maps there as heat maps (NAME.missed.svg, .error.svg, .noise.svg).

#include "analysis/further/CompressionHistory.h"
#include "report/CompressionMapImage.h"

#include <filesystem>
#include <string>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Each map goes to FOLDER under the stem of the measured file plus its suffix, e.g. "shots/a.jpg"
// gives a.missed.svg, a.error.svg and a.noise.svg; an existing file of that name is overwritten.
void WriteMaps(const std::filesystem::path& folder, const std::filesystem::path& file,
               const pellvane::CompressionMaps& maps) {
    using pellvane::report::HeatMapSvg;
    // The last two arguments are the legend words for the two ends of the heat map's scale.
    const auto write = [&](const char* suffix, const pellvane::CompressionMap& map, const char* title,
                           const char* cool, const char* hot) {
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(folder / (file.stem().string() + suffix)) << HeatMapSvg(map, 12, title, cool, hot);
    };
    write(".missed.svg", maps.secondCompressionMissed,
          "Missed the second compression (an aid, not a verdict)", "as the rest", "missed it");
    write(".error.svg", maps.errorLevel, "Error level (an aid, not a verdict)", "low", "high");
    write(".noise.svg", maps.noiseResidual, "Noise residual (an aid, not a verdict)", "low", "high");
}

} // namespace

// Arguments are file paths, optionally preceded by "--maps FOLDER"; the output is one JSON line
// per path, in the order given.
int main(int argc, char** argv) {
    int first = 1;
    std::filesystem::path mapsFolder;
    // The flag counts only in first place and only with at least one more argument; on its own,
    // "--maps" is read as a file path.
    if (argc > 2 && std::string(argv[1]) == "--maps") {
        mapsFolder = argv[2];
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        // Each file is read whole; one that cannot be opened gives no bytes and goes on to the
        // measurement like any other.
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        const auto history = pellvane::MeasureCompressionHistory(bytes);
        // A file that could not be measured still gets its line, so the script sees every path it
        // passed.
        if (!history) {
            std::printf("{\"file\": \"%s\", \"measured\": false}\n", argv[i]);
            continue;
        }
        // Maps are written only for measured files and only when a folder was given.
        if (!mapsFolder.empty()) WriteMaps(mapsFolder, argv[i], history->maps);
        namespace ch = pellvane::compression_history;
        // The 64-bit counts are cast to long long to match %lld. The last three fields are derived
        // here: quantizedTwice when the periodic frequencies reach the library threshold,
        // shiftedGrid only with at least one foreign vote and a log10 NFA below its threshold.
        std::printf("{\"file\": \"%s\", \"measured\": true, \"quality\": %d, \"changedShare\": %.5f, "
                    "\"changed\": %lld, \"changedToRounding\": %.4f, \"expected\": %.1f, "
                    "\"changedToExpected\": %.4f, "
                    "\"missedBlocks\": %lld, \"blocks\": %lld, \"periodicity\": %.3f, \"periodic\": %d, "
                    "\"primaryStep\": %d, \"step\": %d, \"gridVotes\": %lld, \"ownVotes\": %lld, "
                    "\"foreign\": [%d, %d], \"foreignVotes\": %lld, \"log10Nfa\": %.2f, "
                    "\"resaved\": %s, \"quantizedTwice\": %s, \"shiftedGrid\": %s}\n",
                    argv[i], history->primaryQuality, history->changedShare,

                    static_cast<long long>(history->coefficientsChanged), history->changedToRounding,
                    history->expectedChanges, history->changedToExpected,
                    static_cast<long long>(history->cellsMissingSecondCompression),
                    static_cast<long long>(history->blocksSampled), history->histogramPeriodicity,
                    history->frequenciesPeriodic, history->estimatedPrimaryStep, history->currentStep,
                    static_cast<long long>(history->gridVotes), static_cast<long long>(history->ownGridVotes),
                    history->foreignGridX, history->foreignGridY,
                    static_cast<long long>(history->foreignGridVotes), history->foreignGridLog10Nfa,
                    pellvane::SavedMoreThanOnce(*history) ? "true" : "false",
                    history->frequenciesPeriodic >= ch::kPeriodicFrequencies ? "true" : "false",
                    history->foreignGridVotes > 0 && history->foreignGridLog10Nfa < ch::kForeignGridLog10Nfa
                        ? "true"
                        : "false");
    }
    // The exit status is 0 even when no file was measured.
    return 0;
}
