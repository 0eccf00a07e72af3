/*
 * Finds the EXIF orientation by walking each container's own structure: JPEG segments, WebP chunks
 * or PNG chunks. Each walker checks a declared length against the bytes left before it steps over
 * or into a block. Whatever it finds ends up in TiffOrientation, directly or through
 * ExifPayloadOrientation, which strips the JPEG-style prefix. The functions keep no state, and
 * failure looks the same as an upright picture: both give 1.
 */
#include "pictures/ExifOrientation.h"

#include <cstring>

namespace {

// Neither reader checks bounds; callers make sure of the bytes first. Bytes 01 12 read as 0x0112
// big-endian and 0x1201 little-endian.
uint32_t Read16(const uint8_t* p, bool little) { return little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]; }
uint32_t Read32(const uint8_t* p, bool little) {
  return little ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
                : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t ReadBig32(const uint8_t* p) { return Read32(p, false); }

// The TIFF structure inside an "Exif\0\0" payload.
TOrientation ExifPayloadOrientation(const uint8_t* data, size_t size) {
  if (size < 6 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
  return TiffOrientation(data + 6, size - 6);
}

}  // namespace

TOrientation TiffOrientation(const uint8_t* tiff, size_t size) {
  if (size < 8) return 1;
  bool little;
  if (std::memcmp(tiff, "II*\0", 4) == 0) little = true;
  else if (std::memcmp(tiff, "MM\0*", 4) == 0) little = false;
  else return 1;
  // Held in 64 bits so that an offset near 0xFFFFFFFF cannot wrap in the sums below.
  const uint64_t ifd = Read32(tiff + 4, little);
  if (ifd + 2 > size) return 1;
  const uint64_t entries = Read16(tiff + ifd, little);
  for (uint64_t i = 0; i < entries; ++i) {
    // A two-byte count precedes the 12-byte entries: with the IFD at 8, entry 1 starts at 8 + 2 +
    // 12 = 22.
    const uint64_t at = ifd + 2 + i * 12;
    if (at + 12 > size) return 1;
    const uint8_t* entry = tiff + at;
    if (Read16(entry, little) != 0x0112) continue;
    const uint32_t type = Read16(entry + 2, little);
    const uint32_t count = Read32(entry + 4, little);
    if (type != 3 || count != 1) return 1;  // SHORT, one value, held in the entry itself
    // A SHORT sits in the first two bytes of the four-byte value field in either byte order:
    // big-endian 00 06 00 00 is 6, which a 32-bit read would miss.
    const uint32_t value = Read16(entry + 8, little);
    return value >= 1 && value <= 8 ? TOrientation(value) : 1;
  }
  return 1;
}

TOrientation JpegOrientation(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return 1;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // scan or end: no EXIF before
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    const size_t length = Read16(data + at + 2, false);
    // The length counts its own two bytes but not the marker's. Below 2 it would make length - 2
    // wrap.
    if (length < 2 || at + 2 + length > size) return 1;
    if (marker == 0xE1) {
      const TOrientation found = ExifPayloadOrientation(data + at + 4, length - 2);
      // An Exif segment settles the answer even when it gives 1; another kind of APP1, such as
      // XMP, lets the search go on.
      if (found != 1 || (length - 2 >= 6 && std::memcmp(data + at + 4, "Exif\0\0", 6) == 0)) return found;
    }
    at += 2 + length;
  }
  return 1;
}

TOrientation WebpOrientation(const uint8_t* data, size_t size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0) return 1;
  size_t at = 12;
  while (at + 8 <= size) {
    const uint64_t length = Read32(data + at + 4, true);
    // Subtracting from size cannot wrap here, because the loop condition guarantees at + 8 <=
    // size.
    if (length > size - at - 8) return 1;
    if (std::memcmp(data + at, "EXIF", 4) == 0) {
      const uint8_t* payload = data + at + 8;
      // Some writers keep the "Exif\0\0" prefix of JPEG's segment.
      if (length >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0) return ExifPayloadOrientation(payload, length);
      return TiffOrientation(payload, length);
    }
    // RIFF pads chunks to even length: a 5-byte payload advances 8 + 5 + 1 = 14.
    at += 8 + length + (length & 1);
  }
  return 1;
}

TOrientation PngOrientation(const uint8_t* data, size_t size) {
  if (size < 8 || std::memcmp(data, "\x89PNG\r\n\x1A\n", 8) != 0) return 1;
  size_t at = 8;
  // 12 is the chunk's length, type and CRC fields, four bytes each, around the payload.
  while (at + 12 <= size) {
    const uint64_t length = ReadBig32(data + at);
    if (length > size - at - 12) return 1;
    const uint8_t* type = data + at + 4;
    if (std::memcmp(type, "eXIf", 4) == 0) return TiffOrientation(data + at + 8, length);
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return 1;
    at += 12 + length;
  }
  return 1;
}
