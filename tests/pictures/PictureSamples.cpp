/*
 * Makes test pictures in memory and returns them as the bytes of image files. SyntheticPhoto
 * computes RGB pixels from formulas and seeded random numbers, the functions after it derive
 * changed copies and leave their input alone, and the encoders turn a picture or a list of frames
 * into a std::string. Most encoders work in memory, BMP and one of the two DNG writers lay out
 * their bytes by hand, and those using libtiff or giflib write a temporary file that is read back
 * and deleted. Pixel rows are taken as tightly packed, Width * 3 bytes each.
 */
#include "pictures/PictureSamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <tiffio.h>
#include <unistd.h>
#include <libheif/heif.h>
#include <png.h>
#include <random>
#include <stdexcept>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <webp/mux.h>

const char* PhotoKindName(TPhotoKind kind) {
  switch (kind) {
    case TPhotoKind::Landscape: return "landscape";
    case TPhotoKind::Texture: return "texture";
    case TPhotoKind::Figure: return "figure";
    case TPhotoKind::Night: return "night";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

namespace {
// Clamps before the cast, because converting an out-of-range double to uint8_t is undefined. The
// cast drops the fraction, so 254.9 becomes 254; a caller that wants rounding adds 0.5 first, as
// Resized does.
uint8_t Clip(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }
}

// The scene's parameters are all drawn before the first pixel, so they do not depend on the size:
// the same kind and seed at another size give the same scene, sampled more or less finely. Each
// pixel gets a background by kind, then the blobs are blended over it.
TRgbImage SyntheticPhoto(TPhotoKind kind, uint32_t seed, int width, int height) {
  TRgbImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  // Mixing in the kind gives each kind its own random sequence for one seed: seed 11 starts
  // Landscape at 87109 and Texture at 87110.
  std::mt19937 random(seed * 7919 + uint32_t(kind));
  std::uniform_real_distribution<double> u(0, 1);
  struct TBlob { double X, Y, R, Cr, Cg, Cb; };
  std::vector<TBlob> blobs(kind == TPhotoKind::Texture ? 60 : 8);
  // A braced list is evaluated left to right, so the order of the draws is fixed. Adding or moving
  // a draw here changes every later one, and with it the scenes that the tests compare.
  for (TBlob& b : blobs) b = {u(random), u(random), 0.05 + 0.25 * u(random), u(random), u(random), u(random)};
  const double phase = u(random) * 6.28, tilt = u(random) - 0.5, freq = 20 + 40 * u(random);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Positions run from 0 up to but not including 1, with fy growing downwards.
      const double fx = double(x) / width, fy = double(y) / height;
      double r, g, b;
      switch (kind) {
        case TPhotoKind::Landscape: {
          // The horizon is a sine wave around 45 % of the height, slanted by tilt; tilt lies
          // between -0.5 and 0.5, so the slant moves it by at most a quarter of the height at
          // either edge.
          const bool sky = fy < 0.45 + 0.15 * std::sin(fx * 5 + phase) + tilt * (fx - 0.5);
          r = sky ? 120 + 100 * fy : 60 + 40 * std::sin(fx * 9 + phase);
          g = sky ? 160 + 60 * fy : 110 + 50 * fy;
          b = sky ? 230 - 40 * fy : 50;
          break;
        }
        case TPhotoKind::Texture:
          r = 128 + 60 * std::sin(fx * freq + phase) * std::cos(fy * freq * 0.7);
          g = 128 + 60 * std::sin((fx + fy) * freq * 0.5);
          b = 128 + 60 * std::cos(fy * freq - phase);
          break;
        case TPhotoKind::Figure: {
          // Scaled so that the figure's ellipse becomes the unit circle: its half axes are 0.22 of
          // the width and 0.35 of the height. The tilt shifts its centre sideways, to between 0.35
          // and 0.65 of the width.
          const double dx = (fx - 0.5 - tilt * 0.3) / 0.22, dy = (fy - 0.45) / 0.35;
          const bool inside = dx * dx + dy * dy < 1;
          r = inside ? 210 - 60 * dy : 70 + 30 * fy;
          g = inside ? 170 - 50 * dy : 80 + 30 * fy;
          b = inside ? 150 : 90 + 30 * fy;
          break;
        }
        case TPhotoKind::Night:
        default:
          r = 15 + 20 * fy;
          g = 15 + 15 * fy;
          b = 35 + 30 * fy;
          break;
      }
      for (const TBlob& blob : blobs) {
        // Distance from the blob's centre in units of its radius, which is a share of the width.
        // The vertical part is rescaled by height / width to keep blobs round: at 640 x 480, a
        // tenth of the height counts as 0.075.
        const double d = std::hypot(fx - blob.X, (fy - blob.Y) * height / width) / blob.R;
        if (d < 1) {
          // Weight of the blob's colour, falling to 0 at its rim so that no edge shows. Halfway
          // out, at d = 0.5, a night light has 0.125 left and fades quickly, while the other kinds
          // still have 0.6. Blobs later in the list cover earlier ones.
          const double w = kind == TPhotoKind::Night ? std::pow(1 - d, 3) : (1 - d * d) * 0.8;
          r = r * (1 - w) + 255 * blob.Cr * w;
          g = g * (1 - w) + 255 * blob.Cg * w;
          b = b * (1 - w) + 255 * blob.Cb * w;
        }
      }
      uint8_t* p = image.At(x, y);
      p[0] = Clip(r);
      p[1] = Clip(g);
      p[2] = Clip(b);
    }
  return image;
}

// Averages, for each target pixel, the box of source pixels that falls on it. The target size must
// be positive.
TRgbImage Resized(const TRgbImage& image, int width, int height) {
  TRgbImage out{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The box runs from x0 up to but not including x1. From 640 to 160 pixels, x = 1 averages
      // columns 4 to 7. When enlarging, both ends can come out equal, and x0 + 1 keeps one pixel
      // in the box, so n is never 0 and pixels are simply repeated.
      const int x0 = x * image.Width / width, x1 = std::max(x0 + 1, (x + 1) * image.Width / width);
      const int y0 = y * image.Height / height, y1 = std::max(y0 + 1, (y + 1) * image.Height / height);
      double sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += image.At(sx, sy)[c];
      const double n = double(x1 - x0) * (y1 - y0);
      for (int c = 0; c < 3; ++c) out.At(x, y)[c] = Clip(sum[c] / n + 0.5);
    }
  return out;
}

TRgbImage Cropped(const TRgbImage& image, double share) {
  // Half the share goes from either edge, rounded down to whole pixels: 0.05 of 640 x 480 cuts 16
  // columns left and right and 12 rows above and below, leaving 608 x 456.
  const int cx = int(image.Width * share / 2), cy = int(image.Height * share / 2);
  TRgbImage out{image.Width - 2 * cx, image.Height - 2 * cy, {}};
  out.Rgb.resize(size_t(out.Width) * out.Height * 3);
  for (int y = 0; y < out.Height; ++y) std::memcpy(out.At(0, y), image.At(cx, y + cy), size_t(out.Width) * 3);
  return out;
}

TRgbImage Brightened(const TRgbImage& image, double factor) {
  TRgbImage out = image;
  // Scales the three channels alike: with 1.1, 200 becomes 220, while 240 would be 264 and stops
  // at 255.
  for (uint8_t& v : out.Rgb) v = Clip(v * factor);
  return out;
}

// Encoding the result with the same orientation tag makes a reader that honours the tag show the
// original picture again. Orientation 1 copies the pixels unchanged.
TRgbImage StoredForOrientation(const TRgbImage& shown, int orientation) {
  // Orientations 5 to 8 exchange rows and columns, so the stored picture has the shown one's
  // height as its width.
  const bool swap = orientation >= 5;
  TRgbImage stored{swap ? shown.Height : shown.Width, swap ? shown.Width : shown.Height, {}};
  stored.Rgb.resize(shown.Rgb.size());
  const int W = shown.Width, H = shown.Height;
  // For each shown pixel, the stored pixel it comes from.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int sx = x, sy = y;
      // For orientation 6 and a shown picture of 640 x 480, the stored one is 480 x 640, and the
      // shown top left pixel (0, 0) goes to (0, 639), the stored bottom left. A viewer's quarter
      // turn clockwise brings it back to the top.
      switch (orientation) {
        case 2: sx = W - 1 - x; break;
        case 3: sx = W - 1 - x; sy = H - 1 - y; break;
        case 4: sy = H - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = W - 1 - x; break;
        case 7: sx = H - 1 - y; sy = W - 1 - x; break;
        case 8: sx = H - 1 - y; sy = x; break;
        default: break;
      }
      std::memcpy(stored.At(sx, sy), shown.At(x, y), 3);
    }
  return stored;
}

