// The memory budget of the pictures decoding at once: what the decoders
// tell it, shares that wait for room, and none that waits for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <turbojpeg.h>
#include <webp/encode.h>

#include "pictures/DecodeBudget.h"
#include "pictures/PicturesTestSupport.h"

namespace {

// Spins, yielding, until the budget has that many pictures waiting.
void UntilWaiting(const TDecodeBudget& budget, unsigned count) {
  while (budget.Waiting() < count) std::this_thread::yield();
}

struct TToldMemory : TDecodeMemory {
  void Need(uint64_t bytes) override { Told += bytes; }
  uint64_t Told = 0;
};

std::string ProgressiveJpeg(const TRgbImage& image) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(handle, image.Rgb.data(), image.Width, 0, image.Height, TJPF_RGB, &out, &size, TJSAMP_420, 85,
                        TJFLAG_PROGRESSIVE),
            0);
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

std::string LosslessWebp(const TRgbImage& image) {
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGB(image.Rgb.data(), image.Width, image.Height, image.Width * 3, &out);
  std::string webp(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  return webp;
}

}  // namespace

// Each decoder tells, before it decodes, the memory it holds for its
// picture's size: the whole picture where it decodes whole, little where
// it reads a few rows at a time.
TEST(DecodeBudget, DecodersTellTheMemoryTheyTake) {
  const TRgbImage photo = SyntheticPhoto(TPhotoKind::Landscape, 4, 640, 480);
  const uint64_t pixels = 640 * 480;
  const struct {
    const char* Name;
    std::string Bytes;
    uint64_t AtLeast, AtMost;
  } cases[] = {
      {"heic", EncodeHeic(photo, 70), pixels * 8, pixels * 8},
      {"tiff", EncodeTiff(photo), pixels * 4, pixels * 4},
      {"gif", EncodeGif(photo), pixels, pixels},
      {"progressive jpeg", ProgressiveJpeg(photo), pixels * 6, pixels * 6},
      {"lossless webp", LosslessWebp(photo), pixels * 4, pixels * 4},
      {"baseline jpeg", EncodeJpeg(photo, 85), 1, pixels / 8},
      {"lossy webp", EncodeWebp(photo, 80), 1, pixels / 8},
      {"png", EncodePng(photo), 1, pixels / 8},
      {"bmp", EncodeBmp(photo), 0, pixels / 8},
      // The sensor's sizes, not the preview's, but judged as a RAW file's.
      {"dng", EncodeDng(Resized(photo, 320, 240), 640, 480), 1, pixels / 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TToldMemory memory;
    const TDecodedPicture picture =
        DecodePicture(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size(), &memory);
    ASSERT_EQ(picture.Error, TPictureError::None);
    EXPECT_GE(memory.Told, c.AtLeast);
    EXPECT_LE(memory.Told, c.AtMost);
    // A later decode with none to tell tells nothing to this one.
    const uint64_t told = memory.Told;
    DecodePicture(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size());
    EXPECT_EQ(memory.Told, told);
  }
}

TEST(DecodeBudget, AShareThatDoesNotFitWaitsForRoom) {
  TDecodeBudget budget(100);
  std::optional<TDecodeBudget::TShare> first;
  first.emplace(budget, 60);
  std::atomic<bool> started = false;
  std::thread second([&] {
    TDecodeBudget::TShare share(budget, 60);
    started = true;
  });
  UntilWaiting(budget, 1);
  EXPECT_FALSE(started);
  EXPECT_EQ(budget.Used(), 60u);
  first.reset();
  second.join();
  EXPECT_TRUE(started);
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(budget.Peak(), 60u);

  // Growing waits the same way.
  first.emplace(budget, 30);
  std::thread grower([&] {
    TDecodeBudget::TShare share(budget, 30);
    share.Need(50);
    EXPECT_EQ(share.Held(), 80u);
  });
  UntilWaiting(budget, 1);
  EXPECT_EQ(budget.Used(), 60u);
  first.reset();
  grower.join();
  EXPECT_EQ(budget.Peak(), 80u);
}

// A share larger than the whole budget goes alone; shares that all wait to
// grow do not wait for each other for ever: one goes on past the budget.
TEST(DecodeBudget, NoShareWaitsForEver) {
  TDecodeBudget budget(100);
  {
    TDecodeBudget::TShare huge(budget, 500);
    huge.Need(500);
    EXPECT_EQ(budget.Used(), 1000u);
  }
  TDecodeBudget shared(100);
  std::vector<std::thread> growers;
  std::atomic<int> held = 0;
  for (int i = 0; i < 4; ++i)
    growers.emplace_back([&] {
      TDecodeBudget::TShare share(shared, 20);
      ++held;
      while (held < 4) std::this_thread::yield();  // all four hold theirs
      share.Need(70);
    });
  for (std::thread& t : growers) t.join();
  EXPECT_EQ(shared.Used(), 0u);
  // One at a time past the budget: the four shares and one growth.
  EXPECT_EQ(shared.Peak(), 80u + 70u);
}

// A search whose budget lets one picture decode at a time finds what any
// other finds.
TEST(DecodeBudget, ASearchWithARoomForOnePictureFindsTheSame) {
  TTree tree;
  for (int i = 0; i < 6; ++i) {
    const TRgbImage photo = SyntheticPhoto(kPhotoKinds[i % 4], uint32_t(10 + i), 320, 240);
    tree.File("p" + std::to_string(i) + ".jpg", EncodeJpeg(photo, 90));
    tree.File("p" + std::to_string(i) + ".heic", EncodeHeic(photo, 70));
    tree.File("p" + std::to_string(i) + ".tiff", EncodeTiff(Resized(photo, 160, 120)));
  }
  std::vector<std::vector<std::string>> found[2];
  for (const uint64_t bytes : {kDecodeBudgetBytes, uint64_t(1)}) {
    TPictureSearch how;
    how.Threads = 8;
    how.DecodeBudget = bytes;
    std::vector<TSimilarPicture> result;
    TPictureRecorder progress;
    RunSimilarPictures({tree.Root()}, 0, {}, how, result, progress);
    found[bytes == 1] = GroupNames(result, tree.Root());
  }
  EXPECT_EQ(found[0].size(), 6u);
  EXPECT_EQ(found[0], found[1]);
}
