// Wrapping libjpeg's inverse transform of the first component to take its blocks as they pass.

#include "imaging/LuminanceBlocks.h"

#include <algorithm>

namespace pellvane::decoding {
namespace {

// libjpeg's table of inverse transforms (jpegint.h, unchanged since libjpeg 6b), whose first
// entry is wrapped.
struct InverseTransforms {
    void (*startPass)(j_decompress_ptr);
    InverseTransform inverse[MAX_COMPONENTS];
};

QuantizationTable TableOf(const JQUANT_TBL* table) {
    QuantizationTable values{};
    if (table != nullptr) std::copy(std::begin(table->quantval), std::end(table->quantval), values.begin());
    return values;
}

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
    if (collector.row != cinfo->output_iMCU_row) {
        collector.row = cinfo->output_iMCU_row;
        collector.rowStart = output;
    }
    const int side = ScaledBlockSize(component);
    const int64_t blockRow =
        int64_t{cinfo->output_iMCU_row} * component->v_samp_factor + (output - collector.rowStart) / side;
    const int64_t blockColumn = column / static_cast<JDIMENSION>(side);
    CoefficientPlane& plane = *collector.plane;
    if (blockRow >= 0 && blockRow < plane.heightInBlocks && blockColumn < plane.widthInBlocks) {
        const auto index = static_cast<size_t>(blockRow * plane.widthInBlocks + blockColumn);
        int16_t* leading = plane.leading.data() + index * kLeadingCoefficients.size();
        for (const int k : kLeadingCoefficients)
            *leading++ = block[k];
        if (const int32_t slot = plane.rowSlot[static_cast<size_t>(blockRow)]; slot >= 0) {
            const auto first = (static_cast<size_t>(slot) * static_cast<size_t>(plane.widthInBlocks) +
                                static_cast<size_t>(blockColumn)) *
                               kBlockArea;
            std::copy(block, block + kBlockArea,
                      plane.coefficients.begin() + static_cast<std::ptrdiff_t>(first));
        }
    }
    collector.transform(cinfo, component, block, output, column);
}

} // namespace

int64_t PlanLuminancePlane(CoefficientPlane& plane, int32_t across, int32_t down, KeptBlockRows keep) {
    plane.widthInBlocks = across;
    plane.heightInBlocks = down;
    plane.rowSlot.assign(static_cast<size_t>(std::max(down, 0)), -1);
    int32_t kept = 0;
    for (int32_t row = 0; row < down; ++row)
        if (keep == nullptr || keep(across, down, row)) plane.rowSlot[static_cast<size_t>(row)] = kept++;
    const int64_t blocks = int64_t{across} * down;
    return (int64_t{kept} * across * kBlockArea +
            blocks * static_cast<int64_t>(kLeadingCoefficients.size())) *
           static_cast<int64_t>(sizeof(int16_t));
}

void AllocateLuminancePlane(CoefficientPlane& plane) {
    const auto kept = static_cast<size_t>(
        std::count_if(plane.rowSlot.begin(), plane.rowSlot.end(), [](int32_t slot) { return slot >= 0; }));
    const auto across = static_cast<size_t>(plane.widthInBlocks);
    plane.coefficients.assign(kept * across * kBlockArea, 0);
    plane.leading.assign(across * static_cast<size_t>(plane.heightInBlocks) * kLeadingCoefficients.size(), 0);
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
    auto* transforms = reinterpret_cast<InverseTransforms*>(cinfo.idct);
    collector.transform = transforms->inverse[0];
    transforms->inverse[0] = CollectBlock;
}

} // namespace pellvane::decoding
