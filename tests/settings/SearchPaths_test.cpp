/*
 * Checks the sorted folder list and the number rules for the size limit. Folders enter the list in
 * two ways: AddPath, which normalises and refuses, and Insert or InsertAll, which take entries as
 * stored and just keep the order. InsertAll is compared with a simple one-by-one model on random
 * lists. The SizeLimit tests cover the lenient text reading, the clamping, and the strict 32-bit
 * parser that reports failure.
 */
#include "settings/SearchPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Assign does not apply the rules of AddPath, so a case can list "/data" without its final "/" or
// an empty entry.
TSearchPathList ListOf(std::vector<std::string> entries) {
  TSearchPathList list;
  list.Assign(std::move(entries));
  return list;
}

}  // namespace

// A folder is free if no entry is the same folder, lies inside it or contains it. Names are
// compared whole: "/data/" blocks "/data/photos/" but not "/data2/".
TEST(SearchPaths, OverlapRuleWorksOnWholeComponents) {
  struct Case {
    std::vector<std::string> listed;
    std::string added;
    bool free;
  };
  const Case cases[] = {
      {{"/data/"}, "/data/photos/", false},   // inside
      {{"/data/"}, "/data/", false},          // same
      {{"/data/"}, "/data2/", true},
      {{"/data/photos/"}, "/data/", false},   // contains
      {{"/"}, "/home/u/", false},             // root holds everything
      {{"/home/u/"}, "/", false},
      {{"/data/"}, "/Data/", true},           // case counts
      {{"/a/b/"}, "/a/bc/", true},
      {{"/a/bc/"}, "/a/b/", true},
      {{"/data"}, "/database/", true},        // entry without its "/" (loaded): still components
      {{"/data"}, "/data/x/", false},
      {{"/data"}, "/data/", false},
      {{"/data"}, "/data", false},            // the same folder, both without "/"
      {{""}, "/anything/", true},             // an empty entry blocks nothing
      {{}, "/x/", true},
      {{"/x/", "/y/z/"}, "/y/", false},       // any entry counts, not just the first
      {{"/d/\xff/"}, "/d/\xff/e/", false},    // raw bytes
      {{"/d/\xff/"}, "/d/\xfe/", true},
  };
  for (const Case& c : cases) {
    const TSearchPathList list = ListOf(c.listed);
    EXPECT_EQ(list.PathIsFree(c.added), c.free) << c.added << " with " << (c.listed.empty() ? "" : c.listed[0]);
  }
}

TEST(SearchPaths, AddPathNormalisesSortsAndSelects) {
  TSearchPathList list;
  // Starts at a row that no call here can give, so the checks prove that AddPath wrote it.
  int row = 99;
  EXPECT_EQ(list.AddPath("/zeta", &row), TAddPathResult::Added);
  EXPECT_EQ(row, 0);
  // "/alpha/" sorts before "/zeta/", so the new entry gets row 0 and the older one moves to row 1.
  EXPECT_EQ(list.AddPath("/alpha/", &row), TAddPathResult::Added);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(list.AddPath("/music", &row), TAddPathResult::Added);
  EXPECT_EQ(row, 1) << "between /alpha/ and /zeta/";
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/alpha/", "/music/", "/zeta/"}));
  EXPECT_EQ(list.AddPath("/", &row), TAddPathResult::Overlaps);
  // A refused folder has no row, and the caller's old value must not remain, as it could select a
  // wrong entry.
  EXPECT_EQ(row, -1);
  EXPECT_EQ(list.AddPath("/music/", &row), TAddPathResult::Overlaps);
  EXPECT_EQ(list.AddPath("", &row), TAddPathResult::Empty);
  EXPECT_EQ(list.Count(), 3);
}

TEST(SearchPaths, FoldersTheParameterFormsCannotKeepAreRefused) {
  const std::string refused[] = {"/a;b/", "/a>b/", "/a\nb/", "/a\rb/", ";"};
  for (const std::string& folder : refused) {
    TSearchPathList list;
    EXPECT_EQ(list.AddPath(folder), TAddPathResult::NotStorable) << folder;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(PathIsStorable(folder));
  }
  TSearchPathList list;
  // Other unusual characters are accepted, even the byte 0xFF, although the LastParam writer
  // leaves such a folder out.
  EXPECT_EQ(list.AddPath("/a b<c|d\\e:f\xff/"), TAddPathResult::Added);
}

