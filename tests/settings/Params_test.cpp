/*
 * Checks both text forms of the search parameters: the one-line LastParam setting and the two-line
 * parameter file. The tests build a TSearchParams, compare what the writers give byte for byte,
 * then send text through a parser, which returns a TParamUpdate, and through ApplyParamUpdate,
 * which puts that update into existing parameters. The forms differ on purpose: LastParam adds
 * folders to the list and takes what it can, while a file replaces the list and is refused whole
 * at its first fault. The ParamFiles tests do the same work on disk, with links, pipes, failed
 * saves and files past the size limit.
 */
#include "settings/Params.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include "support/TestFiles.h"

namespace {

// The folders go through Assign, which sorts them, so tests may list them in any order: {"/b/",
// "/a/"} is written as "/a/;/b/;". Size and unit are set directly, with no clamping.
TSearchParams ParamsOf(std::vector<std::string> folders, int size, int unit) {
  TSearchParams p;
  p.Folders.Assign(std::move(folders));
  p.MinSize = size;
  p.Unit = unit;
  return p;
}

// What a reader leaves after applying to a known start: folders "/old/",
// size 33, unit MB.
struct TOutcome {
  std::vector<std::string> Folders;
  int MinSize;
  int Unit;
  std::vector<std::string> Errors;
};

// Starts from values that most inputs don't name, so a field the update leaves alone shows up as
// "/old/", 33 or MB. The Fault of an update is not part of the outcome; tests that care about it
// check it themselves.
TOutcome Apply(const TParamUpdate& update) {
  TSearchParams p = ParamsOf({"/old/"}, 33, kUnitMB);
  ApplyParamUpdate(update, p);
  std::vector<std::string> errors;
  for (const QString& e : update.Errors) errors.push_back(e.toStdString());
  return {p.Folders.Items(), p.MinSize, p.Unit, errors};
}

// Uses EXPECT for all four fields, so one run shows every difference, and prints the input because
// the callers loop over tables.
void ExpectOutcome(const TOutcome& got, const TOutcome& want, const std::string& input) {
  EXPECT_EQ(got.Folders, want.Folders) << input;
  EXPECT_EQ(got.MinSize, want.MinSize) << input;
  EXPECT_EQ(got.Unit, want.Unit) << input;
  EXPECT_EQ(got.Errors, want.Errors) << input;
}



}  // namespace

TEST(Params, WritersGiveTheExactBytes) {
  const TSearchParams p = ParamsOf({"/b/", "/a/"}, 100, kUnitKB);
  // The folders are sorted and each is closed by ";", then come ">", the size, ">", the unit
  // number and a last ">". KB is written as 1.
  EXPECT_EQ(MakeLastParam(p), "/a/;/b/;>100>1>");
  EXPECT_EQ(MakeParamFile(p), "MinSize=100:1\r\nPaths=/a/;/b/;\r\n");

  const TSearchParams empty = ParamsOf({}, 0, kUnitKB);
  // With no folders and size 0, just the ">" that ends the folder part remains.
  EXPECT_EQ(MakeLastParam(empty), ">");
  EXPECT_EQ(MakeParamFile(empty), "MinSize=0:1\r\nPaths=\r\n");

  // Size 0: LastParam keeps no size and no unit; the file keeps both.
  const TSearchParams zero = ParamsOf({"/a/"}, 0, kUnitMB);
  EXPECT_EQ(MakeLastParam(zero), "/a/;>");
  EXPECT_EQ(MakeParamFile(zero), "MinSize=0:2\r\nPaths=/a/;\r\n");

  const TSearchParams noUnit = ParamsOf({""}, 7, kUnitNone);
  // The empty folder is still an entry in LastParam: nothing followed by its ";". No unit is
  // written as -1.
  EXPECT_EQ(MakeLastParam(noUnit), ";>7>-1>");
  EXPECT_EQ(MakeParamFile(noUnit), "MinSize=7:-1\r\nPaths=\r\n");  // the file keeps no empty entry
}

