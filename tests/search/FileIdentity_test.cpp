// What identifies a file for the later commands: times kept exactly as the
// system gives them, whatever the year.
#include <cerrno>
#include <ctime>

#include "search/Scan.h"
#include "SearchTestSupport.h"
#include "support/IdentityFields.h"

namespace {

constexpr int64_t kYear2400 = 13569465600;  // 2400-01-01T00:00:00Z
constexpr int64_t kYear1600 = -11676096000;  // 1600-01-01T00:00:00Z

struct stat StatWithTimes(struct timespec mtime, struct timespec ctime) {
  struct stat st {};
  st.st_dev = 1;
  st.st_ino = 2;
  st.st_size = 3;
  st.st_mode = S_IFREG | 0644;
  st.st_mtim = mtime;
  st.st_ctim = ctime;
  return st;
}

// Times 2^64 nanoseconds apart (about 584 years) are different times; a
// count of nanoseconds in 64 bits would take them for one.
TEST(IdentityOf, TimesFarApartStayApart) {
  const struct timespec late = {time_t(kYear2400), 800000000};
  const struct timespec early = {time_t(kYear2400 - 18446744073), 800000000 - 709551616};
  struct Case { const char* what; struct stat a, b; };
  const Case cases[] = {
      {"modification time", StatWithTimes(late, late), StatWithTimes(early, late)},
      {"status change time", StatWithTimes(late, late), StatWithTimes(late, early)},
      {"both", StatWithTimes(late, late), StatWithTimes(early, early)},
      {"one nanosecond", StatWithTimes({time_t(kYear1600), 0}, late),
       StatWithTimes({time_t(kYear1600 - 1), 999999999}, late)},
  };
  for (const auto& c : cases) {
    EXPECT_NE(Fields(IdentityOf(c.a)), Fields(IdentityOf(c.b))) << c.what;
    EXPECT_EQ(Fields(IdentityOf(c.a)), Fields(IdentityOf(c.a))) << c.what;
  }
}

// Files dated far in the future or the past, as the scan records them; a
// same-size rewrite that puts the old time back is still told apart.
TEST(IdentityOf, FilesDatedBeyond2262OrBefore1970) {
  TTree tree;
  for (const int64_t seconds : {kYear2400, kYear1600, int64_t(-1)}) {
    SCOPED_TRACE(seconds);
    tree.File("f", "same size");
    const struct timespec times[2] = {{time_t(seconds), 500}, {time_t(seconds), 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("f").c_str(), times, 0), 0);
    struct stat st;
    ASSERT_EQ(::stat(tree.Path("f").c_str(), &st), 0);
    // What the file system keeps of the time (ext4 stops at 1901 and 2446).
    const TFileTime kept = FileTimeOf(st.st_mtim);
    if (seconds >= -2147483648ll) {
      EXPECT_EQ(kept, (TFileTime{seconds, 500}));
    }

    TFileList list;
    TRecordingProgress progress;
    ScanFolder(tree.Root(), 0, list, progress);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Identity.MTime, kept);
    EXPECT_EQ(list[0].Identity.CTime, FileTimeOf(st.st_ctim));

    // Rewritten once the clock has moved past the status change time.
    for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                         FileTimeOf(now) <= FileTimeOf(st.st_ctim);) {
    }
    tree.File("f", "same SIZE");
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("f").c_str(), times, 0), 0);
    struct stat again;
    ASSERT_EQ(::stat(tree.Path("f").c_str(), &again), 0);
    ASSERT_EQ(FileTimeOf(again.st_mtim), kept);
    EXPECT_NE(Fields(IdentityOf(again)), Fields(list[0].Identity));
  }
}

}  // namespace
