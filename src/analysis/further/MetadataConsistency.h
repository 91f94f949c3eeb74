#pragma once
// The metadata against itself: a camera writes the same date, the same picture size and the
// same name of itself into several places of one file (the EXIF directories, its MakerNote, the
// EXIF of its MPF images); an editor writes its own copies into XMP and IPTC when it saves. A
// re-dating tool, a lossless crop or turn, or a transplanted header changes some of these places
// and not the others, while the camera's compression tables stay. Each check compares every
// place with the one the camera writes first and returns the findings that decide its row: every
// disagreement with both values and where each was read, the most telling last.
//
// Headers as camera signatures: E. Kee, M. K. Johnson, H. Farid, "Digital image authentication
// from JPEG headers", IEEE Trans. Information Forensics and Security 6(3), 2011; thumbnails:
// E. Kee, H. Farid, "Digital image authentication from thumbnails", SPIE 7541, 2010.

#include "analysis/further/FurtherContext.h"
#include "base/Finding.h"

namespace pellvane {

// Dates: DateTimeOriginal against DateTimeDigitized and the file's DateTime, the thumbnail
// directory's DateTime, the copies of the capture time in XMP, IPTC, the MPF images' EXIF and
// Pentax's MakerNote, the GPS time (UTC) within the time zones, and the zones the file names.
// Nothing to judge without a capture time or without a second date to hold it against.
Findings MetadataDatesCheck(const FurtherContext& context);

// Sizes and orientation: the picture's own width and height against ExifImageWidth/Height,
// IFD0's ImageWidth/Length, the interoperability directory's related image size and XMP's
// sizes (the same, turned, scaled or of another shape); each MPF image's recorded size against
// its own frame; the thumbnail's shape against the picture's; Orientation in IFD0, IFD1, XMP and
// the MPF images.
Findings MetadataSizesCheck(const FurtherContext& context);

// Camera identity: Make and Model in IFD0 against IFD1, XMP and the MPF images' EXIF; the
// model Canon names in its MakerNote; the maker the MakerNote's header names; the body serial
// number in EXIF, XMP and the MakerNote.
Findings CameraIdentityCheck(const FurtherContext& context);

} // namespace pellvane
