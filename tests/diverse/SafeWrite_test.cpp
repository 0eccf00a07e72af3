// Saving a whole file: through symbolic links to their target, keeping
// its permissions and owner, never leaving a half-written file.
#include <QTemporaryDir>
#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "diverse/SafeWrite.h"
#include "support/TestFiles.h"

namespace {

std::string LinkText(const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string("(no link)") : std::string(buffer, size_t(n));
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString() + "/";
    Links = Root + "links/";
    Files = Root + "files/";
    ASSERT_EQ(::mkdir(Links.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Files.c_str(), 0755), 0);
  }

  QTemporaryDir Temp;
  std::string Root, Links, Files;
};

TEST_F(SafeWrite, PlainFileNewOrReplaced) {
  const std::string name = Files + "plain.txt";
  const mode_t mask = ::umask(022);
  TSafeWriteResult r = WriteFileSafely(name, "first");
  ::umask(mask);
  ASSERT_TRUE(r.Ok()) << SafeWriteReason(r);
  EXPECT_EQ(r.Target, name);
  EXPECT_EQ(ReadAll(name), "first");
  EXPECT_EQ(ModeOf(name) & 07777, 0644u);

  ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileSafely(name, std::string(100000, 'x')).Ok());
  EXPECT_EQ(ReadAll(name), std::string(100000, 'x'));
  EXPECT_EQ(ModeOf(name) & 07777, 0600u);
  EXPECT_EQ(Entries(Files), std::vector<std::string>{"plain.txt"});
}

// The name is a link, or a chain of links, absolute or relative: the link
// stays as it was, the file it leads to gets the text, with its permissions
// kept, and the temporary file was beside the target, not the link.
TEST_F(SafeWrite, WritesThroughLinksToTheirTarget) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name in links/, text
    std::string name;                                        // what is saved, in links/
    std::string target;                                      // the file written, in files/
  } cases[] = {
      {"absolute link", {{"a", Files + "t1"}}, "a", "t1"},
      {"relative link", {{"r", "../files/t2"}}, "r", "t2"},
      {"chain", {{"c1", "c2"}, {"c2", Root + "files/../links/c3"}, {"c3", "../files/t3"}}, "c1", "t3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = Files + c.target;
    WriteFile(target, "old content");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    for (const auto& [name, text] : c.links) ASSERT_EQ(::symlink(text.c_str(), (Links + name).c_str()), 0);
    const std::vector<std::string> linksBefore = Entries(Links);

    TSafeWriteResult r = WriteFileSafely(Links + c.name, "new content");
    ASSERT_TRUE(r.Ok()) << SafeWriteReason(r);
    EXPECT_EQ(ReadAll(target), "new content");
    EXPECT_EQ(ModeOf(target) & 07777, 0640u);
    EXPECT_TRUE(S_ISREG(ModeOf(target)));
    for (const auto& [name, text] : c.links) {
      EXPECT_TRUE(S_ISLNK(ModeOf(Links + name))) << name;
      EXPECT_EQ(LinkText(Links + name), text);
    }
    EXPECT_EQ(Entries(Links), linksBefore);
    EXPECT_EQ(Entries(Files), std::vector<std::string>{c.target});
    EXPECT_EQ(ReadAll(Links + c.name), "new content");
    ::unlink(target.c_str());
  }
}

// The owner and group stay those of the target (giving a file away takes
// root, so only root can check it).
TEST_F(SafeWrite, KeepsTheTargetsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string target = Files + "owned";
  WriteFile(target, "old");
  ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(target.c_str(), 02640), 0);  // set-group bit: cleared by chown, kept all the same
  ASSERT_EQ(::symlink(target.c_str(), (Links + "l").c_str()), 0);
  ASSERT_TRUE(WriteFileSafely(Links + "l", "new").Ok());
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 02640u);
  EXPECT_EQ(ReadAll(target), "new");
}