TEST(Params, BothFormsRoundTrip) {
  // All sizes here are above 0, because LastParam drops the unit along with a size of 0 and the
  // unit could then not come back. The sizes reach up to the largest int, and the units cover
  // none, bytes and MB.
  const TSearchParams cases[] = {
      ParamsOf({"/a/", "/b c/", "/d/\xff\xfe/", "/x>y/"}, 2147483647, kUnitMB),
      ParamsOf({}, 1, kUnitBytes),
      ParamsOf({"", "/", "/a/"}, 5, kUnitNone),
  };
  for (const TSearchParams& p : cases) {
    // The file leaves out the empty entry, which its reader would refuse.
    TSearchParams fromFile = ParamsOf({"/stale/"}, 9, kUnitKB);
    TLeftOut fileLeftOut;
    const TParamUpdate fileUpdate = ParseParamFile(MakeParamFile(p, &fileLeftOut));
    EXPECT_FALSE(fileUpdate.Fault) << fileUpdate.Fault.Kind;
    EXPECT_TRUE(fileUpdate.Errors.empty());
    // The target already holds "/stale/", 9 and KB, so equality below proves that a file replaces
    // the folder list as well as the size and unit.
    ApplyParamUpdate(fileUpdate, fromFile);
    std::vector<std::string> inFile;
    for (const std::string& f : p.Folders.Items())
      if (!f.empty()) inFile.push_back(f);
    EXPECT_EQ(fromFile.Folders.Items(), inFile);
    // What was left out and what was written must add up to the whole list. For the third case
    // that is 1 left out and 2 written, out of 3.
    EXPECT_EQ(fileLeftOut.size(), p.Folders.Items().size() - inFile.size());
    EXPECT_EQ(fromFile.MinSize, p.MinSize);
    EXPECT_EQ(fromFile.Unit, p.Unit);

    // LastParam is read into an empty list at start-up; it cannot keep ">"
    // or bytes that are not UTF-8, and says so.
    TSearchParams fromSetting;
    TLeftOut leftOut;
    const std::string text = MakeLastParam(p, &leftOut);
    ApplyParamUpdate(ParseLastParam(text), fromSetting);
    std::vector<std::string> kept;
    // Looking for 0xFF is enough to find the folder that is not UTF-8, as just one folder in the
    // table has such bytes. In the first case "/a/" and "/b c/" are kept and two are left out.
    for (const std::string& f : p.Folders.Items())
      if (f.find('>') == std::string::npos && f.find('\xff') == std::string::npos) kept.push_back(f);
    EXPECT_EQ(fromSetting.Folders.Items(), kept) << text;
    EXPECT_EQ(leftOut.size(), p.Folders.Items().size() - kept.size());
    EXPECT_EQ(fromSetting.MinSize, p.MinSize);
    EXPECT_EQ(fromSetting.Unit, p.Unit);
  }
}

TEST(Params, WritersLeaveOutFoldersTheFormCannotKeep) {
  TSearchParams p;
  for (const char* f : {"/a;b/", "/c>d/", "/e\nf/", "/g\rh/", "/ok/", "", "rel/"}) p.Folders.Insert(f);
  // The length is passed because a plain C string would end at the zero byte and insert "/n"
  // instead.
  p.Folders.Insert(std::string("/n\0ul/", 6));
  TLeftOut fileLeftOut, settingLeftOut;
  // The file refuses ";", line ends, zero bytes, the empty entry and folders that don't begin with
  // "/", but it keeps ">". Size 0 and unit 1 are what a default-constructed TSearchParams holds.
  EXPECT_EQ(MakeParamFile(p, &fileLeftOut), "MinSize=0:1\r\nPaths=/c>d/;/ok/;\r\n");
  EXPECT_EQ(fileLeftOut, (TLeftOut{"", "/a;b/", "/e\nf/", "/g\rh/", std::string("/n\0ul/", 6), "rel/"}));
  // LastParam gives up just the folders holding its own separators, ";" and ">"; line ends, the
  // zero byte, the empty entry and "rel/" stay. The length of 31 counts the zero byte, at which
  // the expected text would otherwise be cut.
  EXPECT_EQ(MakeLastParam(p, &settingLeftOut), std::string(";/e\nf/;/g\rh/;/n\0ul/;/ok/;rel/;>", 31));
  EXPECT_EQ(settingLeftOut, (TLeftOut{"/a;b/", "/c>d/"}));
}

