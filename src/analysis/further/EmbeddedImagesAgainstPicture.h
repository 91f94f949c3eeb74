#pragma once
// The embedded images (the EXIF thumbnail, the MPF images, the MakerNote previews) against the
// main picture at a resolution that sees a local change: whether each still shows the picture
// as it is, or the picture before it was mirrored, turned, cropped or partly replaced.

#include "analysis/further/FurtherContext.h"

namespace pellvane {

Findings EmbeddedImagesAgainstPictureCheck(const FurtherContext& context);

} // namespace pellvane
