// Content Credentials: a file with a manifest store against the SHA-256 of its bytes alone (the
// goal: verification costs under 20 ms beyond that hash), and a file without one (the goal: no
// more than the APP11 scan).

#include "provenance/ContentCredentials.h"

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace pellvane::provenance;

namespace {

// The folder of C2PA test material, fixed when the program is built; both the trust files and the
// public test files are resolved under it.
const std::filesystem::path kC2pa = PELLVANE_C2PA_DIR;

// Reads the whole file into memory; a path that cannot be opened leaves the stream failed, so the
// range is empty and an empty vector comes back.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Trust for the test files: the test root bundle as anchors, the allowed list and the store
// configuration, all under the trust subfolder.
TrustSettings TestTrust() {
    TrustSettings trust;
    trust.anchorFiles = {(kC2pa / "trust/c2pa-rs-test_cert_root_bundle.pem").string()};
    trust.allowedFiles = {(kC2pa / "trust/c2pa-rs-allowed_list.pem").string()};
    trust.configFile = (kC2pa / "trust/c2pa-rs-store.cfg").string();
    return trust;
}

// The bytes are read and the trust built once, outside the timed loop, so only verification is
// timed; the reported throughput is iterations times file size, e.g. 50 iterations of a 2 MB file
// give 100 MB.
void VerifyFile(benchmark::State& state, const char* name) {
    const auto bytes = ReadBytes(kC2pa / "public-testfiles" / name);
    const TrustSettings trust = TestTrust();
    for (auto _ : state)
        benchmark::DoNotOptimize(VerifyContentCredentials(bytes, trust));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The baseline for VerifyFile: the same bytes and the same throughput count, so the gap between
// the two runs of a file is what verification adds to hashing.
void HashFile(benchmark::State& state, const char* name) {
    const auto bytes = ReadBytes(kC2pa / "public-testfiles" / name);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    for (auto _ : state)
        benchmark::DoNotOptimize(SHA256(bytes.data(), bytes.size(), digest));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

} // namespace

BENCHMARK_CAPTURE(VerifyFile, WithManifestAndIngredients, "adobe-20220124-CAICAI.jpg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HashFile, WithManifestAndIngredients, "adobe-20220124-CAICAI.jpg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VerifyFile, PhoneCamera, "truepic-20230212-camera.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HashFile, PhoneCamera, "truepic-20230212-camera.jpg")->Unit(benchmark::kMillisecond);
// The file without a manifest has no hash pair and is timed in microseconds.
BENCHMARK_CAPTURE(VerifyFile, WithoutManifest, "adobe-20220124-A.jpg")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
