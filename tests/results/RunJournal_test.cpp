// The run journal and undo, hard links and clones: every kind of command
// is undone from the journal as a new reader finds it (as after a
// restart); a place taken in between is left alone.
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <csignal>
#include <ftw.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/Commands.h"
#include "results/RunJournal.h"
#include "search/SearchProgress.h"
#include "support/QuietProgress.h"
#include "support/TestFiles.h"

namespace {

// A limit on the size of the files this process writes, SIGXFSZ ignored,
// so a write past it fails with EFBIG; both put back when it goes.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &Old_);
    OldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit low = Old_;
    low.rlim_cur = bytes;
    Set = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &Old_);
    ::signal(SIGXFSZ, OldHandler_);
  }
  bool Set = false;

 private:
  struct rlimit Old_ {};
  void (*OldHandler_)(int) = SIG_DFL;
};

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString() + "/";
    JournalName = JournalFileName();
    ASSERT_FALSE(JournalName.empty());
    ::unlink(JournalName.c_str());
  }
  void TearDown() override {
    SetFileOpFaultHook({});
    for (const std::string& m : Mounts) ::umount2(m.c_str(), MNT_DETACH);
    ::nftw(Root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p), 0; }, 16,
           FTW_DEPTH | FTW_PHYS);
  }
  TFileIdentity Make(const std::string& path, const std::string& content, mode_t mode = 0640) {
    WriteFile(path, content);
    struct timespec times[2] = {{1000000, 5}, {1600000000, 123456789}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    TFileIdentity id;
    EXPECT_TRUE(ReadFileIdentity(path, id));
    return id;
  }
  // One group of the files named, all holding content, in folder.
  void Group(const std::string& folder, const std::vector<std::string>& names,
             const std::string& content = "the same content") {
    TResultGroup* group = Model.AddGroup(int64_t(content.size()));
    for (const std::string& name : names) {
      const std::string path = folder + name;
      ASSERT_NE(Model.AddFile(group, path, Make(path, content)), nullptr);
    }
  }
  TResultFile* File(const std::string& path) { return Model.FindResultNode(path); }
  TRunSummary Run(bool trash = true) {
    TRunJournal journal;
    EXPECT_EQ(journal.Start(JournalName), 0);
    TRunOptions options;
    options.Trash = trash;
    options.Journal = &journal;
    return RunCommands(List, Progress, options);
  }
  std::string MountTmpfs(const std::string& name) {
    const std::string dir = Root + name;
    if (::mkdir(dir.c_str(), 0755) != 0) return {};
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8m") != 0) return {};
    Mounts.push_back(dir);
    return dir + "/";
  }
  // A btrfs image on a loop device; "" when that cannot be had here.
  std::string MountBtrfs(const std::string& name) {
    if (::geteuid() != 0) return {};
    const std::string image = Root + name + ".img", dir = Root + name;
    if (::mkdir(dir.c_str(), 0755) != 0) return {};
    const std::string make = "truncate -s 128M '" + image + "' && mkfs.btrfs -q '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + dir + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) return {};
    Mounts.push_back(dir);
    return dir + "/";
  }
  static struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }

  QTemporaryDir Temp;
  std::string Root, JournalName;
  std::vector<std::string> Mounts;
  TResultModel Model;
  TCommandList List{Model};
  TQuietProgress Progress;
};

TEST(JournalLines, EveryByteAndEveryFieldComesBack) {
  TJournalEntry e;
  e.Kind = TJournalKind::Link;
  e.Source = "/a b/\xff\n%:x";
  e.Target = "/k";
  e.Identity = {7, 123456789012ull, 42, {1600000000, 5}, {1, 2}};
  e.Look = {0640, 1000, 100, {3, 4}, {5, 6}};
  const std::string line = JournalLine(e);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  TJournalEntry back;
  ASSERT_TRUE(ParseJournalLine(line, back));
  EXPECT_EQ(back.Kind, e.Kind);
  EXPECT_EQ(back.Source, e.Source);
  EXPECT_EQ(back.Target, e.Target);
  EXPECT_EQ(back.Info, "");
  EXPECT_TRUE(UnchangedSince(back.Identity, e.Identity));
  EXPECT_EQ(back.Look.Mode, 0640u);
  EXPECT_EQ(back.Look.ATime, (TFileTime{3, 4}));
  // A line cut short (a crash while it was written) is not an entry.
  for (size_t cut : {size_t(1), line.size() / 2, line.size() - 1})
    EXPECT_FALSE(ParseJournalLine(line.substr(0, cut), back)) << cut;
  // Nanoseconds outside a second are no time a file can have.
  for (int64_t nsec : {int64_t(-1), int64_t(1000000000), int64_t(1) << 40}) {
    e.Look.MTime = {5, 0};
    std::string bad = JournalLine(e);
    bad.replace(bad.rfind(" 0 ."), 4, " " + std::to_string(nsec) + " .");
    EXPECT_FALSE(ParseJournalLine(bad, back)) << nsec;
  }
}

