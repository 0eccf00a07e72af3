// Decoding by content: every format read here, the orientation applied,
// and files that are broken, truncated, empty, hostile or misnamed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "pictures/ExifOrientation.h"
#include "pictures/PerceptualHash.h"
#include "pictures/PictureDecode.h"
#include "pictures/PictureSamples.h"

namespace {

// Passes bytes and a length but no file name, so whatever format comes back was judged from the
// content alone.
TDecodedPicture Decode(const std::string& bytes) {
  return DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The checksum PNG puts after each chunk. With a wrong one a decoder could refuse the made-up
// header for its checksum, and the tests of declared sizes would never reach the size.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    // Subtracting the low bit from zero gives a mask: all ones when the bit is 1, so the
    // polynomial is mixed in, and zero when it is 0, so only the shift happens.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

// PNG stores its numbers with the highest byte first: 13 becomes 00 00 00 0D.
std::string Big32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A PNG that declares width x height and holds no pixel.
std::string PngDeclaring(uint32_t width, uint32_t height) {
  // The length 5 is spelled out because the literal holds zero bytes and would otherwise end at
  // the first of them. These are depth 8, colour type 2 (RGB), then compression, filter and
  // interlace; with the two sides they make 4 + 4 + 5 = 13 bytes of data.
  const std::string ihdr = "IHDR" + Big32(width) + Big32(height) + std::string("\x08\x02\0\0\0", 5);
  // The 13 counts the data without the chunk's name, while the checksum covers the name and the
  // data but not the count.
  return std::string("\x89PNG\r\n\x1A\n", 8) + Big32(13) + ihdr + Big32(Crc32(ihdr));
}

// A real JPEG whose frame header is made to declare width x height.
std::string JpegDeclaring(uint16_t width, uint16_t height) {
  std::string jpeg = EncodeJpeg(SyntheticPhoto(TPhotoKind::Figure, 1, 64, 64), 80);
  // FF C0 opens the frame header of a baseline JPEG. Two bytes of marker, two of length and one of
  // precision come first, so the height stands at +5 and the width at +7, high byte first: 60000
  // is written as EA 60.
  const size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 5] = char(height >> 8);
  jpeg[sof + 6] = char(height);
  jpeg[sof + 7] = char(width >> 8);
  jpeg[sof + 8] = char(width);
  return jpeg;
}

std::string BmpDeclaring(int32_t width, int32_t height) {
  std::string bmp = EncodeBmp(SyntheticPhoto(TPhotoKind::Figure, 1, 8, 8));
  // A BMP keeps its width at byte 18 and its height at byte 22, four bytes each with the lowest
  // first. The copy uses the machine's own byte order, so it fits a little-endian one.
  std::memcpy(&bmp[18], &width, 4);
  std::memcpy(&bmp[22], &height, 4);
  return bmp;
}

// A lossy WebP whose frame declares 16383 x 16383 (268 megapixels).
std::string HugeWebp() {
  std::string webp = EncodeWebp(SyntheticPhoto(TPhotoKind::Figure, 1, 64, 64), 80);
  // The offsets below hold only for the plain lossy layout, where the frame's chunk follows the
  // 12-byte RIFF header directly. An extended file has another chunk here, and its bytes 26 to 29
  // mean something else.
  EXPECT_EQ(webp.substr(12, 4), "VP8 ");
  // Width and height are 14 bits each, low byte first, under two bits of scaling: FF 3F reads as
  // 0x3FFF, which is 16383 with no scaling.
  webp[26] = webp[28] = char(0xFF);
  webp[27] = webp[29] = char(0x3F);
  return webp;
}

// A HEIC file the fuzzer made: its primary image is a grid whose
// properties declare 12 x 9 pixels while its grid description asks for
// 18761 x 18761; libheif decoded it into gigabytes.
std::string HeicGridBomb() {
  // The length must be passed along: the very first byte is zero, so without it the string would
  // come out empty.
  return std::string(
      "\x00\x00\x00\x18\x66\x74\x79\x70\x68\x65\x69\x63\x00\x00\x00\x00\x6d\x69\x66\x31\x68\x65\x69\x63"
      "\x00\x00\x01\xac\x6d\x65\x74\x61\x00\x00\x00\x00\x00\x00\x00\x21\x68\x64\x6c\x72\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x70\x69\x63\x74\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x0e\x70\x69\x74\x6d\x00\x00\x00\x00\x00\x02\x00\x00\x00\x10\x69\x64\x61\x74\x00\x00\x00\x00\x49"
      "\x49\x49\x49\x00\x00\x00\x38\x69\x6c\x6f\x63\x01\x00\x00\x00\x44\x40\x00\x02\x00\x01\x00\x00\x00"
      "\x00\x00\x00\x01\xcc\x00\x01\x00\x00\x00\x00\x00\x00\x00\x34\x00\x02\x00\x01\x00\x00\x00\x00\x00"
      "\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x08\x00\x00\x00\x38\x69\x69\x6e\x66\x00\x00\x00\x00\x00"
      "\x02\x00\x00\x00\x15\x69\x6e\x66\x65\x02\x00\x00\x01\x00\x01\x00\x00\x68\x76\x63\x31\x00\x00\x00"
      "\x00\x15\x69\x6e\x66\x65\x02\x00\x00\x00\x00\x02\x00\x00\x67\x72\x69\x64\x00\x00\x00\x00\xd7\x69"
      "\x70\x72\x70\x00\x00\x00\xb5\x69\x70\x63\x6f\x00\x00\x00\x75\x68\x76\x63\x43\x01\x04\x08\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x1e\xf0\x00\xfc\xfd\xfa\xfa\x00\x00\x0f\x03\x20\x00\x01\x00\x17\x40"
      "\x01\x0c\x01\xff\xff\x04\x08\x00\x00\x03\x00\x9d\xb8\x00\x00\x03\x00\x00\x1e\xba\x02\x40\x21\x00"
      "\x01\x00\x2a\x42\x01\x01\x04\x08\x00\x00\x03\x00\x9d\xb8\x00\x00\x03\x00\x00\x1e\xa0\x20\x81\x04"
      "\xd9\x6e\xaa\xe9\xae\x6e\x04\x04\x0c\x08\x00\x00\x03\x00\x08\x00\x00\x03\x00\x08\x40\x22\x00\x01"
      "\x00\x06\x44\x01\xc1\x73\xc1\x89\x00\x00\x00\x14\x69\x73\x70\x65\x00\x00\x00\x00\x00\x00\x00\x40"
      "\x00\x00\x00\x40\x00\x00\x00\x14\x69\x73\x70\x65\x00\x00\x00\x00\x00\x00\x00\x0c\x00\x00\x00\x09"
      "\x00\x00\x00\x10\x70\x69\x78\x69\x00\x00\x00\x00\x03\x0a\x0a\x0a\x00\x00\x00\x1a\x69\x70\x6d\x61"
      "\x00\x00\x00\x00\x00\x00\x00\x02\x00\x01\x02\x81\x02\x00\x02\x02\x03\x84\x00\x00\x00\x1a\x69\x72"
      "\x65\x66\x00\x00\x00\x00\x00\x00\x00\x0e\x64\x69\x6d\x67\x00\x02\x00\x01\x00\x01\x00\x00\x00\x3c"
      "\x6d\x64\x61\x74\x00\x00\x00\x30\x28\x01\xaf\x19\x21\x66\xa2\x40\xef\x5c\x1e\xd9\xff\x7b\xfd\xb3"
      "\xc9\x77\xd2\x41\xe1\x71\x0d\x53\x9a\x63\xd7\x40\xa8\xe7\xdf\xff\x42\xb0\x2e\x87\xf2\x14\x80\x97"
      "\x8a\xde\xa9\xa0\x8d\x0c\x51\x5b",
      512);
}

// Made once, at the first call, and shared by the tests from then on; being const, no test can
// change it for the next.
const TRgbImage& Photo() {
  static const TRgbImage photo = SyntheticPhoto(TPhotoKind::Landscape, 5, 320, 240);
  return photo;
}

}  // namespace