std::string EncodeJpeg(const TRgbImage& image, int quality, int orientation) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means tightly packed rows. With out null and no flags set, TurboJPEG allocates
  // the buffer itself, which is why it has to go back through tjFree once its bytes are copied.
  if (tjCompress2(handle, image.Rgb.data(), image.Width, 0, image.Height, TJPF_RGB, &out, &size, TJSAMP_420,
                  quality, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(handle));
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(handle);
  if (orientation) {
    // APP1 "Exif": a little-endian TIFF with one IFD entry, the orientation.
    std::string tiff("II*\0\x08\0\0\0", 8);
    // The lengths are passed explicitly because a std::string made from a bare literal ends at its
    // first zero byte.
    tiff += std::string("\x01\0", 2);                                 // one entry
    tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8);                // tag 0x0112, SHORT, count 1
    // A SHORT sits in the first two bytes of the four-byte value field, low byte first; the zeros
    // after it fill the rest.
    tiff += char(orientation);
    tiff += std::string("\0\0\0", 3);
    tiff += std::string("\0\0\0\0", 4);                                // no next IFD
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker, and is stored high byte
    // first, unlike the little-endian TIFF inside. Here it is 6 + 26 + 2 = 34.
    const size_t length = payload.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += payload;
    // Offset 2 is just behind the start-of-image marker, ahead of the segments TurboJPEG wrote.
    jpeg.insert(2, segment);
  }
  return jpeg;
}

