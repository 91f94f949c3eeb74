// Wrapping libjpeg's inverse transform of the first component to take its blocks as they pass.

#include "imaging/LuminanceBlocks.h"

#include <algorithm>

namespace pellvane::decoding {
namespace {

// libjpeg's table of inverse transforms (jpegint.h, unchanged since libjpeg 6b), whose first
// entry is wrapped.
struct InverseTransforms {
    // Only its place matters: it puts the inverse array where libjpeg's own struct has it, for the
    // cast in StartCollecting.
    void (*startPass)(j_decompress_ptr);
    // One transform per component; only entry 0 is swapped for CollectBlock.
    InverseTransform inverse[MAX_COMPONENTS];
};

QuantizationTable TableOf(const JQUANT_TBL* table) {
    QuantizationTable values{};
    if (table != nullptr) std::copy(std::begin(table->quantval), std::end(table->quantval), values.begin());
    return values;
}

// From libjpeg 7 on the scaled size is kept per direction; the horizontal one serves as the block
// side for rows and columns alike.
int ScaledBlockSize(const jpeg_component_info* component) {
#if JPEG_LIB_VERSION >= 70
    return component->DCT_h_scaled_size;
#else
    return component->DCT_scaled_size;
#endif
}

// The block's place: its row from the iMCU row being output and how far its output rows lie
// below the row's first block's, its column from where its pixels go.
void CollectBlock(j_decompress_ptr cinfo, jpeg_component_info* component, JCOEFPTR block, JSAMPARRAY output,
                  JDIMENSION column) {
    auto& collector = *static_cast<LuminanceCollector*>(cinfo->client_data);
    // The first block of each iMCU row fixes the pointer that later blocks are measured from; row
    // starts at ~0, so row 0 sets it too.
    if (collector.row != cinfo->output_iMCU_row) {
        collector.row = cinfo->output_iMCU_row;
        collector.rowStart = output;
    }
    const int side = ScaledBlockSize(component);
    // With v_samp_factor 2 and side 8, iMCU row 3 and an output 8 rows past rowStart give block
    // row 3*2 + 8/8 = 7; column 24 gives block column 3.
    const int64_t blockRow =
        int64_t{cinfo->output_iMCU_row} * component->v_samp_factor + (output - collector.rowStart) / side;
    const int64_t blockColumn = column / static_cast<JDIMENSION>(side);
    CoefficientPlane& plane = *collector.plane;
    // Blocks past the plane's size are neither counted nor kept, but they still reach the
    // transform.
    if (blockRow >= 0 && blockRow < plane.heightInBlocks && blockColumn < plane.widthInBlocks) {
        // Entry i counts into histogram i - 1, and value v into bin v + reach, so -reach is bin 0;
        // values beyond reach are skipped.
        for (size_t i = 1; i < kLeadingCoefficients.size(); ++i) {
            const int value = block[kLeadingCoefficients[i]];
            if (value >= -kLeadingHistogramReach && value <= kLeadingHistogramReach)
                ++plane.leadingHistograms[i - 1][static_cast<size_t>(value + kLeadingHistogramReach)];
        }
        ++plane.blocksCounted;
        const auto row = static_cast<int32_t>(blockRow);
        const auto at = static_cast<int32_t>(blockColumn);
        // Only blocks the plan kept have a place, PlaceOf times kBlockArea coefficients in.
        if (plane.HasBlock(at, row)) {
            const auto first = static_cast<std::ptrdiff_t>(plane.PlaceOf(at, row) * kBlockArea);
            std::copy(block, block + kBlockArea, plane.coefficients.begin() + first);
        }
    }
    // The library's transform runs for every block, so the pixels come out unchanged.
    collector.transform(cinfo, component, block, output, column);
}

} // namespace

namespace {

constexpr uint8_t kKindMask = (1U << kKeptKindBits) - 1;

// Without a kinds function every column and row gets kind 1, so every block is kept.
uint8_t KindsOf(uint8_t (*kinds)(int32_t, int32_t, int32_t), int32_t across, int32_t down, int32_t index) {
    return kinds == nullptr ? 1 : static_cast<uint8_t>(kinds(across, down, index) & kKindMask);
}

} // namespace

int64_t PlanLuminancePlane(CoefficientPlane& plane, int32_t across, int32_t down, KeptBlocks keep) {
    across = std::max(across, 0);
    down = std::max(down, 0);
    plane.widthInBlocks = across;
    plane.heightInBlocks = down;
    plane.columnKinds.resize(static_cast<size_t>(across));
    for (int32_t column = 0; column < across; ++column)
        plane.columnKinds[static_cast<size_t>(column)] = KindsOf(keep.columnKinds, across, down, column);
    // Each row kinds' places: a column's count of kept columns before it.
    std::array<int32_t, size_t{1} << kKeptKindBits> keptAcross{};
    // A column's place under a kinds mask counts the earlier columns that share a bit with the
    // mask: kinds 1, 2, 1, 3 under mask 1 give places 0, 1, 1, 2, with three kept across.
    for (size_t kinds = 0; kinds < plane.columnPlace.size(); ++kinds) {
        std::vector<int32_t>& places = plane.columnPlace[kinds];
        places.assign(static_cast<size_t>(across), 0);
        for (size_t column = 0; column < places.size(); ++column) {
            places[column] = keptAcross[kinds];
            keptAcross[kinds] += (plane.columnKinds[column] & kinds) != 0 ? 1 : 0;
        }
    }
    plane.rowKinds.resize(static_cast<size_t>(down));
    plane.rowFirst.resize(static_cast<size_t>(down));
    int64_t kept = 0;
    // A row keeps the columns its kinds name and starts where the rows above ended; a row of kinds
    // 0 keeps none.
    for (int32_t row = 0; row < down; ++row) {
        const uint8_t kinds = KindsOf(keep.rowKinds, across, down, row);
        plane.rowKinds[static_cast<size_t>(row)] = kinds;
        plane.rowFirst[static_cast<size_t>(row)] = kept;
        kept += keptAcross[kinds];
    }
    plane.keptBlocks = kept;
    // The size is known before allocation, so the caller can refuse a plane over its budget.
    return kept * kBlockArea * static_cast<int64_t>(sizeof(int16_t));
}

void AllocateLuminancePlane(CoefficientPlane& plane) {
    plane.coefficients.assign(static_cast<size_t>(plane.keptBlocks) * kBlockArea, 0);
    plane.leadingHistograms = {};
    plane.blocksCounted = 0;
}

void StartCollecting(jpeg_decompress_struct& cinfo, LuminanceCollector& collector, DctCoefficients& result) {
    result.width = static_cast<int32_t>(cinfo.image_width);
    result.height = static_cast<int32_t>(cinfo.image_height);
    result.components = cinfo.num_components;
    result.progressive = cinfo.progressive_mode != 0;
    result.tables.resize(static_cast<size_t>(cinfo.num_components));
    for (int c = 0; c < cinfo.num_components; ++c)
        result.tables[static_cast<size_t>(c)] = TableOf(cinfo.comp_info[c].quant_table);
    result.luminance.quantization = result.tables[0];
    collector.plane = &result.luminance;
    cinfo.client_data = &collector;
    // cinfo.idct is set up by jpeg_start_decompress, hence the order the header asks for.
    auto* transforms = reinterpret_cast<InverseTransforms*>(cinfo.idct);
    collector.transform = transforms->inverse[0];
    transforms->inverse[0] = CollectBlock;
}

} // namespace pellvane::decoding