TEST_F(Journal, EveryKindIsUndoneAfterARestart) {
  const std::string target = Root + "target/";
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  Group(Root, {"keep", "trashed", "moved", "copied", "linked"});
  const struct stat linkedBefore = Stat(Root + "linked");
  List.Add(File(Root + "trashed"), TCommandKind::Delete);
  List.Add(File(Root + "moved"), TCommandKind::Move, target);
  List.Add(File(Root + "copied"), TCommandKind::Copy, target);
  ASSERT_EQ(List.Add(File(Root + "linked"), TCommandKind::Link), 3);
  EXPECT_EQ(List.Line(3), "Link: " + Root + "linked->" + Root + "keep");
  EXPECT_EQ(Run().Done, 4);
  EXPECT_FALSE(Exists(Root + "trashed"));
  EXPECT_EQ(Stat(Root + "linked").st_ino, Stat(Root + "keep").st_ino);
  ASSERT_EQ(ReadJournal(JournalName).size(), 4u);

  // A new reader of the journal, as after a restart.
  const TUndoOutcome outcome = UndoLastRun(JournalName);
  EXPECT_EQ(outcome.Undone, 4);
  EXPECT_TRUE(outcome.Left.empty());
  for (const char* name : {"keep", "trashed", "moved", "copied", "linked"})
    EXPECT_EQ(ReadAll(Root + name), "the same content") << name;
  EXPECT_FALSE(Exists(target + "moved"));
  EXPECT_FALSE(Exists(target + "copied"));
  EXPECT_FALSE(Exists(HomeTrashFolder() + "/info/trashed.trashinfo"));
  // The linked file has its own inode again, looking as it did.
  const struct stat linked = Stat(Root + "linked");
  EXPECT_NE(linked.st_ino, Stat(Root + "keep").st_ino);
  EXPECT_EQ(linked.st_mode, linkedBefore.st_mode);
  EXPECT_EQ(linked.st_mtim.tv_nsec, linkedBefore.st_mtim.tv_nsec);
  EXPECT_EQ(Stat(Root + "keep").st_nlink, 1u);
  EXPECT_FALSE(Exists(JournalName));  // nothing is left to undo
}

TEST_F(Journal, APlaceTakenInBetweenIsLeftAlone) {
  const std::string target = Root + "target/";
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  Group(Root, {"keep", "trashed", "moved", "copied", "gone"});
  List.Add(File(Root + "trashed"), TCommandKind::Delete);
  List.Add(File(Root + "moved"), TCommandKind::Move, target);
  List.Add(File(Root + "copied"), TCommandKind::Copy, target);
  EXPECT_EQ(Run().Done, 3);
  List.Add(File(Root + "gone"), TCommandKind::Delete);
  {
    // A second run for good adds to a journal of its own.
    TRunJournal journal;
    ASSERT_EQ(journal.Start(Root + "second.journal"), 0);
    TRunOptions options;
    options.Trash = false;
    options.Journal = &journal;
    RunCommands(List, Progress, options);
  }
  WriteFile(Root + "trashed", "new at the old place");
  WriteFile(Root + "moved", "new as well");
  WriteFile(target + "copied", "the copy was changed");

  TUndoOutcome outcome = UndoLastRun(JournalName);
  EXPECT_EQ(outcome.Undone, 0);
  ASSERT_EQ(outcome.Left.size(), 3u);
  EXPECT_EQ(outcome.Left[0].second.Status, TFileOpStatus::SourceChanged);  // the copy, last done
  EXPECT_EQ(outcome.Left[1].second.Status, TFileOpStatus::TargetExists);
  EXPECT_EQ(outcome.Left[2].second.Status, TFileOpStatus::TargetExists);
  EXPECT_EQ(JournalEntryText(outcome.Left[2].first), "Delete: " + Root + "trashed");
  EXPECT_EQ(ReadAll(Root + "trashed"), "new at the old place");
  EXPECT_EQ(ReadAll(Root + "moved"), "new as well");
  EXPECT_EQ(ReadAll(target + "moved"), "the same content");
  EXPECT_EQ(ReadAll(target + "copied"), "the copy was changed");

  // Once the places are free, a later undo takes what is left.
  ASSERT_EQ(::unlink((Root + "trashed").c_str()), 0);
  ASSERT_EQ(::unlink((Root + "moved").c_str()), 0);
  outcome = UndoLastRun(JournalName);
  EXPECT_EQ(outcome.Undone, 2);
  EXPECT_EQ(ReadAll(Root + "trashed"), "the same content");
  EXPECT_EQ(ReadAll(Root + "moved"), "the same content");
  EXPECT_EQ(ReadJournal(JournalName).size(), 1u);  // the changed copy stays listed

  // A deletion for good is listed and dropped.
  outcome = UndoLastRun(Root + "second.journal");
  ASSERT_EQ(outcome.Left.size(), 1u);
  EXPECT_EQ(outcome.Left[0].first.Kind, TJournalKind::Delete);
  EXPECT_FALSE(Exists(Root + "second.journal"));
}