std::string EncodePng(const TRgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.Width);
  png.height = png_uint_32(image.Height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer given, this call only finds the size that the PNG needs; the second call writes
  // it.
  png_image_write_to_memory(&png, nullptr, &size, 0, image.Rgb.data(), 0, nullptr);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.Rgb.data(), 0, nullptr))
    throw std::runtime_error("png");
  // The second call sets size to the bytes really written.
  out.resize(size);
  return out;
}

std::string EncodeWebp(const TRgbImage& image, float quality) {
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeRGB(image.Rgb.data(), image.Width, image.Height, image.Width * 3, quality, &out);
  std::string webp(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  return webp;
}

namespace {
// Shared by HEIC and AVIF, which differ here only in the codec. It throws if libheif has no
// encoder for it, after freeing the context.
std::string EncodeHeifAs(const TRgbImage& image, int quality, heif_compression_format codec) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  if (heif_context_get_encoder_for_format(context, codec, &encoder).code != heif_error_Ok) {
    heif_context_free(context);
    throw std::runtime_error(codec == heif_compression_AV1 ? "no AV1 encoder" : "no HEVC encoder");
  }
  heif_encoder_set_lossy_quality(encoder, quality);
  heif_image* picture = nullptr;
  heif_image_create(image.Width, image.Height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture);
  heif_image_add_plane(picture, heif_channel_interleaved, image.Width, image.Height, 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
  // libheif chooses the plane's stride and may pad its rows, so they are copied one at a time
  // rather than in one block.
  for (int y = 0; y < image.Height; ++y) std::memcpy(plane + size_t(y) * stride, image.At(0, y), size_t(image.Width) * 3);
  heif_context_encode_image(context, picture, encoder, nullptr, nullptr);
  std::string out;
  heif_writer writer{};
  writer.writer_api_version = 1;
  // The lambda captures nothing, as it must convert to a plain function pointer; the target string
  // reaches it through userdata, the last argument of heif_context_write.
  writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
  };
  heif_context_write(context, &writer, &out);
  heif_image_release(picture);
  heif_encoder_release(encoder);
  heif_context_free(context);
  return out;
}
}  // namespace

