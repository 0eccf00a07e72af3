// The desktop's trash: a trashed file goes by a rename to the home trash or
// to the trash at the top of its own mount, with an info file naming where
// it was; it never goes anywhere else, and it comes back only to a free
// place.
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/FileOperations.h"
#include "results/Trash.h"
#include "support/TestFiles.h"

namespace {

// Every test works in a temporary folder with XDG_DATA_HOME pointed into it, so the trash of
// whoever runs the tests is left alone. The usual path is Make, which writes a file and reads its
// identity, then TrashResultFile with that identity, then a look at the files/ and info/ folders
// or a RestoreFromTrash from the TTrashedFile that was filled in. The environment variable, the
// fault hook and the mounts outlive a test unless TearDown undoes them.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString() + "/";
    // The home trash of this test, on the same file system as Root.
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    OldDataHome = old ? old : "";
    DataHome = Root + "data";
    ASSERT_EQ(::mkdir(DataHome.c_str(), 0700), 0);
    ::setenv("XDG_DATA_HOME", DataHome.c_str(), 1);
    // Only the path is formed here. The Trash folder is left for TrashResultFile to create, which
    // is what lets a test check the mode it gets.
    Home = DataHome + "/Trash/";
  }
  // Runs before Temp is destroyed, so the mounts are gone by the time the folder tree under them
  // is removed. MNT_DETACH lets a mount go even if something still holds it open.
  void TearDown() override {
    SetFileOpFaultHook({});
    for (const std::string& m : Mounts) ::umount2(m.c_str(), MNT_DETACH);
    ::setenv("XDG_DATA_HOME", OldDataHome.c_str(), 1);
  }

  // Writes the content anew on each call, so a second call on the same path also gives a fresh
  // identity. EXPECT is used since ASSERT cannot return from a function that has a result.
  TFileIdentity Make(const std::string& path, const std::string& content = "same bytes") {
    WriteFile(path, content);
    TFileIdentity id;
    EXPECT_TRUE(ReadFileIdentity(path, id));
    return id;
  }
  // A tmpfs under the test folder; "" when this process may not mount.
  std::string MountTmpfs(const std::string& name) {
    const std::string dir = Root + name;
    if (::mkdir(dir.c_str(), 0755) != 0) return {};
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") != 0) return {};
    // Recorded only once the mount has succeeded, so TearDown never unmounts a plain folder.
    Mounts.push_back(dir);
    return dir;
  }

  QTemporaryDir Temp;
  // Root and Home end in a slash and DataHome does not; the tests append names to them directly.
  std::string Root, DataHome, OldDataHome, Home;
  std::vector<std::string> Mounts;
};

// The user's part of a mount's trash name: for user id 1000 the folder is ".Trash-1000", or "1000"
// inside a shared ".Trash".
std::string Uid() { return std::to_string(::getuid()); }

// Slashes stay as they are, while a space, a percent sign, control bytes and bytes above 0x7f
// become a percent sign and two uppercase hex digits. The percent sign itself has to be encoded,
// or "100%" could not be read back.
TEST(TrashText, PercentEncodingKeepsEveryByte) {
  struct Case {
    std::string bytes;
    const char* encoded;
  } cases[] = {
      {"/home/u/a.txt", "/home/u/a.txt"},
      {"/a b/100%/x", "/a%20b/100%25/x"},
      {"/\xff\x01/\xd0\xb6", "/%FF%01/%D0%B6"},
      {"rel/(1)~!*'-_.", "rel/(1)~!*'-_."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentEncodePath(c.bytes), c.encoded);
    std::string back;
    EXPECT_TRUE(PercentDecode(c.encoded, back));
    EXPECT_EQ(back, c.bytes);
  }
  std::string ignored;
  // In turn: no digits, one digit, two characters that are not hex, and a bad first digit before a
  // good second one.
  for (const char* bad : {"%", "%4", "%zz", "a%G1"}) EXPECT_FALSE(PercentDecode(bad, ignored)) << bad;
}

