// The picture cache on its own: what makes an entry valid, and two
// programs writing one cache at once.
#include <gtest/gtest.h>

#include <thread>

#include "pictures/PerceptualHash.h"
#include "pictures/PictureCache.h"
#include "search/SearchTestSupport.h"
#include "support/TestFiles.h"

namespace {
// Only the inode must be given; the defaults let a test change one field and keep the rest, so a
// lookup that misses can be blamed on that field alone.
TFileIdentity Identity(uint64_t inode, int64_t size = 1000, int64_t sec = 1'700'000'000, int32_t nsec = 5) {
  TFileIdentity id;
  id.Device = 42;
  id.Inode = ino_t(inode);
  id.Size = size;
  id.MTime = {sec, nsec};
  return id;
}
// The hash has its top bit set, so as a signed 64-bit integer, the kind SQLite keeps, it is
// negative. Comparing the facts read back with these shows that all 64 bits survive the trip.
const TPictureFacts kFacts{TPictureError::None, TPictureFormat::Jpeg, 4000, 3000, 0xFEDCBA9876543210ull};
}  // namespace

TEST(PictureCache, AnEntryHoldsOnlyWhileSizeAndTimeStay) {
  TTree tree;
  const std::string file = tree.Path("c/pictures.sqlite");
  {
    // The inner block closes this cache before a second one opens the file, so the finds below are
    // answered from what reached the disk.
    TPictureCache cache(file, nullptr);
    ASSERT_TRUE(cache.Usable());
    cache.Store(Identity(1), "/p/it's \"quoted\"; DROP TABLE pictures;--.jpg", kFacts);
    // A picture that failed to decode is an entry too: finding it returns true, with the failure
    // in Error.
    cache.Store(Identity(2), "/p/broken.jpg", {TPictureError::Truncated, TPictureFormat::Jpeg, 0, 0, 0});
  }
  TPictureCache cache(file, nullptr);
  TPictureFacts facts;
  ASSERT_TRUE(cache.Find(Identity(1), facts));
  EXPECT_EQ(facts, kFacts);
  ASSERT_TRUE(cache.Find(Identity(2), facts));
  EXPECT_EQ(facts.Error, TPictureError::Truncated);
  EXPECT_FALSE(cache.Find(Identity(1, 1001), facts));                  // size
  EXPECT_FALSE(cache.Find(Identity(1, 1000, 1'700'000'000, 6), facts)); // a nanosecond later
  EXPECT_FALSE(cache.Find(Identity(3), facts));
  // An inode number is unique only within its device, so inode 1 on device 43 is another file than
  // inode 1 on device 42.
  TFileIdentity otherDevice = Identity(1);
  otherDevice.Device = 43;
  EXPECT_FALSE(cache.Find(otherDevice, facts));
  EXPECT_GT(PictureCacheBytes(file), 0);
  EXPECT_EQ(RemovePictureCache(file), 0);
  EXPECT_EQ(PictureCacheBytes(file), 0);
}

TEST(PictureCache, TwoWritersAtOnceLoseNothing) {
  TTree tree;
  const std::string file = tree.Path("pictures.sqlite");
  constexpr int kEach = 3000;
  // Each thread opens its own cache object on the one path, so the two meet only in the file, as
  // two programs would. A trouble reported to either fails the test.
  auto writer = [&](uint64_t first) {
    TPictureCache cache(file, [](TCacheTrouble trouble, const std::string& detail) {
      ADD_FAILURE() << "trouble " << int(trouble) << ": " << detail;
    });
    for (int i = 0; i < kEach; ++i) {
      TPictureFacts facts = kFacts;
      facts.Hash = first + i;
      cache.Store(Identity(first + i), "/p/" + std::to_string(first + i), facts);
      TPictureFacts read;
      // With i at 100 this asks for entry 50, stored earlier by the same thread. The result is
      // dropped, since only the count at the end decides.
      cache.Find(Identity(first + i / 2), read);  // reads between the writes
    }
  };
  std::thread one(writer, 1'000'000), two(writer, 2'000'000);
  one.join();
  two.join();
  TPictureCache cache(file, nullptr);
  int found = 0;
  for (uint64_t first : {1'000'000u, 2'000'000u})
    for (int i = 0; i < kEach; ++i) {
      TPictureFacts facts;
      if (cache.Find(Identity(first + i), facts) && facts.Hash == first + i) ++found;
    }
  EXPECT_EQ(found, 2 * kEach);
}

TEST(PictureCache, AFileOfAnotherKindIsSetAsideNotRead) {
  TTree tree;
  const std::string file = tree.Path("pictures.sqlite");
  // A real SQLite file with a damaged page: the header kept, the rest noise.
  {
    TPictureCache cache(file, nullptr);
    for (int i = 0; i < 2000; ++i) cache.Store(Identity(i), "/p/" + std::to_string(i), kFacts);
  }
  std::string bytes = ReadAll(file + "-wal").empty() ? ReadAll(file) : ReadAll(file);
  ASSERT_GT(bytes.size(), 8192u);
  // Damage starts at byte 4096, so the header in the first bytes still says SQLite and the trouble
  // shows only further in.
  for (size_t i = 4096; i < bytes.size(); i += 3) bytes[i] = char(i);
  ::unlink((file + "-wal").c_str());
  ::unlink((file + "-shm").c_str());
  WriteFile(file, bytes);
  std::vector<TCacheTrouble> troubles;
  TPictureCache cache(file, [&](TCacheTrouble trouble, const std::string&) { troubles.push_back(trouble); });
  EXPECT_EQ(troubles, std::vector<TCacheTrouble>{TCacheTrouble::SetAside});
  EXPECT_TRUE(cache.Usable());
  TPictureFacts facts;
  // Entry 5 was stored before the damage; missing it shows that the cache set up in place of the
  // old one starts empty.
  EXPECT_FALSE(cache.Find(Identity(5), facts));
  cache.Store(Identity(5), "/p/5", kFacts);
  cache.Flush();
  EXPECT_TRUE(cache.Find(Identity(5), facts));
}
