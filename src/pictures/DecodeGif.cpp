// GIF through giflib: the first frame, laid on its logical screen (what
// lies outside the frame, and transparent pixels, white).
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <vector>

#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {

// The reading position in the file's bytes, handed to giflib as its user data. At never passes
// Size. Ended remembers that more was asked for than was left, which later tells a truncated file
// from a broken one.
struct TGifInput {
  const uint8_t* Data;
  size_t Size;
  size_t At;
  bool Ended;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<TGifInput*>(gif->UserData);
  size_t n = count < 0 ? 0 : size_t(count);
  if (n > input->Size - input->At) {
    n = input->Size - input->At;
    input->Ended = true;
  }
  std::memcpy(out, input->Data + input->At, n);
  input->At += n;
  // A count below the one asked for is how giflib learns that the read failed.
  return int(n);
}

// Closes the file on every way out of the decoder, the early returns included.
struct TGifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

}  // namespace

void DecodeGif(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  TGifInput input{data, size, 0, false};
  int error = 0;
  // giflib keeps the address of input and reads through it until closed; input is declared first
  // and so outlives gif.
  std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&input, ReadFromMemory, &error));
  if (!gif) {
    picture.Error = input.Ended ? TPictureError::Truncated : TPictureError::Broken;
    return;
  }
  const uint32_t width = uint32_t(gif->SWidth), height = uint32_t(gif->SHeight);
  if ((picture.Error = DeclaredSizeError(width, height)) != TPictureError::None) return;
  if (uint64_t(width) * height > kMaxWholePicturePixels) {
    picture.Error = TPictureError::TooLarge;
    return;
  }
  // No pixel index is negative, so -1 means that nothing is transparent. A graphics control
  // extension stands before its frame, so the value is kept from one record to the next.
  int transparent = -1;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) break;
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) break;
      // The first byte of a block is its length and the data follow it, hence block + 1.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      // The extension's remaining blocks must be read through before the next record can be; block
      // becomes null after the last one.
      while (block)
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) break;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
    const GifImageDesc& frame = gif->Image;
    // A frame's own colour map goes before the one of the screen.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
        uint64_t(frame.Width) * uint64_t(frame.Height) > kMaxWholePicturePixels) {
      picture.Error = TPictureError::Broken;
      return;
    }
    std::vector<GifPixelType> indices(size_t(frame.Width) * size_t(frame.Height));
    // Rows of an interlaced frame come in four passes.
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    // With 10 rows interlaced, the passes bring rows 0 and 8, then 4, then 2 and 6, then the odd
    // ones. Each line is stored at its final place, so the loop below need not know of the passes.
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (int y = frame.Interlace ? kStart[pass] : 0; y < frame.Height; y += frame.Interlace ? kStep[pass] : 1)
        if (DGifGetLine(gif.get(), indices.data() + size_t(y) * size_t(frame.Width), frame.Width) == GIF_ERROR) {
          picture.Error = input.Ended ? TPictureError::Truncated : TPictureError::Broken;
          return;
        }
    TGreyReducer reducer{width, height};
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint32_t y = 0; y < height; ++y) {
      std::memset(row.data(), 0xFF, row.size());
      // The row within the frame: with Top 10, screen row 9 gives -1 and stays white, and row 10
      // gives 0.
      const int64_t fy = int64_t(y) - frame.Top;
      if (fy >= 0 && fy < frame.Height)
        for (int fx = 0; fx < frame.Width && uint64_t(frame.Left) + fx < width; ++fx) {
          const int index = indices[size_t(fy) * size_t(frame.Width) + size_t(fx)];
          // A skipped pixel keeps the white set above. An index beyond the colour map is skipped
          // too, as there is no entry to read for it.
          if (index == transparent || index >= colours->ColorCount) continue;
          const GifColorType& c = colours->Colors[index];
          uint8_t* p = &row[(size_t(frame.Left) + size_t(fx)) * 3];
          p[0] = c.Red;
          p[1] = c.Green;
          p[2] = c.Blue;
        }
      reducer.AddRow(y, row.data(), TPixelLayout::Rgb);
    }
    picture.Width = width;
    picture.Height = height;
    picture.Grey = reducer.Finish(1);
    return;
  }
  // Reached only when the records ended, or one could not be read, before any frame was decoded.
  picture.Error = input.Ended ? TPictureError::Truncated : TPictureError::Broken;
}
