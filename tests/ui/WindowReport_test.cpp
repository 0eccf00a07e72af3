// The result report saved through the real main window.

#include <algorithm>

#include "diverse/FormatSize.h"
#include "diverse/PathText.h"

#include "ui/ResultWindowFixture.h"

namespace {

// Saves the result as a text report through the real window and compares the bytes on disk with
// the text the result should give. SaveAs queues the chosen name and presses the button. Expected
// rebuilds the report from the window's current result, so it has to be called while that result
// is in the state the save saw. The tests also cover a missing result, a cancelled dialog, the
// completed extension, replacing a file, failed writes, escaped names and a save in the middle of
// a run.
class WindowReportTest : public ResultWindowTest {
 protected:
  void SaveAs(const std::string& name) {
    // Queued before the click, because the file dialog takes its answer from this list while the
    // click is handled.
    Dialogs.Files.push_back(Q(name));
    Click(Window->btnResultSaveAs);
  }
  // The report expected for the result as it is now.
  std::string Expected() const {
    // Two files of three bytes give "3\r\n", then one line for each path, indented by two spaces.
    // Paths go in unescaped, so this suits only names that need no escaping.
    std::string text;
    const TResultModel& m = Window->Result();
    for (int g = 0; g < m.GroupCount(); ++g) {
      text += FormatSize(m.GroupAt(g)->Size) + "\r\n";
      for (const auto& f : m.GroupAt(g)->Files) text += "  " + f->Path + "\r\n";
    }
    return text;
  }
};

TEST_F(WindowReportTest, TwoGroupsAreWrittenByteForByteMarkedOrNot) {
  // 1500 bytes make the size line show its digit grouping, "1 500", while the group of 12 bytes
  // shows a plain number.
  const std::string big(1500, 'b');
  MakeFile("s/x/big", big);
  MakeFile("s/y/big", big);
  MakeFile("s/x/small", "twelve bytes");
  MakeFile("s/y/small", "twelve bytes");
  TfrmMain& w = SearchRoot(Root + "s/");
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 2u);
  ClickFile(groups[1][0]);
  Click(w.btnResultDelete);

  SaveAs(Root + "report.txt");
  EXPECT_EQ(Dialogs.Filters, QStringList{"*.txt"});
  EXPECT_TRUE(Dialogs.Shown.empty());
  // Spelled out instead of taken from Expected(), so that the size format is checked too. The
  // larger group comes first, and the file marked for deletion is listed like the others.
  EXPECT_EQ(ReadAll(Root + "report.txt"),
            "1 500\r\n  " + groups[0][0] + "\r\n  " + groups[0][1] + "\r\n12\r\n  " + groups[1][0] +
                "\r\n  " + groups[1][1] + "\r\n");
}

TEST_F(WindowReportTest, WithoutAResultNoDialogIsShown) {
  TfrmMain& w = Open();
  // A name is ready, so a dialog opened by mistake would leave its filter in Dialogs.Filters and
  // could lead to a written file.
  Dialogs.Files = {Q(Root + "report.txt")};
  Click(w.btnResultSaveAs);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNotResult")});
  EXPECT_TRUE(Dialogs.Filters.isEmpty());
  EXPECT_FALSE(Exists(Root + "report.txt"));
}

TEST_F(WindowReportTest, CancellingTheDialogWritesNothing) {
  MakeFile("s/1", "dup");
  MakeFile("s/2", "dup");
  TfrmMain& w = SearchRoot(Root + "s/");
  // An empty optional stands for a cancelled dialog; SaveAs cannot express that, as it queues a
  // name.
  Dialogs.Files = {std::nullopt};
  Click(w.btnResultSaveAs);
  EXPECT_TRUE(Dialogs.Shown.empty());
  // Lists only files directly in Root, so the two duplicates under s/ do not count.
  EXPECT_EQ(QDir(Q(Root)).entryList(QDir::Files), QStringList{});
}