std::string EncodeHeic(const TRgbImage& image, int quality) { return EncodeHeifAs(image, quality, heif_compression_HEVC); }
std::string EncodeAvif(const TRgbImage& image, int quality) { return EncodeHeifAs(image, quality, heif_compression_AV1); }

std::string EncodeAnimatedWebp(const std::vector<TRgbImage>& frames, float quality) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  // The canvas takes its size from the first frame, so frames must not be empty.
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames[0].Width, frames[0].Height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.quality = quality;
  int timestamp = 0;
  for (const TRgbImage& image : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = image.Width;
    picture.height = image.Height;
    // Makes the import fill the ARGB samples rather than YUV ones.
    picture.use_argb = 1;
    WebPPictureImportRGB(&picture, image.Rgb.data(), image.Width * 3);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A null frame marks the end of the animation and gives the last frame its duration: two frames
  // start at 0 and 100 ms and end at 200. It has to come before the assembly.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  std::string webp(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return webp;
}

std::string EncodeBmp(const TRgbImage& image) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
  // The padding stays zero from the initial fill, as do the header fields not set below, among
  // them the compression, where 0 means none.
  const uint32_t rowBytes = (uint32_t(image.Width) * 3 + 3) & ~3u;
  const uint32_t pixels = rowBytes * uint32_t(image.Height);
  std::string out(54 + pixels, '\0');
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) out[at + i] = char(v >> (8 * i)); };
  auto put16 = [&](size_t at, uint32_t v) { out[at] = char(v); out[at + 1] = char(v >> 8); };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  // The pixels start at 54, behind the 14-byte file header and the 40-byte info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(image.Width));
  put32(22, uint32_t(image.Height));
  put16(26, 1);
  put16(28, 24);
  put32(34, pixels);
  for (int y = 0; y < image.Height; ++y) {
    // A positive height in the header means the bottom row is stored first, so row 0 of the
    // picture goes last. Within a pixel the order is blue, green, red.
    char* row = out.data() + 54 + size_t(image.Height - 1 - y) * rowBytes;
    for (int x = 0; x < image.Width; ++x) {
      const uint8_t* p = image.At(x, y);
      row[x * 3] = char(p[2]);
      row[x * 3 + 1] = char(p[1]);
      row[x * 3 + 2] = char(p[0]);
    }
  }
  return out;
}

namespace {
std::string TemporaryName() {
  char name[] = "/tmp/quillmere-sample-XXXXXX";
  // Replaces the X's in name and creates the file, which reserves the name. The descriptor is
  // closed at once because the libraries open the file by name themselves.
  const int fd = ::mkstemp(name);
  if (fd >= 0) ::close(fd);
  return name;
}
// Call it after the library has closed the file, or buffered data could be missing. A file that
// can't be opened gives an empty string.
std::string ReadAndRemove(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(name.c_str());
  return bytes;
}
}  // namespace

// The orientation is only recorded in the tag; the pixels are written as given, so a caller
// wanting a turned file passes them through StoredForOrientation first.
std::string EncodeTiff(const TRgbImage& image, int orientation) {
  const std::string name = TemporaryName();
  TIFF* tiff = TIFFOpen(name.c_str(), "w");
  // TIFFSetField is variadic and converts nothing, hence the casts to the types the tags expect.
  // The tags that shape the data have to be set before the first scanline.
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.Width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.Height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(orientation));
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  for (int y = 0; y < image.Height; ++y)
    TIFFWriteScanline(tiff, const_cast<uint8_t*>(image.At(0, y)), uint32_t(y), 0);
  TIFFClose(tiff);
  return ReadAndRemove(name);
}

