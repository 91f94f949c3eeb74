// Reading a JPEG's quantized coefficients with libjpeg-turbo's transcoding interface, which
// entropy-decodes the file without the inverse transform.

#include "imaging/DctCoefficients.h"

#include "imaging/cDIBSection.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace pellvane {

namespace {

// Encoders write about ten scans; more than this is a file built to cost time.
constexpr int kMaxScans = 500;

// libjpeg's fatal errors jump back to the read; its warnings and messages are never printed.
struct CoefficientErrors {
    jpeg_error_mgr base; // first member: libjpeg hands back a pointer to it
    std::jmp_buf escape;
    jpeg_progress_mgr progress{};
    cDecodingBudget* budget = nullptr;
    int scanCounted = 0;
};

CoefficientErrors& ErrorsOf(j_common_ptr cinfo) {
    return *reinterpret_cast<CoefficientErrors*>(cinfo->err);
}

[[noreturn]] void Escape(j_common_ptr cinfo) {
    std::longjmp(ErrorsOf(cinfo).escape, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Every scan's blocks count against the budget's work as the scan begins.
void CountScan(j_common_ptr cinfo) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) Escape(cinfo);
    CoefficientErrors& errors = ErrorsOf(cinfo);
    if (decompress->input_scan_number == errors.scanCounted) return;
    errors.scanCounted = decompress->input_scan_number;
    int64_t blocks = 0;
    for (int i = 0; i < decompress->comps_in_scan; ++i)
        blocks += int64_t{decompress->cur_comp_info[i]->width_in_blocks} *
                  decompress->cur_comp_info[i]->height_in_blocks;
    if (!errors.budget->AllowBlockScans(blocks)) Escape(cinfo);
}

// The whole-picture coefficient arrays the transcoding interface allocates, whatever the scans:
// every component's blocks rounded up to whole sampling units, plus the copy kept here.
int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    int64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& component = cinfo.comp_info[c];
        const int64_t across = (int64_t{component.width_in_blocks} + component.h_samp_factor - 1) /
                               component.h_samp_factor * component.h_samp_factor;
        const int64_t down = (int64_t{component.height_in_blocks} + component.v_samp_factor - 1) /
                             component.v_samp_factor * component.v_samp_factor;
        bytes += across * down * static_cast<int64_t>(sizeof(JBLOCK));
    }
    const jpeg_component_info& first = cinfo.comp_info[0];
    return bytes +
           int64_t{first.width_in_blocks} * first.height_in_blocks * static_cast<int64_t>(sizeof(JBLOCK));
}

QuantizationTable TableOf(const JQUANT_TBL* table) {
    QuantizationTable values{};
    if (table != nullptr) std::copy(std::begin(table->quantval), std::end(table->quantval), values.begin());
    return values;
}

bool ReadHeaderWithinBudget(jpeg_decompress_struct& cinfo, CoefficientErrors& errors) {
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    return FitsPixelLimit(cinfo.image_width, cinfo.image_height) &&
           errors.budget->AllowPixels(cinfo.image_width, cinfo.image_height) &&
           errors.budget->AllowCoefficientBytes(CoefficientBytes(cinfo));
}

// Copies the first component's blocks out of libjpeg's arrays. The copy is sized before the
// jump target's caller could lose it: the vector lives in the caller.
void CopyLuminance(jpeg_decompress_struct& cinfo, jvirt_barray_ptr* arrays, CoefficientPlane& plane) {
    const jpeg_component_info& component = cinfo.comp_info[0];
    plane.widthInBlocks = static_cast<int32_t>(component.width_in_blocks);
    plane.heightInBlocks = static_cast<int32_t>(component.height_in_blocks);
    plane.quantization = TableOf(component.quant_table);
    int16_t* out = plane.coefficients.data();
    for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
        JBLOCKARRAY blocks = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                              arrays[0], row, 1, FALSE);
        for (JDIMENSION column = 0; column < component.width_in_blocks; ++column, out += kBlockArea)
            std::copy(blocks[0][column], blocks[0][column] + kBlockArea, out);
    }
}

// Everything libjpeg may leave by a long jump happens in here; the function holds no object
// with a destructor. `coefficients` is sized from the header before the blocks are copied.
bool RunRead(jpeg_decompress_struct& cinfo, CoefficientErrors& errors, std::span<const uint8_t> bytes,
             DctCoefficients& result) {
    if (setjmp(errors.escape) != 0) return false;
    jpeg_create_decompress(&cinfo);
    errors.progress.progress_monitor = CountScan;
    cinfo.progress = &errors.progress;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (!ReadHeaderWithinBudget(cinfo, errors)) return false;
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    if (arrays == nullptr) return false;
    result.width = static_cast<int32_t>(cinfo.image_width);
    result.height = static_cast<int32_t>(cinfo.image_height);
    result.components = cinfo.num_components;
    result.progressive = cinfo.progressive_mode != 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        result.tables[static_cast<size_t>(c)] = TableOf(cinfo.comp_info[c].quant_table);
    CopyLuminance(cinfo, arrays, result.luminance);
    jpeg_finish_decompress(&cinfo);
    return true;
}

// The header alone, to size the result's vectors outside the code a jump may leave.
bool ProbeSizes(std::span<const uint8_t> bytes, size_t& components, size_t& luminanceValues) {
    jpeg_decompress_struct cinfo{};
    CoefficientErrors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = Escape;
    errors.base.emit_message = IgnoreMessage;
    errors.base.output_message = IgnoreOutput;
    bool ok = false;
    if (setjmp(errors.escape) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK &&
            FitsPixelLimit(cinfo.image_width, cinfo.image_height)) {
            components = static_cast<size_t>(cinfo.num_components);
            luminanceValues = size_t{cinfo.comp_info[0].width_in_blocks} *
                              cinfo.comp_info[0].height_in_blocks * static_cast<size_t>(kBlockArea);
            ok = true;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace

std::optional<DctCoefficients> ReadDctCoefficients(std::span<const uint8_t> bytes,
                                                   cDecodeAllowance& allowance) {
    if (bytes.size() < kMinPictureBytes) return std::nullopt;
    const std::optional<DecodeLimits> limits = allowance.Next(static_cast<int64_t>(bytes.size()));
    if (!limits) return std::nullopt;
    cDecodingBudget budget(*limits);
    size_t components = 0;
    size_t luminanceValues = 0;
    // The pixel and memory limits are checked on the header before the copy is allocated.
    bool read = ProbeSizes(bytes, components, luminanceValues) &&
                budget.AllowCoefficientBytes(static_cast<int64_t>(luminanceValues) * 2);
    DctCoefficients result;
    if (read) {
        result.tables.resize(components);
        result.luminance.coefficients.resize(luminanceValues);
        jpeg_decompress_struct cinfo{};
        CoefficientErrors errors{};
        errors.budget = &budget;
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = Escape;
        errors.base.emit_message = IgnoreMessage;
        errors.base.output_message = IgnoreOutput;
        read = RunRead(cinfo, errors, bytes, result);
        jpeg_destroy_decompress(&cinfo);
    }
    allowance.Spend(budget, 0);
    if (!read) return std::nullopt;
    return result;
}

} // namespace pellvane
