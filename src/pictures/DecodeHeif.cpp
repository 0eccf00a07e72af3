// HEIC, HEIF and AVIF through libheif. The container's own turns and
// mirrors (irot, imir) are applied as libheif decodes; they are what HEIF
// shows, so an EXIF orientation inside is not applied again.
#include <libheif/heif.h>
#include <memory>

#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {
// Phones' 48 and 50 megapixel pictures (8064 x 6048, 8160 x 6120) stay
// within; the most a hostile grid can take is 8192 x 8192 x 4 bytes.
constexpr int kMaxHeifSide = 8192;

struct TContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct THandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct TImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct TOptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

TPictureError ErrorOf(const heif_error& error) {
  if (error.code == heif_error_Unsupported_feature || error.code == heif_error_Unsupported_filetype ||
      error.code == heif_error_Decoder_plugin_error)
    return error.code == heif_error_Decoder_plugin_error ? TPictureError::Broken : TPictureError::Unsupported;
  if (error.code == heif_error_Invalid_input && error.subcode == heif_suberror_End_of_data)
    return TPictureError::Truncated;
  if (error.code == heif_error_Memory_allocation_error && error.subcode == heif_suberror_Security_limit_exceeded)
    return TPictureError::TooLarge;
  return TPictureError::Broken;
}
}  // namespace

void DecodeHeif(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  std::unique_ptr<heif_context, TContextFree> context(heif_context_alloc());
  if (!context) {
    picture.Error = TPictureError::Broken;
    return;
  }
  // The sides the primary image declares (ispe) are judged below, but a
  // grid image is decoded at the size its grid description gives, which
  // may be far larger: libheif's own limit holds every side it builds.
  heif_context_set_maximum_image_size_limit(context.get(), kMaxHeifSide + 1);
  heif_error error = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
  if (error.code != heif_error_Ok) {
    picture.Error = ErrorOf(error);
    return;
  }
  heif_image_handle* rawHandle = nullptr;
  error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
  std::unique_ptr<heif_image_handle, THandleFree> handle(rawHandle);
  if (error.code != heif_error_Ok || !handle) {
    picture.Error = ErrorOf(error);
    return;
  }
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0) {
    picture.Error = TPictureError::Broken;
    return;
  }
  if ((picture.Error = DeclaredSizeError(uint64_t(width), uint64_t(height))) != TPictureError::None) return;
  if (uint64_t(width) * uint64_t(height) > kMaxWholePicturePixels) {
    picture.Error = TPictureError::TooLarge;
    return;
  }
  std::unique_ptr<heif_decoding_options, TOptionsFree> options(heif_decoding_options_alloc());
  if (options) options->convert_hdr_to_8bit = 1;
  heif_image* rawImage = nullptr;
  error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                            options.get());
  std::unique_ptr<heif_image, TImageFree> image(rawImage);
  if (error.code != heif_error_Ok || !image) {
    picture.Error = ErrorOf(error);
    return;
  }
  int stride = 0;
  const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!pixels || w <= 0 || h <= 0 || stride < w * 4) {
    picture.Error = TPictureError::Broken;
    return;
  }
  TGreyReducer reducer{uint32_t(w), uint32_t(h)};
  for (int y = 0; y < h; ++y) reducer.AddRow(uint32_t(y), pixels + size_t(y) * size_t(stride), TPixelLayout::Rgba);
  picture.Width = uint32_t(w);
  picture.Height = uint32_t(h);
  picture.Grey = reducer.Finish(1);
}