TEST(Params, ReadingLastParam) {
  const std::vector<std::string> old{"/old/"};
  struct Case {
    std::string text;
    TOutcome want;
  };
  // The fields are read from left to right, and a bad one stops the reading while earlier ones
  // stay in force. ">5>x>" sets the size to 5 and reports 'x', whereas "/a/;>abc>1>" adds "/a/"
  // but keeps both 33 and MB, although the unit itself is good. A unit outside the known range
  // becomes no unit without an error. Control characters appear in the message as \x0D and \x0A.
  const Case cases[] = {
      {"", {old, 33, kUnitMB, {}}},
      {">", {old, 33, kUnitMB, {}}},
      {">>>", {old, 33, kUnitMB, {}}},
      {"/a/;/b/;>100>1>", {{"/a/", "/b/", "/old/"}, 100, kUnitKB, {}}},  // added, not replacing
      {"/a/;/b>", {{"/a/", "/old/"}, 33, kUnitMB, {}}},                   // text after the last ";" dropped
      {"/a/;;>", {{"", "/a/", "/old/"}, 33, kUnitMB, {}}},                // empty entries kept
      {"/a/;", {{"/a/", "/old/"}, 33, kUnitMB, {}}},                      // no ">" at all
      {">5>", {old, 5, kUnitMB, {"'' is not a valid integer value"}}},
      {">5", {old, 5, kUnitMB, {"'' is not a valid integer value"}}},
      {">5>x>", {old, 5, kUnitMB, {"'x' is not a valid integer value"}}},
      {"/a/;>abc>1>", {{"/a/", "/old/"}, 33, kUnitMB, {"'abc' is not a valid integer value"}}},
      {">-5>0>", {old, 0, kUnitBytes, {}}},                               // clamped like the field
      {">2147483648>0>", {old, 33, kUnitMB, {"'2147483648' is not a valid integer value"}}},
      {">12>7>", {old, 12, kUnitNone, {}}},
      {">12>-3>", {old, 12, kUnitNone, {}}},
      {">12>2>junk>more", {old, 12, kUnitMB, {}}},
      {">1.5>1>", {old, 33, kUnitMB, {"'1.5' is not a valid integer value"}}},
      {"> 5>1>", {old, 33, kUnitMB, {"' 5' is not a valid integer value"}}},
      {">5\r\n>1>", {old, 33, kUnitMB, {"'5\\x0D\\x0A' is not a valid integer value"}}},
  };
  for (const Case& c : cases) ExpectOutcome(Apply(ParseLastParam(c.text)), c.want, c.text);
}

TEST(Params, ApplyingAddsFoldersAsInsertingOneByOneDid) {
  const std::vector<std::string> start{"/a/", "/a/b/", "/m/"};
  // The reference result: each folder is inserted after its equals in a sorted list, so duplicates
  // stay and nothing is merged with a parent folder. ApplyParamUpdate may work in any way it likes
  // as long as it gives the same list.
  const auto oneByOne = [&](const TParamUpdate& update) {
    std::vector<std::string> list = update.ClearFolders ? std::vector<std::string>{} : start;
    for (const std::string& f : update.AddFolders) list.insert(std::upper_bound(list.begin(), list.end(), f), f);
    return list;
  };
  // The fixed seed repeats the same rounds on each run, so the round number in a failure is enough
  // to find the case again.
  std::mt19937 random(7);
  const char* const parts[] = {"", "/", "/a", "/a/", "/a/b", "/a/b/", "/a/bc/", "/m/", "/z/", "/a/b/c/"};
  for (int round = 0; round < 500; ++round) {
    TParamUpdate update;
    update.ClearFolders = random() % 2 == 0;
    // Up to 29 picks from ten texts make duplicates common, both among the added folders and with
    // those in the start list. The count is drawn once, before the loop.
    for (size_t i = 0, n = random() % 30; i < n; ++i) update.AddFolders.push_back(parts[random() % std::size(parts)]);
    // About half of the rounds add the folders in descending order, the reverse of the order the
    // list keeps.
    if (random() % 2) std::sort(update.AddFolders.rbegin(), update.AddFolders.rend());
    TSearchParams params = ParamsOf(start, 1, kUnitKB);
    ApplyParamUpdate(update, params);
    ASSERT_EQ(params.Folders.Items(), oneByOne(update)) << "round " << round;
  }
}

