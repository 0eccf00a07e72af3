// Result files: what is written reads back exactly, odd names and extreme
// numbers included, and a broken, foreign or newer file is refused with a
// message that says why.
#include "results/ResultJson.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "diverse/Diverse.h"
#include "support/IdentityFields.h"

namespace {

// Checks the text form of a saved result from both sides. For the writer, File and OddResult build
// results in memory, which go through ResultJson and back through ParseResultJson and must come
// out equal. For the reader, Doc, Group, FileA and SimilarGroup put JSON text together from small
// valid pieces, and a case usually changes one piece, so that an error can be traced to that
// change. Refusals are checked by the kind of problem and by a part of the message. The last tests
// do the same for groups of similar pictures.
TSavedFile File(std::string path, int64_t size, uint64_t inode) {
  TSavedFile f;
  f.Path = std::move(path);
  f.Size = size;
  f.Device = 2049;
  f.Inode = inode;
  f.MTime = {1700000000, 123456789};
  f.CTime = {1700000001, 0};
  return f;
}

// A result holding every kind of awkward name and number.
TSavedResult OddResult() {
  TSavedResult r;
  r.Program = "quillmere-find 1.2";
  // Two of the folders cannot be written as they stand: one is not valid UTF-8, the other holds a
  // line break.
  r.Folders = {"/home/u/", "/srv/\xff\xfe/", "/tmp/new\nline/"};
  r.MinSize = 1;
  r.MaxSize = INT64_MAX;
  r.Exclude = {"*.tmp", "/sub/x\xff\xfe/", "a\"b\\c\n", "Привет/"};
  r.OneFileSystem = true;
  r.Hidden = false;
  r.Unreadable = {{"/home/u/locked\t/", "Permission denied"}, {"/srv/\xff\xfe/x/", "Input/output error"}};
  TSavedGroup big;
  // The files below repeat this size because the reader refuses an identical group whose files
  // differ in size from it.
  big.Size = kLargestResultSize;
  big.Files = {File("/home/u/\"quoted\" \\back\\slash", kLargestResultSize, UINT64_MAX),
               File("/home/u/x\n  /etc/passwd", kLargestResultSize, 1)};
  big.Files[0].Device = UINT64_MAX;
  // The far ends of both parts of a time: the lowest second with the highest nanosecond here, the
  // highest second with nanosecond 0 below.
  big.Files[1].MTime = {INT64_MIN, 999999999};
  big.Files[1].CTime = {INT64_MAX, 0};
  TSavedGroup odd;
  odd.Size = 5;
  // A double cannot hold 2^53 + 1, so a reader that passed numbers through one would give back an
  // inode ending in 992 instead of 993. Some names below are split into adjacent literals because
  // a hex escape takes every hex digit that follows: "\x85c1" would be one escape, not a byte and
  // two letters.
  odd.Files = {File("/srv/\xff\xfe/bad\x80name", 5, 9007199254740993ull),  // 2^53 + 1
               File("/srv/\xc3", 5, 3),                                       // cut-off sequence
               File("/home/u/\xc2\x85" "c1 \x7f" "del \x01 \x1b[31m", 5, 4),
               File("/home/u/txt.\xe2\x80\xae" "exe \xe2\x80\xa8 \xd8\x9c", 5, 5),
               File("/home/u/Привет 日本 😀", 5, 6),
               File("/home/u/\\u0041 \\x41 /", 5, 7)};
  // Size 0 is a valid group size; it is a group without files that the reader refuses.
  TSavedGroup empty;
  empty.Size = 0;
  empty.Files = {File("/e1", 0, 10), File("/e2", 0, 11)};
  r.Groups = {big, odd, empty};
  // Each command names a different file of the groups above, since the reader refuses an unknown
  // path and a second command for the same file. Delete has an empty folder, because it must not
  // carry one, and the Move is the one marked failed.
  r.Commands = {{TCommandKind::Delete, big.Files[1].Path, "", false},
                {TCommandKind::Move, odd.Files[0].Path, "/mnt/\xff/", true},
                {TCommandKind::Copy, odd.Files[4].Path, "/mnt/b\"ack\\up/", false}};
  return r;
}

TEST(ResultJson, OddNamesAndExtremeNumbersReadBackExactly) {
  const TSavedResult r = OddResult();
  const std::string text = ResultJson(r);
  TSavedResult back;
  // The result is declared outside the macro, which wraps its statement in a block of its own, so
  // that it can be compared afterwards.
  ASSERT_NO_THROW(back = ParseResultJson(text)) << text;
  EXPECT_EQ(back, r) << text;
  // Written again, the same text.
  EXPECT_EQ(ResultJson(back), text);
}

TEST(ResultJson, TextIsSafeToShowAndOneRecordALine) {
  const std::string text = ResultJson(OddResult());
  // OddResult holds names that are not UTF-8, yet the text must be: such names are written as
  // arrays of byte values.
  EXPECT_TRUE(IsValidUtf8(text));
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and fail
  // the comparison with 0x20.
  for (unsigned char c : text) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7F)) << "raw control byte " << int(c);
  }
  // These are U+0085, U+202E, U+2028 and U+061C. They are valid UTF-8 and pass the byte check
  // above, but they are invisible or change how a line is shown, so the writer has to escape them.
  for (const char* shown : {"\xc2\x85", "\xe2\x80\xae", "\xe2\x80\xa8", "\xd8\x9c"})
    EXPECT_EQ(text.find(shown), std::string::npos) << "raw invisible control in the text";
  // Each file and each unreadable folder is on a line of its own.
  size_t lines = 0;
  // The pattern begins with a line break, so it counts only records that start a line. A line
  // break inside a name is escaped and cannot add to the count. Moving pos on by one keeps find
  // from meeting the same record again.
  for (size_t pos = 0; (pos = text.find("\n      {\"path\": ", pos)) != std::string::npos; ++pos) ++lines;
  // Ten files, 2 in the first group, 6 in the second and 2 in the third, and two unreadable
  // folders.
  EXPECT_EQ(lines, 10u + 2u);
}

