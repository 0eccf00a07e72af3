// The result report: its exact bytes, the file name, and saving that
// never loses an existing file.
#include <QTemporaryDir>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/Report.h"
#include "support/TestFiles.h"

namespace {


// Counts the names in a folder apart from "." and "..", hidden ones included, so a leftover
// temporary file shows whatever it is called. A folder that cannot be opened gives 0, which still
// fails a test that expects an entry.
int EntryCount(const std::string& folder) {
  int n = 0;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    ::closedir(d);
  }
  return n;
}

class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString() + "/";
    TResultGroup* big = Model.AddGroup(12345);
    Model.AddFile(big, "/x.txt", {});
    // This name holds a newline and the byte 0xFF, which is never valid in UTF-8. The report must
    // carry both unchanged.
    Model.AddFile(big, "/y\n\xff.txt", {1, 2, 3, 4});
    TResultGroup* first = Model.AddGroup(1048576);  // sorts before the smaller group
    Model.AddFile(first, "/data/a.bin", {1, 5, 0, 0});
    Model.AddFile(first, "/copy/a->b.bin", {1, 6, 0, 0});
    Model.SetMark(Model.FindResultNode("/x.txt"), true);  // marks are not written
  }
  void TearDown() override {
    // Runs before Temp is destroyed, so the mount point is free again when the temporary folder is
    // removed. MNT_DETACH unmounts even if something still has a file open there.
    for (const std::string& m : Mounts) ::umount2(m.c_str(), MNT_DETACH);
  }

  QTemporaryDir Temp;
  std::string Root;
  TResultModel Model;
  std::vector<std::string> Mounts;
  const std::string Expected =
      "1 048 576\r\n  /data/a.bin\r\n  /copy/a->b.bin\r\n12 345\r\n  /x.txt\r\n  /y\\x0A\\xFF.txt\r\n";
};

TEST_F(Report, TwoGroupsByteForByte) {
  EXPECT_EQ(ResultReportText(Model), Expected);
  std::string name = Root + "report.txt";
  SaveResultReport(Model, name);
  EXPECT_EQ(ReadAll(name), Expected);
  EXPECT_EQ(EntryCount(Root), 1);  // no temporary file left

  // An emptied group still has its line; an empty result writes nothing.
  Model.RemoveFile(Model.FindResultNode("/x.txt"));
  Model.RemoveFile(Model.FindResultNode("/y\n\xff.txt"));
  EXPECT_EQ(ResultReportText(Model), "1 048 576\r\n  /data/a.bin\r\n  /copy/a->b.bin\r\n12 345\r\n");
  Model.Clear();
  // The name still holds the two-group report, so an empty result has to replace it, not skip the
  // save.
  SaveResultReport(Model, name);
  EXPECT_EQ(ReadAll(name), "");
}

// A group of similar pictures gives each picture's facts and own size; the
// identical groups beside it are written as always.
TEST_F(Report, SimilarPicturesWithTheirFacts) {
  TResultGroup* similar = Model.AddGroup(2345678, true, TGroupKind::Similar);
  Model.AddPicture(similar, "/photos/a.jpg", {1, 7, 2345678, {}}, {0, 4000, 3000, "JPEG"});
  Model.AddPicture(similar, "/photos/small\t.png", {1, 8, 812345, {}}, {3, 1000, 750, "PNG"});
  EXPECT_EQ(ResultReportText(Model),
            "2 pictures\r\n  0\t4000x3000\tJPEG\t2 345 678\t/photos/a.jpg\r\n"
            "  3\t1000x750\tPNG\t812 345\t/photos/small\\x09.png\r\n" + Expected);
}