TEST(Params, LastParamPastTheLimitIsRefusedWhole) {
  // Builds a well-formed LastParam of exactly the given size. Short folders are added until fewer
  // than 31 bytes remain, then one long folder fills the rest. For size 100 the short folders take
  // 74 bytes, the filler is 100 - 74 - 5 - 2 = 19, and 74 + 1 + 19 + 1 + 5 gives 100.
  const auto withFolders = [](size_t size) {
    const std::string tail = ">5>1>";
    std::string text;
    for (int i = 0; text.size() + 30 < size; ++i) text += "/f" + std::to_string(i) + "/;";
    return text + "/" + std::string(size - text.size() - tail.size() - 2, 'x') + ";" + tail;
  };
  // The longest value read, and one byte more.
  const std::string longest = withFolders(kParamTextLimit);
  ASSERT_EQ(longest.size(), kParamTextLimit);
  const TParamUpdate read = ParseLastParam(longest);
  EXPECT_FALSE(read.TooLarge);
  // The limit is on the length of the text, not on the number of folders.
  EXPECT_GT(read.AddFolders.size(), 100000u);

  // The two bytes "/;" in front of limit - 1 bytes make limit + 1. The text is well formed
  // throughout, so its length is the sole reason to refuse it.
  const std::string tooLong = "/;" + withFolders(kParamTextLimit - 1);
  const TParamUpdate refused = ParseLastParam(tooLong);
  EXPECT_TRUE(refused.TooLarge);
  EXPECT_FALSE(refused.ChangesSomething());
  // TooLarge is a signal of its own; a caller that looks at Errors alone would not notice the
  // refusal.
  EXPECT_TRUE(refused.Errors.empty());
  const TOutcome outcome = Apply(refused);
  ExpectOutcome(outcome, {{"/old/"}, 33, kUnitMB, {}}, "one byte past the limit");
}

TEST(Params, ReadingAParameterFile) {
  struct Case {
    std::string bytes;
    TOutcome want;
  };
  // None of the expected lists holds "/old/": unlike LastParam, a file clears the list first, even
  // when "Paths=" is empty. CR bytes are dropped wherever they stand, so "1\r00" reads as 100.
  const Case cases[] = {
      {"MinSize=100:1\r\nPaths=/a/;/b/;\r\n", {{"/a/", "/b/"}, 100, kUnitKB, {}}},
      {"MinSize=100:1\nPaths=/a/;/b/;\n", {{"/a/", "/b/"}, 100, kUnitKB, {}}},    // LF only
      {"MinSize=100:1\r\nPaths=/a/;/b/;", {{"/a/", "/b/"}, 100, kUnitKB, {}}},    // no final line end
      {"MinSize=1\r00:1\r\nPa\rths=/a/;\r\n", {{"/a/"}, 100, kUnitKB, {}}},       // lone CRs dropped
      {"MinSize=5:0\r\nPaths=/a/;\r\n\r\n\n", {{"/a/"}, 5, kUnitBytes, {}}},      // blank lines after
      {"MinSize=0:-1\r\nPaths=\r\n", {{}, 0, kUnitNone, {}}},                     // list emptied, no unit
      {"MinSize=+7:2\r\nPaths=/a/;/a/b/;\r\n", {{"/a/", "/a/b/"}, 7, kUnitMB, {}}},  // no overlap rule
      {"MinSize=2147483647:0\r\nPaths=/a>b/;/\xff\xfe/;\r\n", {{"/a>b/", "/\xff\xfe/"}, 2147483647, kUnitBytes, {}}},
  };
  for (const Case& c : cases) {
    const TParamUpdate update = ParseParamFile(c.bytes);
    EXPECT_FALSE(update.Fault) << c.bytes << ": " << update.Fault.Kind;
    ExpectOutcome(Apply(update), c.want, c.bytes);
  }
}

