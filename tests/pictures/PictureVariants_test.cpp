// Each kind of photograph against its variants: which are grouped with it
// at each similarity level, and that different photographs never are at
// the default level or stricter.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "pictures/PerceptualHash.h"
#include "pictures/PictureDecode.h"
#include "pictures/PictureSamples.h"
#include "pictures/SimilarityLevel.h"

namespace {

// Takes the same way for originals and variants: decode the file's bytes, then hash the grey
// picture. A decoding error is reported without stopping the test, so the remaining distances are
// still printed.
uint64_t HashOf(const std::string& bytes) {
  const TDecodedPicture p = DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(p.Error, TPictureError::None);
  return DctHash(p.Grey);
}

// One row of the table below: Make turns the original pixels into a complete encoded file, which
// the test hashes like any other.
struct TVariant {
  const char* Name;
  std::function<std::string(const TRgbImage&)> Make;
  // The strictest level that must group it with the original; nullopt:
  // no level must (reported only).
  std::optional<TSimilarity> GroupedFrom;
};

// In the EXIF rows the orientation is given twice, to turn the stored pixels and to tag them, and
// the two must agree for the picture to be shown upright.
const TVariant kVariants[] = {
    {"same, JPEG q92", [](const TRgbImage& i) { return EncodeJpeg(i, 92); }, TSimilarity::NearlyTheSame},
    {"50 %", [](const TRgbImage& i) { return EncodeJpeg(Resized(i, i.Width / 2, i.Height / 2), 90); },
     TSimilarity::NearlyTheSame},
    {"25 %", [](const TRgbImage& i) { return EncodeJpeg(Resized(i, i.Width / 4, i.Height / 4), 90); },
     kDefaultSimilarity},
    {"JPEG q60", [](const TRgbImage& i) { return EncodeJpeg(i, 60); }, TSimilarity::NearlyTheSame},
    {"PNG", [](const TRgbImage& i) { return EncodePng(i); }, TSimilarity::NearlyTheSame},
    {"WebP", [](const TRgbImage& i) { return EncodeWebp(i, 80); }, TSimilarity::NearlyTheSame},
    {"HEIC", [](const TRgbImage& i) { return EncodeHeic(i, 70); }, TSimilarity::NearlyTheSame},
    {"BMP", [](const TRgbImage& i) { return EncodeBmp(i); }, TSimilarity::NearlyTheSame},
    {"EXIF turned 90°", [](const TRgbImage& i) { return EncodeJpeg(StoredForOrientation(i, 6), 90, 6); },
     TSimilarity::NearlyTheSame},
    {"EXIF turned 180° at 50 %",
     [](const TRgbImage& i) { return EncodeJpeg(StoredForOrientation(Resized(i, i.Width / 2, i.Height / 2), 3), 85, 3); },
     kDefaultSimilarity},
    {"crop 5 %", [](const TRgbImage& i) { return EncodeJpeg(Cropped(i, 0.05), 90); }, std::nullopt},
    {"brightness +10 %", [](const TRgbImage& i) { return EncodeJpeg(Brightened(i, 1.1), 90); }, std::nullopt},
};

// True for equal levels too, so a variant is also tested at its own level. It relies on the
// enumerators running from strictest to loosest.
bool Stricter(TSimilarity a, TSimilarity b) { return int(a) <= int(b); }

}  // namespace

TEST(PictureVariants, GroupedAtEachLevelAsTheirKindOfChangeAllows) {
  for (TPhotoKind kind : kPhotoKinds) {
    const TRgbImage photo = SyntheticPhoto(kind, 11);
    // The original is a JPEG as well, so each distance includes its own slight loss at quality 95.
    const uint64_t original = HashOf(EncodeJpeg(photo, 95));
    for (const TVariant& variant : kVariants) {
      const int distance = HammingDistance(original, HashOf(variant.Make(photo)));
      std::printf("  %-10s %-24s distance %2d\n", PhotoKindName(kind), variant.Name, distance);
      // After the printout, so variants without a required level still show their distance.
      if (!variant.GroupedFrom) continue;
      for (TSimilarity level : kSimilarityLevels) {
        // Skips levels stricter than the variant's own, where no grouping is promised.
        if (!Stricter(*variant.GroupedFrom, level)) continue;
        EXPECT_LE(distance, SimilarityDistance(level))
            << PhotoKindName(kind) << ", " << variant.Name << " at " << SimilarityName(level);
      }
    }
  }
}

// Compares 12 photographs, three seeds of each of the four kinds, in all 66 pairs, so scenes of
// one kind must differ enough too.
TEST(PictureVariants, DifferentPhotographsAreNotGroupedAtTheDefaultLevel) {
  std::vector<std::pair<std::string, uint64_t>> photos;
  for (TPhotoKind kind : kPhotoKinds)
    for (uint32_t seed : {21u, 22u, 23u})
      photos.emplace_back(std::string(PhotoKindName(kind)) + " " + std::to_string(seed),
                          HashOf(EncodeJpeg(SyntheticPhoto(kind, seed), 90)));
  // The most that two 64-bit hashes can differ by, so any pair can only lower it.
  int closest = 64;
  for (size_t i = 0; i < photos.size(); ++i)
    for (size_t j = i + 1; j < photos.size(); ++j) {
      const int distance = HammingDistance(photos[i].second, photos[j].second);
      closest = std::min(closest, distance);
      // Strictly greater, because a distance equal to the level's limit still counts as grouped in
      // the test above.
      EXPECT_GT(distance, SimilarityDistance(kDefaultSimilarity)) << photos[i].first << " and " << photos[j].first;
    }
  std::printf("  closest two different photographs: distance %d\n", closest);
}
