// "Export result file..." writing a CSV table or an HTML page of the
// result, chosen by the dialog's file type or by the name's extension,
// through the real window.
#include "diverse/PathText.h"
#include "ui/ResultWindowFixture.h"

namespace {

class WindowExportTest : public ResultWindowTest {
 protected:
  // Saves through the export dialog with the file type at index type.
  void Export(const std::string& name, int type) {
    Dialogs.Files.push_back(Q(name));
    Dialogs.Types.push_back(type);
    Click(Window->btnResultSaveResult);
  }
  // A result with hostile names: a line break, markup, a comma and quotes,
  // bytes that are not UTF-8; the first has a delete command.
  void SearchHostileNames() {
    const std::string content(700, 'h');
    Files = {MakeRaw("s/new\nline", content), MakeRaw("s/<script>alert(1)</script>", content),
             MakeRaw("s/a,\"b\"", content), MakeRaw("s/\xff\xfe", content)};
    SearchRoot(Root + "s/");
    ClickFile(Files[0]);
    Click(Window->btnResultDelete);
  }
  void TearDown() override {
    ::unlink((Root + "s/\xff\xfe").c_str());  // QTemporaryDir cannot remove it
    ResultWindowTest::TearDown();
  }
  std::vector<std::string> Files;
};

TEST_F(WindowExportTest, CsvByTheTypeChosen) {
  SearchHostileNames();
  Export(Root + "table", 1);
  EXPECT_EQ(Dialogs.Filters, QStringList{"*.json;;*.csv;;*.html"});
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("\n").toStdString();
  EXPECT_FALSE(Exists(Root + "table"));
  const std::string csv = ReadAll(Root + "table.csv");
  EXPECT_TRUE(IsValidUtf8(csv));
  EXPECT_EQ(csv.rfind("group,size,path,modified,command,target\r\n", 0), 0u);
  // A record per file, each one line: the line break of a name is escaped.
  size_t records = 0;
  for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++records;
  EXPECT_EQ(records, 5u);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
  const std::string s = EscapePath(Root + "s/", TBackslashes::Always);
  EXPECT_NE(csv.find("\r\n1,700," + s + "new\\x0Aline,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",delete,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",\"" + s + "a,\"\"b\"\"\","), std::string::npos) << csv;
  EXPECT_NE(csv.find(s + "\\xFF\\xFE,"), std::string::npos) << csv;
}

TEST_F(WindowExportTest, HtmlByTheTypeChosenWithEveryNameEscaped) {
  SearchHostileNames();
  Export(Root + "page", 2);
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("\n").toStdString();
  const std::string html = ReadAll(Root + "page.html");
  EXPECT_TRUE(IsValidUtf8(html));
  EXPECT_EQ(html.find("<script"), std::string::npos);
  const std::string s = EscapePath(Root + "s/", TBackslashes::Always);
  EXPECT_NE(html.find(">" + s + "&lt;script&gt;alert(1)&lt;/script&gt;<"), std::string::npos);
  EXPECT_NE(html.find(">" + s + "a,&quot;b&quot;<"), std::string::npos);
  EXPECT_NE(html.find(">" + s + "new\\x0Aline<"), std::string::npos);
  EXPECT_NE(html.find("<title>" + Text("ExportTitle").toStdString() + "</title>"), std::string::npos);
  EXPECT_NE(html.find("<td>" + Text("ExportDelete").toStdString() + "</td>"), std::string::npos);
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
}

// A name's own extension decides over the type chosen; a name without one
// gets the type's; an existing file is replaced only on Yes.
TEST_F(WindowExportTest, TheNamesExtensionDecidesAndAReplaceIsAsked) {
  SearchHostileNames();
  Export(Root + "by-name.CSV", 0);
  Export(Root + "by-name.htm", 1);
  Export(Root + "result", 0);
  EXPECT_EQ(ReadAll(Root + "by-name.CSV").rfind("group,size,path", 0), 0u);
  EXPECT_EQ(ReadAll(Root + "by-name.htm").rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(ReadAll(Root + "result.json").rfind("{", 0), 0u);
  EXPECT_TRUE(Dialogs.Shown.empty());
  const std::string kept = MakeFile("kept.csv", "mine");
  Dialogs.Answers = {false};
  Export(Root + "kept", 1);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesFileExistSave")});
  EXPECT_EQ(ReadAll(kept), "mine");
}

}  // namespace