// A file that is not exactly the two lines is refused with its first fault
// and changes nothing at all.
TEST(Params, AParameterFileIsCheckedWholeAndRefusedWhole) {
  using K = TParamFileFault;
  // Here text is the piece the fault points at: a whole line, or just the size, unit or folder
  // that was refused. It is empty where the kind says enough.
  struct Case {
    std::string bytes;
    K::TKind kind;
    std::string text;
  };
  const std::string paths = "\r\nPaths=/a/;\r\n";
  const Case cases[] = {
      {"", K::Empty, ""},
      {"\r\n\n\r", K::Empty, ""},
      {"MinSize=100:1", K::OneLine, ""},
      {"MinSize=100:1\r\n", K::OneLine, ""},
      {"MinSize=5:0\r\nPaths=/a/;\r\nmore\r\n", K::MoreLines, ""},
      {"MinSize=5:0\r\nPaths=/a/;\r\n\r\nx", K::MoreLines, ""},
      {"MinSize=5:0\r\n\r\nPaths=/a/;\r\n", K::MoreLines, ""},  // an empty line 2
      {"Paths=/a/;\r\nMinSize=1:1\r\n", K::MinSizeLine, "Paths=/a/;"},       // the other order
      {"\r\nPaths=/a/;\r\n", K::MinSizeLine, ""},
      {"minsize=100:1" + paths, K::MinSizeLine, "minsize=100:1"},              // names are case-sensitive
      {"MinSize=" + paths, K::MinSizeLine, "MinSize="},
      {"MinSize" + paths, K::MinSizeLine, "MinSize"},
      {"MinSize=100" + paths, K::MinSizeLine, "MinSize=100"},
      {"MinSize=abc:1" + paths, K::Size, "abc"},
      {"MinSize=:1" + paths, K::Size, ""},
      {"MinSize=-4:1" + paths, K::Size, "-4"},
      {"MinSize=1.5:1" + paths, K::Size, "1.5"},
      {"MinSize= 5:1" + paths, K::Size, " 5"},
      {"MinSize==1:1" + paths, K::Size, "=1"},
      {"MinSize=99999999999:1" + paths, K::Size, "99999999999"},
      {"MinSize=100:x" + paths, K::Unit, "x"},
      {"MinSize=100:" + paths, K::Unit, ""},
      {"MinSize=100:7" + paths, K::Unit, "7"},
      {"MinSize=100:-2" + paths, K::Unit, "-2"},
      {"MinSize=1:2:3" + paths, K::Unit, "2:3"},
      {"MinSize=1:1\r\npaths=/a/;\r\n", K::PathsLine, "paths=/a/;"},
      {"MinSize=1:1\r\nPaths\r\n", K::PathsLine, "Paths"},
      {"MinSize=1:1\r\nPaths=/a/;/b\r\n", K::PathsEnd, "/b"},
      {"MinSize=1:1\r\nPaths=/a/\r\n", K::PathsEnd, "/a/"},
      {"MinSize=1:1\r\nPaths=/a/;;/b/;\r\n", K::Folder, ""},
      {"MinSize=1:1\r\nPaths=/a/;C:\\A\\;\r\n", K::Folder, "C:\\A\\"},
      {"MinSize=1:1\r\nPaths=a/b/;\r\n", K::Folder, "a/b/"},
      {std::string("MinSize=1:1\r\nPaths=/\0/;\r\n", 25), K::NotText, ""},
      {std::string("MinSize=\0\xff:1\r\nPaths=/a/;\r\n", 26), K::NotText, ""},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 17), K::NotText, ""},
      {"\x7f\x45LF\x02\x01\x01 random bytes\r\n\xde\xad\xbe\xef\r\n", K::MinSizeLine, "\x7f\x45LF\x02\x01\x01 random bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const TParamUpdate update = ParseParamFile(c.bytes);
    EXPECT_EQ(update.Fault.Kind, c.kind);
    EXPECT_EQ(update.Fault.Text, c.text);
    EXPECT_FALSE(update.ChangesSomething());
    EXPECT_TRUE(update.Errors.empty());
    ExpectOutcome(Apply(update), {{"/old/"}, 33, kUnitMB, {}}, c.bytes);
  }
}

