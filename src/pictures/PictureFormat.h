#pragma once
// Which files a picture search takes (by name) and what a file holds (by
// its first bytes): a name only picks the candidates, the content decides
// how a picture is read.

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TPictureFormat : uint8_t {
  Unknown = 0,
  Jpeg = 1,
  Png = 2,
  Webp = 3,
  Heif = 4,  // HEIC, HEIF and AVIF: ISO base media files with an image brand
  Bmp = 5,
  Gif = 6,
  Tiff = 7,  // also camera RAW files built on TIFF (DNG, NEF, CR2, ARW, ...), until read
  Raw = 8,   // a camera RAW file, read through its embedded preview
};

// The format's short name ("JPEG", "PNG", ...); "?" for Unknown.
const char* PictureFormatName(TPictureFormat format);

// Whether a file of this name is taken as a picture: its extension, in
// any case, is one of a picture format's or a camera RAW format's.
bool IsPictureName(std::string_view name);

// What the bytes at the start of a file are, by their signature alone.
TPictureFormat DetectPictureFormat(const uint8_t* data, size_t size);