TEST_F(WindowReportTest, NameWithoutExtensionGetsTxt) {
  MakeFile("s/1", "dup");
  MakeFile("s/2", "dup");
  SearchRoot(Root + "s/");
  Folder("out.d");
  const struct {
    const char* Chosen;
    const char* Written;
  } cases[] = {
      {"result", "result.txt"},
      {"result.log", "result.log"},
      {"out.d/result", "out.d/result.txt"},  // a dot in the folder is no extension
      {"result.", "result."},
      {".hidden", ".hidden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Chosen);
    SaveAs(Root + c.Chosen);
    EXPECT_EQ(ReadAll(Root + c.Written), Expected());
    // Where an extension was added, the bare name must not have been written as well: "result"
    // gives result.txt alone.
    if (std::string(c.Chosen) != c.Written) {
      EXPECT_FALSE(Exists(Root + c.Chosen));
    }
  }
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(WindowReportTest, AnExistingFileIsReplacedOnlyOnYes) {
  MakeFile("s/1", "dup");
  MakeFile("s/2", "dup");
  SearchRoot(Root + "s/");
  // Longer than the new report, so a tail left over from the old content would show in the
  // comparison below.
  const std::string report = MakeFile("report.txt", "old report, longer than the new one\r\n" +
                                                        std::string(500, '.'));
  const std::string completed = MakeFile("fresh.txt", "keep");
  Dialogs.Answers = {false, false};
  SaveAs(report);
  SaveAs(Root + "fresh");  // the name the extension completes exists
  EXPECT_EQ(ReadAll(report).substr(0, 10), "old report");
  EXPECT_EQ(ReadAll(completed), "keep");
  Dialogs.Answers = {true, true};
  SaveAs(report);
  SaveAs(Root + "fresh");
  EXPECT_EQ(ReadAll(report), Expected());
  EXPECT_EQ(ReadAll(completed), Expected());
  // Two refused saves and two accepted ones, each with one question.
  EXPECT_EQ(Dialogs.Texts(), QStringList(4, Text("mesFileExistSave")));
}

TEST_F(WindowReportTest, AFileThatCannotBeWrittenIsReportedAndNothingElseChanges) {
  MakeFile("s/1", "dup");
  MakeFile("s/2", "dup");
  TfrmMain& w = SearchRoot(Root + "s/");
  SaveAs(Root + "missing/report.txt");
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Kind, TDialogs::Icon::Error);
  EXPECT_FALSE(Exists(Root + "missing"));
  // A folder in the way of the name: asked first, then refused, left as it was.
  Folder("taken.txt/inside");
  // Only the question about replacing takes an answer. The list of shown messages is not cleared,
  // so it grows from one to three: the question, then the error.
  Dialogs.Answers = {true};
  SaveAs(Root + "taken.txt");
  ASSERT_EQ(Dialogs.Shown.size(), 3u);
  EXPECT_EQ(Dialogs.Shown[1].Text, Text("mesFileExistSave"));
  EXPECT_EQ(Dialogs.Shown[2].Kind, TDialogs::Icon::Error);
  EXPECT_TRUE(Exists(Root + "taken.txt/inside"));
  EXPECT_EQ(w.Result().GroupCount(), 1);
  SaveAs(Root + "ok.txt");
  EXPECT_EQ(ReadAll(Root + "ok.txt"), Expected());
}

// A name with a line break, a tab or bytes that are not UTF-8 is written
// escaped as quillmere-find writes it, so each file stays one line.
TEST_F(WindowReportTest, OddNamesAreWrittenEscapedOneFileALine) {
  const std::string content = "odd but equal";
  const std::string s = Root + "s/";
  // The folder goes through EscapePath but the names are written out, so their escapes are checked
  // against literals: a line break becomes \x0A, a tab \x09, while "->", ":" and ";" stay.
  const struct {
    std::string Made, Line;
  } names[] = {
      {MakeRaw("s/x->y", content), EscapePath(s, TBackslashes::Always) + "x->y"},
      {MakeRaw("s/a\nb", content), EscapePath(s, TBackslashes::Always) + "a\\x0Ab"},
      {MakeRaw("s/p: q;r\tt", content), EscapePath(s, TBackslashes::Always) + "p: q;r\\x09t"},
      {MakeRaw("s/\xff\xfe", content), EscapePath(s, TBackslashes::Always) + "\\xFF\\xFE"},
  };
  TfrmMain& w = SearchRoot(s);
  ASSERT_EQ(w.Result().FileCount(), 4);
  SaveAs(Root + "odd");
  std::string expected = FormatSize(int64_t(content.size())) + "\r\n";
  const std::vector<std::string> listed = Groups().at(0);
  // The tree decides the order of the files, so each listed path is looked up in the table. One
  // that matched no entry would add no line and the comparison would fail.
  for (const std::string& f : listed)
    for (const auto& n : names)
      if (n.Made == f) expected += "  " + n.Line + "\r\n";
  const std::string report = ReadAll(Root + "odd.txt");
  EXPECT_EQ(report, expected);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 5) << "a group line and four file lines";
  ::unlink(names[3].Made.c_str());  // QTemporaryDir cannot remove it
}

TEST_F(WindowReportTest, ASaveDuringARunShowsTheTreeAtThatMoment) {
  const std::string a1 = MakeFile("s/a1", "aaaa");
  const std::string a2 = MakeFile("s/a2", "aaaa");
  const std::string b1 = MakeFile("s/b1", "bbb");
  const std::string b2 = MakeFile("s/b2", "bbb");
  TfrmMain& w = SearchRoot(Root + "s/");
  for (const std::string& f : {a1, b1}) {
    ClickFile(f);
    Click(w.btnResultDelete);
  }
  std::string expected;
  // Set up before the click that starts the run, so that it fires while the run is under way.
  // Expected() is taken just before the save in the same callback, so both describe the same tree.
  Soon([&] {
    expected = Expected();
    SaveAs(Root + "during.txt");
  });
  Click(w.btnResultRun);
  // The first command was carried out, the second not yet.
  EXPECT_EQ(expected.find(a1), std::string::npos);
  EXPECT_NE(expected.find(b1), std::string::npos);
  // rfind from position 0 tests for a prefix: the group of four bytes has only a2 left, and the
  // group of three follows directly.
  EXPECT_EQ(expected.rfind("4\r\n  " + a2 + "\r\n3\r\n", 0), 0u);
  EXPECT_EQ(ReadAll(Root + "during.txt"), expected);
  EXPECT_TRUE(Dialogs.Shown.empty());
}

}  // namespace
