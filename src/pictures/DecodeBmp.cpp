// BMP, read here: uncompressed 1, 4, 8, 24 and 32 bits a pixel, bottom-up
// or top-down. Every row is checked to lie inside the file before it is read.
#include <cstring>
#include <vector>

#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {
uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// Built byte by byte, so neither the alignment of p nor the machine's byte order matters. Each
// byte is widened first, as one of 128 or more shifted by 24 would not fit an int.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

void DecodeBmp(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  // 14 bytes of file header and 12 of the smallest picture header; the core header's last field
  // ends exactly at 26.
  if (size < 26) {
    picture.Error = TPictureError::Truncated;
    return;
  }
  const uint64_t pixelsAt = Le32(data + 10);
  const uint32_t headerSize = Le32(data + 14);
  int64_t width, height;
  uint32_t bits, compression = 0, paletteCount = 0;
  if (headerSize == 12) {  // OS/2 core header
    width = Le16(data + 18);
    // The cast restores the sign, which tells a top-down picture.
    height = int16_t(Le16(data + 20));
    bits = Le16(data + 24);
  } else if (headerSize >= 40 && headerSize <= 1024) {
    if (size < 14 + 40) {
      picture.Error = TPictureError::Truncated;
      return;
    }
    width = int32_t(Le32(data + 18));
    height = int32_t(Le32(data + 22));
    bits = Le16(data + 28);
    compression = Le32(data + 30);
    paletteCount = Le32(data + 46);
  } else {
    picture.Error = TPictureError::Broken;
    return;
  }
  const bool topDown = height < 0;
  // Held in 64 bits, so even -2147483648 can be negated.
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) {
    picture.Error = TPictureError::Broken;
    return;
  }
  if ((picture.Error = DeclaredSizeError(uint64_t(width), uint64_t(height))) != TPictureError::None) return;
  // 0: BI_RGB; 3: BI_BITFIELDS, read as the usual masks at 32 bits.
  if (!(compression == 0 || (compression == 3 && bits == 32)) ||
      !(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32)) {
    picture.Error = TPictureError::Unsupported;
    return;
  }
  // The palette: 4 bytes an entry (3 for the core header), after the header.
  std::vector<uint8_t> palette;  // BGR triples
  if (bits <= 8) {
    // A count of zero, or one above what the pixel bits can address, means the full palette: 16
    // entries at 4 bits.
    const uint32_t entries = paletteCount && paletteCount <= (1u << bits) ? paletteCount : (1u << bits);
    const uint32_t entryBytes = headerSize == 12 ? 3 : 4;
    const uint64_t paletteAt = 14 + uint64_t(headerSize);
    if (paletteAt + uint64_t(entries) * entryBytes > size) {
      picture.Error = TPictureError::Truncated;
      return;
    }
    // Sized for every index the bits can form, even when the file gives fewer entries. The pixel
    // loop can thus look up without a check, and an entry not given shows black.
    palette.assign(size_t(1u << bits) * 3, 0);
    for (uint32_t i = 0; i < entries; ++i) std::memcpy(&palette[i * 3], data + paletteAt + i * entryBytes, 3);
  }
  // Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, which makes 4
  // groups or 16 bytes.
  const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
  // The offset is tested first, so that the subtraction cannot wrap below zero.
  if (pixelsAt > size || rowBytes * uint64_t(height) > size - pixelsAt) {
    picture.Error = TPictureError::Truncated;
    return;
  }
  TGreyReducer reducer{uint32_t(width), uint32_t(height)};
  std::vector<uint8_t> row(size_t(width) * 3);
  for (int64_t stored = 0; stored < height; ++stored) {
    const uint8_t* src = data + pixelsAt + uint64_t(stored) * rowBytes;
    // In a bottom-up file the first stored row is the lowest of the picture, so the reducer gets
    // the rows from height - 1 down to 0.
    const uint32_t y = uint32_t(topDown ? stored : height - 1 - stored);
    if (bits == 24) {
      reducer.AddRow(y, src, TPixelLayout::Bgr);
      continue;
    }
    if (bits == 32) {  // the fourth byte is rarely a real alpha: ignored
      for (int64_t x = 0; x < width; ++x) std::memcpy(&row[size_t(x) * 3], src + x * 4, 3);
    } else {
      for (int64_t x = 0; x < width; ++x) {
        const uint64_t bit = uint64_t(x) * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 is shifted down by 4 and
        // pixel 1 by 0, and the mask keeps 4 bits.
        const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        std::memcpy(&row[size_t(x) * 3], &palette[index * 3], 3);
      }
    }
    reducer.AddRow(y, row.data(), TPixelLayout::Bgr);
  }
  picture.Width = uint32_t(width);
  picture.Height = uint32_t(height);
  picture.Grey = reducer.Finish(1);
}