TEST_F(Journal, AJournalCutShortStillUndoesWhatItHolds) {
  Group(Root, {"keep", "a"});
  List.Add(File(Root + "a"), TCommandKind::Delete);
  Run();
  {
    std::ofstream out(JournalName, std::ios::app | std::ios::binary);
    out << "move :/x :/y :";  // the run crashed while writing this
  }
  EXPECT_EQ(UndoLastRun(JournalName).Undone, 1);
  EXPECT_EQ(ReadAll(Root + "a"), "the same content");
}

// Undo takes a copy back only while its original is still there with the
// same content: otherwise the copy may be the last one, and it stays, as
// it does for a later session reading the journal anew. A copy undo takes
// back goes to the trash.
TEST_F(Journal, UndoNeverRemovesTheLastCopy) {
  const std::string backup = Root + "backup/";
  ASSERT_EQ(::mkdir(backup.c_str(), 0755), 0);
  Group(Root, {"gone", "rewritten", "linked", "kept"});
  for (const char* name : {"gone", "rewritten", "linked", "kept"})
    List.Add(File(Root + name), TCommandKind::Copy, backup);
  ASSERT_EQ(Run().Done, 4);

  // The originals after the run: deleted for good; rewritten in place,
  // same size and times; a link to the copy in its place; untouched.
  ASSERT_EQ(::unlink((Root + "gone").c_str()), 0);
  Make(Root + "rewritten", "THE SAME CONTENT");
  ASSERT_EQ(::unlink((Root + "linked").c_str()), 0);
  ASSERT_EQ(::symlink((backup + "linked").c_str(), (Root + "linked").c_str()), 0);

  TUndoOutcome outcome = UndoLastRun(JournalName);
  EXPECT_EQ(outcome.Undone, 1);
  ASSERT_EQ(outcome.Left.size(), 3u);
  const char* left[] = {"linked", "rewritten", "gone"};  // last done, first undone
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(left[i]);
    EXPECT_EQ(outcome.Left[i].first.Target, backup + left[i]);
    EXPECT_EQ(outcome.Left[i].second.Status, TFileOpStatus::NoTwinLeft);
    EXPECT_STREQ(UndoLeftKey(outcome.Left[i].first, outcome.Left[i].second), "UndoLeftLastCopy");
    EXPECT_EQ(ReadAll(backup + left[i]), "the same content");
  }
  EXPECT_EQ(Entries(backup), (std::vector<std::string>{"gone", "linked", "rewritten"}));
  EXPECT_EQ(ReadAll(HomeTrashFolder() + "/files/kept"), "the same content");
  EXPECT_EQ(ReadAll(Root + "kept"), "the same content");
  EXPECT_EQ(ReadJournal(JournalName).size(), 3u);

  // Once the original is back, a later undo takes its copy.
  Make(Root + "gone", "the same content");
  outcome = UndoLastRun(JournalName);
  EXPECT_EQ(outcome.Undone, 1);
  EXPECT_FALSE(Exists(backup + "gone"));
  EXPECT_EQ(ReadAll(HomeTrashFolder() + "/files/gone"), "the same content");
  EXPECT_EQ(ReadJournal(JournalName).size(), 2u);
}