TEST(PictureDecode, EachFormatByItsContent) {
  struct TCase {
    const char* Name;
    // A function rather than ready bytes, so each picture is encoded inside the loop, where the
    // trace names the format if an encoder fails.
    std::function<std::string()> Encode;
    TPictureFormat Format;
    // A case that gives no fourth value gets 4; the GIF gives 8, as its reduction to 256 colours
    // moves the hash further.
    int Within = 4;  // bits from the PNG's hash
  } cases[] = {
      {"jpeg", [] { return EncodeJpeg(Photo(), 90); }, TPictureFormat::Jpeg},
      {"png", [] { return EncodePng(Photo()); }, TPictureFormat::Png},
      {"webp", [] { return EncodeWebp(Photo(), 90); }, TPictureFormat::Webp},
      {"heic", [] { return EncodeHeic(Photo(), 80); }, TPictureFormat::Heif},
      {"avif", [] { return EncodeAvif(Photo(), 80); }, TPictureFormat::Heif},
      {"bmp", [] { return EncodeBmp(Photo()); }, TPictureFormat::Bmp},
      {"tiff", [] { return EncodeTiff(Photo()); }, TPictureFormat::Tiff},
      {"gif in 256 colours", [] { return EncodeGif(Photo()); }, TPictureFormat::Gif, 8},
  };
  // The reference comes from the lossless PNG. If that does not decode, the hash is never taken
  // from a failed picture; zero stands in, and the PNG's own case below reports the error.
  const uint64_t reference = Decode(EncodePng(Photo())).Error == TPictureError::None
                                 ? DctHash(Decode(EncodePng(Photo())).Grey) : 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDecodedPicture picture = Decode(c.Encode());
    ASSERT_EQ(picture.Error, TPictureError::None);
    EXPECT_EQ(picture.Format, c.Format);
    EXPECT_EQ(picture.Width, 320u);
    EXPECT_EQ(picture.Height, 240u);
    EXPECT_LE(HammingDistance(DctHash(picture.Grey), reference), c.Within);
  }
}

