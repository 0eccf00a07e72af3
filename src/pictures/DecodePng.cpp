// PNG through libpng, read row by row into the reducer; an interlaced
// picture is read whole first (its passes need every row).
#include <csetjmp>
#include <memory>
#include <cstring>
#include <png.h>
#include <vector>

#include "pictures/ExifOrientation.h"
#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {

struct TPngInput {
  const uint8_t* Data;
  size_t Size;
  size_t At;
  bool Ended;  // a read went past the end
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* input = static_cast<TPngInput*>(png_get_io_ptr(png));
  if (count > input->Size - input->At) {
    input->Ended = true;
    png_error(png, "truncated");
  }
  std::memcpy(out, input->Data + input->At, count);
  input->At += count;
}

void IgnoreWarning(png_structp, png_const_charp) {}
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

uint32_t Big32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }


// What needs to survive a longjmp lives outside the function that calls
// setjmp.
struct TPngWork {
  std::vector<uint8_t> Pixels;  // one row, or every row when interlaced
  std::unique_ptr<TGreyReducer> Reducer;
  uint32_t Width = 0, Height = 0;
};

// Returns the error, or None with the reducer fed.
TPictureError ReadPng(png_structp png, png_infop info, TPngInput& input, TPngWork& work) {
  if (setjmp(png_jmpbuf(png))) return input.Ended ? TPictureError::Truncated : TPictureError::Broken;
  png_set_read_fn(png, &input, ReadFromMemory);
  // The sides are judged below, so that a huge one is told as such.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, 16u << 20);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  const TPictureError declared = DeclaredSizeError(width, height);
  if (declared != TPictureError::None) return declared;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) return TPictureError::Broken;
  work.Width = width;
  work.Height = height;
  const size_t rowBytes = size_t(width) * 4;
  const bool whole = passes > 1;
  if (whole && uint64_t(width) * height > kMaxWholePicturePixels) return TPictureError::TooLarge;
  if (whole) NeedWorkingBytes(uint64_t(width) * height * 4);
  work.Pixels.resize(rowBytes * (whole ? height : 1));
  work.Reducer = std::make_unique<TGreyReducer>(width, height);
  TGreyReducer* reducer = work.Reducer.get();
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) {
      uint8_t* row = work.Pixels.data() + (whole ? rowBytes * y : 0);
      png_read_row(png, row, nullptr);
      if (!whole) reducer->AddRow(y, row, TPixelLayout::Rgba);
    }
  if (whole)
    for (png_uint_32 y = 0; y < height; ++y) reducer->AddRow(y, work.Pixels.data() + rowBytes * y, TPixelLayout::Rgba);
  return TPictureError::None;
}

}  // namespace

void DecodePng(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  // The sides as the header declares them, judged before libpng reads on.
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    picture.Error = DeclaredSizeError(Big32(data + 16), Big32(data + 20));
    if (picture.Error != TPictureError::None) return;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, IgnoreWarning);
  if (!png) {
    picture.Error = TPictureError::Broken;
    return;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    picture.Error = TPictureError::Broken;
    return;
  }
  TPngInput input{data, size, 0, false};
  TPngWork work;
  picture.Error = ReadPng(png, info, input, work);
  png_destroy_read_struct(&png, &info, nullptr);
  if (picture.Error != TPictureError::None) return;
  picture.Orientation = PngOrientation(data, size);
  picture.Width = work.Width;
  picture.Height = work.Height;
  ApplyOrientationToSides(picture);
  picture.Grey = work.Reducer->Finish(picture.Orientation);
}
