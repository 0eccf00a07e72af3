// The CSV and HTML exports: exact records, and hostile file names that
// must neither break a record or the page nor run anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "diverse/FormatSize.h"
#include "diverse/PathText.h"
#include "results/ExportCsv.h"
#include "results/ExportHtml.h"
#include "results/ExportRows.h"

namespace {

// Names a file may have, each a trap for one format or another.
const std::string kHostile[] = {
    "/a,b.txt",
    "/quote\"d\".txt",
    "/new\nline",
    "/cr\r",
    "/tab\there",
    "/<script>alert(1)</script>",
    "/x\"><img src=x onerror=alert(1)>",
    "/&amp;&lt;",
    "/'single'",
    "/latin1-\xe9\xff\xfe",
    "/ lead and trail ",
    "/=SUM(A1)",
    "/back\\slash\\x41",
    "/rtl\u202e.txt",
    "/\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0/\xe6\x96\x87",
};

// A result of two groups holding the hostile names, some with commands.
class Export : public ::testing::Test {
 protected:
  // Expected times in the tests are written out in UTC, so the zone must be set before an export
  // formats one. tzset() makes the C library take up the changed variable.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The order of the two AddGroup calls fixes the group numbers in the exports: the 1048576-byte
    // group comes out as 1, the 3-byte one as 2.
    TResultGroup* big = Model.AddGroup(1048576);
    TResultGroup* small = Model.AddGroup(3);
    // Names alternate between the groups: the 8 even indices go to the big one, the 7 odd ones to
    // the small one. Tests rely on this split and on the order of kHostile, so a name inserted in
    // the middle shifts their expected records.
    for (size_t i = 0; i < std::size(kHostile); ++i) {
      TFileIdentity id;
      id.Inode = ino_t(i + 1);
      // Times run one second apart, so a record that took its neighbour's time would show: index 0
      // gives 22:13:20, index 1 gives 22:13:21.
      id.MTime.Sec = 1700000000 + int64_t(i);
      Model.AddFile(i % 2 ? small : big, kHostile[i], id);
    }
  }
  // The environment belongs to the whole process, so the zone is dropped again for the tests that
  // run later.
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
  // Gives the file at this path a command; a negative result from Add counts as a refusal. The
  // helper returns void because ASSERT macros need that, and a failure here leaves the helper but
  // not the calling test.
  void Command(const std::string& path, TCommandKind kind, const std::string& target = {}) {
    ASSERT_GE(Commands.Add(Model.FindResultNode(path), kind, target), 0) << path;
  }

  TResultModel Model;
  // Must stay below Model: members are built in order of declaration, and this one is built from
  // Model.
  TCommandList Commands{Model};
};

// RFC 4180 records: fields split at commas outside quotes, "" inside
// quotes a quote, records ended by CR LF.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // Parsing starts with one record holding one empty field, so records.back().back() exists from
  // the first character on.
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Taken anew for each character, since adding a field or a record may move the strings and
    // leave an older reference dangling.
    std::string& field = records.back().back();
    if (quoted) {
      // The doubled quote has to be tested before the single one. In "a""b" the first inner quote
      // sees another behind it, adds one quote and skips it; the closing quote has no such
      // neighbour and ends the quoted part.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      EXPECT_TRUE(field.empty()) << "a quote inside an unquoted field at " << i;
      quoted = true;
    } else if (c == ',') {
      records.back().emplace_back();
    } else if (c == '\r') {
      // Reading one past the last character is defined for a const string and gives a NUL, so a CR
      // at the very end fails the check without an invalid read.
      EXPECT_EQ(text[i + 1], '\n') << "a CR alone at " << i;
      ++i;
      // The new record again begins with one empty field. After the final CR LF such a blank
      // record is left over, which the end of the function checks for and removes.
      records.emplace_back(1);
    } else {
      EXPECT_NE(c, '\n') << "an LF alone at " << i;
      field += c;
    }
  }
  EXPECT_FALSE(quoted);
  EXPECT_EQ(records.back(), std::vector<std::string>(1)) << "the last record ends with CR LF";
  records.pop_back();
  return records;
}

TEST(ExportCsvField, QuotesOnlyWhatNeedsIt) {
  // Spaces matter at either end of a field but not within it: " lead" and "trail " get quotes, "in
  // side" does not.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"/plain/path", "/plain/path"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {" lead", "\" lead\""}, {"trail ", "\"trail \""}, {"in side", "in side"}, {"x\ny", "\"x\ny\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CsvField(in), out) << in;
}