// An animation is its first frame: near the still picture of that frame,
// far from the frame that follows, at the animation's own size.
TEST(PictureDecode, AnAnimationIsItsFirstFrame) {
  const TRgbImage other = SyntheticPhoto(TPhotoKind::Texture, 9, 320, 240);
  const uint64_t first = DctHash(Decode(EncodePng(Photo())).Grey), second = DctHash(Decode(EncodePng(other)).Grey);
  // The checks below need two frames that differ clearly. With more than 16 bits between them, a
  // result within 4 or 8 bits of the first cannot also be the second.
  ASSERT_GT(HammingDistance(first, second), 16);
  const struct {
    const char* Name;
    std::string Bytes;
    TPictureFormat Format;
    int Within;
  } cases[] = {
      {"webp", EncodeAnimatedWebp({Photo(), other, Photo()}, 90), TPictureFormat::Webp, 4},
      {"gif", EncodeAnimatedGif({Photo(), other}), TPictureFormat::Gif, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDecodedPicture picture = Decode(c.Bytes);
    ASSERT_EQ(picture.Error, TPictureError::None);
    EXPECT_EQ(picture.Format, c.Format);
    EXPECT_EQ(picture.Width, 320u);
    EXPECT_EQ(picture.Height, 240u);
    EXPECT_LE(HammingDistance(DctHash(picture.Grey), first), c.Within);
    EXPECT_GT(HammingDistance(DctHash(picture.Grey), second), 16);
    // Cut short within its first frame: an error, never a crash. A frame
    // after the first may be missing.
    for (const size_t keep : {size_t(200), size_t(1200)})
      EXPECT_NE(Decode(c.Bytes.substr(0, keep)).Error, TPictureError::None) << keep;
    // The last 7 bytes belong to the end of the file, well after the first frame, so the loss must
    // not count as an error.
    EXPECT_EQ(Decode(c.Bytes.substr(0, c.Bytes.size() - 7)).Error, TPictureError::None);
  }
}

// A camera RAW file (a DNG) is read by its embedded preview, with the
// sensor's dimensions, turned by its orientation.
TEST(PictureDecode, ARawFileByItsPreview) {
  const TDecodedPicture upright = Decode(EncodeDng(Photo(), 640, 480));
  ASSERT_EQ(upright.Error, TPictureError::None);
  EXPECT_EQ(upright.Format, TPictureFormat::Raw);
  // The preview is 320 x 240, so 640 x 480 can only have come from the sensor's tags.
  EXPECT_EQ(upright.Width, 640u);
  EXPECT_EQ(upright.Height, 480u);
  const uint64_t reference = DctHash(Decode(EncodePng(Photo())).Grey);
  EXPECT_LE(HammingDistance(DctHash(upright.Grey), reference), 4);
  // Stored turned, its tag (6) turns it back; the sides as shown.
  const TRgbImage portrait = SyntheticPhoto(TPhotoKind::Figure, 3, 240, 320);
  // The portrait of 240 x 320 is stored lying on its side, like the sensor's 640 x 480. Turning it
  // back swaps the sides, hence 480 x 640 below.
  const TDecodedPicture turned = Decode(EncodeDng(StoredForOrientation(portrait, 6), 640, 480, 6));
  ASSERT_EQ(turned.Error, TPictureError::None);
  EXPECT_EQ(turned.Width, 480u);
  EXPECT_EQ(turned.Height, 640u);
  EXPECT_LE(HammingDistance(DctHash(turned.Grey), DctHash(Decode(EncodePng(portrait)).Grey)), 4);
}

// Most cameras embed a JPEG preview: it is read from where its tags say,
// whole; cut short, the file is truncated, not read past its end.
TEST(PictureDecode, ARawFileByItsJpegPreview) {
  const std::string dng = EncodeDngWithJpegPreview(Photo(), 640, 480);
  const TDecodedPicture picture = Decode(dng);
  ASSERT_EQ(picture.Error, TPictureError::None);
  EXPECT_EQ(picture.Format, TPictureFormat::Raw);
  EXPECT_EQ(picture.Width, 640u);
  EXPECT_EQ(picture.Height, 480u);
  EXPECT_LE(HammingDistance(DctHash(picture.Grey), DctHash(Decode(EncodePng(Photo())).Grey)), 4);
  const std::string jpeg = EncodeJpeg(Photo(), 90);
  // Finds the preview by the first 64 bytes of the same photo encoded alone. This works only while
  // the DNG helper embeds a JPEG with that same beginning; the assertion below catches it when it
  // does not.
  const size_t atJpeg = dng.find(jpeg.substr(0, 64));
  ASSERT_NE(atJpeg, std::string::npos);
  // The cut falls halfway through the preview, behind the tags that point to it, so the tags still
  // promise more bytes than the file holds.
  EXPECT_EQ(Decode(dng.substr(0, atJpeg + jpeg.size() / 2)).Error, TPictureError::Truncated);
}

// A RAW file cut anywhere is read whole or refused: its preview is taken
// from the file only as far as the file goes.
TEST(PictureDecode, ARawFileCutShortIsRefusedNotReadPastItsEnd) {
  const std::string dng = EncodeDng(Photo(), 640, 480);
  const TDecodedPicture whole = Decode(dng);
  ASSERT_EQ(whole.Error, TPictureError::None);
  // Cuts at 16 bytes and then every 23rd part of the file, so they fall in the header, the tags
  // and the pixels alike. The file must be longer than 22 bytes, or the step would be zero and the
  // loop would not end.
  for (size_t keep = 16; keep < dng.size(); keep += dng.size() / 23) {
    SCOPED_TRACE(keep);
    const TDecodedPicture cut = Decode(dng.substr(0, keep));
    // Any error will do for a cut file. What may not happen is success with a partly filled
    // picture, which would hash away from the whole one.
    if (cut.Error == TPictureError::None) EXPECT_LE(HammingDistance(DctHash(cut.Grey), DctHash(whole.Grey)), 4);
  }
}

TEST(PictureDecode, EveryOrientationIsTurnedBack) {
  // The sides differ on purpose: in a square picture a missed swap of width and height would go
  // unseen.
  const TRgbImage shown = SyntheticPhoto(TPhotoKind::Figure, 3, 320, 200);
  const uint64_t upright = DctHash(Decode(EncodeJpeg(shown, 92)).Grey);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    // Orientations 5 to 8 swap the sides, so the shown 320 x 200 is stored as 200 x 320 there; 1
    // to 4 keep them.
    const std::string jpeg = EncodeJpeg(StoredForOrientation(shown, orientation), 92, orientation);
    // The tag is read on its own first, so a failure tells a misread tag apart from pixels turned
    // the wrong way.
    EXPECT_EQ(JpegOrientation(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()), orientation);
    const TDecodedPicture picture = Decode(jpeg);
    ASSERT_EQ(picture.Error, TPictureError::None);
    EXPECT_EQ(picture.Orientation, orientation);
    EXPECT_EQ(picture.Width, 320u);
    EXPECT_EQ(picture.Height, 200u);
    EXPECT_LE(HammingDistance(DctHash(picture.Grey), upright), 4);
  }
  // The three turns without mirroring: 3 is a half turn, 6 and 8 are quarter turns in opposite
  // directions.
  for (int orientation : {3, 6, 8}) {
    SCOPED_TRACE(testing::Message() << "TIFF " << orientation);
    const TDecodedPicture tiff = Decode(EncodeTiff(StoredForOrientation(shown, orientation), orientation));
    ASSERT_EQ(tiff.Error, TPictureError::None);
    EXPECT_EQ(tiff.Width, 320u);
    EXPECT_LE(HammingDistance(DctHash(tiff.Grey), upright), 4);
  }
  // The same stored pixels without the tag are another picture.
  const TDecodedPicture untagged = Decode(EncodeJpeg(StoredForOrientation(shown, 6), 92));
  // The control for the loops above: the hash does change when a picture is turned, so being near
  // the upright one proves that the turning was done.
  EXPECT_EQ(untagged.Width, 200u);
  EXPECT_GT(HammingDistance(DctHash(untagged.Grey), upright), 16);
}

