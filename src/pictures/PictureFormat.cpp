/*
 * Names are screened by extension and content is identified by its leading bytes, two independent
 * tests that keep nothing between calls. The content test tries signatures in a fixed order and
 * returns the first match, so the order matters where two could fit. Short or empty input fails
 * the length checks and ends as Unknown.
 */
#include "pictures/PictureFormat.h"

#include <array>
#include <cstring>

const char* PictureFormatName(TPictureFormat format) {
  switch (format) {
    case TPictureFormat::Jpeg: return "JPEG";
    case TPictureFormat::Png: return "PNG";
    case TPictureFormat::Webp: return "WebP";
    case TPictureFormat::Heif: return "HEIF";
    case TPictureFormat::Bmp: return "BMP";
    case TPictureFormat::Gif: return "GIF";
    case TPictureFormat::Tiff: return "TIFF";
    case TPictureFormat::Raw: return "RAW";
    case TPictureFormat::Unknown: break;
  }
  return "?";
}

bool IsPictureName(std::string_view name) {
  // The size must equal the number of entries: a spare slot would be an empty string, which a name
  // ending in a dot would match.
  static constexpr std::array<std::string_view, 33> kExtensions = {
      "jpg", "jpeg", "jpe", "jfif", "png", "apng", "webp", "heic", "heif", "hif", "avif",
      "bmp", "dib", "gif", "tif", "tiff",
      // Camera RAW: read by their TIFF structure where they have one.
      "dng", "nef", "nrw", "cr2", "arw", "srf", "sr2", "orf", "rw2", "pef", "srw", "raf", "3fr", "erf", "kdc",
      "mef", "iiq"};
  const size_t dot = name.rfind('.');
  // A dot in first place marks a hidden file, so ".jpg" is no picture while "a.b.jpg" is. The
  // limit of 5 also keeps the extension inside lower.
  if (dot == name.npos || dot == 0 || name.size() - dot - 1 > 5) return false;
  char lower[6] = {};
  const std::string_view ext = name.substr(dot + 1);
  for (size_t i = 0; i < ext.size(); ++i) {
    const char c = ext[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  const std::string_view folded(lower, ext.size());
  for (std::string_view known : kExtensions)
    if (folded == known) return true;
  return false;
}

namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* signature, size_t length, size_t at = 0) {
  // The length is passed in because some signatures contain zero bytes, where strlen would stop
  // early.
  return size >= at + length && std::memcmp(data + at, signature, length) == 0;
}

// An ISO base media file ("ftyp" box) whose major or a compatible brand is
// an image brand.
bool IsHeif(const uint8_t* data, size_t size) {
  if (!StartsWith(data, size, "ftyp", 4, 4)) return false;
  uint64_t boxSize = (uint64_t(data[0]) << 24) | (uint64_t(data[1]) << 16) | (uint64_t(data[2]) << 8) | data[3];
  // An implausible box size falls back to at most the first 256 bytes. Either way boxSize ends no
  // larger than size, which keeps the reads below in bounds. A box of 24 bytes has its brands at
  // 8, 16 and 20.
  if (boxSize < 16 || boxSize > size) boxSize = size < 256 ? size : 256;
  static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                        "mif1", "msf1", "avif", "avis"};
  for (uint64_t at = 8; at + 4 <= boxSize; at += 4) {
    if (at == 12) continue;  // the minor version
    for (const char* brand : kBrands)
      if (std::memcmp(data + at, brand, 4) == 0) return true;
  }
  return false;
}

}  // namespace

TPictureFormat DetectPictureFormat(const uint8_t* data, size_t size) {
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return TPictureFormat::Jpeg;
  if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return TPictureFormat::Png;
  if (StartsWith(data, size, "RIFF", 4) && StartsWith(data, size, "WEBP", 4, 8)) return TPictureFormat::Webp;
  // Must come before the RAW test, which also accepts an "ftyp" box: a "crx " file that lists an
  // image brand as compatible is taken as HEIF.
  if (IsHeif(data, size)) return TPictureFormat::Heif;
  // Two letters are a weak signature, so a minimum length is asked for as well.
  if (StartsWith(data, size, "BM", 2) && size >= 26) return TPictureFormat::Bmp;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return TPictureFormat::Gif;
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) return TPictureFormat::Tiff;
  // RAW files of their own structure: Fujifilm, Olympus, Panasonic, Canon's CR3.
  if (StartsWith(data, size, "FUJIFILMCCD-RAW", 15) || StartsWith(data, size, "IIRO", 4) ||
      StartsWith(data, size, "IIRS", 4) || StartsWith(data, size, "MMOR", 4) || StartsWith(data, size, "IIU\0", 4) ||
      (StartsWith(data, size, "ftyp", 4, 4) && StartsWith(data, size, "crx ", 4, 8)))
    return TPictureFormat::Raw;
  return TPictureFormat::Unknown;
}