TEST(TrashText, InfoFileHasPathAndLocalDate) {
  // Time 0 falls in 1969 or 1970 depending on the local time zone, so only the shape of the date
  // is matched.
  const std::string text = TrashInfoText("/a%20b", 0);
  EXPECT_TRUE(std::regex_match(
      text, std::regex("\\[Trash Info\\]\nPath=/a%20b\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
      << text;
}

TEST_F(TrashTest, HomeTrashTakesAFileOfItsFileSystem) {
  const std::string name = "odd name %\xff.txt";
  const std::string path = Root + name;
  const TFileIdentity id = Make(path);
  TTrashedFile where;
  ASSERT_TRUE(TrashResultFile(path, id, {}, &where).Ok());
  EXPECT_FALSE(Exists(path));
  // The name in files/ keeps its raw bytes, even the one that is not valid UTF-8; only the Path
  // line in the info file is encoded.
  EXPECT_EQ(where.File, Home + "files/" + name);
  EXPECT_EQ(where.Info, Home + "info/" + name + ".trashinfo");
  EXPECT_EQ(ReadAll(where.File), "same bytes");
  TFileIdentity inTrash;
  ASSERT_TRUE(ReadFileIdentity(where.File, inTrash));
  EXPECT_EQ(inTrash.Inode, id.Inode);  // renamed, not copied
  // The newlines on both sides make this match a whole line, not part of a longer path.
  EXPECT_NE(ReadAll(where.Info).find("\nPath=" + PercentEncodePath(path) + "\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(Home.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, NamesAreMadeUniqueAndInfoComesFirst) {
  ASSERT_EQ(::mkdir((Root + "one").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((Root + "two").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((Root + "three").c_str(), 0755), 0);
  // A leftover file without an info file holds "a.txt.2" in files/.
  ASSERT_TRUE(TrashResultFile(Root + "one/a.txt", Make(Root + "one/a.txt")).Ok());
  WriteFile(Home + "files/a.txt.2", "someone else's");
  ASSERT_TRUE(TrashResultFile(Root + "two/a.txt", Make(Root + "two/a.txt", "two")).Ok());
  ASSERT_TRUE(TrashResultFile(Root + "three/a.txt", Make(Root + "three/a.txt", "three")).Ok());
  // The second a.txt finds "a.txt" taken and then "a.txt.2" held by the leftover, so it becomes
  // "a.txt.3"; the third becomes "a.txt.4".
  EXPECT_EQ(Entries(Home + "files"), (std::vector<std::string>{"a.txt", "a.txt.2", "a.txt.3", "a.txt.4"}));
  // There is no "a.txt.2.trashinfo": the leftover must not end up with an info file that describes
  // another file.
  EXPECT_EQ(Entries(Home + "info"),
            (std::vector<std::string>{"a.txt.3.trashinfo", "a.txt.4.trashinfo", "a.txt.trashinfo"}));
  EXPECT_EQ(ReadAll(Home + "files/a.txt.2"), "someone else's");
  EXPECT_EQ(ReadAll(Home + "files/a.txt.3"), "two");
}

TEST_F(TrashTest, ALongNameIsCutToFitItsInfoFile) {
  // A name may have 255 bytes, and ".trashinfo" takes 10 of them. 250 + 10 would be too long, so
  // the name is cut to 245, while the Path line still holds all 250.
  const std::string name(250, 'n');
  const TFileIdentity id = Make(Root + name);
  TTrashedFile where;
  ASSERT_TRUE(TrashResultFile(Root + name, id, {}, &where).Ok());
  EXPECT_EQ(Entries(Home + "files"), std::vector<std::string>{name.substr(0, 245)});
  EXPECT_NE(ReadAll(where.Info).find("Path=" + Root + name + "\n"), std::string::npos);
}

TEST_F(TrashTest, AFileChangedOrRefusedStaysWhereItIs) {
  const std::string path = Root + "a.txt";
  const TFileIdentity id = Make(path);
  // The identity was read from 10 bytes and the file now has 24, so it no longer fits.
  WriteFile(path, "changed since the search");
  EXPECT_EQ(TrashResultFile(path, id).Status, TFileOpStatus::SourceChanged);
  EXPECT_EQ(ReadAll(path), "changed since the search");

  // Make rewrites the file and reads it again, so the next refusal comes from the fault hook and
  // not from a stale identity.
  const TFileIdentity now = Make(path);
  // The hook's result is taken as the errno of a step, and 0 lets the step go on; here only Place
  // fails.
  SetFileOpFaultHook([](TFileOpStep step) { return step == TFileOpStep::Place ? EIO : 0; });
  EXPECT_EQ(TrashResultFile(path, now).Status, TFileOpStatus::Failed);
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(Entries(Home + "info"), std::vector<std::string>{});  // its info file went again

  SetFileOpFaultHook({});
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const TFileIdentity readOnly = Make(path);
  // The callback decides about a read-only file: false leaves it in place, true lets it go to the
  // trash.
  EXPECT_EQ(TrashResultFile(path, readOnly, [] { return false; }).Status, TFileOpStatus::ReadOnlyDeclined);
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(TrashResultFile(path, readOnly, [] { return true; }).Ok());
}

// A file on another file system goes to the trash at the top of its mount.
TEST_F(TrashTest, AMountHasItsOwnTrash) {
  const std::string top = MountTmpfs("mnt");
  if (top.empty()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  ASSERT_EQ(::mkdir((top + "/sub").c_str(), 0755), 0);

  // The shared .Trash is used only when it is a real folder with the sticky bit; otherwise the
  // user's own .Trash-uid takes the file. The chmod after each mkdir is needed because the umask
  // can strip mode bits from mkdir.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string trash;
  } cases[] = {
      {"no .Trash", [] {}, top + "/.Trash-" + Uid() + "/"},
      {"a .Trash with the sticky bit",
       [&] {
         ::mkdir((top + "/.Trash").c_str(), 01777);
         ::chmod((top + "/.Trash").c_str(), 01777);
       },
       top + "/.Trash/" + Uid() + "/"},
      {"a .Trash without the sticky bit",
       [&] { ::mkdir((top + "/.Trash").c_str(), 0777), ::chmod((top + "/.Trash").c_str(), 0777); },
       top + "/.Trash-" + Uid() + "/"},
      {"a .Trash that is a link",
       [&] {
         ::mkdir((top + "/elsewhere").c_str(), 01777);
         ::chmod((top + "/elsewhere").c_str(), 01777);
         ::symlink("elsewhere", (top + "/.Trash").c_str());
       },
       top + "/.Trash-" + Uid() + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left, since a remaining .Trash would change which folder is
    // chosen. For the link, rm removes the link itself.
    ASSERT_EQ(std::system(("rm -rf '" + top + "/.Trash' '" + top + "/.Trash-" + Uid() + "' '" + top +
                           "/elsewhere'")
                              .c_str()),
              0);
    c.prepare();
    const std::string path = top + "/sub/b c.txt";
    TTrashedFile where;
    ASSERT_TRUE(TrashResultFile(path, Make(path), {}, &where).Ok());
    EXPECT_EQ(where.File, c.trash + "files/b c.txt");
    EXPECT_EQ(ReadAll(where.File), "same bytes");
    // The Path of a mount's trash is relative to the mount's top.
    EXPECT_NE(ReadAll(where.Info).find("\nPath=sub/b%20c.txt\n"), std::string::npos) << ReadAll(where.Info);
    EXPECT_EQ(Entries(Home + "files"), std::vector<std::string>{});
  }
}

// A file reached through a bind mount of the home trash's own file system:
// the rename to the home trash crosses mounts (EXDEV), so the trash at the
// top of the bind mount takes it, and it comes back from there.
TEST_F(TrashTest, ABindMountHasItsOwnTrash) {
  const std::string real = Root + "real", bound = Root + "bound";
  for (const std::string& dir : {real, real + "/sub", bound}) ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  // Both paths show the same file system, so device numbers cannot tell them apart; only the
  // rename across the mounts fails.
  if (::mount(real.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount a folder here (needs root)";
  Mounts.push_back(bound);
  const std::string path = bound + "/sub/b c.txt";
  const TFileIdentity id = Make(path);
  TTrashedFile where;
  const TFileOpResult r = TrashResultFile(path, id, {}, &where);
  ASSERT_TRUE(r.Ok()) << int(r.Status) << " " << r.Errno;
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(where.File, bound + "/.Trash-" + Uid() + "/files/b c.txt");
  EXPECT_EQ(ReadAll(where.File), "same bytes");
  EXPECT_NE(ReadAll(where.Info).find("\nPath=sub/b%20c.txt\n"), std::string::npos) << ReadAll(where.Info);
  // Tried first, the home trash keeps nothing of it.
  EXPECT_EQ(Entries(Home + "files"), std::vector<std::string>{});
  // The info file written for the attempt on the home trash must be gone as well.
  EXPECT_EQ(Entries(Home + "info"), std::vector<std::string>{});

  // The identity dates from before the trashing and is still accepted, so the rename must not
  // count as a change.
  ASSERT_TRUE(RestoreFromTrash(where, id, path).Ok());
  EXPECT_EQ(ReadAll(path), "same bytes");
  EXPECT_FALSE(Exists(where.Info));
}

// Without a trash on its own file system a file stays: it is never copied
// to another trash nor deleted outright.
TEST_F(TrashTest, NoTrashOnItsFileSystemLeavesTheFile) {
  const std::string top = MountTmpfs("mnt");
  if (top.empty()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  // A plain file holds the name, so the folder cannot be made, and the new tmpfs has no .Trash to
  // use instead.
  WriteFile(top + "/.Trash-" + Uid(), "a file where the trash folder would go");
  const std::string path = top + "/a.txt";
  const TFileIdentity id = Make(path);
  const TFileOpResult r = TrashResultFile(path, id);
  EXPECT_EQ(r.Status, TFileOpStatus::NoTrash);
  EXPECT_EQ(ReadAll(path), "same bytes");
  EXPECT_FALSE(Exists(Home + "files/a.txt"));
}

// The refused attempts come first and must leave both the file and its info file in the trash,
// because the later restore uses the same record.
TEST_F(TrashTest, RestoreOnlyToAFreePlace) {
  const std::string path = Root + "a.txt";
  const TFileIdentity id = Make(path);
  TTrashedFile where;
  ASSERT_TRUE(TrashResultFile(path, id, {}, &where).Ok());

  WriteFile(path, "a new file at the old place");
  EXPECT_EQ(RestoreFromTrash(where, id, path).Status, TFileOpStatus::TargetExists);
  EXPECT_EQ(ReadAll(path), "a new file at the old place");
  EXPECT_TRUE(Exists(where.File));
  EXPECT_TRUE(Exists(where.Info));

  ASSERT_EQ(::unlink(path.c_str()), 0);
  // The missing folder is not created for the restore.
  EXPECT_EQ(RestoreFromTrash(where, id, Root + "gone/a.txt").Status, TFileOpStatus::TargetFolderMissing);
  ASSERT_TRUE(RestoreFromTrash(where, id, path).Ok());
  EXPECT_EQ(ReadAll(path), "same bytes");
  EXPECT_FALSE(Exists(where.File));
  EXPECT_FALSE(Exists(where.Info));
  // The path is occupied again by now, yet the answer is SourceMissing and not TargetExists: a
  // missing trashed file takes precedence.
  EXPECT_EQ(RestoreFromTrash(where, id, path).Status, TFileOpStatus::SourceMissing);
}

TEST_F(TrashTest, AFileChangedInTheTrashStaysThere) {
  const std::string path = Root + "a.txt";
  const TFileIdentity id = Make(path);
  TTrashedFile where;
  ASSERT_TRUE(TrashResultFile(path, id, {}, &where).Ok());
  // The old place is free, so the changed content is the only ground for refusing.
  WriteFile(where.File, "written in the trash");
  EXPECT_EQ(RestoreFromTrash(where, id, path).Status, TFileOpStatus::SourceChanged);
  EXPECT_FALSE(Exists(path));
}

}  // namespace