TEST(Params, JunkNeverCrashesAndLongTextsAreShortened) {
  std::string junk;
  // The bytes come from a formula, so they are the same on each run, and the product stays below
  // 800 million, within an int.
  for (int i = 0; i < 100000; ++i) junk += char((i * 7919 + i / 13) & 0xFF);
  for (size_t cut : {size_t(0), size_t(1), size_t(100), junk.size()}) {
    // The views are cut from a longer buffer with no zero byte to end them, so a parser must go by
    // the length it is given. The results are dropped: returning at all is the test.
    ParseParamFile(std::string_view(junk).substr(0, cut));
    ParseLastParam(std::string_view(junk).substr(0, cut));
  }
  // Random bytes are refused, never taken in part.
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 199. Length 0 belongs here as well, since an empty file is a fault.
    std::string bytes(random() % 200, '\0');
    for (char& c : bytes) c = char(random());
    const TParamUpdate update = ParseParamFile(bytes);
    ASSERT_TRUE(update.Fault) << round;
    ASSERT_FALSE(update.ChangesSomething()) << round;
  }
  const TParamUpdate update = ParseParamFile("MinSize=" + std::string(100000, '9') + ":1\r\nPaths=\r\n");
  ASSERT_EQ(update.Fault.Kind, TParamFileFault::Size);
  // Text meant for display is shortened by ShownParamText and then ends in an ellipsis, U+2026.
  const QString shown = ShownParamText(update.Fault.Text);
  EXPECT_LT(shown.size(), 300);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  const TParamUpdate lastParam = ParseLastParam(">" + std::string(100000, '9') + ">1>");
  ASSERT_EQ(lastParam.Errors.size(), 1u);
  EXPECT_LT(lastParam.Errors[0].size(), 300);
  // Just the quoted value is shortened. The ellipsis stands before the closing quote, so the end
  // of the message can still be read.
  EXPECT_TRUE(lastParam.Errors[0].endsWith(QString(QChar(0x2026)) + "' is not a valid integer value"));
}

TEST(Params, GetParamNameAndDefaultExtension) {
  // The name is what stands before "=", or the whole line when there is none.
  EXPECT_EQ(GetParamName("MinSize=1:1"), "MinSize");
  EXPECT_EQ(GetParamName("Paths"), "Paths");
  EXPECT_EQ(GetParamName("=x"), "");
  // The extension is added when the last part of the path has no dot. A dot in a folder's name, as
  // in "/t.d/params", does not count, but a bare dot at the end of the name does.
  const std::pair<std::string, std::string> names[] = {
      {"/t/params", "/t/params.qsp"}, {"/t/params.qsp", "/t/params.qsp"}, {"/t/name.txt", "/t/name.txt"},
      {"/t.d/params", "/t.d/params.qsp"}, {"params", "params.qsp"}, {"/t/name.", "/t/name."},
  };
  for (const auto& [in, out] : names) EXPECT_EQ(WithDefaultExtension(in), out) << in;
}