// A journal line that cannot be written (the disk full, here a file size
// limit) ends the run after its command: the rest stays in the list, the
// run tells, and undo finds no older run to act on.
TEST_F(Journal, AJournalThatCannotBeWrittenEndsTheRun) {
  Group(Root, {"keep", "older"});
  List.Add(File(Root + "older"), TCommandKind::Delete);
  ASSERT_EQ(Run().Done, 1);
  const std::string target = Root + "target/";
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  Group(Root, {"m1", "m2", "m3"}, "moved by a rename");
  for (const char* name : {"m1", "m2", "m3"}) List.Add(File(Root + name), TCommandKind::Move, target);

  TRunJournal journal;
  ASSERT_EQ(journal.Start(JournalName), 0);
  TRunOptions options;
  options.Journal = &journal;
  TRunSummary summary;
  {
    TFileSizeLimit limit(rlim_t(Stat(JournalName).st_size) + 1);
    ASSERT_TRUE(limit.Set);
    summary = RunCommands(List, Progress, options);
  }
  EXPECT_EQ(summary.JournalError, EFBIG);
  EXPECT_EQ(summary.Done, 1);
  EXPECT_EQ(summary.NotJournalled, "Move: " + Root + "m1->" + target);
  EXPECT_EQ(ReadAll(target + "m1"), "moved by a rename");
  EXPECT_EQ(Entries(target), std::vector<std::string>{"m1"});
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Line(0), "Move: " + Root + "m2->" + target);
  EXPECT_EQ(List.Line(1), "Move: " + Root + "m3->" + target);

  EXPECT_TRUE(ReadJournal(JournalName).empty());
  EXPECT_EQ(UndoLastRun(JournalName).Undone, 0);
  EXPECT_FALSE(Exists(Root + "older"));  // the older run stays as it was
}

// A journal that cannot be started (no descriptor to be had) leaves no
// older one behind for undo to take for this run's.
TEST_F(Journal, AJournalThatCannotBeStartedLeavesNoOlderOne) {
  Group(Root, {"keep", "older"});
  List.Add(File(Root + "older"), TCommandKind::Delete);
  ASSERT_EQ(Run().Done, 1);
  ASSERT_EQ(ReadJournal(JournalName).size(), 1u);

  const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // the lowest free descriptor
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  struct rlimit none = old;
  none.rlim_cur = rlim_t(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  TRunJournal journal;
  const int e = journal.Start(JournalName);
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(e, EMFILE);

  EXPECT_TRUE(ReadJournal(JournalName).empty());
  EXPECT_EQ(UndoLastRun(JournalName).Undone, 0);
  EXPECT_FALSE(Exists(Root + "older"));
}

// Hard links on a tmpfs: made only when both files are as the search saw
// them, on one file system; any failure leaves the file as it was.
TEST_F(Journal, HardLinks) {
  const std::string fs = MountTmpfs("fs");
  if (fs.empty()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  Group(fs, {"keep", "a", "b", "c"});
  Group(Root, {"other"}, "another group");
  const std::string kept = fs + "keep";
  TResultFile* keep = File(kept);

  // Changed since the search: not linked.
  WriteFile(fs + "a", "changed!!!");
  EXPECT_EQ(LinkResultFile(fs + "a", File(fs + "a")->Identity, kept, keep->Identity).Status,
            TFileOpStatus::SourceChanged);
  EXPECT_EQ(ReadAll(fs + "a"), "changed!!!");
  // The kept file changed: not linked either. (Its status change time is
  // not looked at: every link made to it moves that.)
  WriteFile(fs + "c", "the kept file, rewritten");
  EXPECT_EQ(LinkResultFile(fs + "b", File(fs + "b")->Identity, fs + "c", File(fs + "c")->Identity).Status,
            TFileOpStatus::KeptChanged);
  // The kept file rewritten in place, same size, its time put back (as
  // rsync -t or a restore would): its status looks unchanged, its bytes
  // are not, and the file that would be replaced keeps its own.
  {
    const struct stat before = Stat(kept);
    std::string other = ReadAll(kept);
    other[0] = other[0] == 'X' ? 'Y' : 'X';
    {
      std::fstream in(kept, std::ios::in | std::ios::out | std::ios::binary);
      in.write(other.data(), std::streamsize(other.size()));
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);
    EXPECT_EQ(LinkResultFile(fs + "b", File(fs + "b")->Identity, kept, keep->Identity).Status,
              TFileOpStatus::KeptChanged);
    EXPECT_EQ(ReadAll(fs + "b"), "the same content");
    EXPECT_NE(Stat(fs + "b").st_ino, Stat(kept).st_ino);
    Make(kept, "the same content");
    const struct timespec back[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), back, 0), 0);
  }
  // Across file systems.
  EXPECT_EQ(LinkResultFile(Root + "other", File(Root + "other")->Identity, kept, keep->Identity).Status,
            TFileOpStatus::NotSameFileSystem);
  // A failure as the link is put in place leaves no temporary name.
  SetFileOpFaultHook([](TFileOpStep step) { return step == TFileOpStep::Place ? EIO : 0; });
  EXPECT_EQ(LinkResultFile(fs + "b", File(fs + "b")->Identity, kept, keep->Identity).Status,
            TFileOpStatus::Failed);
  SetFileOpFaultHook({});
  EXPECT_EQ(Entries(fs), (std::vector<std::string>{"a", "b", "c", "keep"}));
  EXPECT_NE(Stat(fs + "b").st_ino, Stat(kept).st_ino);

  TFileLook look;
  ASSERT_TRUE(LinkResultFile(fs + "b", File(fs + "b")->Identity, kept, keep->Identity, &look).Ok());
  EXPECT_EQ(Stat(fs + "b").st_ino, Stat(kept).st_ino);
  // A second file links to the same kept file, whose links moved its
  // status change time.
  Make(fs + "a", "the same content");
  TFileIdentity aNow;
  ASSERT_TRUE(ReadFileIdentity(fs + "a", aNow));
  EXPECT_TRUE(LinkResultFile(fs + "a", aNow, kept, keep->Identity).Ok());
  EXPECT_EQ(Stat(kept).st_nlink, 3u);
  EXPECT_EQ(look.Mode, 0640u);
  EXPECT_EQ(Entries(fs), (std::vector<std::string>{"a", "b", "c", "keep"}));
}

