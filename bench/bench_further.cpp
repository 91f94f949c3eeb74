// What the further checks add to the analysis of the largest camera files (the largest in pixels
// and the largest in bytes, whose thumbnail sends the comparison into its crop search): the
// reduced picture the digest keeps beside the fingerprint, and the checks themselves, each timed
// on its own against the whole run.
//
//   bench/bench_further.sh [BUILD_DIR]   (prints the shares)
//   bench_further --benchmark_min_time=2
//
// A file's share is (ReducedPicture + FurtherChecks) / Analyze.

#include "analysis/AnalyzeFile.h"
#include "analysis/checks/Checks.h"
#include "analysis/further/FurtherChecks.h"
#include "codec/cExifCodec.h"
#include "imaging/PictureDigest.h"
#include "imaging/cDIBSection.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace pellvane;

const std::string kMostPixels = std::string(PELLVANE_CORPUS_DIR) + "/camera/Leica T (Typ 701).jpg";
const std::string kMostBytes = std::string(PELLVANE_CORPUS_DIR) + "/camera/Panasonic Lumix DMC-LX7.jpg";

void Analyze(benchmark::State& state, const std::string& path) {
    AnalysisSettings settings;
    settings.keepPicture = false;
    for (auto _ : state) {
        std::unique_ptr<IExifCodec> codec;
        cSilentObserver observer;
        benchmark::DoNotOptimize(AnalyzeFile(path, codec, settings, observer));
    }
}

// The reduced picture made from the decoded rows, as the digest makes it while decoding.
void ReducedPicture(benchmark::State& state, const std::string& path) {
    cDIBSection picture;
    cDecodingBudget budget(DecodeLimits::ForInput(static_cast<int64_t>(std::filesystem::file_size(path))));
    if (!picture.LoadPicture_File(path, budget)) {
        state.SkipWithError("the picture does not decode");
        return;
    }
    for (auto _ : state) {
        cReducedAccumulator reduced(picture.Width(), picture.Height());
        for (int32_t row = 0; row < picture.Height(); ++row)
            reduced.AddRow(row, picture.MemoryRow(row));
        benchmark::DoNotOptimize(reduced.Finish());
    }
}

void FurtherChecks(benchmark::State& state, const std::string& path) {
    cExifCodec codec;
    codec.OpenFile(path, true, true);
    const PictureDigest digest = *DigestPictureFile(path, kAnalysisDigestParts);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
    const DigestsAhead ahead =
        DigestEmbeddedImages(codec, static_cast<int64_t>(digest.width) * digest.height, size);
    for (auto _ : state) {
        FurtherPictures pictures;
        const FurtherContext context{codec, digest, {}, 5, &ahead, &pictures};
        benchmark::DoNotOptimize(RunFurtherChecks(context));
    }
}

BENCHMARK_CAPTURE(Analyze, MostPixels, kMostPixels)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReducedPicture, MostPixels, kMostPixels)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FurtherChecks, MostPixels, kMostPixels)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Analyze, MostBytes, kMostBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReducedPicture, MostBytes, kMostBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FurtherChecks, MostBytes, kMostBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