std::string EncodeDng(const TRgbImage& preview, int rawWidth, int rawHeight, int orientation) {
  const std::string name = TemporaryName();
  TIFF* tiff = TIFFOpen(name.c_str(), "w");
  // IFD 0: the preview, as a camera writes one, and the DNG's own tags.
  const uint8_t version[4] = {1, 4, 0, 0};
  uint64_t subIfd = 0;
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(preview.Width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(preview.Height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(preview.Height));
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(orientation));
  TIFFSetField(tiff, TIFFTAG_MAKE, "Quillmere");
  TIFFSetField(tiff, TIFFTAG_MODEL, "Test Camera");
  TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
  TIFFSetField(tiff, TIFFTAG_DNGBACKWARDVERSION, version);
  TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Quillmere Test Camera");
  // Announces one sub-IFD: libtiff then links the next directory written as a child of this one
  // and puts its real offset in place of the 0. So the preview must be written first and the
  // sensor's data straight after it.
  TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, &subIfd);
  for (int y = 0; y < preview.Height; ++y)
    TIFFWriteScanline(tiff, const_cast<uint8_t*>(preview.At(0, y)), uint32_t(y), 0);
  // Finishes IFD 0 and starts an empty directory, which is why the tags below are all set anew.
  TIFFWriteDirectory(tiff);
  // The sub-IFD: the sensor's data, a Bayer mosaic of 16-bit samples.
  const uint16_t repeat[2] = {2, 2};
  // Colours of the repeating 2 x 2 cell, row by row: red, green, then green, blue.
  const uint8_t pattern[4] = {0, 1, 1, 2};
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rawWidth));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rawHeight));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803);  // CFA
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rawHeight));
  TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
  std::vector<uint16_t> row(static_cast<size_t>(rawWidth));
  for (int y = 0; y < rawHeight; ++y) {
    // A repeatable pattern kept to 0..4095: x = 100, y = 50 gives 4250, which wraps to 154.
    for (int x = 0; x < rawWidth; ++x) row[size_t(x)] = uint16_t((x * 37 + y * 11) & 0x0FFF);
    TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
  }
  TIFFWriteDirectory(tiff);
  TIFFClose(tiff);
  return ReadAndRemove(name);
}

// One frame takes the path without a graphics control block, as a still picture.
std::string EncodeGif(const TRgbImage& image) { return EncodeAnimatedGif({image}); }