// Googletest makes a new fixture object for each test, so each has an empty folder of its own,
// which QTemporaryDir removes with the object. That is why tests may count what the folder holds.
class ParamFiles : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return QDir(Dir.path()).filePath(name).toStdString(); }
  QTemporaryDir Dir;
};

TEST_F(ParamFiles, SaveAndOpenKeepTheBytes) {
  const std::string name = Path("p\xff.qsp");
  const std::string bytes = MakeParamFile(ParamsOf({"/a/", "/b/"}, 100, kUnitKB));
  QString error;
  ASSERT_TRUE(WriteFileAtomic(name, bytes, error)) << error.toStdString();
  EXPECT_EQ(ReadAll(name), bytes);
  std::string read;
  ASSERT_TRUE(ReadParamFileBytes(name, read, error)) << error.toStdString();
  EXPECT_EQ(read, bytes);
  // Nothing left behind but the file itself.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(ParamFiles, ReplacingKeepsPermissionsAndFollowsLinks) {
  const std::string real = Path("real.qsp"), link = Path("link.qsp");
  WriteFile(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  QString error;
  // Saves through the link. Simply renaming a new file over the given name would put a plain file
  // in the link's place and leave the real one with its old content.
  ASSERT_TRUE(WriteFileAtomic(link, "new", error)) << error.toStdString();
  EXPECT_EQ(ReadAll(real), "new");
  struct stat st {};
  // lstat looks at the link itself, while the stat below follows it to the real file.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
  // bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ParamFiles, FailedSaveLeavesNothingBehind) {
  QString error;
  // The target is a folder.
  const std::string folder = Path("taken.qsp");
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
  EXPECT_FALSE(WriteFileAtomic(folder, "x", error));
  EXPECT_TRUE(error.contains("taken.qsp")) << error.toStdString();
  // The folder does not exist.
  error.clear();
  // The writer does not create missing folders; it fails and gives a reason.
  EXPECT_FALSE(WriteFileAtomic(Path("missing/p.qsp"), "x", error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"taken.qsp"});
}

TEST_F(ParamFiles, ReadingRefusesWhatIsNoParameterFile) {
  // Starts with content so that the check below proves a failed read empties the buffer instead of
  // leaving old bytes for the caller to parse.
  std::string bytes = "stale";
  QString error;
  EXPECT_FALSE(ReadParamFileBytes(Path("none.qsp"), bytes, error));
  EXPECT_TRUE(error.contains("none.qsp"));
  EXPECT_TRUE(bytes.empty());

  EXPECT_FALSE(ReadParamFileBytes(Dir.path().toStdString(), bytes, error)) << "a folder";

  const std::string fifo = Path("pipe.qsp");
  // Nothing has the pipe open for writing, so a plain blocking open for reading would wait
  // forever.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadParamFileBytes(fifo, bytes, error)) << "a pipe must not hang";

  // Zero bytes without end and without a line end: waiting for the end of the file or of a line
  // would not finish.
  EXPECT_FALSE(ReadParamFileBytes("/dev/zero", bytes, error)) << "endless";
}

TEST_F(ParamFiles, AfterTwoLinesOnlyTheFirstOtherByteIsReadAndHugeLinesAreRefused) {
  const std::string big = Path("big.qsp");
  {
    // The block closes the stream, so all bytes have reached the file before it is read.
    std::ofstream out(big, std::ios::binary);
    out << "MinSize=1:0\r\nPaths=/a/;\r\n";
    const std::string chunk(1 << 20, 'z');
    for (int i = 0; i < 17; ++i) out << chunk;  // past the read limit
  }
  std::string bytes;
  QString error;
  ASSERT_TRUE(ReadParamFileBytes(big, bytes, error)) << error.toStdString();
  // One byte after the second line is enough for the parser to report MoreLines, so the 17 MiB
  // that follow need not be read, and the file's size alone is no reason to refuse it.
  EXPECT_EQ(bytes, "MinSize=1:0\r\nPaths=/a/;\r\nz");
  EXPECT_EQ(ParseParamFile(bytes).Fault.Kind, TParamFileFault::MoreLines);
  // Blank lines after the second are read past; they make no third line.
  const std::string blank = Path("blank.qsp");
  WriteFile(blank, "MinSize=1:0\r\nPaths=/a/;\r\n" + std::string(200000, '\n'));
  ASSERT_TRUE(ReadParamFileBytes(blank, bytes, error)) << error.toStdString();
  EXPECT_LT(bytes.size(), size_t(200000));
  EXPECT_FALSE(ParseParamFile(bytes).Fault);

  const std::string longLine = Path("long.qsp");
  {
    std::ofstream out(longLine, std::ios::binary);
    out << "MinSize=1:0\r\nPaths=";
    const std::string chunk(1 << 20, '\xee');
    // The second line itself has no end within 17 MiB. The reader can't stop early here as it did
    // above, so the read fails.
    for (int i = 0; i < 17; ++i) out << chunk;
  }
  EXPECT_FALSE(ReadParamFileBytes(longLine, bytes, error));
  EXPECT_TRUE(error.contains("long.qsp")) << error.toStdString();
  EXPECT_TRUE(bytes.empty());
}

TEST_F(ParamFiles, FirstLinesPastTheLimitAreTooLargeAndReadNoFurther) {
  // Makes the first two lines, with their line ends, exactly firstLines bytes long. The 9 stands
  // for "Paths=", ";" and CR LF; for 100 bytes the filler is 100 - 13 - 9 = 78. The folder is not
  // a valid one, which doesn't matter because these files are not parsed.
  const auto fileOf = [&](const char* name, size_t firstLines, const std::string& after) {
    const std::string path = Path(name);
    const std::string line1 = "MinSize=1:0\r\n";
    WriteFile(path, line1 + "Paths=" + std::string(firstLines - line1.size() - 9, 'p') + ";\r\n" + after);
    return path;
  };
  std::string bytes;
  QString error;
  // First two lines of the largest size read, then more.
  const std::string largest = fileOf("largest.qsp", kParamTextLimit, "more\r\n");
  TParamFileRead read = ReadParamFileBytes(largest, bytes, error);
  EXPECT_EQ(read.Status, TParamFileRead::Read);
  EXPECT_TRUE(read);
  // The limit covers the first two lines; the byte that proves there is more comes on top of it.
  EXPECT_EQ(bytes.size(), kParamTextLimit + 1) << "and the first byte of the third line";
  EXPECT_EQ(bytes.back(), 'm');

  // One byte more: too large, and told apart from other failures.
  error.clear();
  read = ReadParamFileBytes(fileOf("over.qsp", kParamTextLimit + 1, ""), bytes, error);
  EXPECT_EQ(read.Status, TParamFileRead::TooLarge);
  EXPECT_FALSE(read);
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(error.contains("over.qsp")) << error.toStdString();
  // A missing file gives Failed, so callers can tell it from a file that is too large.
  EXPECT_EQ(ReadParamFileBytes(Path("missing.qsp"), bytes, error).Status, TParamFileRead::Failed);

  // A file of a terabyte without a line end: refused after reading one byte
  // past the limit.
  const std::string sparse = Path("sparse.qsp");
  WriteFile(sparse, "MinSize=1:0");
  // Extends the file to 2^40 bytes without writing them. The added range reads as zero bytes, so
  // the first line never ends.
  ASSERT_EQ(::truncate(sparse.c_str(), off_t(1) << 40), 0);
  const uint64_t before = BytesReadSoFar();
  EXPECT_EQ(ReadParamFileBytes(sparse, bytes, error).Status, TParamFileRead::TooLarge);
  const uint64_t readBytes = BytesReadSoFar() - before;
  // The lower bound shows that the reader did go one byte past the limit, and that the counter
  // sees its reads. The upper bound then catches a reader that goes on.
  EXPECT_GE(readBytes, kParamTextLimit + 1);
  EXPECT_LT(readBytes, kParamTextLimit + 1 + 4096) << "only the /proc/self/io reading itself may add";
}