TEST(PictureDecode, FilesThatAreNoGoodPicture) {
  const std::string jpeg = EncodeJpeg(Photo(), 90), png = EncodePng(Photo()), webp = EncodeWebp(Photo(), 90),
                    heic = EncodeHeic(Photo(), 80), bmp = EncodeBmp(Photo()), tiff = EncodeTiff(Photo()),
                    gif = EncodeGif(Photo());
  std::string noisyJpeg = jpeg;
  // The first 200 bytes stay, then every seventh is overwritten. A JPEG decoder may carry on
  // through damaged data, so the case below accepts a decoded picture as well as a broken one.
  for (size_t i = 200; i < noisyJpeg.size(); i += 7) noisyJpeg[i] = char(i * 31);
  struct TCase {
    const char* Name;
    std::string Bytes;
    // Any one of these passes. Two are listed where a short file may equally be reported as a
    // damaged one.
    std::vector<TPictureError> Expected;
  } cases[] = {
      {"zero bytes", "", {TPictureError::Empty}},
      {"text named as a picture", "just some words\n", {TPictureError::NotPicture}},
      {"JPEG signature alone", "\xFF\xD8\xFF", {TPictureError::Truncated, TPictureError::Broken}},
      {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), {TPictureError::Truncated}},
      {"JPEG with its data scrambled", noisyJpeg, {TPictureError::Broken, TPictureError::None}},
      {"PNG cut in half", png.substr(0, png.size() / 2), {TPictureError::Truncated}},
      {"PNG signature alone", png.substr(0, 8), {TPictureError::Truncated}},
      {"WebP cut in half", webp.substr(0, webp.size() / 2), {TPictureError::Truncated, TPictureError::Broken}},
      {"HEIC cut in half", heic.substr(0, heic.size() / 2), {TPictureError::Truncated, TPictureError::Broken}},
      {"BMP cut in half", bmp.substr(0, bmp.size() / 2), {TPictureError::Truncated}},
      {"BMP header alone", bmp.substr(0, 30), {TPictureError::Truncated}},
      {"TIFF cut in half", tiff.substr(0, tiff.size() / 2), {TPictureError::Truncated, TPictureError::Broken}},
      {"TIFF header alone", tiff.substr(0, 8), {TPictureError::Truncated, TPictureError::Broken}},
      {"GIF cut in half", gif.substr(0, gif.size() / 2), {TPictureError::Truncated}},
      {"GIF header alone", gif.substr(0, 13), {TPictureError::Truncated}},
      {"GIF declaring 65535 x 65535", [&] {
         std::string g = gif;
         // A GIF keeps its screen width in bytes 6 and 7 and its height in bytes 8 and 9, so four
         // bytes of FF declare 65535 for both.
         g[6] = g[7] = g[8] = g[9] = char(0xFF);
         return g;
       }(), {TPictureError::TooLarge}},
      {"PNG declaring 30000 x 30000", PngDeclaring(30000, 30000), {TPictureError::TooLarge}},
      {"PNG declaring a side of 100000", PngDeclaring(100000, 10), {TPictureError::TooLarge}},
      {"PNG declaring a zero side", PngDeclaring(0, 10), {TPictureError::Broken}},
      {"JPEG declaring 60000 x 60000", JpegDeclaring(60000, 60000), {TPictureError::TooLarge}},
      {"BMP declaring 60000 x 60000", BmpDeclaring(60000, 60000), {TPictureError::TooLarge}},
      {"BMP declaring a negative width", BmpDeclaring(-5, 10), {TPictureError::Broken}},
      {"WebP declaring 16383 x 16383", HugeWebp(), {TPictureError::TooLarge}},
      {"HEIC grid larger than its declared size", HeicGridBomb(), {TPictureError::TooLarge, TPictureError::Broken}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDecodedPicture picture = Decode(c.Bytes);
    EXPECT_NE(std::find(c.Expected.begin(), c.Expected.end(), picture.Error), c.Expected.end())
        << "got " << PictureErrorText(picture.Error);
    if (picture.Error != TPictureError::None) {
      // A refused picture must not hand on the size its header declared: 30000 x 30000 comes back
      // with a width of 0.
      EXPECT_EQ(picture.Width, 0u);
    }
  }
}

