// Safe delete, move and copy of one file: the file must still be the one
// the search saw, nothing at the destination is ever replaced, and a
// failure leaves no partial file.
#include <QTemporaryDir>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/FileOperations.h"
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
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(NamePart(c.path), c.name);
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

// A rewrite that puts the old modification time back (as cp -p or rsync -t
// do) is still a change: the file is no longer the duplicate the search saw.
TEST_F(FileOps, ARewriteThatKeepsTheModificationTimeIsStillAChange) {
  std::string a = Src + "a.bin";
  TFileIdentity id = Make(a, "abc");
  // Let the kernel's clock move past the status time just recorded.
  struct stat seen {};
  ASSERT_EQ(::stat(a.c_str(), &seen), 0);
  const auto later = [&](const timespec& now) {
    return now.tv_sec != seen.st_ctim.tv_sec ? now.tv_sec > seen.st_ctim.tv_sec
                                             : now.tv_nsec > seen.st_ctim.tv_nsec;
  };
  for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !later(now);) {
  }
  Make(a, "xyz");  // same size, same times as before
  struct stat after {};
  ASSERT_EQ(::stat(a.c_str(), &after), 0);
  ASSERT_EQ(after.st_mtim.tv_sec, seen.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, seen.st_mtim.tv_nsec);
  EXPECT_EQ(DeleteResultFile(a, id).Status, TFileOpStatus::SourceChanged);
  EXPECT_EQ(MoveResultFile(a, id, Dst).Status, TFileOpStatus::SourceChanged);
  EXPECT_EQ(ReadAll(a), "xyz");
}