TEST_F(Report, ReplacesExistingContentWhole) {
  std::string name = Root + "report.txt";
  // Much longer than the new report, so an overwrite that did not shorten the file would leave '#'
  // at its end. The unnamed stream closes at the end of the statement, before the save begins.
  std::ofstream(name) << std::string(10000, '#');
  ::chmod(name.c_str(), 0600);
  SaveResultReport(Model, name);
  EXPECT_EQ(ReadAll(name), Expected);
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits: a replaced report keeps the mode
  // of the old file.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Report, UnwritableTargetIsAClearErrorAndLosesNothing) {
  std::string folder = Root + "dir";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  std::ofstream(folder + "/inside") << "kept";
  for (const std::string& name : {Root + "missing/report.txt", folder, folder + "/", std::string()}) {
    SCOPED_TRACE(name);
    try {
      SaveResultReport(Model, name);
      // ADD_FAILURE records the failure and goes on, so the remaining names are still tried.
      ADD_FAILURE() << "no error";
    } catch (const EReportError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadAll(folder + "/inside"), "kept");
  // The one entry is "dir": a refused save leaves nothing behind in the parent either.
  EXPECT_EQ(EntryCount(Root), 1);
  EXPECT_EQ(EntryCount(folder), 1);
}

TEST_F(Report, FullDiskKeepsTheOldReport) {
  std::string small = Root + "small";
  ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
  // Mounting needs privileges that an ordinary test run lacks, hence a skip and not a failure.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  // Noted right after the mount, so TearDown detaches it even when a later assertion ends the
  // test.
  Mounts.push_back(small);
  std::string name = small + "/report.txt";
  std::ofstream(name) << "old report";
  // Fill the result so its report no longer fits.
  TResultGroup* group = Model.AddGroup(1);
  // Each line takes 74 to 77 bytes with indent and CR LF, so 2000 of them come to about 150 KB,
  // well over the 64 KB disk.
  for (int i = 0; i < 2000; ++i) Model.AddFile(group, "/padding/" + std::string(60, 'p') + std::to_string(i), {});
  EXPECT_THROW(SaveResultReport(Model, name), EReportError);
  EXPECT_EQ(ReadAll(name), "old report");
  EXPECT_EQ(EntryCount(small), 1);
}

// A report saved over a symbolic link writes the file the link leads to
// and leaves the link a link; a link to a folder is refused.
TEST_F(Report, SavedOverALinkWritesItsTarget) {
  const std::string folder = Root + "kept/";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string target = folder + "report.txt";
  std::ofstream(target) << "old report";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string link = Root + "report.txt";
  // A relative link is resolved from the folder that holds it, so this leads to the target
  // whatever the working directory is.
  ASSERT_EQ(::symlink("kept/report.txt", link.c_str()), 0);

  SaveResultReport(Model, link);
  struct stat st {};
  // lstat looks at the link itself, while the stat below follows it to the target.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadAll(target), Expected);
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(EntryCount(folder), 1);
  // The two entries are the folder "kept" and the link.
  EXPECT_EQ(EntryCount(Root), 2);

  const std::string toFolder = Root + "folder.txt";
  ASSERT_EQ(::symlink(folder.c_str(), toFolder.c_str()), 0);
  try {
    SaveResultReport(Model, toFolder);
    ADD_FAILURE() << "no error";
  } catch (const EReportError& e) {
    EXPECT_NE(std::string(e.what()).find("it is a folder"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(toFolder), std::string::npos) << e.what();
  }
  ASSERT_EQ(::lstat(toFolder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(EntryCount(folder), 1);
  EXPECT_EQ(ReadAll(target), Expected);
}

// Names are written as quillmere-find writes them: one file a line of
// UTF-8, whatever bytes the name holds.
TEST(ReportNames, AreEscapedOneFileALine) {
  const struct {
    std::string Path;
    std::string Line;
  } cases[] = {
      {"/a b/c.txt", "/a b/c.txt"},
      {"/new\nline", "/new\\x0Aline"},
      {"/cr\rlf\r\n", "/cr\\x0Dlf\\x0D\\x0A"},
      {"/tab\there", "/tab\\x09here"},
      {"/latin1-\xe9t\xe9", "/latin1-\\xE9t\\xE9"},
      {"/cut-\xd0", "/cut-\\xD0"},
      {"/\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0", "/\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0"},  // UTF-8 stays
      {"/back\\slash", "/back\\\\slash"},
      {"/looks\\x41like", "/looks\\\\x41like"},
      {"/rtl\u202e.txt", "/rtl\\xE2\\x80\\xAE.txt"},
      {"/del\x7f", "/del\\x7F"},
  };
  TResultModel model;
  TResultGroup* group = model.AddGroup(7);
  std::string expected = "7\r\n";
  for (const auto& c : cases) {
    model.AddFile(group, c.Path, {});
    expected += "  " + c.Line + "\r\n";
  }
  const std::string text = ResultReportText(model);
  EXPECT_EQ(text, expected);
  // Every line ends in CR LF and holds no other control character.
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      ASSERT_EQ(text[i + 1], '\n');
      ++lines, ++i;
    } else {
      EXPECT_GE(c, 0x20) << "at " << i;
    }
  }
  EXPECT_EQ(lines, std::size(cases) + 1);
}

TEST(ReportName, TxtAppendedWithoutExtension) {
  struct Case {
    const char* given;
    const char* saved;
  } cases[] = {
      {"/r/result", "/r/result.txt"},
      {"/r/result.log", "/r/result.log"},
      {"/r/result.txt", "/r/result.txt"},
      {"/r.d/result", "/r.d/result.txt"},  // a dot in the folder is no extension
      {"/r/.hidden", "/r/.hidden"},
      {"result", "result.txt"},
  };
  // A dot anywhere in the last part of the path counts as an extension, even a leading one, so
  // "/r/.hidden" stays as given.
  for (const Case& c : cases) EXPECT_EQ(ReportFileName(c.given), c.saved) << c.given;
}

}  // namespace
