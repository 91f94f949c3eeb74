// Prints the compression history measures of each file named on the command line, one JSON
// object a line, for scripts/measure-compression-history.sh.

#include "analysis/further/CompressionHistory.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        const auto history = pellvane::MeasureCompressionHistory(bytes);
        if (!history) {
            std::printf("{\"file\": \"%s\", \"measured\": false}\n", argv[i]);
            continue;
        }
        namespace ch = pellvane::compression_history;
        std::printf("{\"file\": \"%s\", \"measured\": true, \"quality\": %d, \"changedShare\": %.5f, "
                    "\"changed\": %lld, \"changedToRounding\": %.4f, "
                    "\"missedBlocks\": %lld, \"blocks\": %lld, \"periodicity\": %.3f, \"periodic\": %d, "
                    "\"primaryStep\": %d, \"step\": %d, \"gridVotes\": %lld, \"ownVotes\": %lld, "
                    "\"foreign\": [%d, %d], \"foreignVotes\": %lld, \"log10Nfa\": %.2f, "
                    "\"resaved\": %s, \"quantizedTwice\": %s, \"shiftedGrid\": %s}\n",
                    argv[i], history->primaryQuality, history->changedShare,

                    static_cast<long long>(history->coefficientsChanged), history->changedToRounding,
                    static_cast<long long>(history->cellsMissingSecondCompression),
                    static_cast<long long>(history->blocksSampled), history->histogramPeriodicity,
                    history->frequenciesPeriodic, history->estimatedPrimaryStep, history->currentStep,
                    static_cast<long long>(history->gridVotes), static_cast<long long>(history->ownGridVotes),
                    history->foreignGridX, history->foreignGridY,
                    static_cast<long long>(history->foreignGridVotes), history->foreignGridLog10Nfa,
                    history->primaryQuality >= ch::kMinStableQuality &&
                            history->changedToRounding < ch::kResavedChangedToRounding
                        ? "true"
                        : "false",
                    history->frequenciesPeriodic >= ch::kPeriodicFrequencies ? "true" : "false",
                    history->foreignGridVotes > 0 && history->foreignGridLog10Nfa < ch::kForeignGridLog10Nfa
                        ? "true"
                        : "false");
    }
    return 0;
}
