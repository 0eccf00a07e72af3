// The whole picture search: the walk, one read a picture, the cache, the
// groups and what is reported.
#include <gtest/gtest.h>

#include <thread>

#include "pictures/PicturesTestSupport.h"

namespace {

class SimilarPicturesTest : public ::testing::Test {
 protected:
  // Nine files have picture names and seven of them decode: four variants of a, two of b, and c
  // alone. The counts in the tests below rest on this, so a file added here changes them.
  void SetUp() override {
    const TRgbImage a = SyntheticPhoto(TPhotoKind::Landscape, 1), b = SyntheticPhoto(TPhotoKind::Figure, 2),
                    c = SyntheticPhoto(TPhotoKind::Texture, 3);
    Tree.File("a/original.jpg", EncodeJpeg(a, 95));
    Tree.File("a/half.png", EncodePng(Resized(a, 320, 240)));
    Tree.File("a/phone.jpg", EncodeHeic(a, 70));  // HEIC under a JPEG name
    // The pixels are stored turned and the orientation value 6 goes with them; the first test
    // expects the size after turning, 640 x 480.
    Tree.File("a/turned.JPG", EncodeJpeg(StoredForOrientation(a, 6), 90, 6));
    Tree.File("b/b.webp", EncodeWebp(b, 80));
    Tree.File("b/small b.jpg", EncodeJpeg(Resized(b, 160, 120), 80));
    Tree.File("c/alone.bmp", EncodeBmp(c));
    Tree.File("c/notes.txt", EncodeJpeg(a, 50));  // not named as a picture: never opened
    Tree.File("c/broken.jpg", "\xFF\xD8\xFF\xE0 not really");
    Tree.File("c/empty.png", "");
    Cache = Tree.Path("cache/pictures.sqlite");
    How.CacheFile = Cache;
  }

  std::vector<TSimilarPicture> Run(TPictureRecorder& progress) {
    std::vector<TSimilarPicture> result;
    // The cache file lies below the searched root, so its folder is excluded. Calls within one
    // test share that file, which lets a second run find what the first stored.
    RunSimilarPictures({Tree.Root()}, 0, TScanFilter{.Exclude = {"cache"}}, How, result, progress);
    return result;
  }

  TTree Tree;
  std::string Cache;
  // Read anew at each Run, so a test can change the cache path or thread count beforehand.
  TPictureSearch How;
};

}  // namespace

TEST_F(SimilarPicturesTest, GroupsVariantsAndReportsWhatCannotBeRead) {
  TPictureRecorder progress;
  const std::vector<TSimilarPicture> result = Run(progress);
  // The three 640 x 480 files come first, by falling file size, then the 320 x 240 one.
  // c/alone.bmp resembles nothing else and appears in no group.
  const std::vector<std::vector<std::string>> expected = {
      {"a/original.jpg", "a/turned.JPG", "a/phone.jpg", "a/half.png"},
      {"b/b.webp", "b/small b.jpg"},
  };
  EXPECT_EQ(GroupNames(result, Tree.Root()), expected);
  ASSERT_EQ(result.size(), 6u);
  EXPECT_EQ(result[0].Distance, 0);
  EXPECT_EQ(result[2].Facts.Format, TPictureFormat::Heif);
  EXPECT_EQ(result[1].Facts.Width, 640u);  // as shown
  EXPECT_EQ(result[1].Facts.Height, 480u);
  EXPECT_EQ(result[3].Facts.Width, 320u);
  for (const TSimilarPicture& p : result) EXPECT_LE(p.Distance, SimilarityDistance(How.Level));
  // The first of a group has the largest dimensions, then the largest file.
  EXPECT_GT(result[0].File.Size, result[1].File.Size);
  EXPECT_GT(result[1].File.Size, result[2].File.Size);

  // Sorted so that the comparison does not depend on the order in which the pictures were
  // reported.
  std::vector<std::pair<std::string, TPictureError>> broken = progress.Broken;
  std::sort(broken.begin(), broken.end());
  EXPECT_EQ(broken, (std::vector<std::pair<std::string, TPictureError>>{
                        {Tree.Path("c/broken.jpg"), TPictureError::Broken},
                        {Tree.Path("c/empty.png"), TPictureError::Empty}}));
  // Files that open but do not decode belong in Broken, not here.
  EXPECT_TRUE(progress.Unreadable.empty());
  EXPECT_TRUE(progress.Troubles.empty());
  EXPECT_EQ(progress.PicturesTotal, 9);  // notes.txt is no picture
}