// Compares the whole text, so a change of member order, indentation or spacing fails here even
// when the reader would still accept it. The search is left at its defaults, which shows how they
// are written: no largest size becomes null, and hidden is true.
TEST(ResultJson, WritesTheDocumentedForm) {
  TSavedResult r;
  r.Program = "quillmere-find 1.2";
  r.Folders = {"/d/"};
  TSavedGroup g;
  g.Size = 3;
  // The second name ends in a byte that is not UTF-8, so its path is expected as the array
  // 47,100,47,255, while the first stays a string.
  g.Files = {File("/d/a", 3, 12), File("/d/\xff", 3, 13)};
  r.Groups = {g};
  EXPECT_EQ(ResultJson(r),
            "{\n"
            "  \"format\": \"quillmere-result\",\n"
            "  \"version\": 1,\n"
            "  \"program\": \"quillmere-find 1.2\",\n"
            "  \"search\": {\n"
            "    \"folders\": [\"/d/\"],\n"
            "    \"min_size\": 0,\n"
            "    \"max_size\": null,\n"
            "    \"exclude\": [],\n"
            "    \"one_file_system\": false,\n"
            "    \"hidden\": true,\n"
            "    \"unreadable\": []\n"
            "  },\n"
            "  \"groups\": [\n"
            "    {\"size\": 3, \"files\": [\n"
            "      {\"path\": \"/d/a\", \"size\": 3, \"device\": 2049, \"inode\": 12, "
            "\"mtime\": {\"sec\": 1700000000, \"nsec\": 123456789}, \"ctime\": {\"sec\": 1700000001, \"nsec\": 0}},\n"
            "      {\"path\": [47,100,47,255], \"size\": 3, \"device\": 2049, \"inode\": 13, "
            "\"mtime\": {\"sec\": 1700000000, \"nsec\": 123456789}, \"ctime\": {\"sec\": 1700000001, \"nsec\": 0}}\n"
            "    ]}\n"
            "  ],\n"
            "  \"commands\": []\n"
            "}\n");
  // A result without groups or commands must also survive the round trip.
  TSavedResult none;
  none.Folders = {"/d/"};
  EXPECT_EQ(ParseResultJson(ResultJson(none)), none);
}

// A document built from its parts, for the reader's cases.
const char* const kHead = R"("format": "quillmere-result", "version": 1)";
// Holds no filter members, so documents built with it also exercise the reader's defaults for
// them.
const char* const kSearch = R"({"folders": ["/d/"], "min_size": 0})";
// The raw string spans two lines. The break is plain white space to the reader, but it counts in
// the line numbers of its messages.
const char* const kFileA = R"({"path": "/d/a", "size": 3, "device": 1, "inode": 2,
  "mtime": {"sec": 5, "nsec": 6}, "ctime": {"sec": 7, "nsec": 8}})";