// Clones on btrfs: the blocks are shared, the file keeps its inode,
// permissions, owner and times; a file whose content differs is refused by
// the kernel's own comparison. Elsewhere clones fail.
TEST_F(Journal, ClonesShareBlocksAndKeepTheFile) {
  const std::string tmp = MountTmpfs("tmp");
  if (!tmp.empty()) {
    Group(tmp, {"x", "y"});
    EXPECT_EQ(CloneResultFile(tmp + "y", File(tmp + "y")->Identity, tmp + "x", File(tmp + "x")->Identity).Status,
              TFileOpStatus::NotSupported);
    EXPECT_EQ(ReadAll(tmp + "y"), "the same content");
  }
  const std::string fs = MountBtrfs("btrfs");
  if (fs.empty()) GTEST_SKIP() << "no btrfs on a loop device here (needs root, btrfs-progs and a loop device)";
  const std::string content(3 << 20, 'q');
  Group(fs, {"keep", "a", "b"}, content);
  ASSERT_EQ(::chown((fs + "a").c_str(), 1234, 5678), 0);
  TFileIdentity a;
  ASSERT_TRUE(ReadFileIdentity(fs + "a", a));
  Model.Clear();
  TResultGroup* group = Model.AddGroup(int64_t(content.size()));
  for (const char* name : {"keep", "a", "b"}) {
    TFileIdentity id;
    ASSERT_TRUE(ReadFileIdentity(fs + name, id));
    Model.AddFile(group, fs + name, id);
  }
  const struct stat before = Stat(fs + "a");
  List.Add(File(fs + "a"), TCommandKind::Clone);
  // b differs by one byte at its end, same size and times as the search saw.
  {
    const int fd = ::open((fs + "b").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "r", 1, off_t(content.size() - 1)), 1);
    ::close(fd);
  }
  EXPECT_EQ(Run().Done, 1);
  const struct stat after = Stat(fs + "a");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(after.st_gid, 5678u);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(ReadAll(fs + "a"), content);
  // The blocks are shared now.
  {
    const int fd = ::open((fs + "a").c_str(), O_RDONLY);
    ::fsync(fd);
    std::vector<char> buffer(sizeof(fiemap) + sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = ~0ull;
    map->fm_extent_count = 1;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    ASSERT_EQ(::ioctl(fd, FS_IOC_FIEMAP, map), 0);
    ::close(fd);
    ASSERT_EQ(map->fm_mapped_extents, 1u);
    EXPECT_TRUE(map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED);
  }
  // The kernel compares: b, changed in place without the search knowing
  // (the times put back), is refused if its times still match.
  struct stat b = Stat(fs + "b");
  TFileIdentity bSeen = IdentityOf(b);
  EXPECT_EQ(CloneResultFile(fs + "b", bSeen, fs + "keep", File(fs + "keep")->Identity).Status,
            TFileOpStatus::SourceChanged);
  EXPECT_EQ(ReadAll(fs + "b").back(), 'r');
  // Undo gives the clone its own blocks again.
  const TUndoOutcome outcome = UndoLastRun(JournalName);
  EXPECT_EQ(outcome.Undone, 1);
  EXPECT_EQ(ReadAll(fs + "a"), content);
  EXPECT_EQ(Stat(fs + "a").st_uid, 1234u);
}

}  // namespace