TEST_F(SimilarPicturesTest, SecondSearchTakesEveryHashFromTheCache) {
  TPictureRecorder first, second;
  const auto one = GroupNames(Run(first), Tree.Root());
  EXPECT_EQ(first.FromCache, 0);
  const auto two = GroupNames(Run(second), Tree.Root());
  EXPECT_EQ(second.FromCache, 9);  // the broken and the empty one too, with their reason
  EXPECT_EQ(one, two);
  EXPECT_EQ(second.Broken.size(), 2u);
}

TEST_F(SimilarPicturesTest, AChangedFileIsHashedAgainAndAGoneOneLeavesTheCache) {
  TPictureRecorder first;
  Run(first);
  struct stat gone {};
  // The identity must be taken before the unlink; the cache lookup at the end needs it.
  ASSERT_EQ(::stat(Tree.Path("b/b.webp").c_str(), &gone), 0);
  ASSERT_EQ(::unlink(Tree.Path("b/b.webp").c_str()), 0);
  // Another picture in place of a.jpg's half, same name, a later time.
  Tree.File("a/half.png", EncodePng(SyntheticPhoto(TPhotoKind::Night, 9, 320, 240)));
  // UTIME_OMIT leaves the access time alone. The fixed modification time makes the rewrite visible
  // even if both writes fall within one clock tick.
  struct timespec times[2] = {{0, UTIME_OMIT}, {2'000'000'000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Tree.Path("a/half.png").c_str(), times, 0), 0);

  TPictureRecorder second;
  const auto groups = GroupNames(Run(second), Tree.Root());
  // Of the nine pictures cached, one is gone and one was replaced: 9 - 1 - 1 = 7.
  EXPECT_EQ(second.FromCache, 7);
  // Without b.webp the small b has no partner, so its group vanishes, and the new half.png no
  // longer resembles a.
  EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{"a/original.jpg", "a/turned.JPG", "a/phone.jpg"}}));

  TPictureCache cache(Cache, nullptr);
  TPictureFacts facts;
  EXPECT_FALSE(cache.Find(IdentityOf(gone), facts));
}

TEST_F(SimilarPicturesTest, ADamagedCacheIsSetAsideAndBegunAnew) {
  Tree.File("cache/pictures.sqlite", std::string(8192, 'x'));
  TPictureRecorder progress;
  const auto groups = GroupNames(Run(progress), Tree.Root());
  EXPECT_EQ(groups.size(), 2u);
  ASSERT_EQ(progress.Troubles.size(), 1u);
  EXPECT_EQ(progress.Troubles[0].first, TCacheTrouble::SetAside);
  // The detail of this trouble is the path of the file set aside, which still holds the old bytes.
  EXPECT_EQ(ReadAll(progress.Troubles[0].second), std::string(8192, 'x'));
  TPictureRecorder again;
  Run(again);
  EXPECT_TRUE(again.Troubles.empty());
  // The damaged run already filled a new cache at the same path, failures included.
  EXPECT_EQ(again.FromCache, 9);
}

TEST_F(SimilarPicturesTest, ACacheThatCannotBeCreatedLeavesTheSearchWhole) {
  // A regular file with the folder's name keeps the folder from being made. No search may run
  // earlier in this test, as it could create the folder first.
  Tree.File("cache", "a file where the cache folder should be");
  How.CacheFile = Tree.Path("cache/pictures.sqlite");
  TPictureRecorder progress;
  std::vector<TSimilarPicture> result;
  // The three folders are searched instead of the root, so the blocking file stays outside the
  // search without a filter.
  RunSimilarPictures({Tree.Path("a/"), Tree.Path("b/"), Tree.Path("c/")}, 0, {}, How, result, progress);
  EXPECT_EQ(GroupNames(result, Tree.Root()).size(), 2u);
  ASSERT_EQ(progress.Troubles.size(), 1u);
  EXPECT_EQ(progress.Troubles[0].first, TCacheTrouble::Unavailable);
}

TEST_F(SimilarPicturesTest, StopEndsTheDecodingAndKeepsWhatWasHashed) {
  // With these there are 49 pictures, enough that the stop comes while some are still undone.
  for (int i = 0; i < 40; ++i)
    Tree.File("many/" + std::to_string(i) + ".jpg", EncodeJpeg(SyntheticPhoto(TPhotoKind::Figure, 100 + i, 160, 120), 80));
  How.Threads = 2;
  TPictureRecorder stopping;
  stopping.StopInStep2 = true;
  EXPECT_THROW(Run(stopping), EMyStop);
  EXPECT_LT(stopping.PicturesDone, stopping.PicturesTotal);
  TPictureRecorder again;
  Run(again);
  // Hashes finished before the exception must have reached the cache file, or this run would start
  // from nothing.
  EXPECT_GT(again.FromCache, 0);
  EXPECT_EQ(again.PicturesDone, again.PicturesTotal);
}
