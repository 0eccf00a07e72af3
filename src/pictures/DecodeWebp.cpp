// WebP through libwebp, scaled while it decodes to a few times the reduced
// square.
#include <algorithm>
#include <webp/decode.h>

#include "pictures/ExifOrientation.h"
#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {
// The shorter side libwebp scales to: enough cells a side for a fair average.
constexpr int kScaledSide = 4 * kGreySide;
}

void DecodeWebp(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    picture.Error = TPictureError::Broken;
    return;
  }
  const VP8StatusCode status = WebPGetFeatures(data, size, &config.input);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
    picture.Error = TPictureError::Truncated;
    return;
  }
  if (status != VP8_STATUS_OK) {
    picture.Error = TPictureError::Broken;
    return;
  }
  const int width = config.input.width, height = config.input.height;
  if ((picture.Error = DeclaredSizeError(uint64_t(width), uint64_t(height))) != TPictureError::None) return;
  if (config.input.has_animation) {
    picture.Error = TPictureError::Unsupported;
    return;
  }
  const int shorter = std::min(width, height);
  int w = width, h = height;
  if (shorter > kScaledSide) {
    w = std::max(1, int(int64_t(width) * kScaledSide / shorter));
    h = std::max(1, int(int64_t(height) * kScaledSide / shorter));
    config.options.use_scaling = 1;
    config.options.scaled_width = w;
    config.options.scaled_height = h;
  }
  config.output.colorspace = MODE_RGBA;
  const VP8StatusCode decoded = WebPDecode(data, size, &config);
  if (decoded != VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
    picture.Error = decoded == VP8_STATUS_NOT_ENOUGH_DATA ? TPictureError::Truncated : TPictureError::Broken;
    return;
  }
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  TGreyReducer reducer{uint32_t(config.output.width), uint32_t(config.output.height)};
  for (int y = 0; y < config.output.height; ++y)
    reducer.AddRow(uint32_t(y), rgba.rgba + size_t(y) * size_t(rgba.stride), TPixelLayout::Rgba);
  WebPFreeDecBuffer(&config.output);
  picture.Orientation = WebpOrientation(data, size);
  picture.Width = uint32_t(width);
  picture.Height = uint32_t(height);
  ApplyOrientationToSides(picture);
  picture.Grey = reducer.Finish(picture.Orientation);
}