// A user who may write the folder but cannot give the new file the
// target's owner is refused, and the target stays as it was.
TEST_F(SafeWrite, RefusesWhenTheOwnerCannotBeKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  ASSERT_EQ(::chmod(Root.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Files.c_str(), 0777), 0);
  const std::string target = Files + "roots";
  WriteFile(target, "root's");
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const TSafeWriteResult r = WriteFileSafely(target, "nobody's");
    ::_exit(r.Fault == TSafeWriteFault::OwnerNotKept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(target), "root's");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(Entries(Files), std::vector<std::string>{"roots"});
}

// A link that leads nowhere yet: its target is created, as a shell's
// redirection would; the link stays.
TEST_F(SafeWrite, DanglingLinkCreatesItsTarget) {
  ASSERT_EQ(::symlink("../files/new.txt", (Links + "d").c_str()), 0);
  const mode_t mask = ::umask(027);
  TSafeWriteResult r = WriteFileSafely(Links + "d", "created");
  ::umask(mask);
  ASSERT_TRUE(r.Ok()) << SafeWriteReason(r);
  EXPECT_EQ(r.Target, Links + "../files/new.txt");
  EXPECT_TRUE(S_ISLNK(ModeOf(Links + "d")));
  EXPECT_EQ(ReadAll(Files + "new.txt"), "created");
  EXPECT_EQ(ModeOf(Files + "new.txt") & 07777, 0640u);

  // Its folder must exist: nothing is made on the way.
  ASSERT_EQ(::symlink("../missing/x.txt", (Links + "m").c_str()), 0);
  r = WriteFileSafely(Links + "m", "lost?");
  EXPECT_EQ(r.Fault, TSafeWriteFault::System);
  EXPECT_EQ(r.Errno, ENOENT);
  EXPECT_TRUE(S_ISLNK(ModeOf(Links + "m")));
  EXPECT_FALSE(Exists(Root + "missing"));
}

// Names that cannot take a file are refused with a reason, and nothing
// changes: no link is replaced, nothing is created.
TEST_F(SafeWrite, RefusedNamesChangeNothing) {
  const std::string folder = Files + "folder";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  WriteFile(folder + "/inside", "kept");
  ASSERT_EQ(::mkfifo((Files + "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(folder.c_str(), (Links + "to-folder").c_str()), 0);
  ASSERT_EQ(::symlink("../files/folder/", (Links + "to-folder-slash").c_str()), 0);
  ASSERT_EQ(::symlink((Files + "fifo").c_str(), (Links + "to-fifo").c_str()), 0);
  ASSERT_EQ(::symlink("loop2", (Links + "loop1").c_str()), 0);
  ASSERT_EQ(::symlink("loop1", (Links + "loop2").c_str()), 0);

  struct Case {
    std::string name;
    TSafeWriteFault fault;
    const char* reason;
  } cases[] = {
      {Links + "to-folder", TSafeWriteFault::Folder, "it is a folder"},
      {Links + "to-folder-slash", TSafeWriteFault::Folder, "it is a folder"},
      {folder, TSafeWriteFault::Folder, "it is a folder"},
      {folder + "/", TSafeWriteFault::Folder, "it is a folder"},
      {Files + "fifo", TSafeWriteFault::NotRegularFile, "it is not a regular file"},
      {Links + "to-fifo", TSafeWriteFault::NotRegularFile, "it is not a regular file"},
      {Links + "loop1", TSafeWriteFault::LinkLoop, "too many symbolic links"},
      {Root + "missing/x", TSafeWriteFault::System, "No such file"},
      {"", TSafeWriteFault::Folder, "it is a folder"},
  };
  const std::vector<std::string> links = Entries(Links), files = Entries(Files);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSafeWriteResult r = WriteFileSafely(c.name, "never written");
    EXPECT_EQ(r.Fault, c.fault);
    EXPECT_NE(SafeWriteReason(r).find(c.reason), std::string::npos) << SafeWriteReason(r);
  }
  EXPECT_EQ(Entries(Links), links);
  EXPECT_EQ(Entries(Files), files);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"inside"});
  EXPECT_EQ(ReadAll(folder + "/inside"), "kept");
  EXPECT_EQ(LinkText(Links + "to-folder"), folder);
  EXPECT_TRUE(S_ISFIFO(ModeOf(Files + "fifo")));
}

}  // namespace
