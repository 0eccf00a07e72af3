#pragma once
// The EXIF orientation tag (0x0112) of a picture: how its stored pixels
// are turned for display. Every offset read from the file is checked
// against the bytes there are; anything out of place gives 1 (as stored).

#include <cstddef>
#include <cstdint>

// 1 as stored, 2 mirrored left-right, 3 turned 180°, 4 mirrored top-bottom,
// 5 transposed, 6 turned 90° clockwise, 7 transversed, 8 turned 90°
// counter-clockwise (the EXIF values).
using TOrientation = int;

// The orientation in a TIFF structure ("II*\0" or "MM\0*" first): the tag
// of its first IFD. 1 when absent or out of range.
TOrientation TiffOrientation(const uint8_t* tiff, size_t size);

// The orientation a JPEG's APP1 "Exif" segment gives, found before the
// first scan. 1 when there is none.
TOrientation JpegOrientation(const uint8_t* data, size_t size);

// The orientation of a WebP file's EXIF chunk. 1 when there is none.
TOrientation WebpOrientation(const uint8_t* data, size_t size);

// The orientation of a PNG file's eXIf chunk (before its image data).
// 1 when there is none.
TOrientation PngOrientation(const uint8_t* data, size_t size);

// Whether the orientation swaps width and height.
inline bool SwapsSides(TOrientation orientation) { return orientation >= 5 && orientation <= 8; }
