// TIFF through libtiff (its first image), read whole as RGBA in the order
// it is stored and then turned by its orientation tag. Camera RAW files
// built on TIFF go to their embedded preview first (DecodeRaw).
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <tiffio.h>
#include <vector>

#include "pictures/ExifOrientation.h"
#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {

// Position state shared by the callbacks below. At may lie past Size, since Seek does not clamp
// it.
struct TTiffInput {
  const uint8_t* Data;
  size_t Size;
  uint64_t At;
};

// The At test comes first, so the subtraction below cannot wrap. A request crossing the end gets
// only the bytes left, and one at or past the end gets 0.
tsize_t Read(thandle_t h, tdata_t out, tsize_t count) {
  auto* input = static_cast<TTiffInput*>(h);
  if (count <= 0 || input->At >= input->Size) return 0;
  const size_t n = std::min<uint64_t>(uint64_t(count), input->Size - input->At);
  std::memcpy(out, input->Data + input->At, n);
  input->At += n;
  return tsize_t(n);
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* input = static_cast<TTiffInput*>(h);
  const uint64_t base = whence == SEEK_CUR ? input->At : whence == SEEK_END ? input->Size : 0;
  // With At at 100, a step back of 20 arrives as 2^64 - 20, and the unsigned sum wraps round to
  // 80.
  input->At = base + offset;  // a step back arrives as a wrapped offset
  return input->At;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<TTiffInput*>(h)->Size; }
// Returning 0 reports that no mapping is available, so libtiff goes through Read and Seek.
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

void Quiet(const char*, const char*, va_list) {}

struct TTiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

}  // namespace

void DecodeTiff(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  // True means libraw opened the file, even if picture.Error is now set, so such a file never
  // falls through to libtiff.
  if (DecodeRaw(data, size, picture)) return;
  picture = TDecodedPicture{.Format = TPictureFormat::Tiff};
  // libtiff's messages are its handlers' business: silent here, once.
  static const bool silenced = (TIFFSetErrorHandler(Quiet), TIFFSetWarningHandler(Quiet), true);
  (void)silenced;
  // Declared before the handle so that it outlives it: TIFFClose still calls back with this
  // pointer.
  TTiffInput input{data, size, 0};
  std::unique_ptr<TIFF, TTiffCloser> tiff(
      TIFFClientOpen("picture", "rm", &input, Read, Write, Seek, Close, Size, Map, Unmap));
  if (!tiff) {
    picture.Error = size < 16 ? TPictureError::Truncated : TPictureError::Broken;
    return;
  }
  uint32_t width = 0, height = 0;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
    picture.Error = TPictureError::Broken;
    return;
  }
  if ((picture.Error = DeclaredSizeError(width, height)) != TPictureError::None) return;
  // The raster below takes four bytes a pixel for the whole picture, so the pixel count is bounded
  // before it is allocated.
  if (uint64_t(width) * height > kMaxWholePicturePixels) {
    picture.Error = TPictureError::TooLarge;
    return;
  }
  // Must come before the tag is overwritten, as Finish needs the file's own value.
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
  // Read as stored: the turn is applied to the reduced square below.
  TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  char message[1024] = "";
  // Separates a layout libtiff cannot convert (Unsupported) from data that fails while being read
  // (Broken), before the raster is allocated.
  if (!TIFFRGBAImageOK(tiff.get(), message)) {
    picture.Error = TPictureError::Unsupported;
    return;
  }
  std::vector<uint32_t> raster(size_t(width) * height);
  // Tag and requested orientation are both top-left, so libtiff flips nothing and raster row 0 is
  // the first stored row. The final 0 asks it to carry on past read errors where it can.
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    picture.Error = TPictureError::Broken;
    return;
  }
  TGreyReducer reducer{width, height};
  std::vector<uint8_t> row(size_t(width) * 4);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* src = raster.data() + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      // The TIFFGet macros unpack by shifts, which gives R, G, B, A byte order on any host.
      row[x * 4] = uint8_t(TIFFGetR(src[x]));
      row[x * 4 + 1] = uint8_t(TIFFGetG(src[x]));
      row[x * 4 + 2] = uint8_t(TIFFGetB(src[x]));
      row[x * 4 + 3] = uint8_t(TIFFGetA(src[x]));
    }
    reducer.AddRow(y, row.data(), TPixelLayout::Rgba);
  }
  // Out-of-range tag values, such as 0 or 9, count as stored upright.
  picture.Orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  picture.Width = width;
  picture.Height = height;
  ApplyOrientationToSides(picture);
  picture.Grey = reducer.Finish(picture.Orientation);
}
