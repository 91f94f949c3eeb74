// Header signatures and their comparison with exemplars, for scripts/measure-exemplars.sh:
//   exemplar-probe FILE                      prints the file's signature
//   exemplar-probe FILE EXEMPLAR...          prints the row the file gets against those exemplars
// Each as one line of JSON. The exemplars are learned from the given files, as a library would.

#include "analysis/Evidence.h"
#include "analysis/exemplars/ExemplarComparison.h"
#include "codec/cExifCodec.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

using namespace pellvane;

std::optional<HeaderSignature> SignatureOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    cExifCodec codec;
    if (codec.OpenBytes(bytes, true, false) != kOpenOk && codec.FileType() != kFileJpeg) return std::nullopt;
    return MakeHeaderSignature(codec, bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: exemplar-probe FILE [EXEMPLAR...]\n";
        return 2;
    }
    const auto signature = SignatureOf(argv[1]);
    if (!signature) {
        std::cout << nlohmann::json{{"file", argv[1]}, {"error", "not opened"}}.dump() << "\n";
        return 1;
    }
    nlohmann::json out{{"file", argv[1]}, {"make", signature->make}, {"model", signature->model}};
    if (argc == 2) {
        for (const SignatureGroup& group : signature->groups)
            out["groups"][group.name] = group.value;
        std::cout << out.dump() << "\n";
        return 0;
    }
    ExemplarSet set{"(files)", "", {}};
    for (int i = 2; i < argc; ++i)
        if (const auto exemplar = SignatureOf(argv[i]))
            set.ofModel.push_back(
                {i - 1, std::filesystem::path(argv[i]).filename().string(), "", "", *exemplar});
    const Findings findings = ExemplarFindings(*signature, set);
    const ExemplarComparison comparison = CompareWithExemplars(*signature, set);
    out["status"] = DecidedStatus(findings).value_or(0);
    out["rule"] = findings.empty() ? "" : findings.back().rule;
    out["matched"] = comparison.matched;
    out["tablesMatched"] = comparison.tablesMatched;
    out["differingGroups"] = comparison.differingGroups;
    for (const Finding& finding : findings)
        out["findings"].push_back(EvidenceText(finding));
    std::cout << out.dump() << "\n";
    return 0;
}
