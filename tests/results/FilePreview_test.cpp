// What the preview reads of a file: never through a link, never from a
// FIFO or anything else that is not a regular file, a text told from other
// content by its first bytes, permissions as ls shows them.
#include "results/FilePreview.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestFiles.h"

namespace {

class FilePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Root = Dir.path().toStdString() + "/";
  }
  QTemporaryDir Dir;
  std::string Root;
};

TEST_F(FilePreviewTest, ARegularFileGivesItsFactsAndFirstBytes) {
  const std::string path = Root + "notes.txt";
  WriteFile(path, "hello\nworld\n");
  ASSERT_EQ(::link(path.c_str(), (Root + "second").c_str()), 0);
  TFd open;
  const TFilePreview p = ReadFilePreview(path, 4, &open);
  EXPECT_EQ(p.Kind, TPreviewKind::Text);
  EXPECT_EQ(p.Head, "hell");
  EXPECT_TRUE(p.Cut);
  EXPECT_EQ(p.MimeType, "text/plain");
  EXPECT_TRUE(p.Facts.Known);
  EXPECT_EQ(p.Facts.Size, 12);
  EXPECT_EQ(p.Facts.Links, 2u);
  EXPECT_TRUE(S_ISREG(p.Facts.Mode));
  ASSERT_TRUE(open.Valid());
  EXPECT_TRUE(::fcntl(open.Get(), F_GETFL) & O_NONBLOCK);

  const TFilePreview whole = ReadFilePreview(path, 12);
  EXPECT_EQ(whole.Head, "hello\nworld\n");
  EXPECT_FALSE(whole.Cut);
  WriteFile(Root + "empty", "");
  EXPECT_EQ(ReadFilePreview(Root + "empty", 100).Kind, TPreviewKind::Empty);
  WriteFile(Root + "zeros", std::string(10, '\0'));
  EXPECT_EQ(ReadFilePreview(Root + "zeros", 100).Kind, TPreviewKind::Binary);
}

// A FIFO is not opened (opening one for reading waits for a writer), a
// link is not followed, a missing file says so.
// A look at a file leaves its access time alone: an access time older than
// the modification time would otherwise move on the first read.
TEST_F(FilePreviewTest, ALookLeavesTheAccessTime) {
  const std::string path = Root + "looked-at.txt";
  WriteFile(path, "some text\n");
  const struct timespec times[2] = {{1000, 0}, {2000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(ReadFilePreview(path, 100).Kind, TPreviewKind::Text);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000);
}

TEST_F(FilePreviewTest, WhatIsNotARegularFileIsNotRead) {
  const std::string fifo = Root + "fifo", link = Root + "link", target = Root + "target";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  WriteFile(target, "content");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  struct TCase {
    std::string Path;
    TPreviewKind Kind;
    QString Type;
  };
  const TCase cases[] = {
      {fifo, TPreviewKind::NotRegular, "inode/fifo"},
      {link, TPreviewKind::NotRegular, "inode/symlink"},
      {Root, TPreviewKind::NotRegular, "inode/directory"},
      {Root + "missing", TPreviewKind::Gone, ""},
      {target + "/below", TPreviewKind::Gone, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    TFd open;
    const TFilePreview p = ReadFilePreview(c.Path, 100, &open);
    EXPECT_EQ(p.Kind, c.Kind);
    EXPECT_EQ(p.MimeType, c.Type);
    EXPECT_TRUE(p.Head.empty());
    EXPECT_FALSE(open.Valid());
    EXPECT_EQ(p.Facts.Known, !c.Type.isEmpty());
  }
}

// No descriptor left (a limit of open files reached): the file is there
// but cannot be read, and the reason is kept.
TEST_F(FilePreviewTest, AFileThatCannotBeOpenedSaysWhy) {
  const std::string path = Root + "file";
  WriteFile(path, "content");
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  struct rlimit none = old;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const TFilePreview p = ReadFilePreview(path, 100);
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(p.Kind, TPreviewKind::Unreadable);
  EXPECT_EQ(p.Error, EMFILE);
  EXPECT_TRUE(p.Facts.Known);
}

TEST(LooksLikeText, TakesUtf8WithoutNulAndACharacterCutAtTheEnd) {
  struct TCase {
    std::string Head;
    bool Cut, Text;
  };
  const TCase cases[] = {
      {"plain text\n", false, true},
      {"caf\xc3\xa9", false, true},
      {"caf\xc3", true, true},              // é cut by the end of what was read
      {"caf\xc3", false, false},            // the whole file: a broken character
      {"\xe2\x82", true, true},             // € cut after two of its three bytes
      {"a\xf0\x9f\x98", true, true},        // a four-byte character cut
      {"caf\xe9 latin-1", false, false},
      {"caf\xe9", true, true},              // could be the lead of a cut character
      {"caf\xff", true, false},             // never a lead byte
      {"caf\xc0", true, false},             // the lead of an overlong form only
      {"caf\xf8\x80", true, false},
      {std::string("a\0b", 3), false, false},
      {"\x80\x80\x80\x80", true, false},    // continuation bytes only
      {"", false, true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LooksLikeText(c.Head, c.Cut), c.Text) << c.Head << (c.Cut ? " (cut)" : "");
}

TEST(PermissionsText, WritesTypeAndModeAsLsDoes) {
  struct TCase {
    mode_t Mode;
    const char* Text;
  };
  const TCase cases[] = {
      {S_IFREG | 0644, "-rw-r--r--"}, {S_IFREG | 0640, "-rw-r-----"},
      {S_IFDIR | 01777, "drwxrwxrwt"}, {S_IFDIR | 01666, "drw-rw-rwT"},
      {S_IFREG | 04755, "-rwsr-xr-x"}, {S_IFREG | 02644, "-rw-r-Sr--"},
      {S_IFLNK | 0777, "lrwxrwxrwx"}, {S_IFIFO | 0600, "prw-------"},
      {S_IFCHR | 0666, "crw-rw-rw-"}, {S_IFBLK | 0660, "brw-rw----"},
      {S_IFSOCK | 0755, "srwxr-xr-x"}, {S_IFREG | 0, "----------"},
  };
  for (const TCase& c : cases) EXPECT_EQ(PermissionsText(c.Mode), c.Text);
}

}  // namespace