TEST_F(Export, CsvHasARecordPerFileWithItsFields) {
  Command(kHostile[0], TCommandKind::Delete);
  Command(kHostile[1], TCommandKind::Move, "/to/a \"folder\",/");
  const std::string text = ResultCsvText(Model, Commands);
  EXPECT_TRUE(IsValidUtf8(text));
  // rfind with position 0 can match at the start alone, so this is a "starts with" test.
  EXPECT_EQ(text.rfind("group,size,path,modified,command,target\r\n", 0), 0u);
  const auto records = ParseCsv(text);
  // Fatal on a mismatch, because the loop below indexes records without checking. The extra one is
  // the header, which is why row starts at 1.
  ASSERT_EQ(records.size(), std::size(kHostile) + 1);
  size_t row = 1;
  for (int g = 0; g < Model.GroupCount(); ++g)
    for (const auto& file : Model.GroupAt(g)->Files) {
      SCOPED_TRACE(file->Path);
      const std::vector<std::string>& r = records[row++];
      ASSERT_EQ(r.size(), 6u);
      EXPECT_EQ(r[0], std::to_string(g + 1));
      EXPECT_EQ(r[1], std::to_string(Model.GroupAt(g)->Size));
      EXPECT_EQ(r[2], EscapePath(file->Path, TBackslashes::Always)) << "written as the report writes it";
      EXPECT_EQ(r[2][0], '/') << "no field from a name starts a formula";
      EXPECT_EQ(r[3], ExportedTime(file->Identity.MTime.Sec));
    }
  EXPECT_EQ(records[1], (std::vector<std::string>{"1", "1048576", "/a,b.txt", "2023-11-14 22:13:20", "delete", ""}));
  // The first record of the second group: 15 / 2 + 2 = 9, after the header and the 8 files of the
  // first group.
  EXPECT_EQ(records[std::size(kHostile) / 2 + 2],
            (std::vector<std::string>{"2", "3", "/quote\"d\".txt", "2023-11-14 22:13:21", "move", "/to/a \"folder\",/"}));
  // The exact bytes of one quoted record.
  EXPECT_NE(text.find("\r\n2,3,\"/quote\"\"d\"\".txt\",2023-11-14 22:13:21,move,\"/to/a \"\"folder\"\",/\"\r\n"),
            std::string::npos);
  // The newline is already turned into \x0A when the field is written, so nothing in it calls for
  // quotes; the commas on both sides show it stands unquoted.
  EXPECT_NE(text.find(",/new\\x0Aline,"), std::string::npos);
  EXPECT_NE(text.find(",/latin1-\\xE9\\xFF\\xFE,"), std::string::npos);
}

TEST_F(Export, HtmlEscapesEveryNameAndRunsNothing) {
  Command(kHostile[5], TCommandKind::Link);  // to the first of its group
  THtmlTexts texts;
  texts.Title = "<b>Title & \"more\"</b>";
  const std::string page = ResultHtmlText(Model, Commands, texts);
  EXPECT_TRUE(IsValidUtf8(page));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  // A second barrier behind the escaping: the policy refuses scripts and images, and lets through
  // just the inline style the page needs.
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""), std::string::npos);
  EXPECT_NE(page.find("<title>&lt;b&gt;Title &amp; &quot;more&quot;&lt;/b&gt;</title>"), std::string::npos);
  for (const std::string& name : kHostile) {
    SCOPED_TRACE(name);
    // The order counts: the path is escaped as in the report first, then for HTML. The > and <
    // around it show that the name fills its element's whole text.
    EXPECT_NE(page.find(">" + HtmlEscaped(EscapePath(name, TBackslashes::Always)) + "<"), std::string::npos);
  }
  // Only the page's own tags and attributes: no script, no handler, no
  // image, whatever the names hold.
  const std::set<std::string> tags = {"!DOCTYPE", "html", "head", "meta", "title", "style", "body", "h1",
                                      "table",    "thead", "tbody", "tr",  "th",    "td"};
  const std::set<std::string> attributes = {"html", "lang", "charset", "http-equiv", "content", "name", "class", "colspan"};
  size_t tagCount = 0;
  // The search resumes one character after each "<", so a "<" that slipped through from a name
  // would be examined as a tag of its own.
  for (size_t open = page.find('<'); open != std::string::npos; open = page.find('<', open + 1)) {
    const size_t close = page.find('>', open);
    ASSERT_NE(close, std::string::npos);
    std::string tag = page.substr(open + 1, close - open - 1);
    if (!tag.empty() && tag[0] == '/') tag.erase(0, 1);
    // Without a space find gives npos, and substr then takes the whole tag, as for "td".
    const std::string name = tag.substr(0, tag.find(' '));
    EXPECT_TRUE(tags.count(name)) << "<" << tag << ">";
    // Attributes: name="value" pairs with values free of quotes.
    for (size_t at = tag.find(' '); at != std::string::npos; at = tag.find(' ', at + 1)) {
      const size_t eq = tag.find('=', at);
      // Ends the scan for a tag with a space but no pair after it, such as "!DOCTYPE html".
      if (eq == std::string::npos) break;
      const std::string attribute = tag.substr(at + 1, eq - at - 1);
      EXPECT_TRUE(attributes.count(attribute)) << attribute << " in <" << tag << ">";
      ASSERT_EQ(tag[eq + 1], '"');
      // Moves on to the closing quote, so spaces inside a value are not taken for the start of
      // another attribute, as in content="width=device-width, initial-scale=1".
      at = tag.find('"', eq + 2);
      ASSERT_NE(at, std::string::npos);
    }
    ++tagCount;
  }
  // Keeps the loop from passing on a nearly empty page. The 15 file rows alone bring 12 tags each,
  // 180 in all.
  EXPECT_GT(tagCount, 100u);
  // Link was given no target, yet the page names one: index 5 is in the small group, whose first
  // file is index 1.
  EXPECT_NE(page.find("<td>hard link</td><td class=\"path\">/quote&quot;d&quot;.txt</td>"), std::string::npos);
  // Tags balance: every "<" opens one of the page's own elements.
  size_t rows = 0;
  for (size_t at = page.find("<tr>"); at != std::string::npos; at = page.find("<tr>", at + 1)) ++rows;
  EXPECT_EQ(rows, std::size(kHostile) + 2 + 1) << "a row per file, one per group, the header";
  // The closing text is 16 characters long, both newlines included.
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
}

