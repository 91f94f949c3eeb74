#pragma once
// Taking a JPEG's quantized luminance blocks as libjpeg hands each to its inverse transform:
// the decode entropy-decodes every block anyway, so the coefficients cost a copy, not a second
// decoding. For the decoders of this folder only: it needs libjpeg's own declarations.

#include "imaging/DctCoefficients.h"

#include <cstdio>

#include <jpeglib.h>

namespace pellvane::decoding {

using InverseTransform = void (*)(j_decompress_ptr, jpeg_component_info*, JCOEFPTR, JSAMPARRAY, JDIMENSION);

struct LuminanceCollector {
    InverseTransform transform = nullptr;
    CoefficientPlane* plane = nullptr;
    JDIMENSION row = ~JDIMENSION{0}; // the iMCU row whose first block set `rowStart`
    JSAMPARRAY rowStart = nullptr;
};

// Sizes the plane's places for the blocks `keep` names (every block without it) from the blocks
// across and down; the bytes its storage will take.
int64_t PlanLuminancePlane(CoefficientPlane& plane, int32_t across, int32_t down, KeptBlocks keep);
// Allocates the planned storage.
void AllocateLuminancePlane(CoefficientPlane& plane);

// After jpeg_start_decompress: the tables and sizes into `result`, and the collector wrapped
// around the first component's inverse transform (it takes the decompressor's client_data).
// The rows read afterwards hand over every block.
void StartCollecting(jpeg_decompress_struct& cinfo, LuminanceCollector& collector, DctCoefficients& result);

} // namespace pellvane::decoding