// Has the same size as kFileA but another path and inode, so the two make a valid group of size 3.
const char* const kFileB = R"({"path": "/d/b", "size": 3, "device": 1, "inode": 3,
  "mtime": {"sec": 5, "nsec": 6}, "ctime": {"sec": 7, "nsec": 8}})";

std::string Doc(const std::string& groups, const std::string& commands = "[]",
                const std::string& search = kSearch, const std::string& head = kHead) {
  return "{" + head + ",\n\"search\": " + search + ",\n\"groups\": " + groups + ",\n\"commands\": " + commands + "}";
}
// Gives the whole "groups" array with a single group in it. The size is text, so that a case can
// pass one that does not match the files or is out of range.
std::string Group(const std::string& files, const std::string& size = "3") {
  return "[{\"size\": " + size + ", \"files\": [" + files + "]}]";
}
std::string TwoFiles() { return Group(std::string(kFileA) + "," + kFileB); }
// kFileA with one member's text replaced.
std::string FileA(const std::string& from, const std::string& to) {
  // The text to replace must occur in kFileA: otherwise find gives npos and replace throws
  // std::out_of_range, so a misspelt case fails instead of testing nothing. Only the first
  // occurrence is changed.
  std::string f = kFileA;
  f.replace(f.find(from), from.size(), to);
  return f;
}

TEST(ResultJson, ReadsWhatOtherWritersMayWrite) {
  struct Case {
    const char* what;
    std::string text;
    std::string firstPath;
  };
  const Case cases[] = {
      {"members in any order, unknown ones passed over",
       R"({"groups": [{"files": [)" + std::string(kFileB) + "," + kFileA +
           R"(], "size": 3, "colour": "red"}], "later": {"x": [1, {"y": null}]},
           "search": {"min_size": 0, "folders": []}, "version": 1, "format": "quillmere-result"})",
       "/d/b"},
      {"escapes of every kind",
       Doc(Group(FileA(R"("/d/a")", R"("/d/\u00e9\ud83d\ude00\/\"\\\b\f\n\r\t\u001f")") + "," + kFileB)),
       "/d/\xc3\xa9\xf0\x9f\x98\x80/\"\\\b\f\n\r\t\x1f"},
      {"a path as byte values", Doc(Group(FileA(R"("/d/a")", "[47, 100, 47, 255, 97]") + "," + kFileB)),
       "/d/\xff" "a"},
      {"a path of UTF-8 as byte values", Doc(Group(FileA(R"("/d/a")", "[47, 120]") + "," + kFileB)), "/x"},
      {"byte order mark and blanks", "\xEF\xBB\xBF \r\n\t" + Doc(TwoFiles()) + " \n", "/d/a"},
      {"UTF-8 as it stands, after ASCII and after an escape",
       Doc(Group(FileA(R"("/d/a")", "\"/d/\xc3\xa9\\t\xf0\x9f\x98\x80\"") + "," + kFileB)),
       "/d/\xc3\xa9\t\xf0\x9f\x98\x80"},
      {"member names written with escapes",
       Doc(Group(FileA(R"("path": "/d/a")", R"("\u0070ath": "/d/e", "n\u00e9": 1)") + "," + kFileB)), "/d/e"},
  };
  for (const Case& c : cases) {
    TSavedResult r;
    ASSERT_NO_THROW(r = ParseResultJson(c.text)) << c.what;
    // Stops the test before Groups[0] is read from an empty vector.
    ASSERT_FALSE(r.Groups.empty()) << c.what;
    EXPECT_EQ(r.Groups[0].Files[0].Path, c.firstPath) << c.what;
  }
  // Put together by hand because Doc always writes a "commands" member, and this text has to do
  // without one.
  const TSavedResult bare =
      ParseResultJson("{" + std::string(kHead) + R"(, "search": )" + kSearch + R"(, "groups": [])" + "}");
  EXPECT_TRUE(bare.Groups.empty());
  EXPECT_TRUE(bare.Commands.empty());
  // A search written before the walk's filter was recorded: no limit, no
  // exclusion, hidden files searched.
  EXPECT_EQ(bare.MaxSize, -1);
  EXPECT_TRUE(bare.Exclude.empty());
  EXPECT_FALSE(bare.OneFileSystem);
  EXPECT_TRUE(bare.Hidden);

  struct Filter {
    const char* search;
    // Here -1 means no limit, which the file gives as null; a -1 in the file itself is refused.
    int64_t maxSize;
    std::vector<std::string> exclude;
    bool oneFileSystem, hidden;
  };
  // A largest size of 0 is a real limit and must not be taken for a missing one. The last case
  // mixes both forms of a pattern, a string and the byte values 120 and 255, which read as
  // "x\xff".
  const Filter filters[] = {
      {R"({"folders": [], "min_size": 0, "max_size": null})", -1, {}, false, true},
      {R"({"folders": [], "min_size": 0, "max_size": 0, "hidden": false})", 0, {}, false, false},
      {R"({"exclude": ["*.o", [120, 255]], "one_file_system": true, "folders": [], "min_size": 0})", -1,
       {"*.o", "x\xff"}, true, true},
  };
  for (const Filter& f : filters) {
    const TSavedResult r = ParseResultJson(Doc(TwoFiles(), "[]", f.search));
    EXPECT_EQ(r.MaxSize, f.maxSize) << f.search;
    EXPECT_EQ(r.Exclude, f.exclude) << f.search;
    EXPECT_EQ(r.OneFileSystem, f.oneFileSystem) << f.search;
    EXPECT_EQ(r.Hidden, f.hidden) << f.search;
  }
}

