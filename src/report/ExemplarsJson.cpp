/*
 * Turns one exemplar comparison into the JSON object the report format holds: library, make,
 * model, the compared and matched counts, and the differing groups. An empty problem text and an
 * absent closest exemplar each become JSON null. A present closest exemplar becomes a nested
 * object with its id, file name, hash and time learned.
 */
#include "report/ExemplarsJson.h"

namespace pellvane::report {

nlohmann::json ExemplarsJson(const ExemplarComparison& comparison) {
    nlohmann::json closest = nullptr;
    if (comparison.closest)
        closest = {{"id", comparison.closest->id},
                   {"fileName", comparison.closest->fileName},
                   {"sha256", comparison.closest->sha256},
                   {"learnedAt", comparison.closest->learnedAt}};
    return {{"library", comparison.library},
            {"problem",
             comparison.problem.empty() ? nlohmann::json(nullptr) : nlohmann::json(comparison.problem)},
            {"make", comparison.make},
            {"model", comparison.model},
            {"compared", comparison.compared},
            {"matched", comparison.matched},
            {"tablesMatched", comparison.tablesMatched},
            {"closest", std::move(closest)},
            {"differingGroups", comparison.differingGroups}};
}

} // namespace pellvane::report