// A result of similar pictures: in the CSV four more fields, in the page
// two more columns and its own title, each picture at its own size; an
// identical group beside them leaves its picture fields empty.
TEST(ExportPictures, EachPictureWithItsDimensionsAndDistance) {
  TResultModel model;
  TCommandList commands{model};
  TResultGroup* similar = model.AddGroup(2000, true, TGroupKind::Similar);
  // The last braces hold distance, width, height and format, in that order, while the CSV puts the
  // distance last. The empty time in the identity comes out as an empty modified field.
  model.AddPicture(similar, "/p/a.jpg", {1, 1, 2000, {}}, {0, 640, 480, "JPEG"});
  // Its 5000 bytes differ from the group's 2000 on purpose: the exports must show the picture's
  // own size. The comma in the name also checks the quoting.
  model.AddPicture(similar, "/p/b,c.png", {1, 2, 5000, {}}, {4, 320, 240, "PNG"});
  TResultGroup* identical = model.AddGroup(10);
  model.AddFile(identical, "/x", {1, 3, 10, {}});
  model.AddFile(identical, "/y", {1, 4, 10, {}});
  ASSERT_GE(commands.Add(model.FindResultNode("/p/b,c.png"), TCommandKind::Delete), 0);

  const auto records = ParseCsv(ResultCsvText(model, commands));
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"group", "size", "path", "modified", "command", "target", "width",
                                                  "height", "format", "distance"}));
  EXPECT_EQ(records[1], (std::vector<std::string>{"1", "2000", "/p/a.jpg", "", "", "", "640", "480", "JPEG", "0"}));
  EXPECT_EQ(records[2],
            (std::vector<std::string>{"1", "5000", "/p/b,c.png", "", "delete", "", "320", "240", "PNG", "4"}));
  // One group of similar pictures widens the whole table, so a plain file still gets the four
  // fields, left empty, and its record keeps ten.
  EXPECT_EQ(records[3], (std::vector<std::string>{"2", "10", "/x", "", "", "", "", "", "", ""}));

  THtmlTexts texts;
  texts.Title = "Identical";
  texts.PicturesTitle = "Pictures";
  const std::string page = ResultHtmlText(model, commands, texts);
  EXPECT_NE(page.find("<title>Pictures</title>"), std::string::npos);
  EXPECT_NE(page.find("<th>Target</th><th>Dimensions</th><th>Distance</th></tr></thead>"), std::string::npos);
  // Seven columns are spanned, the usual five and the two for pictures. The heading of a similar
  // group carries no size, unlike that of the identical group below.
  EXPECT_NE(page.find("<tr><th colspan=\"7\">Group 1</th></tr>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th colspan=\"7\">Group 2: 10</th></tr>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"path\">/p/b,c.png</td><td class=\"time\"></td><td>delete</td><td class=\"path\">"
                      "</td><td class=\"size\">320 \u00d7 240 PNG</td><td class=\"size\">4</td></tr>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<td class=\"size\">" + FormatSize(5000) + "</td><td class=\"path\">/p/b,c.png"),
            std::string::npos);
  // The two picture cells are present though empty, so the row keeps its seven columns.
  EXPECT_NE(page.find("<td class=\"path\">/y</td><td class=\"time\"></td><td></td><td class=\"path\"></td><td "
                      "class=\"size\"></td><td class=\"size\"></td></tr>"),
            std::string::npos);
}

