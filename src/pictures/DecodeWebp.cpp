// WebP through libwebp, scaled while it decodes to a few times the reduced
// square. An animation gives its first frame (through libwebp's demuxer).
#include <algorithm>
#include <memory>
#include <webp/decode.h>
#include <webp/demux.h>

#include "pictures/ExifOrientation.h"
#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {
// The shorter side libwebp scales to: enough cells a side for a fair average.
constexpr int kScaledSide = 4 * kGreySide;

struct TDemuxCloser {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// One still bitstream (a whole file, or an animation's frame) reduced to
// the grey square as stored; None or the error.
TPictureError DecodeStill(const uint8_t* data, size_t size, std::unique_ptr<TGreyReducer>& reducer) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return TPictureError::Broken;
  const VP8StatusCode status = WebPGetFeatures(data, size, &config.input);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) return TPictureError::Truncated;
  if (status != VP8_STATUS_OK) return TPictureError::Broken;
  const int width = config.input.width, height = config.input.height;
  if (const TPictureError error = DeclaredSizeError(uint64_t(width), uint64_t(height)); error != TPictureError::None)
    return error;
  // A lossless picture is decoded whole, in ARGB, before it is scaled.
  if (config.input.format == 2) NeedWorkingBytes(uint64_t(width) * uint64_t(height) * 4);
  const int shorter = std::min(width, height);
  if (shorter > kScaledSide) {
    config.options.use_scaling = 1;
    config.options.scaled_width = std::max(1, int(int64_t(width) * kScaledSide / shorter));
    config.options.scaled_height = std::max(1, int(int64_t(height) * kScaledSide / shorter));
  }
  config.output.colorspace = MODE_RGBA;
  const VP8StatusCode decoded = WebPDecode(data, size, &config);
  if (decoded != VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
    return decoded == VP8_STATUS_NOT_ENOUGH_DATA ? TPictureError::Truncated : TPictureError::Broken;
  }
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  reducer = std::make_unique<TGreyReducer>(uint32_t(config.output.width), uint32_t(config.output.height));
  for (int y = 0; y < config.output.height; ++y)
    reducer->AddRow(uint32_t(y), rgba.rgba + size_t(y) * size_t(rgba.stride), TPixelLayout::Rgba);
  WebPFreeDecBuffer(&config.output);
  return TPictureError::None;
}
}  // namespace

void DecodeWebp(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data, size, &features);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
    picture.Error = TPictureError::Truncated;
    return;
  }
  if (status != VP8_STATUS_OK) {
    picture.Error = TPictureError::Broken;
    return;
  }
  // The canvas's size for an animation.
  const int width = features.width, height = features.height;
  if ((picture.Error = DeclaredSizeError(uint64_t(width), uint64_t(height))) != TPictureError::None) return;
  std::unique_ptr<TGreyReducer> reducer;
  if (features.has_animation) {
    const WebPData whole{data, size};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    std::unique_ptr<WebPDemuxer, TDemuxCloser> demux(WebPDemuxPartial(&whole, &state));
    WebPIterator frame;
    if (!demux || state == WEBP_DEMUX_PARSE_ERROR || !WebPDemuxGetFrame(demux.get(), 1, &frame)) {
      picture.Error = demux && state != WEBP_DEMUX_PARSE_ERROR ? TPictureError::Truncated : TPictureError::Broken;
      return;
    }
    // The first frame alone, where it lies on the canvas.
    picture.Error = frame.complete ? DecodeStill(frame.fragment.bytes, frame.fragment.size, reducer)
                                   : TPictureError::Truncated;
    WebPDemuxReleaseIterator(&frame);
  } else {
    picture.Error = DecodeStill(data, size, reducer);
  }
  if (picture.Error != TPictureError::None) return;
  picture.Orientation = WebpOrientation(data, size);
  picture.Width = uint32_t(width);
  picture.Height = uint32_t(height);
  ApplyOrientationToSides(picture);
  picture.Grey = reducer->Finish(picture.Orientation);
}