TEST(PictureDecode, FormatIsTakenFromContentNotName) {
  const std::string heic = EncodeHeic(Photo(), 80);
  EXPECT_EQ(DetectPictureFormat(reinterpret_cast<const uint8_t*>(heic.data()), heic.size()), TPictureFormat::Heif);
  struct TCase {
    const char* Name;
    bool Picture;
  } names[] = {{"a.jpg", true}, {"A.JPEG", true}, {"x.HeIc", true}, {"b.webp", true}, {"c.avif", true},
               {"d.nef", true}, {"e.txt", false}, {"jpg", false},   {".png", false},  {"f.jpg.txt", false},
               {"g.", false}};
  // The part after the last dot decides, in any case of letters: "x.HeIc" passes and "f.jpg.txt"
  // does not. There must also be a name before the dot and an ending after it, which rules out
  // ".png" and "g.".
  for (const TCase& c : names) EXPECT_EQ(IsPictureName(c.Name), c.Picture) << c.Name;
}

TEST(ExifOrientation, OffsetsOutOfPlaceGiveAsStored) {
  const std::string good = EncodeJpeg(SyntheticPhoto(TPhotoKind::Night, 1, 40, 40), 80, 6);
  const auto of = [](const std::string& s) { return JpegOrientation(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  EXPECT_EQ(of(good), 6);
  // The segment cut at every length: never read beyond it.
  for (size_t cut = 0; cut < 40; ++cut) {
    std::string short_ = good.substr(0, cut);
    // A cut segment either still yields its tag, 6, or falls back to 1, which means shown as
    // stored; no other value may come out of it.
    EXPECT_TRUE(of(short_) == 1 || of(short_) == 6) << cut;
  }
  std::string farIfd = good;
  // The sum walks the file: 2 bytes of start marker, 4 of segment marker and length, 6 of the Exif
  // name, 4 of byte order and magic number. The offset starts at byte 16, lowest byte first.
  farIfd[2 + 4 + 6 + 4] = char(0xF0);  // the first IFD's offset far beyond the segment
  EXPECT_EQ(of(farIfd), 1);
  std::string outOfRange = good;
  // The bytes searched for are tag 0x0112 and type 3, low byte first; their length is given
  // because the last is zero. Two bytes of tag, two of type and four of count put the value at +8,
  // and 9 lies just past the valid 1 to 8.
  outOfRange[good.find(std::string("\x12\x01\x03\0", 4)) + 8] = 9;
  EXPECT_EQ(of(outOfRange), 1);
}