// An identical-file result is written as it always was, to the byte.
TEST(ExportIdentical, AsItAlwaysWas) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  TResultModel model;
  TCommandList commands{model};
  TResultGroup* group = model.AddGroup(1234567);
  // The second file is 100 seconds younger, which turns 22:13:20 into 22:15:00.
  model.AddFile(group, "/a/one", {1, 1, 1234567, {1700000000, 0}});
  model.AddFile(group, "/b/two, <2>", {1, 2, 1234567, {1700000100, 0}});
  ASSERT_GE(commands.Add(model.FindResultNode("/b/two, <2>"), TCommandKind::Move, "/moved/"), 0);
  // Both texts are made while the zone is still UTC; comparing them can wait until it has been
  // dropped.
  const std::string csv = ResultCsvText(model, commands), page = ResultHtmlText(model, commands, THtmlTexts());
  ::unsetenv("TZ");
  ::tzset();
  // The comma puts the second path in quotes, while its angle brackets stay as they are. The size
  // is bare digits here but grouped as 1 234 567 in the page.
  EXPECT_EQ(csv,
      "group,size,path,modified,command,target\r\n"
      "1,1234567,/a/one,2023-11-14 22:13:20,,\r\n"
      "1,1234567,\"/b/two, <2>\",2023-11-14 22:15:00,move,/moved/\r\n");
  // Titles and column names come from a default THtmlTexts. A change to its defaults, the style
  // sheet or the line breaks has to be repeated here.
  EXPECT_EQ(page,
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Identical files</title>\n"
      "<style>\n"
      "body { font-family: sans-serif; margin: 1em; }\n"
      "table { border-collapse: collapse; }\n"
      "th, td { padding: 0.2em 0.6em; text-align: left; vertical-align: top; }\n"
      "tbody th { background: #e8e8e8; border-top: 1px solid #999; }\n"
      "td.size { text-align: right; white-space: nowrap; }\n"
      "td.path { font-family: monospace; word-break: break-all; }\n"
      "td.time { white-space: nowrap; }\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<h1>Identical files</h1>\n"
      "<table>\n"
      "<thead><tr><th>Size</th><th>Path</th><th>Modified</th><th>Command</th><th>Target</th></tr></thead>\n"
      "<tbody>\n"
      "<tr><th colspan=\"5\">Group 1: 1 234 567</th></tr>\n"
      "<tr><td class=\"size\">1 234 567</td><td class=\"path\">/a/one</td><td class=\"time\">2023-11-14 22:13:20</td><td></td><td class=\"path\"></td></tr>\n"
      "<tr><td class=\"size\">1 234 567</td><td class=\"path\">/b/two, &lt;2&gt;</td><td class=\"time\">2023-11-14 22:15:00</td><td>move</td><td class=\"path\">/moved/</td></tr>\n"
      "</tbody>\n"
      "</table>\n"
      "</body>\n"
      "</html>\n");
}

TEST(HtmlEscapedText, EntitiesForTheFiveCharacters) {
  // The & of a new entity must not be escaped again: "<" gives "&lt;", not "&amp;lt;".
  EXPECT_EQ(HtmlEscaped("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  // Bytes beyond ASCII pass unchanged, which suits a page that declares itself UTF-8.
  EXPECT_EQ(HtmlEscaped("\xd0\xbf plain"), "\xd0\xbf plain");
}

TEST(ExportEmpty, AnEmptyResultGivesTheHeaderOnly) {
  TResultModel model;
  TCommandList commands(model);
  EXPECT_EQ(ResultCsvText(model, commands), "group,size,path,modified,command,target\r\n");
  const std::string page = ResultHtmlText(model, commands, THtmlTexts());
  // With no groups there is no table body at all, not an empty one.
  EXPECT_EQ(page.find("<tbody>"), std::string::npos);
}

}  // namespace
