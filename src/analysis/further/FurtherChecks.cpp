/*
 * Names each further check once, with its English caption, text key and function, then runs them
 * in that order. Each check runs inside an exception guard, and a row is built from its findings
 * only when they decide a status. The rows are sorted once all are built, and the same table also
 * serves the name listing.
 */
#include "analysis/further/FurtherChecks.h"

#include "analysis/Status.h"
#include "analysis/TrustRating.h"
#include "analysis/further/CompressionHistory.h"
#include "analysis/further/EmbeddedImagesAgainstPicture.h"
#include "analysis/further/MetadataConsistency.h"
#include "analysis/further/ReferenceExemplars.h"
#include "base/Text.h"

#include <array>
#include <exception>

namespace pellvane {
namespace {

// Adding a further check is writing its function and naming it here.
constexpr auto kFurtherChecks = std::to_array<FurtherCheck>({
    {"Embedded Images against the Picture", "Window.Main.Further.EmbeddedAgainstPicture",
     EmbeddedImagesAgainstPictureCheck},
    {"Dates within the Metadata", "Window.Main.Further.MetadataDates", MetadataDatesCheck},
    {"Picture Sizes and Orientation in the Metadata", "Window.Main.Further.MetadataSizes",
     MetadataSizesCheck},
    {"Camera Identity in the Metadata", "Window.Main.Further.CameraIdentity", CameraIdentityCheck},
    {"Reference Exemplars", "Window.Main.Further.ReferenceExemplars", ReferenceExemplarsCheck},
    // The picture's compression history.
    {"Recompression Stability", "Window.Main.Further.RecompressionStability", RecompressionStabilityCheck},
    {"Double Quantization", "Window.Main.Further.DoubleQuantization", DoubleQuantizationCheck},
    {"Shifted Block Grid", "Window.Main.Further.ShiftedGrid", ShiftedGridCheck},
});

// A check that fails unexpectedly costs its row, never the run.
Findings RunGuarded(FurtherCheckFunction check, const FurtherContext& context) {
    try {
        // Only exceptions derived from std::exception are caught here; anything else thrown still
        // leaves the run.
        return check(context);
    } catch (const std::exception&) {
        // An empty result gives the row no findings to decide it.
        return {};
    }
}

} // namespace

std::vector<ResultRow> RunFurtherChecks(const FurtherContext& context) {
    std::vector<ResultRow> rows;
    for (const FurtherCheck& check : kFurtherChecks) {
        Findings findings = RunGuarded(check.run, context);
        // No level means the check found nothing to judge, so it adds no row at all.
        const std::optional<int16_t> level = DecidedStatus(findings);
        if (!level) continue;
        StatusText status = StatusWord(*level);
        // The caption is looked up by key, with the English caption as default; the key is copied
        // because the table holds only views.
        rows.push_back({GetText("Window", check.key, check.caption), std::string(check.key), *level,
                        std::move(status.word), status.icon, std::move(findings)});
    }
    SortRows(rows);
    return rows;
}

std::vector<FurtherCheck> FurtherCheckNames() {
    // A copy of the table, in run order.
    return {kFurtherChecks.begin(), kFurtherChecks.end()};
}

} // namespace pellvane