TEST(SearchPaths, InsertKeepsEntriesAsStoredAndRemoveAtChecksTheRow) {
  TSearchPathList list;
  EXPECT_EQ(list.Insert("/a/"), 0);
  EXPECT_EQ(list.Insert("/a/b/"), 1);  // no overlap rule here
  EXPECT_EQ(list.Insert(""), 0);       // empty entries are kept
  // The list is now "", "/a/", "/a/b/"; the second "/a/" goes after the first, so its row is 2.
  EXPECT_EQ(list.Insert("/a/"), 2);    // and duplicates too
  EXPECT_EQ(list.Count(), 4);
  EXPECT_FALSE(list.RemoveAt(-1));
  // With four entries the rows are 0 to 3, so 4 is the first one past the end.
  EXPECT_FALSE(list.RemoveAt(4));
  EXPECT_TRUE(list.RemoveAt(0));
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/a/", "/a/", "/a/b/"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// The rule the parameter readers always followed: each entry inserted in
// turn after the equal entries already listed.
std::vector<std::string> InsertOneByOne(std::vector<std::string> list, const std::vector<std::string>& added) {
  // upper_bound works on sorted lists, so the list passed in must already be in order; each
  // insertion keeps it so.
  for (const std::string& entry : added) list.insert(std::upper_bound(list.begin(), list.end(), entry), entry);
  return list;
}

// Folder lists a parameter file may bring: nested, equal, empty, without
// the final "/", names that share a prefix ("/a/b" and "/a/bc"), in random,
// ascending or descending order.
std::vector<std::string> RandomFolders(std::mt19937& random, size_t count) {
  static const char* const parts[] = {"a", "b", "bc", "b c", "B", "\xff", "a.b", ""};
  std::vector<std::string> folders;
  for (size_t i = 0; i < count; ++i) {
    std::string folder;
    const int depth = int(random() % 4);
    // Depth 0 adds nothing and gives "" or "/", depending on the next draw; the empty part gives
    // doubled slashes.
    for (int d = 0; d < depth; ++d) folder += std::string("/") + parts[random() % std::size(parts)];
    if (random() % 3 != 0) folder += '/';
    // About one folder in five becomes a copy of an earlier one, so equal entries occur often.
    if (random() % 5 == 0 && !folders.empty()) folder = folders[random() % folders.size()];  // again
    folders.push_back(folder);
  }
  switch (random() % 3) {
    case 0: std::sort(folders.begin(), folders.end()); break;
    case 1: std::sort(folders.begin(), folders.end(), std::greater<>()); break;
    default: break;
  }
  return folders;
}

TEST(SearchPaths, InsertAllGivesWhatInsertingOneByOneGave) {
  std::mt19937 random(20240607);
  for (int round = 0; round < 2000; ++round) {
    // Building the start list with the model makes it sorted, as the model needs for the
    // comparison below.
    const std::vector<std::string> listed = InsertOneByOne({}, RandomFolders(random, random() % 12));
    const std::vector<std::string> added = RandomFolders(random, random() % 40);
    TSearchPathList list = ListOf(listed);
    list.InsertAll(added);
    ASSERT_EQ(list.Items(), InsertOneByOne(listed, added)) << "round " << round;
  }
  // Nothing is refused: nested, equal and empty entries all stay.
  TSearchPathList list = ListOf({"/a/"});
  list.InsertAll({"/a/bc", "/a/b/", "/a/b", "/a/", "", "/a/b/"});
  // Plain byte order decides: "/" comes before "c", so "/a/b/" stands before "/a/bc", and the
  // shorter "/a/b" before both.
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"", "/a/", "/a/", "/a/b", "/a/b/", "/a/b/", "/a/bc"}));
}

TEST(SizeLimit, FieldValueAndUnit) {
  // Text that is no 32-bit whole number gives 0, and so does a negative one. A sign and leading
  // zeros are allowed, blanks are not. One past the maximum, 2147483648, also gives 0, not the
  // maximum.
  const std::pair<std::string, int> texts[] = {
      {"0", 0},          {"100", 100},  {"+7", 7},   {"-5", 0},  {"2147483647", 2147483647},
      {"2147483648", 0}, {"1.5", 0},    {"", 0},     {" 5", 0},  {"5 ", 0},
      {"0x10", 0},       {"-", 0},      {"007", 7},  {"99999999999999999999", 0},
  };
  for (const auto& [text, value] : texts) EXPECT_EQ(MinSizeFromText(text), value) << text;

  EXPECT_EQ(ClampMinSize(-1), 0);
  // A number that is already parsed is treated differently from text: too large a value is cut to
  // the maximum.
  EXPECT_EQ(ClampMinSize(int64_t(1) << 40), kMinSizeMaximum);
  // Units 0 to 2 are known and -1 stands for none, so 3 is the first number turned into -1.
  for (int unit : {-1, 0, 1, 2, 3}) EXPECT_EQ(UnitIndexOrNone(unit), unit == 3 ? -1 : unit);
  EXPECT_EQ(UnitIndexOrNone(7), kUnitNone);

}

TEST(SizeLimit, Int32ParsingEdges) {
  int v = 42;
  EXPECT_TRUE(TryParseInt32("-2147483648", v));
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be a
  // plain negated literal.
  EXPECT_EQ(v, -2147483647 - 1);
  EXPECT_FALSE(TryParseInt32("-2147483649", v));
  EXPECT_FALSE(TryParseInt32("+", v));
  // The explicit length keeps the zero byte in the view; a digit followed by anything else must
  // fail, not read as 1.
  EXPECT_FALSE(TryParseInt32(std::string_view("1\0", 2), v));
  EXPECT_EQ(v, -2147483647 - 1) << "untouched on failure";
}
