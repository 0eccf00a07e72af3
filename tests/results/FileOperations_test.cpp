// Safe delete, move and copy of one file: the file must still be the one
// the search saw, nothing at the destination is ever replaced, and a
// failure leaves no partial file.
#include <QTemporaryDir>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <cstring>
#include <vector>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/FileOperations.h"
#include "support/IdentityFields.h"
#include "support/TestFiles.h"

namespace {

class FileOps : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString() + "/";
    Src = Root + "src/";
    Dst = Root + "dst";
    ASSERT_EQ(::mkdir(Src.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Dst.c_str(), 0755), 0);
  }
  void TearDown() override {
    SetFileOpFaultHook({});
    for (const std::string& m : Mounts) ::umount2(m.c_str(), MNT_DETACH);
  }

  // Writes a file with a fixed old modification time and returns what the
  // search would have recorded.
  TFileIdentity Make(const std::string& path, const std::string& content, mode_t mode = 0644) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << content;
    }
    struct timespec times[2] = {{1000000, 5}, {1600000000, 123456789}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    TFileIdentity id;
    EXPECT_TRUE(ReadFileIdentity(path, id));
    return id;
  }

  // A tmpfs under the test folder (root only); empty string when mounting
  // is not possible here.
  std::string MountTmpfs(const std::string& name, const char* options) {
    std::string dir = Root + name;
    if (::mkdir(dir.c_str(), 0755) != 0) return {};
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0) return {};
    Mounts.push_back(dir);
    return dir;
  }

  QTemporaryDir Temp;
  std::string Root, Src, Dst;
  std::vector<std::string> Mounts;
};

TEST(FileOpPaths, FolderNameAndDestination) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* target;
    const char* destination;
  } cases[] = {
      {"/data/a.txt", "/data/", "a.txt", "/backup", "/backup/a.txt"},
      {"/data/a.txt", "/data/", "a.txt", "/", "/a.txt"},
      {"/data/sub/x->y", "/data/sub/", "x->y", "/b->c/", "/b->c/x->y"},
      {"a.txt", "", "a.txt", "/t", "/t/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderOf(c.path), c.folder);
    EXPECT_EQ(NameOf(c.path), c.name);
    EXPECT_EQ(DestinationPath(c.path, c.target), c.destination);
  }
}

TEST_F(FileOps, DeleteRemovesTheCheckedFile) {
  std::string a = Src + "a.bin";
  TFileIdentity id = Make(a, "abc");
  EXPECT_EQ(DeleteResultFile(a, id).Status, TFileOpStatus::Done);
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(DeleteResultFile(a, id).Status, TFileOpStatus::SourceMissing);
  EXPECT_EQ(DeleteResultFile(Root + "gone/a.bin", id).Status, TFileOpStatus::SourceMissing);
}

