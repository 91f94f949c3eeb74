// What the further checks add to the analysis of the largest camera file: the reduced picture
// the digest makes beside the fingerprint, and the checks themselves, against the whole run.
//
//   bench_further --benchmark_min_time=2s
//
// The share is (DigestWithReduced - DigestWithoutReduced + FurtherChecks) / AnalyzeFile.

#include "analysis/AnalyzeFile.h"
#include "analysis/checks/Checks.h"
#include "analysis/further/FurtherChecks.h"
#include "codec/cExifCodec.h"
#include "imaging/PictureDigest.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace pellvane;

const std::string kLargest = std::string(PELLVANE_CORPUS_DIR) + "/camera/Leica T (Typ 701).jpg";

void AnalyzeLargest(benchmark::State& state) {
    AnalysisSettings settings;
    settings.keepPicture = false;
    for (auto _ : state) {
        std::unique_ptr<IExifCodec> codec;
        cSilentObserver observer;
        benchmark::DoNotOptimize(AnalyzeFile(kLargest, codec, settings, observer));
    }
}

void Digest(benchmark::State& state, DigestParts parts) {
    for (auto _ : state)
        benchmark::DoNotOptimize(DigestPictureFile(kLargest, parts));
}

void FurtherChecksAlone(benchmark::State& state) {
    cExifCodec codec;
    codec.OpenFile(kLargest, true, true);
    const PictureDigest digest = *DigestPictureFile(kLargest, kAnalysisDigestParts);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(kLargest));
    const DigestsAhead ahead =
        DigestEmbeddedImages(codec, static_cast<int64_t>(digest.width) * digest.height, size);
    for (auto _ : state) {
        FurtherPictures pictures;
        const FurtherContext context{codec, digest, {}, 5, &ahead, &pictures};
        benchmark::DoNotOptimize(RunFurtherChecks(context));
    }
}

BENCHMARK(AnalyzeLargest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Digest, WithReduced, kAnalysisDigestParts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Digest, WithoutReduced, DigestParts{})->Unit(benchmark::kMillisecond);
BENCHMARK(FurtherChecksAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
