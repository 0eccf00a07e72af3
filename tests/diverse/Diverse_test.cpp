#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "results/ResultModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(FormatSize, GroupsDigitsInThrees) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},           {999, "999"},           {1000, "1 000"},
      {12345, "12 345"},  {123456, "123 456"},    {1048576, "1 048 576"},
      {INT64_MAX, "9 223 372 036 854 775 807"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatSize(value), text) << value;
}

TEST(MakeCaption, NamesTheFileWithoutItsFolder) {
  const std::pair<QString, QString> cases[] = {
      {"", "Quillmere 1.2"},
      {" \t\n ", "Quillmere 1.2"},
      {"/home/u/params.qsp", "Quillmere 1.2 - params.qsp"},
      {"params.qsp", "Quillmere 1.2 - params.qsp"},
      {"/home/u/dir/", "Quillmere 1.2 - "},
      // Only the test for blanks is trimmed; the name keeps its own blanks.
      {"  /home/u/a b.qsp  ", "Quillmere 1.2 - a b.qsp  "},
      // "\" and ":" are ordinary characters of a Linux name.
      {"/home/u/C:\\x\\p.qsp", "Quillmere 1.2 - C:\\x\\p.qsp"},
      {QString::fromUtf8("/tmp/Привет.qsp"), QString::fromUtf8("Quillmere 1.2 - Привет.qsp")},
  };
  for (const auto& [name, caption] : cases) EXPECT_EQ(MakeCaption(name), caption) << name.toStdString();
}

TEST(FormatArgs, FillsPlaceholdersOrRefusesTheText) {
  const std::vector<QString> three{"A", "B", "C"};
  const std::pair<QString, QString> good[] = {
      {"Total: %s (marked: %s, groups: %s)", "Total: A (marked: B, groups: C)"},
      {"Total: %s (marked: %s)", "Total: A (marked: B)"},  // fewer placeholders show fewer
      {"no placeholders", "no placeholders"},
      {"-????????-", "-????????-"},
      {"100%% of %s", "100% of A"},
      {"", ""},
      {"%s%s%s", "ABC"},
  };
  for (const auto& [format, text] : good) EXPECT_EQ(FormatArgs(format, three), text) << format.toStdString();

  const QString bad[] = {"%s %s %s %s", "%d files", "size %5s", "50%", "%S", "% s", "%-s"};
  for (const QString& format : bad)
    EXPECT_THROW(FormatArgs(format, three), EFormatError) << format.toStdString();
}

TEST(FormatArgs, ArgumentsAreNotScannedForPlaceholders) {
  EXPECT_EQ(FormatMessage1("Delete %s?", "/a/%s%d%"), "Delete /a/%s%d%?");
  EXPECT_EQ(FormatMessage1("Read-only file", "/x"), "Read-only file");
  EXPECT_THROW(FormatMessage1("%s and %s", "/x"), EFormatError);
}

TEST(FormatTotalSize, ShowsTheThreeSumsInOrder) {
  TResultTotals totals;
  totals.All = 3000;
  totals.Marked = 1000;
  totals.Groups = 1048576;
  EXPECT_EQ(FormatTotalSize("%s | %s | %s", totals), "3 000 | 1 000 | 1 048 576");
  EXPECT_EQ(FormatTotalSize("%s/%s", TResultTotals{}), "0/0");
  try {
    FormatTotalSize("%s %s %s %s", totals);
    FAIL() << "four placeholders accepted";
  } catch (const EFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("%s %s %s %s"), std::string::npos) << "names the text: " << e.what();
  }
}

TEST(DisplayPath, ShowsValidUtf8AsItIs) {
  const char* same[] = {"/home/u/a b.txt", "/tmp/Привет/файл", "/日本/😀", "C:\\dir\\a", "/end\\", ""};
  for (const char* path : same) EXPECT_EQ(DisplayPath(path), QString::fromUtf8(path)) << path;
}

TEST(DisplayPath, EscapesWhatCannotBeShownSafely) {
  const std::pair<std::string, QString> cases[] = {
      {"/a/\xff\xfe", "/a/\\xFF\\xFE"},
      {"/a\nb\tc", "/a\\x0Ab\\x09c"},
      {std::string("/a\0b", 4), "/a\\x00b"},
      {"/a\x7f", "/a\\x7F"},
      {"/\xc3", "/\\xC3"},                      // cut-off sequence
      {"/\xc0\xaf", "/\\xC0\\xAF"},             // overlong "/"
      {"/\xed\xa0\x80", "/\\xED\\xA0\\x80"},    // encoded surrogate
      {"/\xf4\x90\x80\x80", "/\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"/txt.\xe2\x80\xae" "exe", "/txt.\\xE2\\x80\\xAEexe"},  // right-to-left override
      {"/\xc2\x85", "/\\xC2\\x85"},             // C1 control
      // A real backslash is doubled only where it could be read as an escape.
      {"/a\\xFF", "/a\\\\xFF"},
      {"/a\\\\b", "/a\\\\\\b"},
      {"/a\\\xff", "/a\\\\\\xFF"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(DisplayPath(bytes), shown) << shown.toStdString();
}

TEST(DisplayPath, DifferentBytesNeverLookTheSame) {
  // Names built to collide under a naive escape all stay distinct.
  const std::string names[] = {
      "\xff", "\\xFF", "\\\xff", "\\\\xFF", "\\", "\\\\", "\\x", "x", "\xef\xbf\xbd" /* U+FFFD */,
      "\xfe", "\\xfe", std::string(1, '\0'), "\\x00", "\n", "\\x0A", "a\\", "a\\\\", "\\\\\\",
  };
  std::set<QString> shown;
  for (const std::string& n : names) EXPECT_TRUE(shown.insert(DisplayPath(n)).second) << DisplayPath(n).toStdString();
}