// A file that is not what the search saw any more is never deleted, moved
// or copied: it may no longer be a duplicate.
TEST_F(FileOps, ChangedFileIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path, FileOps& t)> change;
  } cases[] = {
      {"size", [](const std::string& p, FileOps&) { std::ofstream(p, std::ios::app) << "more"; }},
      {"time",
       [](const std::string& p, FileOps&) {
         struct timespec t[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
         ::utimensat(AT_FDCWD, p.c_str(), t, 0);
       }},
      {"other file",
       [](const std::string& p, FileOps& t) {
         // Same size and time, new inode.
         std::string other = t.Root + "other";
         t.Make(other, "abc");
         ::rename(other.c_str(), p.c_str());
       }},
      {"folder",
       [](const std::string& p, FileOps&) {
         ::unlink(p.c_str());
         ::mkdir(p.c_str(), 0755);
       }},
      {"symlink",
       [](const std::string& p, FileOps& t) {
         std::string kept = t.Root + "kept";
         ::rename(p.c_str(), kept.c_str());  // the very file, now behind a link
         ::symlink(kept.c_str(), p.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string a = Src + "a.bin";
    TFileIdentity id = Make(a, "abc");
    c.change(a, *this);
    struct stat before {};
    ASSERT_EQ(::lstat(a.c_str(), &before), 0);

    EXPECT_EQ(DeleteResultFile(a, id).Status, TFileOpStatus::SourceChanged);
    EXPECT_EQ(MoveResultFile(a, id, Dst).Status, TFileOpStatus::SourceChanged);
    EXPECT_EQ(CopyResultFile(a, id, Dst).Status, TFileOpStatus::SourceChanged);

    struct stat after {};
    ASSERT_EQ(::lstat(a.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(Entries(Dst).empty());
    if (Exists(Root + "kept")) {
      EXPECT_EQ(ReadAll(Root + "kept"), "abc");
    }
    ::unlink((Root + "kept").c_str());
    if (S_ISDIR(after.st_mode)) ::rmdir(a.c_str()); else ::unlink(a.c_str());
  }
}

TEST_F(FileOps, ReadOnlyDeleteAsksAndNeverChangesPermissions) {
  std::string a = Src + "ro.bin";
  int asked = 0;
  TFileIdentity id = Make(a, "abc", 0444);

  EXPECT_EQ(DeleteResultFile(a, id, [&] { ++asked; return false; }).Status,
            TFileOpStatus::ReadOnlyDeclined);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Exists(a));

  // The deletion fails after Yes: the file keeps its read-only permission.
  SetFileOpFaultHook([](TFileOpStep s) { return s == TFileOpStep::Unlink ? EPERM : 0; });
  TFileOpResult r = DeleteResultFile(a, id, [&] { ++asked; return true; });
  EXPECT_EQ(r.Status, TFileOpStatus::Failed);
  EXPECT_EQ(r.Errno, EPERM);
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  SetFileOpFaultHook({});

  EXPECT_EQ(DeleteResultFile(a, id, [&] { ++asked; return true; }).Status, TFileOpStatus::Done);
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(Exists(a));

  // Without a question (setting off) a read-only file goes directly; a
  // writable one never asks.
  id = Make(a, "abc", 0444);
  EXPECT_TRUE(DeleteResultFile(a, id).Ok());
  id = Make(a, "abc", 0644);
  EXPECT_TRUE(DeleteResultFile(a, id, [&] { ++asked; return false; }).Ok());
  EXPECT_EQ(asked, 3);
}

TEST_F(FileOps, MoveAndCopyWithinOneFileSystem) {
  std::string a = Src + "a.bin";
  TFileIdentity id = Make(a, "payload", 0640);

  ASSERT_TRUE(CopyResultFile(a, id, Dst).Ok());
  EXPECT_EQ(ReadAll(a), "payload");
  std::string copy = Dst + "/a.bin";
  EXPECT_EQ(ReadAll(copy), "payload");
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(Entries(Dst), std::vector<std::string>{"a.bin"});

  std::string other = Root + "other";
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  ASSERT_TRUE(MoveResultFile(a, id, other + "/").Ok());
  EXPECT_FALSE(Exists(a));
  // A rename: the same inode and content time (only the status time moves).
  ASSERT_EQ(::stat((other + "/a.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, id.Inode);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

TEST_F(FileOps, DestinationIsNeverReplaced) {
  std::string a = Src + "a.bin";
  TFileIdentity id = Make(a, "source");
  std::string taken = Dst + "/a.bin";

  // Already there: a file, or a dangling symlink.
  Make(taken, "existing");
  EXPECT_EQ(MoveResultFile(a, id, Dst).Status, TFileOpStatus::TargetExists);
  EXPECT_EQ(CopyResultFile(a, id, Dst).Status, TFileOpStatus::TargetExists);
  EXPECT_EQ(ReadAll(taken), "existing");
  ::unlink(taken.c_str());
  ASSERT_EQ(::symlink("/nonexistent", taken.c_str()), 0);
  EXPECT_EQ(MoveResultFile(a, id, Dst).Status, TFileOpStatus::TargetExists);
  ::unlink(taken.c_str());

  // Into its own folder.
  EXPECT_EQ(MoveResultFile(a, id, Src).Status, TFileOpStatus::TargetExists);
  EXPECT_EQ(CopyResultFile(a, id, Src).Status, TFileOpStatus::TargetExists);

  // Appearing between the check and the act, also where the file system
  // lacks RENAME_NOREPLACE (EINVAL: link and unlink instead).
  for (int renameError : {0, EINVAL}) {
    SCOPED_TRACE(renameError);
    SetFileOpFaultHook([&](TFileOpStep s) {
      if (s == TFileOpStep::Place) std::ofstream(taken) << "raced";
      return s == TFileOpStep::Place ? renameError : 0;
    });
    EXPECT_EQ(MoveResultFile(a, id, Dst).Status, TFileOpStatus::TargetExists);
    EXPECT_EQ(ReadAll(taken), "raced");
    ::unlink(taken.c_str());
    EXPECT_EQ(CopyResultFile(a, id, Dst).Status, TFileOpStatus::TargetExists);
    EXPECT_EQ(ReadAll(taken), "raced");
    EXPECT_EQ(Entries(Dst), std::vector<std::string>{"a.bin"});  // no temporary left
    ::unlink(taken.c_str());
    EXPECT_EQ(ReadAll(a), "source");
  }

  // Without RENAME_NOREPLACE and nothing in the way, the move still works.
  SetFileOpFaultHook([](TFileOpStep s) { return s == TFileOpStep::Place ? EINVAL : 0; });
  EXPECT_TRUE(MoveResultFile(a, id, Dst).Ok());
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(ReadAll(taken), "source");
}

TEST_F(FileOps, MissingTargetFolderOrSource) {
  std::string a = Src + "a.bin";
  TFileIdentity id = Make(a, "x");
  std::string plainFile = Root + "plain";
  Make(plainFile, "not a folder");
  for (const std::string& folder : {Root + "missing", plainFile, std::string()}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(MoveResultFile(a, id, folder).Status, TFileOpStatus::TargetFolderMissing);
    EXPECT_EQ(CopyResultFile(a, id, folder).Status, TFileOpStatus::TargetFolderMissing);
  }
  EXPECT_EQ(ReadAll(a), "x");
  ::unlink(a.c_str());
  EXPECT_EQ(MoveResultFile(a, id, Dst).Status, TFileOpStatus::SourceMissing);
  EXPECT_EQ(CopyResultFile(a, id, Dst).Status, TFileOpStatus::SourceMissing);
}

TEST_F(FileOps, FailedCopyLeavesNoPartialFile) {
  std::string a = Src + "big.bin";
  TFileIdentity id = Make(a, std::string(3 << 20, 'z'));
  int writes = 0;
  SetFileOpFaultHook([&](TFileOpStep s) { return s == TFileOpStep::Write && ++writes == 2 ? EIO : 0; });
  TFileOpResult r = CopyResultFile(a, id, Dst);
  EXPECT_EQ(r.Status, TFileOpStatus::Failed);
  EXPECT_EQ(r.Errno, EIO);
  EXPECT_TRUE(Entries(Dst).empty());

  // The source shrinks while it is read: not the checked file, no copy.
  SetFileOpFaultHook([&](TFileOpStep s) {
    if (s == TFileOpStep::Write) ::truncate(a.c_str(), 10);
    return 0;
  });
  EXPECT_EQ(CopyResultFile(a, id, Dst).Status, TFileOpStatus::SourceChanged);
  EXPECT_TRUE(Entries(Dst).empty());
}

TEST_F(FileOps, MoveAcrossFileSystems) {
  std::string other = MountTmpfs("mnt", "size=8m");
  if (other.empty()) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::string a = Src + "a.bin";
  TFileIdentity id = Make(a, "cross", 0604);

  ASSERT_TRUE(CopyResultFile(a, id, other).Ok());
  EXPECT_EQ(ReadAll(other + "/a.bin"), "cross");
  EXPECT_EQ(CopyResultFile(a, id, other).Status, TFileOpStatus::TargetExists);
  ::unlink((other + "/a.bin").c_str());

  ASSERT_TRUE(MoveResultFile(a, id, other).Ok());
  EXPECT_FALSE(Exists(a));
  struct stat st {};
  ASSERT_EQ(::stat((other + "/a.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(ReadAll(other + "/a.bin"), "cross");
  EXPECT_EQ(Entries(other), std::vector<std::string>{"a.bin"});
}

TEST_F(FileOps, FailedCrossMoveKeepsTheSource) {
  std::string small = MountTmpfs("small", "size=64k");
  if (small.empty()) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::string a = Src + "a.bin";
  const std::string content(512 * 1024, 'q');
  TFileIdentity id = Make(a, content);

  // Disk full half way.
  TFileOpResult r = MoveResultFile(a, id, small);
  EXPECT_EQ(r.Status, TFileOpStatus::Failed);
  EXPECT_EQ(r.Errno, ENOSPC);
  EXPECT_EQ(CopyResultFile(a, id, small).Errno, ENOSPC);
  EXPECT_EQ(ReadAll(a), content);
  EXPECT_TRUE(Entries(small).empty());

  // The copy is in place but the source cannot be removed: the copy goes.
  std::string roomy = MountTmpfs("roomy", "size=4m");
  ASSERT_FALSE(roomy.empty());
  SetFileOpFaultHook([](TFileOpStep s) { return s == TFileOpStep::RemoveSource ? EBUSY : 0; });
  r = MoveResultFile(a, id, roomy);
  EXPECT_EQ(r.Status, TFileOpStatus::Failed);
  EXPECT_EQ(r.Errno, EBUSY);
  EXPECT_EQ(ReadAll(a), content);
  EXPECT_TRUE(Entries(roomy).empty());

  // Someone else removes the source once the copy is complete: the copy
  // is all that is left of the file, so it stays and the move is done.
  int places = 0;
  SetFileOpFaultHook([&](TFileOpStep s) {
    if (s == TFileOpStep::Place && ++places == 2) ::unlink(a.c_str());
    return 0;
  });
  r = MoveResultFile(a, id, roomy);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(ReadAll(roomy + "/a.bin"), content);
}

// Rewrites a file in place with other bytes of the same size, as a program
// that updates a file without truncating it would.
void RewriteInPlace(const std::string& path, char fill) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string bytes(size_t(st.st_size), fill);
  EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
  ::close(fd);
}

// The source is rewritten in place while it is copied (at the n-th chunk
// written) or once the copy is complete but before it takes its name (at
// the n-th time a name is given). A copy could mix old and new content, or
// be the file the search saw no longer: the command fails, nothing is left
// in the destination, and the source, rewritten, stays where it was.
struct TRewriteCase {
  const char* What;
  bool Move;
  TFileOpStep When;
  int Nth;
};

void ExpectNoMixedCopy(FileOps& t, const std::string& folder, const TRewriteCase& c) {
  SCOPED_TRACE(c.What);
  const std::string a = t.Src + "big.bin";
  const std::string old = std::string(1 << 20, 'o') + std::string(1 << 20, 'l') + std::string(1 << 20, 'd');
  TFileIdentity id = t.Make(a, old);
  int calls = 0;
  SetFileOpFaultHook([&](TFileOpStep s) {
    if (s == c.When && ++calls == c.Nth) RewriteInPlace(a, 'n');
    return 0;
  });
  TFileOpResult r = c.Move ? MoveResultFile(a, id, folder) : CopyResultFile(a, id, folder);
  SetFileOpFaultHook({});
  EXPECT_GE(calls, c.Nth) << "the rewrite never happened";
  EXPECT_EQ(r.Status, TFileOpStatus::SourceChanged);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{});
  EXPECT_TRUE(ReadAll(a) == std::string(old.size(), 'n')) << "the source is not the rewritten file";
  ::unlink(a.c_str());
  for (const std::string& left : Entries(folder)) ::unlink((folder + "/" + left).c_str());
}

TEST_F(FileOps, SourceRewrittenDuringACopyLeavesNoCopy) {
  const TRewriteCase cases[] = {
      {"copy, while reading", false, TFileOpStep::Write, 2},
      {"copy, before it is placed", false, TFileOpStep::Place, 1},
  };
  for (const TRewriteCase& c : cases) ExpectNoMixedCopy(*this, Dst, c);
}

TEST_F(FileOps, SourceRewrittenDuringACrossFileSystemMoveLeavesNoCopy) {
  const std::string other = MountTmpfs("cross", "size=16m");
  if (other.empty()) GTEST_SKIP() << "a second file system is needed: mounting a tmpfs takes root";
  const TRewriteCase cases[] = {
      {"copy, while reading", false, TFileOpStep::Write, 2},
      {"copy, before it is placed", false, TFileOpStep::Place, 1},
      {"move, while reading", true, TFileOpStep::Write, 2},
      // The first name given is the rename that fails across file systems.
      {"move, before the copy is placed", true, TFileOpStep::Place, 2},
      {"move, just before the source is removed", true, TFileOpStep::RemoveSource, 1},
  };
  for (const TRewriteCase& c : cases) ExpectNoMixedCopy(*this, other, c);
}

}  // namespace

namespace {

struct TFdPair {
  int A, B;
  ~TFdPair() {
    if (A >= 0) ::close(A);
    if (B >= 0) ::close(B);
  }
};

// Bytes that differ from slice to slice, so a slice copied to the wrong
// place shows.
std::string Varied(size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = char(x >> 24);
  }
  return bytes;
}

// Whether two files hold the same bytes. Where neither has data both read
// as zeros, so only the data extents of each are read and compared.
bool SameBytes(const std::string& a, const std::string& b) {
  TFdPair fds{::open(a.c_str(), O_RDONLY | O_CLOEXEC), ::open(b.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat sa {}, sb {};
  if (fds.A < 0 || fds.B < 0 || ::fstat(fds.A, &sa) != 0 || ::fstat(fds.B, &sb) != 0) return false;
  if (sa.st_size != sb.st_size) return false;
  std::vector<char> p(1 << 20), q(1 << 20);
  for (int fd : {fds.A, fds.B}) {
    for (off_t pos = 0; pos < sa.st_size;) {
      const off_t data = ::lseek(fd, pos, SEEK_DATA);
      if (data < 0) break;  // holes to the end
      const off_t hole = ::lseek(fd, data, SEEK_HOLE);
      for (pos = data; pos < hole;) {
        const size_t want = size_t(std::min<off_t>(off_t(p.size()), hole - pos));
        if (::pread(fds.A, p.data(), want, pos) != ssize_t(want) ||
            ::pread(fds.B, q.data(), want, pos) != ssize_t(want) || std::memcmp(p.data(), q.data(), want) != 0)
          return false;
        pos += off_t(want);
      }
    }
  }
  return true;
}

// A sparse file of size bytes: the given pieces of data at their offsets,
// holes elsewhere (also at the end when the last piece ends before size).
void MakeSparse(const std::string& path, int64_t size, const std::vector<std::pair<int64_t, std::string>>& pieces) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  for (const auto& [offset, bytes] : pieces)
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), ssize_t(bytes.size()));
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

int64_t AllocatedBytes(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return int64_t(st.st_blocks) * 512;
}

}  // namespace

// The caller stops a copy or move across file systems in the middle of a
// large file: the copy is taken back and the source stays as it was. A
// progress that throws (the window's pump may) leaves nothing behind either.
TEST_F(FileOps, ACopyStoppedMidwayLeavesNothingAndKeepsTheSource) {
  const std::string other = MountTmpfs("cross", "size=64m");
  if (other.empty()) GTEST_SKIP() << "a second file system is needed: mounting a tmpfs takes root";
  const std::string a = Src + "big.bin";
  const std::string content = Varied(8 << 20);
  const TFileIdentity id = Make(a, content);

  struct Case {
    const char* What;
    bool Move;
    bool Throws;
  } cases[] = {{"copy stopped", false, false}, {"move stopped", true, false},
               {"copy, progress throws", false, true}, {"move, progress throws", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> midway;  // what the destination held at the stop
    int calls = 0;
    const TCopyProgress stopAtThird = [&](int64_t, int64_t) {
      if (++calls < 3) return true;
      midway = Entries(other);
      if (c.Throws) throw std::runtime_error("window closed");
      return false;
    };
    TFileOpResult r;
    const auto act = [&] {
      r = c.Move ? MoveResultFile(a, id, other, nullptr, stopAtThird)
                 : CopyResultFile(a, id, other, nullptr, stopAtThird);
    };
    if (c.Throws) {
      EXPECT_THROW(act(), std::runtime_error);
    } else {
      act();
      EXPECT_EQ(r.Status, TFileOpStatus::Stopped);
    }
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(midway.size(), 1u) << "no copy under way at the stop";
    EXPECT_EQ(midway[0].substr(0, 11), ".quillmere-");
    EXPECT_TRUE(Entries(other).empty());
    TFileIdentity now;
    ASSERT_TRUE(ReadFileIdentity(a, now));
    EXPECT_EQ(Fields(now), Fields(id));  // not even its status changed
    EXPECT_TRUE(ReadAll(a) == content);
  }
  // Not stopped, the same move goes through.
  ASSERT_TRUE(MoveResultFile(a, id, other, nullptr, [](int64_t, int64_t) { return true; }).Ok());
  EXPECT_FALSE(Exists(a));
  EXPECT_TRUE(ReadAll(other + "/big.bin") == content);
}

// Progress comes between the slices of a large file, each time further on,
// then only at its end while the copy is flushed; a file of one slice that
// flushes at once calls it not at all.
TEST_F(FileOps, ProgressIsToldSliceBySliceWithinALargeFile) {
  const std::string other = MountTmpfs("cross", "size=64m");
  const std::string big = Src + "big.bin", small = Src + "small.bin";
  const int64_t size = (20 << 20) + 12345;
  const TFileIdentity bigId = Make(big, Varied(size_t(size))), smallId = Make(small, Varied(1000));
  for (const std::string& folder : {Dst, other}) {
    if (folder.empty()) continue;  // no second file system here
    SCOPED_TRACE(folder);
    std::vector<std::pair<int64_t, int64_t>> told;
    const TCopyProgress record = [&](int64_t done, int64_t total) {
      told.emplace_back(done, total);
      return true;
    };
    ASSERT_TRUE(CopyResultFile(big, bigId, folder, nullptr, record).Ok());
    EXPECT_TRUE(SameBytes(big, folder + "/big.bin"));
    EXPECT_GE(told.size(), 20u);
    for (size_t i = 0; i < told.size(); ++i) {
      EXPECT_EQ(told[i].second, size);
      if (i > 0 && told[i - 1].first == size) {
        EXPECT_EQ(told[i].first, size);
      } else {
        EXPECT_GT(told[i].first, i ? told[i - 1].first : 0);
        EXPECT_LE(told[i].first, size);
      }
    }
    told.clear();
    ASSERT_TRUE(CopyResultFile(small, smallId, folder, nullptr, record).Ok());
    for (const auto& [done, total] : told) EXPECT_EQ(done, total);
  }
}

// Only the data of a sparse file is copied: the copy takes no room for its
// holes (a 64 MiB tmpfs holds a copy of a 1 GiB file) and reads the same.
TEST_F(FileOps, ASparseFileStaysSparse) {
  const std::string other = MountTmpfs("cross", "size=64m");
  const std::string a = Src + "sparse.bin";
  constexpr int64_t kSize = int64_t(1) << 30;
  struct Case {
    const char* What;
    std::vector<std::pair<int64_t, std::string>> Pieces;
  } cases[] = {
      {"data at both ends and in the middle",
       {{0, Varied(4096, 1)}, {300 << 20, Varied(3 << 20, 2)}, {kSize - 8192, Varied(8192, 3)}}},
      {"a hole at the start and the end", {{512 << 20, Varied(1 << 20, 4)}}},
      {"holes only", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    MakeSparse(a, kSize, c.Pieces);
    int64_t data = 0;
    for (const auto& piece : c.Pieces) data += int64_t(piece.second.size());
    TFileIdentity id;
    ASSERT_TRUE(ReadFileIdentity(a, id));
    for (const std::string& folder : {Dst, other}) {
      if (folder.empty()) continue;
      SCOPED_TRACE(folder);
      const std::string copy = folder + "/sparse.bin";
      TFileOpResult r = CopyResultFile(a, id, folder);
      ASSERT_TRUE(r.Ok()) << int(r.Status) << " " << r.Errno;
      struct stat st {};
      ASSERT_EQ(::stat(copy.c_str(), &st), 0);
      EXPECT_EQ(st.st_size, kSize);
      EXPECT_LE(AllocatedBytes(copy), data + (1 << 20)) << "the holes were written out";
      EXPECT_TRUE(SameBytes(a, copy));
      ::unlink(copy.c_str());
    }
  }
}

// Each way of copying gives the same bytes: a clone where the file system
// shares blocks (btrfs), copy_file_range, read and write, and
// copy_file_range given up midway for read and write. The ways after the
// first are taken by refusing the earlier ones through the seam.
TEST_F(FileOps, EveryWayOfCopyingGivesTheSameBytes) {
  struct Way {
    const char* What;
    int CloneError;
    int RangeErrorFrom;  // the copy_file_range call from which on it fails; 0 never
    bool NeedsClones;
  } ways[] = {
      {"clone", 0, 0, true},
      {"copy_file_range", EOPNOTSUPP, 0, false},
      {"read and write", EOPNOTSUPP, 1, false},
      {"copy_file_range, then read and write", EOPNOTSUPP, 3, false},
  };
  // A btrfs on a loop device offers clones; "" when that cannot be had.
  std::string btrfs;
  if (::geteuid() == 0) {
    const std::string image = Root + "btrfs.img", dir = Root + "btrfs";
    const std::string make = "mkdir '" + dir + "' && truncate -s 128M '" + image + "' && mkfs.btrfs -q '" +
                             image + "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + dir + "' 2>/dev/null";
    if (std::system(make.c_str()) == 0) {
      Mounts.push_back(dir);
      btrfs = dir + "/";
    }
  }
  const std::string content = Varied((5 << 20) + 777);
  for (const Way& w : ways) {
    SCOPED_TRACE(w.What);
    const std::string from = w.NeedsClones ? btrfs : Src;
    if (from.empty()) {
      std::cout << "[  SKIPPED ] " << w.What << ": no btrfs on a loop device here\n";
      continue;
    }
    const std::string to = from + "to-" + std::to_string(&w - ways);
    ASSERT_EQ(::mkdir(to.c_str(), 0755), 0);
    const std::string a = from + "a.bin";
    // A file with a hole in the middle.
    MakeSparse(a, int64_t(content.size()) + (8 << 20),
               {{0, content.substr(0, 3 << 20)}, {(3 << 20) + (8 << 20), content.substr(3 << 20)}});
    TFileIdentity id;
    ASSERT_TRUE(ReadFileIdentity(a, id));
    std::map<TFileOpStep, int> seen;
    SetFileOpFaultHook([&](TFileOpStep s) {
      const int n = ++seen[s];
      if (s == TFileOpStep::Clone) return w.CloneError;
      if (s == TFileOpStep::CopyRange && w.RangeErrorFrom && n >= w.RangeErrorFrom) return EXDEV;
      return 0;
    });
    TFileOpResult r = CopyResultFile(a, id, to);
    SetFileOpFaultHook({});
    ASSERT_TRUE(r.Ok()) << int(r.Status) << " " << r.Errno;
    EXPECT_TRUE(SameBytes(a, to + "/a.bin"));
    EXPECT_EQ(seen[TFileOpStep::Clone], 1);
    if (w.NeedsClones) {
      EXPECT_EQ(seen[TFileOpStep::Write], 0) << "copied rather than cloned";
    } else {
      EXPECT_GE(seen[TFileOpStep::Write], 5);
      EXPECT_EQ(seen[TFileOpStep::CopyRange], w.RangeErrorFrom ? w.RangeErrorFrom : seen[TFileOpStep::Write]);
    }
    ::unlink(a.c_str());
  }
}

// The status change time decides nothing: a chmod, or a link made to the
// file, leaves it the file the search saw. A rewrite that puts the old
// modification time back (as cp -p or rsync -t do) is caught where bytes
// are compared: a link that would replace the other copy by it is refused,
// and both keep their content.
TEST_F(FileOps, AStatusChangeIsNoChangeAndARewriteIsCaughtByItsBytes) {
  std::string a = Src + "a.bin", k = Src + "k.bin";
  TFileIdentity id = Make(a, "abc");
  const TFileIdentity keptId = Make(k, "abc");
  // Let the kernel's clock move past the status time just recorded.
  struct stat seen {};
  ASSERT_EQ(::stat(a.c_str(), &seen), 0);
  const auto later = [&](const timespec& now) {
    return now.tv_sec != seen.st_ctim.tv_sec ? now.tv_sec > seen.st_ctim.tv_sec
                                             : now.tv_nsec > seen.st_ctim.tv_nsec;
  };
  for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !later(now);) {
  }
  ASSERT_EQ(::chmod(a.c_str(), 0600), 0);
  ASSERT_EQ(::link(a.c_str(), (Root + "another name").c_str()), 0);
  struct stat after {};
  ASSERT_EQ(::stat(a.c_str(), &after), 0);
  ASSERT_FALSE(after.st_ctim.tv_sec == seen.st_ctim.tv_sec && after.st_ctim.tv_nsec == seen.st_ctim.tv_nsec);
  EXPECT_TRUE(MoveResultFile(a, id, Dst).Ok());
  a = Dst + "/a.bin";
  EXPECT_TRUE(DeleteResultFile(a, id).Ok());
  EXPECT_EQ(ReadAll(Root + "another name"), "abc");

  const std::string b = Src + "b.bin";
  id = Make(b, "abc");
  Make(b, "xyz");  // same size, same times as before
  ASSERT_EQ(::stat(b.c_str(), &after), 0);
  ASSERT_EQ(after.st_mtim.tv_sec, 1600000000);
  ASSERT_EQ(after.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(LinkResultFile(k, keptId, b, id).Status, TFileOpStatus::KeptChanged);
  EXPECT_EQ(ReadAll(b), "xyz");
  EXPECT_EQ(ReadAll(k), "abc");
}

// The check a clone is queued with agrees with what the clone then does:
// refused on a file system that cannot share blocks and across file
// systems, let through on btrfs (when one can be had here), and left to
// the run when a file cannot be looked at.
TEST_F(FileOps, TheCloneCheckAgreesWithTheClone) {
  const std::string tmpfs = MountTmpfs("tmp", "size=4m");
  if (tmpfs.empty()) GTEST_SKIP() << "a second file system is needed: mounting a tmpfs takes root";
  std::string btrfs;
  const std::string image = Root + "btrfs.img", dir = Root + "btrfs";
  const std::string make = "mkdir '" + dir + "' && truncate -s 128M '" + image + "' && mkfs.btrfs -q '" + image +
                           "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + dir + "' 2>/dev/null";
  if (std::system(make.c_str()) == 0) {
    Mounts.push_back(dir);
    btrfs = dir;
  }
  const std::string content(70000, 'k');
  struct TCase {
    const char* What;
    std::string Folder, KeptFolder;
    TCloneCheck Check;
    TFileOpStatus Clone;
  };
  const TCase cases[] = {
      {"on a tmpfs", tmpfs, tmpfs, TCloneCheck::NotSupported, TFileOpStatus::NotSupported},
      {"across file systems", tmpfs, Src, TCloneCheck::OtherFileSystem, TFileOpStatus::NotSameFileSystem},
      {"on btrfs", btrfs, btrfs, TCloneCheck::Possible, TFileOpStatus::Done},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Folder.empty()) {
      std::cout << "[  SKIPPED ] " << c.What << ": no btrfs on a loop device here\n";
      continue;
    }
    const std::string file = c.Folder + "/file", kept = c.KeptFolder + "/kept";
    const TFileIdentity fileId = Make(file, content), keptId = Make(kept, content);
    EXPECT_EQ(CheckClonePossible(file, kept), c.Check);
    EXPECT_EQ(CloneResultFile(file, fileId, kept, keptId).Status, c.Clone);
    EXPECT_EQ(ReadAll(file), content);
    ::unlink(file.c_str());
    ::unlink(kept.c_str());
  }
  EXPECT_EQ(CheckClonePossible(Src + "gone", Src + "also gone"), TCloneCheck::Unknown);
}