std::string EncodeAnimatedGif(const std::vector<TRgbImage>& frames) {
  const std::string name = TemporaryName();
  int error = 0;
  GifFileType* gif = EGifOpenFileName(name.c_str(), false, &error);
  EGifSetGifVersion(gif, frames.size() > 1);
  GifColorType colours[256];
  // The index holds red in its top three bits, green in the next three and blue in the low two,
  // each stretched to 0..255: 224 is pure red, 255 white. The pixel loop below must pack its bits
  // the same way.
  for (int i = 0; i < 256; ++i)
    colours[i] = {GifByteType((i >> 5) * 255 / 7), GifByteType(((i >> 2) & 7) * 255 / 7), GifByteType((i & 3) * 255 / 3)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, frames[0].Width, frames[0].Height, 8, 0, map);
  for (const TRgbImage& image : frames) {
    if (frames.size() > 1) {
      // A tenth of a second each, nothing left of the frame before.
      const GifByteType control[4] = {2 << 2, 10, 0, 0};
      // The block applies to the image that follows it, so it comes before each frame's
      // descriptor.
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, 0, 0, image.Width, image.Height, false, nullptr);
    std::vector<GifPixelType> row(size_t(image.Width));
    for (int y = 0; y < image.Height; ++y) {
      for (int x = 0; x < image.Width; ++x) {
        const uint8_t* p = image.At(x, y);
        // Adding 127 rounds to the nearest step instead of down: (210, 170, 150) gives 6, 5 and 2,
        // packed as 192 + 20 + 2 = 214.
        row[size_t(x)] = GifPixelType(((p[0] * 7 + 127) / 255) << 5 | ((p[1] * 7 + 127) / 255) << 2 | ((p[2] * 3 + 127) / 255));
      }
      EGifPutLine(gif, row.data(), image.Width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return ReadAndRemove(name);
}

// Builds the file byte by byte. All offsets are worked out first, since the directories at the
// front point to data that comes after them.
std::string EncodeDngWithJpegPreview(const TRgbImage& preview, int rawWidth, int rawHeight) {
  const std::string jpeg = EncodeJpeg(preview, 90);
  // Each length includes the terminating zero, which TIFF counts as part of a text.
  const std::string make("Quillmere", 10), model("Test Camera", 12), unique("Quillmere Test Camera", 22);
  enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4 };
  struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count, Value;
  };
  // Header, the preview's IFD, the sensor's IFD, then the texts, the JPEG
  // and the samples (zeros), each at an even offset.
  const uint32_t ifd0 = 8, entries0 = 13, ifd1 = ifd0 + 2 + entries0 * 12 + 4, entries1 = 12;
  // An IFD takes a two-byte count, 12 bytes an entry and a four-byte link, so ifd1 is 170 and
  // texts 320. entries0 and entries1 must match the two lists below, or every later offset is
  // wrong.
  const uint32_t texts = ifd1 + 2 + entries1 * 12 + 4;
  const uint32_t atMake = texts, atModel = atMake + uint32_t(make.size()), atUnique = atModel + uint32_t(model.size());
  // Adding 1 and clearing the lowest bit rounds up to an even offset.
  const uint32_t atJpeg = (atUnique + uint32_t(unique.size()) + 1) & ~1u;
  const uint32_t atRaw = (atJpeg + uint32_t(jpeg.size()) + 1) & ~1u;
  const uint32_t rawBytes = uint32_t(rawWidth) * uint32_t(rawHeight) * 2;
  // TIFF wants the entries in ascending tag order. Values of up to four bytes sit in the entry
  // itself, low byte first: 0x00000401 is stored as 1, 4, 0, 0. Longer ones are given by offset.
  // Tag 330 leads to the sensor's IFD, 513 and 514 to the JPEG.
  const std::vector<TEntry> preview0 = {
      {254, kLong, 1, 1},  {256, kLong, 1, uint32_t(preview.Width)}, {257, kLong, 1, uint32_t(preview.Height)},
      {259, kShort, 1, 6}, {262, kShort, 1, 6}, {271, kAscii, uint32_t(make.size()), atMake},
      {272, kAscii, uint32_t(model.size()), atModel}, {274, kShort, 1, 1}, {330, kLong, 1, ifd1},
      {513, kLong, 1, atJpeg}, {514, kLong, 1, uint32_t(jpeg.size())}, {50706, kByte, 4, 0x00000401},
      {50708, kAscii, uint32_t(unique.size()), atUnique}};
  // Packed the same way: two shorts of 2 for the pattern's size, and the bytes 0, 1, 1, 2 for its
  // colours.
  const std::vector<TEntry> sensor1 = {
      {254, kLong, 1, 0}, {256, kLong, 1, uint32_t(rawWidth)}, {257, kLong, 1, uint32_t(rawHeight)},
      {258, kShort, 1, 16}, {259, kShort, 1, 1}, {262, kShort, 1, 32803}, {273, kLong, 1, atRaw},
      {277, kShort, 1, 1}, {278, kLong, 1, uint32_t(rawHeight)}, {279, kLong, 1, rawBytes},
      {33421, kShort, 2, 2 | (2u << 16)}, {33422, kByte, 4, 0x02010100}};
  std::string out("II*\0", 4);
  auto put = [&](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char(value >> (8 * i)));
  };
  put(ifd0, 4);
  for (const auto* ifd : {&preview0, &sensor1}) {
    put(ifd->size(), 2);
    for (const TEntry& e : *ifd) {
      put(e.Tag, 2);
      put(e.Type, 2);
      put(e.Count, 4);
      put(e.Value, 4);  // a single short sits in the field's first two bytes
    }
    // No next IFD in either case: the sensor's is reached only through tag 330.
    put(0, 4);
  }
  out += make + model + unique;
  // Fills the gap, if any, up to the even offset. The later resize does the same and adds the zero
  // samples in one step.
  out.resize(atJpeg, '\0');
  out += jpeg;
  out.resize(atRaw + rawBytes, '\0');
  return out;
}