// The problem kinds divide the refusals: NotResult for valid JSON without the right "format",
// Newer for a version above the known one, BadPath for a path with empty, "." or ".." parts, and
// Broken for the rest. A relative path counts as Broken, not BadPath.
TEST(ResultJson, RefusesBrokenForeignAndNewerFiles) {
  using P = EResultFileError::TProblem;
  const std::string good = Doc(TwoFiles(), R"([{"kind": "move", "path": "/d/a", "folder": "/m/"}])");
  // If the unchanged document were refused, the cases cut from it or added to it would prove
  // nothing.
  ASSERT_NO_THROW(ParseResultJson(good));
  struct Case {
    std::string text;
    P problem;
    const char* message;  // part of the message
  };
  // Many numbers are one step past a limit: inode 18446744073709551616 is 2^64, second
  // 9223372036854775808 is 2^63, size 4611686018427387905 is 2^62 + 1, and nanosecond 1000000000
  // would be a full second. The 100000 balanced brackets are refused for their depth alone. The
  // array 47, 100, 47, 46, 46, 47, 97 spells "/d/../a", so the path rules must be applied to the
  // decoded bytes, whichever form the path came in.
  const Case cases[] = {
      {"", P::Broken, "ends where a value should be"},
      {good.substr(0, good.size() / 2), P::Broken, "not valid JSON"},
      {good + "x", P::Broken, "after the end"},
      {std::string(100000, '[') + std::string(100000, ']'), P::Broken, "nested"},
      {"[1, 2]", P::NotResult, "not a Quillmere result file"},
      {"{}", P::NotResult, "not a Quillmere result file"},
      {R"({"format": "something-else", "version": 1})", P::NotResult, "not a Quillmere result file"},
      {Doc(TwoFiles(), "[]", kSearch, R"("format": "quillmere-result", "version": 2)"), P::Newer, "version 2"},
      {Doc(TwoFiles(), "[]", kSearch, R"("format": "quillmere-result", "version": "1")"), P::Broken, "\"version\""},
      {Doc(TwoFiles(), "[]", kSearch, R"("format": "quillmere-result", "version": 0)"), P::Broken, "\"version\""},
      {Doc(TwoFiles(), "[]", kSearch, R"("format": "quillmere-result")"), P::Broken, "\"version\""},
      {Doc(TwoFiles(), "[]", kSearch, std::string(kHead) + R"(, "version": 1)"), P::Broken, "twice"},
      {"{" + std::string(kHead) + R"(, "search": )" + kSearch + "}", P::Broken, "no \"groups\""},
      {Doc(TwoFiles(), "[]", R"({"folders": ["/d/"]})"), P::Broken, "\"min_size\""},
      {Doc(TwoFiles(), "[]", R"({"folders": ["d/"], "min_size": 0})"), P::Broken, "absolute"},
      {Doc(TwoFiles(), "[]", R"({"folders": ["/d/"], "min_size": -1})"), P::Broken, "\"min_size\""},
      {Doc(TwoFiles(), "[]", R"({"folders": [], "min_size": 0, "max_size": -1})"), P::Broken, "\"max_size\""},
      {Doc(TwoFiles(), "[]", R"({"folders": [], "min_size": 0, "max_size": "1K"})"), P::Broken, "number"},
      {Doc(TwoFiles(), "[]", R"({"folders": [], "min_size": 0, "exclude": "*.o"})"), P::Broken, "array"},
      {Doc(TwoFiles(), "[]", R"({"folders": [], "min_size": 0, "exclude": [1]})"), P::Broken, "string or an array"},
      {Doc(TwoFiles(), "[]", R"({"folders": [], "min_size": 0, "exclude": ["a\u0000"]})"), P::Broken, "NUL"},
      {Doc(TwoFiles(), "[]", R"({"folders": [], "min_size": 0, "hidden": 1})"), P::Broken, "true or false"},
      {Doc(TwoFiles(), "[]", R"({"folders": [], "min_size": 0, "one_file_system": null})"), P::Broken,
       "true or false"},
      {Doc(TwoFiles(), "[]", R"({"folders": [], "min_size": 0, "hidden": true, "hidden": false})"), P::Broken,
       "twice"},
      {Doc(Group(kFileA) + "x"), P::Broken, "not valid JSON"},
      {Doc("[{\"size\": 3, \"files\": []}]"), P::Broken, "no files"},
      {Doc(Group(std::string(kFileA) + "," + kFileB, "4")), P::Broken, "size"},
      {Doc(Group(std::string(kFileA) + "," + kFileA)), P::Broken, "listed twice"},
      {Doc(Group(FileA(R"("/d/a")", R"("a")") + "," + kFileB)), P::Broken, "absolute"},
      {Doc(Group(FileA(R"("/d/a")", R"("/d/\u0000a")") + "," + kFileB)), P::Broken, "NUL"},
      {Doc(Group(FileA(R"("/d/a")", "[47, 256]") + "," + kFileB)), P::Broken, "0 to 255"},
      {Doc(Group(FileA(R"("/d/a")", "[47, -1]") + "," + kFileB)), P::Broken, "0 to 255"},
      {Doc(Group(FileA(R"("/d/a")", "[47, 97.0]") + "," + kFileB)), P::Broken, "0 to 255"},
      {Doc(Group(FileA(R"("/d/a")", "[]") + "," + kFileB)), P::Broken, "absolute"},
      {Doc(Group(FileA(R"("/d/a")", "47") + "," + kFileB)), P::Broken, "string or an array"},
      {Doc(Group(FileA(R"("/d/a")", R"("/d/\ud800")") + "," + kFileB)), P::Broken, "surrogate"},
      {Doc(Group(FileA(R"("/d/a")", R"("/d/\udc00")") + "," + kFileB)), P::Broken, "surrogate"},
      {Doc(Group(FileA(R"("/d/a")", R"("/d/\x41")") + "," + kFileB)), P::Broken, "unknown escape"},
      {Doc(Group(FileA(R"("/d/a")", "\"/d/\xff\"") + "," + kFileB)), P::Broken, "not UTF-8"},
      {Doc(Group(FileA(R"("/d/a")", "\"/d/\xc3\xa9\\t\xc3\"") + "," + kFileB)), P::Broken, "not UTF-8"},
      // Members passed over are still checked.
      {Doc(Group(FileA(R"("size": 3)", "\"size\": 3, \"note\": [\"\xff\"]") + "," + kFileB)), P::Broken,
       "not UTF-8"},
      {Doc(Group(FileA(R"("size": 3)", R"("size": 3, "note": {"a": "\q"})") + "," + kFileB)), P::Broken,
       "unknown escape"},
      {Doc(TwoFiles()) + R"(, "later": "\ud800")", P::Broken, "not valid JSON"},
      {"{" + std::string(kHead) + R"(, "later": "\ud800", "groups": []})", P::Broken, "surrogate"},
      {Doc(Group(FileA(R"("/d/a")", "\"/d/a\tb\"") + "," + kFileB)), P::Broken, "control character"},
      {Doc(Group(FileA(R"("inode": 2)", R"("inode": 18446744073709551616)") + "," + kFileB)), P::Broken, "\"inode\""},
      {Doc(Group(FileA(R"("inode": 2)", R"("inode": -1)") + "," + kFileB)), P::Broken, "\"inode\""},
      {Doc(Group(FileA(R"("inode": 2)", R"("inode": 2e3)") + "," + kFileB)), P::Broken, "\"inode\""},
      {Doc(Group(FileA(R"("inode": 2)", R"("inode": 02)") + "," + kFileB)), P::Broken, "begin with 0"},
      {Doc(Group(FileA(R"("inode": 2)", R"("inode": 2,)") + "," + kFileB)), P::Broken, "not valid JSON"},
      {Doc(Group(FileA(R"("inode": 2,)", "") + "," + kFileB)), P::Broken, "\"inode\""},
      {Doc(Group(FileA(R"("nsec": 6)", R"("nsec": 1000000000)") + "," + kFileB)), P::Broken, "\"nsec\""},
      {Doc(Group(FileA(R"("sec": 5)", R"("sec": 9223372036854775808)") + "," + kFileB)), P::Broken, "\"sec\""},
      {Doc(Group(FileA(R"("sec": 5)", R"("seconds": 5)") + "," + kFileB)), P::Broken, "\"sec\" and \"nsec\""},
      {Doc(TwoFiles(), R"([{"kind": "delete", "path": "/d/c"}])"), P::Broken, "not in the result"},
      {Doc(TwoFiles(), R"([{"kind": "delete", "path": "/d/a"}, {"kind": "copy", "path": "/d/a", "folder": "/m/"}])"),
       P::Broken, "more than one command"},
      {Doc(TwoFiles(), R"([{"kind": "move", "path": "/d/a"}])"), P::Broken, "needs a \"folder\""},
      {Doc(TwoFiles(), R"([{"kind": "delete", "path": "/d/a", "folder": "/m/"}])"), P::Broken, "has no \"folder\""},
      {Doc(TwoFiles(), R"([{"kind": "erase", "path": "/d/a"}])"), P::Broken, "\"kind\""},
      {Doc(TwoFiles(), R"([{"kind": "delete", "path": "/d/a", "failed": 1}])"), P::Broken, "true or false"},
      {Doc(TwoFiles(), R"([{"kind": "delete"}])"), P::Broken, "\"kind\" and \"path\""},
      // Sizes whose sums could pass 64 bits.
      {Doc(Group(FileA(R"("size": 3)", R"("size": 4611686018427387905)") + "," + kFileB, "3")), P::Broken,
       "\"size\" must be a whole number from 0 to 4611686018427387904"},
      {Doc(Group(std::string(kFileA) + "," + kFileB, "9223372036854775807")), P::Broken, "\"size\""},
      // Paths that name a file otherwise than plainly.
      {Doc(Group(FileA(R"("/d/a")", R"("/d//a")") + "," + kFileB)), P::BadPath, "empty part"},
      {Doc(Group(FileA(R"("/d/a")", R"("//d/a")") + "," + kFileB)), P::BadPath, "empty part"},
      {Doc(Group(FileA(R"("/d/a")", R"("/d/./a")") + "," + kFileB)), P::BadPath, "\".\" or \"..\""},
      {Doc(Group(FileA(R"("/d/a")", R"("/d/x/../a")") + "," + kFileB)), P::BadPath, "\".\" or \"..\""},
      {Doc(Group(FileA(R"("/d/a")", R"("/d/a/.")") + "," + kFileB)), P::BadPath, "\".\" or \"..\""},
      {Doc(Group(FileA(R"("/d/a")", "[47, 100, 47, 46, 46, 47, 97]") + "," + kFileB)), P::BadPath, "\"..\""},
      {Doc(TwoFiles(), "[]", R"({"folders": ["/d//"], "min_size": 0})"), P::BadPath, "empty part"},
      {Doc(TwoFiles(), "[]", R"({"folders": ["/d/./"], "min_size": 0})"), P::BadPath, "\".\" or \"..\""},
      {Doc(TwoFiles(), R"([{"kind": "move", "path": "/d/a", "folder": "/m/../n/"}])"), P::BadPath, "\"folder\""},
      {Doc(TwoFiles(), R"([{"kind": "link", "path": "/d/a", "folder": "/d//b"}])"), P::BadPath, "\"folder\""},
  };
  for (const Case& c : cases) {
    // Cut short because one case is 200000 characters long.
    const std::string shown = c.text.substr(0, 300);
    try {
      ParseResultJson(c.text);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << shown;
    } catch (const EResultFileError& e) {
      EXPECT_EQ(int(e.Problem()), int(c.problem)) << e.what() << "\n" << shown;
      // An error about a bad path must also hand over the path itself, apart from the message.
      if (c.problem == P::BadPath) EXPECT_FALSE(e.Path().empty()) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << "\n" << shown;
    }
  }
}

TEST(ResultJson, MessageSaysWhere) {
  // The question mark is on the fourth line after two blanks, the 8 characters of "search" in its
  // quotes, a colon and a blank: 2 + 8 + 2 = 12, so it is at column 13, counting from 1.
  const std::string text = "{\n  \"format\": \"quillmere-result\",\n  \"version\": 1,\n  \"search\": ?\n}";
  try {
    ParseResultJson(text);
    FAIL() << "accepted";
  } catch (const EResultFileError& e) {
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the place.
    EXPECT_EQ(std::string(e.what()).rfind("line 4, column 13: ", 0), 0u) << e.what();
  }
  const std::string semantic = Doc(Group(std::string(kFileA) + ",\n" + kFileB, "4"));
  try {
    ParseResultJson(semantic);
    FAIL() << "accepted";
  } catch (const EResultFileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("line 3, column ", 0), 0u) << e.what();
  }
}

TEST(ResultJson, IdentityKeepsTimesBefore1970AndAfter2262) {
  TFileIdentity id;
  id.Device = 7;
  id.Inode = 8;
  id.Size = 9;
  id.MTime = {-1, 999999999};         // one nanosecond before 1970
  // A signed 64-bit count of nanoseconds since 1970 ends at about 9223372036 seconds, in 2262.
  // This time lies beyond that, so it survives only while seconds and nanoseconds are kept apart.
  id.CTime = {13569465600, 123456789};  // the year 2400
  const TSavedFile f = SavedFileOf("/x", id);
  EXPECT_EQ(f.MTime, (TSavedTime{-1, 999999999}));
  EXPECT_EQ(f.CTime, (TSavedTime{13569465600, 123456789}));
  // The way back from the saved form must give the same identity, not just the same two times.
  EXPECT_EQ(Fields(SavedIdentity(f)), Fields(id));
  EXPECT_EQ(ParseResultJson(ResultJson([&] {
              TSavedResult r;
              // The group size 9 has to equal id.Size or the reader refuses the text. Both files
              // carry the same device and inode, which is accepted because their paths differ.
              r.Groups.push_back({9, {f, SavedFileOf("/y", id)}});
              return r;
            }())).Groups[0].Files[0], f);
}

}  // namespace

namespace {

// A similar group's two pictures: the first of the group's size at
// distance 0, the second of a size of its own.
const char* const kPictureA = R"({"path": "/d/a", "size": 3, "device": 1, "inode": 2,
  "mtime": {"sec": 5, "nsec": 6}, "ctime": {"sec": 7, "nsec": 8},
  "distance": 0, "width": 640, "height": 480, "format": "JPEG"})";
// Its size 9 differs from the group's 3 on purpose: only the picture at distance 0 has to match
// the group's size.
const char* const kPictureB = R"({"path": "/d/b", "size": 9, "device": 1, "inode": 3,
  "mtime": {"sec": 5, "nsec": 6}, "ctime": {"sec": 7, "nsec": 8},
  "distance": 6, "width": 320, "height": 240, "format": "PNG"})";

// The kind is passed with its own quotes, so that a case can also put in something that is not a
// string, such as the number 1.
std::string SimilarGroup(const std::string& a = kPictureA, const std::string& b = kPictureB,
                         const std::string& kind = R"("similar")") {
  return R"([{"size": 3, "kind": )" + kind + R"(, "files": [)" + a + "," + b + "]}]";
}
// Changes the first occurrence and throws if there is none. In a text from Group the first "size"
// is the group's own, because it is written ahead of the files. The text is a copy, so the
// constants stay as they are.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(ResultJsonPictures, SimilarGroupsReadBackAndIdenticalOnesAreWrittenAsBefore) {
  // A file written before groups had a kind: identical files, no picture facts.
  const TSavedResult old = ParseResultJson(Doc(TwoFiles()));
  ASSERT_EQ(old.Groups.size(), 1u);
  EXPECT_FALSE(old.Groups[0].Similar);
  // A negative distance marks a file without picture facts; 0 is a real distance, that of a
  // similar group's first picture.
  for (const TSavedFile& f : old.Groups[0].Files) EXPECT_LT(f.Distance, 0);
  // "kind": "identical" says the same, and what is written of it is what
  // was written before there were kinds.
  const TSavedResult named = ParseResultJson(Doc(Replaced(TwoFiles(), R"("size": 3,)", R"("size": 3, "kind": "identical",)")));
  EXPECT_EQ(named, old);
  // Identical groups are written without a kind even if the file they came from named it, so their
  // text stays the same as before.
  EXPECT_EQ(ResultJson(old).find("kind"), std::string::npos);
  EXPECT_EQ(ResultJson(old).find("distance"), std::string::npos);

  const TSavedResult similar = ParseResultJson(Doc(SimilarGroup()));
  ASSERT_EQ(similar.Groups.size(), 1u);
  const TSavedGroup& g = similar.Groups[0];
  EXPECT_TRUE(g.Similar);
  ASSERT_EQ(g.Files.size(), 2u);
  EXPECT_EQ(g.Files[1].Size, 9);
  EXPECT_EQ(g.Files[1].Distance, 6);
  EXPECT_EQ(g.Files[1].Width, 320u);
  EXPECT_EQ(g.Files[1].Height, 240u);
  EXPECT_EQ(g.Files[1].Format, "PNG");
  // The picture facts must also pass through the writer, not only the reader.
  EXPECT_EQ(ParseResultJson(ResultJson(similar)), similar);
  EXPECT_NE(ResultJson(similar).find(R"({"size": 3, "kind": "similar", "files": [)"), std::string::npos);
  // Deletes, moves and copies of pictures are kept.
  EXPECT_NO_THROW(ParseResultJson(Doc(SimilarGroup(), R"([{"kind": "delete", "path": "/d/b"}])")));
}

TEST(ResultJsonPictures, BadPictureMembersAreRefused) {
  // For a link, "folder" holds the path of another file, here the group's first picture.
  const std::string linkB = R"([{"kind": "link", "path": "/d/b", "folder": "/d/a"}])";
  // Most cases change one member of a valid similar group. Distance 65, width 0, height 65536 and
  // a format name of 17 letters are out of range, and leaving out just the format breaks the rule
  // that the four picture facts come together. Where kPictureB is put in an identical group, its
  // size is first set to 3, so that the picture facts are the reason for the refusal and not the
  // size.
  const struct {
    std::string text;
    const char* message;  // part of the message
  } cases[] = {
      {Doc(SimilarGroup(kPictureA, kPictureB, R"("alike")")), "\"kind\""},
      {Doc(SimilarGroup(kPictureA, kPictureB, "1")), "string"},
      {Doc(SimilarGroup(kFileA, kPictureB)), "needs \"distance\""},
      {Doc(SimilarGroup(Replaced(kPictureA, R"("distance": 0)", R"("distance": 2)"))), "distance\" 0"},
      {Doc(SimilarGroup(Replaced(kPictureA, R"("size": 3)", R"("size": 4)"))), "group's \"size\""},
      {Doc(SimilarGroup(kPictureA, Replaced(kPictureB, R"("distance": 6)", R"("distance": 65)"))), "\"distance\""},
      {Doc(SimilarGroup(kPictureA, Replaced(kPictureB, R"("distance": 6)", R"("distance": -1)"))), "\"distance\""},
      {Doc(SimilarGroup(kPictureA, Replaced(kPictureB, R"("width": 320)", R"("width": 0)"))), "\"width\""},
      {Doc(SimilarGroup(kPictureA, Replaced(kPictureB, R"("height": 240)", R"("height": 65536)"))), "\"height\""},
      {Doc(SimilarGroup(kPictureA, Replaced(kPictureB, R"("format": "PNG")", R"("format": "")"))), "\"format\""},
      {Doc(SimilarGroup(kPictureA, Replaced(kPictureB, R"("format": "PNG")", R"("format": "P/G")"))), "\"format\""},
      {Doc(SimilarGroup(kPictureA, Replaced(kPictureB, R"("format": "PNG")", R"("format": "ABCDEFGHIJKLMNOPQ")"))),
       "\"format\""},
      {Doc(SimilarGroup(kPictureA, Replaced(kPictureB, R"(, "format": "PNG")", ""))), "together"},
      {Doc(SimilarGroup(kPictureA, Replaced(kPictureB, R"("width": 320)", R"("width": 320, "width": 321)"))), "twice"},
      // Picture facts in a group of identical files.
      {Doc(Group(std::string(kFileA) + "," + Replaced(kPictureB, R"("size": 9)", R"("size": 3)"))), "similar group"},
      // A picture's size need not be its group's, a file of identical ones must.
      {Doc(Group(std::string(kFileA) + "," + Replaced(kFileB, R"("size": 3)", R"("size": 9)"))), "differs"},
      // Pictures that differ are never linked or cloned.
      {Doc(SimilarGroup(), linkB), "never linked or cloned"},
      {Doc(SimilarGroup(), Replaced(linkB, "link", "clone")), "never linked or cloned"},
  };
  for (const auto& c : cases) {
    try {
      ParseResultJson(c.text);
      ADD_FAILURE() << "read: " << c.text;
    } catch (const EResultFileError& e) {
      // All of these count as a broken file, even the link and clone commands, which are well
      // formed in themselves but do not suit the kind of group.
      EXPECT_EQ(e.Problem(), EResultFileError::TProblem::Broken) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << "\n" << c.text;
    }
  }
}

}  // namespace
