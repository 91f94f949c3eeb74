// Reading a JPEG's quantized luminance coefficients with libjpeg-turbo as it decodes the
// picture, small and grey.

#include "imaging/DctCoefficients.h"

#include "imaging/LuminanceBlocks.h"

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

// A progressive file is held whole as coefficients before its first row is shown: every
// component's blocks rounded up to whole sampling units. A sequential one holds an MCU row.
int64_t LibraryCoefficientBytes(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode) return 0;
    int64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& component = cinfo.comp_info[c];
        const int64_t across = (int64_t{component.width_in_blocks} + component.h_samp_factor - 1) /
                               component.h_samp_factor * component.h_samp_factor;
        const int64_t down = (int64_t{component.height_in_blocks} + component.v_samp_factor - 1) /
                             component.v_samp_factor * component.v_samp_factor;
        bytes += across * down * static_cast<int64_t>(sizeof(JBLOCK));
    }
    return bytes;
}

bool ReadHeaderWithinBudget(jpeg_decompress_struct& cinfo, CoefficientErrors& errors) {
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    return FitsPixelLimit(cinfo.image_width, cinfo.image_height) &&
           errors.budget->AllowPixels(cinfo.image_width, cinfo.image_height) &&
           errors.budget->AllowCoefficientBytes(LibraryCoefficientBytes(cinfo));
}

// Decoded rows and the pointers to them; both belong to the caller, out of a long jump's reach.
struct RowBuffer {
    std::vector<JSAMPLE> rows;
    std::vector<JSAMPROW> pointers;
};

// Pulls the picture through, a few grey rows at a time, for the blocks it hands over.
void DecodeRows(jpeg_decompress_struct& cinfo, RowBuffer& buffer) {
    const JDIMENSION height = std::max<JDIMENSION>(cinfo.rec_outbuf_height, 1);
    std::vector<JSAMPLE>& rows = buffer.rows;
    std::vector<JSAMPROW>& pointers = buffer.pointers;
    rows.resize(size_t{cinfo.output_width} * cinfo.output_components * height);
    pointers.resize(height);
    for (JDIMENSION i = 0; i < height; ++i)
        pointers[i] = rows.data() + size_t{i} * cinfo.output_width * cinfo.output_components;
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, pointers.data(), height);
}

// Everything libjpeg may leave by a long jump happens in here; neither this function nor what
// it calls holds an object with a destructor. `result`'s vectors are sized outside the jump's
// reach, and the row buffer belongs to the caller.
bool RunRead(jpeg_decompress_struct& cinfo, CoefficientErrors& errors, std::span<const uint8_t> bytes,
             DctCoefficients& result, decoding::LuminanceCollector& collector, RowBuffer& rows) {
    if (setjmp(errors.escape) != 0) return false;
    jpeg_create_decompress(&cinfo);
    errors.progress.progress_monitor = CountScan;
    cinfo.progress = &errors.progress;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (!ReadHeaderWithinBudget(cinfo, errors)) return false;
    if (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 4; // a quarter: the decoder still keeps every coefficient of a block
    cinfo.dct_method = JDCT_ISLOW;
    if (!jpeg_start_decompress(&cinfo)) return false;
    decoding::StartCollecting(cinfo, collector, result);
    DecodeRows(cinfo, rows);
    jpeg_finish_decompress(&cinfo);
    return true;
}

// The header alone, to size the result's vectors outside the code a jump may leave.
bool ProbeSizes(std::span<const uint8_t> bytes, size_t& components, int32_t& across, int32_t& down) {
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
            across = static_cast<int32_t>(cinfo.comp_info[0].width_in_blocks);
            down = static_cast<int32_t>(cinfo.comp_info[0].height_in_blocks);
            ok = true;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace

std::optional<DctCoefficients> ReadDctCoefficients(std::span<const uint8_t> bytes,
                                                   cDecodeAllowance& allowance, KeptBlocks keep) {
    if (bytes.size() < kMinPictureBytes) return std::nullopt;
    const std::optional<DecodeLimits> limits = allowance.Next(static_cast<int64_t>(bytes.size()));
    if (!limits) return std::nullopt;
    cDecodingBudget budget(*limits);
    size_t components = 0;
    int32_t across = 0;
    int32_t down = 0;
    // The pixel and memory limits are checked on the header before the copy is allocated.
    DctCoefficients result;
    bool read = ProbeSizes(bytes, components, across, down);
    if (read) {
        read =
            budget.AllowCoefficientBytes(decoding::PlanLuminancePlane(result.luminance, across, down, keep));
    }
    if (read) {
        result.tables.resize(components);
        decoding::AllocateLuminancePlane(result.luminance);
        decoding::LuminanceCollector collector;
        RowBuffer rows;
        jpeg_decompress_struct cinfo{};
        CoefficientErrors errors{};
        errors.budget = &budget;
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = Escape;
        errors.base.emit_message = IgnoreMessage;
        errors.base.output_message = IgnoreOutput;
        read = RunRead(cinfo, errors, bytes, result, collector, rows);
        jpeg_destroy_decompress(&cinfo);
    }
    allowance.Spend(budget, 0);
    if (!read) return std::nullopt;
    return result;
}

} // namespace pellvane
