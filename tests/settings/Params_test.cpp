/*
 * Exercises the two text forms of a TSearchParams: the one-line LastParam setting and the two-line
 * parameter file. Writers turn parameters into bytes. Readers turn bytes into a TParamUpdate,
 * which changes nothing until ApplyParamUpdate puts it on existing parameters, so most reading
 * tests go bytes, update, known start, outcome. The ParamFiles tests then cover the disk side:
 * WriteFileAtomic, and ReadParamFileBytes, which hands on the first two lines within
 * kParamTextLimit or refuses.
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

// Goes through Assign, not AddPath, so a test can hold folders that AddPath would refuse, such as
// the empty one.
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

// The start values show what an update left alone: a result of 33 means the size was not touched,
// while 0 means the reader set it. "/old/" likewise tells adding folders from replacing them.
TOutcome Apply(const TParamUpdate& update) {
  TSearchParams p = ParamsOf({"/old/"}, 33, kUnitMB);
  ApplyParamUpdate(update, p);
  std::vector<std::string> errors;
  for (const QString& e : update.Errors) errors.push_back(e.toStdString());
  return {p.Folders.Items(), p.MinSize, p.Unit, errors};
}

// The checks are EXPECT, not ASSERT, so one bad row reports each field that differs and the table
// goes on. The input is printed because the rows have no names.
void ExpectOutcome(const TOutcome& got, const TOutcome& want, const std::string& input) {
  EXPECT_EQ(got.Folders, want.Folders) << input;
  EXPECT_EQ(got.MinSize, want.MinSize) << input;
  EXPECT_EQ(got.Unit, want.Unit) << input;
  EXPECT_EQ(got.Errors, want.Errors) << input;
}



}  // namespace

TEST(Params, WritersGiveTheExactBytes) {
  const TSearchParams p = ParamsOf({"/b/", "/a/"}, 100, kUnitKB);
  // The folders were given as "/b/", "/a/" and come out sorted, each closed by ";". Then follow
  // ">", the size, ">", the unit number and ">".
  EXPECT_EQ(MakeLastParam(p), "/a/;/b/;>100>1>");
  EXPECT_EQ(MakeParamFile(p), "MinSize=100:1\r\nPaths=/a/;/b/;\r\n");

  const TSearchParams empty = ParamsOf({}, 0, kUnitKB);
  // With no folders and size 0 a single ">" remains.
  EXPECT_EQ(MakeLastParam(empty), ">");
  EXPECT_EQ(MakeParamFile(empty), "MinSize=0:1\r\nPaths=\r\n");

  // Size 0: LastParam keeps no size and no unit; the file keeps both.
  const TSearchParams zero = ParamsOf({"/a/"}, 0, kUnitMB);
  EXPECT_EQ(MakeLastParam(zero), "/a/;>");
  EXPECT_EQ(MakeParamFile(zero), "MinSize=0:2\r\nPaths=/a/;\r\n");

  // One empty folder is not the same as no folder: it writes a lone ";", where the empty list
  // above writes nothing before the ">". A missing unit is written as -1.
  const TSearchParams noUnit = ParamsOf({""}, 7, kUnitNone);
  EXPECT_EQ(MakeLastParam(noUnit), ";>7>-1>");
  EXPECT_EQ(MakeParamFile(noUnit), "MinSize=7:-1\r\nPaths=;\r\n");
}

TEST(Params, BothFormsRoundTrip) {
  // The sizes here are all above 0, because LastParam drops the unit together with a size of 0,
  // and the unit could then not come back. The first row has the largest 32-bit size and two
  // folders that the file form keeps but LastParam cannot.
  const TSearchParams cases[] = {
      ParamsOf({"/a/", "/b c/", "/d/\xff\xfe/", "/x>y/"}, 2147483647, kUnitMB),
      ParamsOf({}, 1, kUnitBytes),
      ParamsOf({"", "/", "/a/"}, 5, kUnitNone),
  };
  for (const TSearchParams& p : cases) {
    // Starts from other values, so the round trip also proves that the Paths line replaces the
    // list and does not add to it.
    TSearchParams fromFile = ParamsOf({"/stale/"}, 9, kUnitKB);
    const TParamUpdate fileUpdate = ParseParamFile(MakeParamFile(p));
    EXPECT_TRUE(fileUpdate.Errors.empty());
    ApplyParamUpdate(fileUpdate, fromFile);
    EXPECT_EQ(fromFile.Folders.Items(), p.Folders.Items());
    EXPECT_EQ(fromFile.MinSize, p.MinSize);
    EXPECT_EQ(fromFile.Unit, p.Unit);

    // LastParam is read into an empty list at start-up; it cannot keep ">"
    // or bytes that are not UTF-8, and says so.
    TSearchParams fromSetting;
    TLeftOut leftOut;
    const std::string text = MakeLastParam(p, &leftOut);
    ApplyParamUpdate(ParseLastParam(text), fromSetting);
    std::vector<std::string> kept;
    // Looking for 0xFF is enough to find the folder that is not UTF-8 among these cases; it is no
    // general UTF-8 check.
    for (const std::string& f : p.Folders.Items())
      if (f.find('>') == std::string::npos && f.find('\xff') == std::string::npos) kept.push_back(f);
    EXPECT_EQ(fromSetting.Folders.Items(), kept) << text;
    // Each dropped folder must be reported. In the first case four folders go in, two are kept and
    // two are left out.
    EXPECT_EQ(leftOut.size(), p.Folders.Items().size() - kept.size());
    EXPECT_EQ(fromSetting.MinSize, p.MinSize);
    EXPECT_EQ(fromSetting.Unit, p.Unit);
  }
}

TEST(Params, WritersLeaveOutFoldersTheFormCannotKeep) {
  TSearchParams p;
  // Insert takes these folders as they are; AddPath would answer NotStorable for the first four.
  for (const char* f : {"/a;b/", "/c>d/", "/e\nf/", "/g\rh/", "/ok/"}) p.Folders.Insert(f);
  TLeftOut fileLeftOut, settingLeftOut;
  // In the file ";" ends an entry, LF ends the line and lone CRs are dropped on reading, so
  // folders with these cannot be kept. A ">" has no meaning there and stays.
  EXPECT_EQ(MakeParamFile(p, &fileLeftOut), "MinSize=0:1\r\nPaths=/c>d/;/ok/;\r\n");
  EXPECT_EQ(fileLeftOut, (TLeftOut{"/a;b/", "/e\nf/", "/g\rh/"}));
  // LastParam is not split into lines, so CR and LF stay, but ">" ends the folder part and must
  // not occur in a name.
  EXPECT_EQ(MakeLastParam(p, &settingLeftOut), "/e\nf/;/g\rh/;/ok/;>");
  EXPECT_EQ(settingLeftOut, (TLeftOut{"/a;b/", "/c>d/"}));
}

// Each text is read and applied to the known start. Folders are added to "/old/", since this
// reader does not clear the list.
TEST(Params, ReadingLastParam) {
  const std::vector<std::string> old{"/old/"};
  struct Case {
    std::string text;
    TOutcome want;
  };
  // The size is read before the unit, and a bad size ends the reading: "/a/;>abc>1>" reports 'abc'
  // once and leaves 33 and MB, though the unit 1 is valid. A bad unit comes too late to undo the
  // size: ">5>x>" gives 5 and keeps MB. An empty size, as in ">>>", is skipped without an error,
  // and a unit outside the known ones becomes kUnitNone.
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
  // The plain model to compare with: clear if asked, then put each folder after its equals.
  // upper_bound needs a sorted list, so start must stay in sorted order.
  const auto oneByOne = [&](const TParamUpdate& update) {
    std::vector<std::string> list = update.ClearFolders ? std::vector<std::string>{} : start;
    for (const std::string& f : update.AddFolders) list.insert(std::upper_bound(list.begin(), list.end(), f), f);
    return list;
  };
  // A fixed seed makes each run draw the same rounds, so the round number in a failure is enough
  // to find it again.
  std::mt19937 random(7);
  const char* const parts[] = {"", "/", "/a", "/a/", "/a/b", "/a/b/", "/a/bc/", "/m/", "/z/", "/a/b/c/"};
  for (int round = 0; round < 500; ++round) {
    TParamUpdate update;
    update.ClearFolders = random() % 2 == 0;
    // Up to 29 picks from ten texts make repeats common, and the texts nest or share prefixes, as
    // "/a/b/" and "/a/bc/" do.
    for (size_t i = 0, n = random() % 30; i < n; ++i) update.AddFolders.push_back(parts[random() % std::size(parts)]);
    // Sorting through reverse iterators puts the folders in descending order, so about half the
    // rounds bring them in the reverse of the list's order.
    if (random() % 2) std::sort(update.AddFolders.rbegin(), update.AddFolders.rend());
    TSearchParams params = ParamsOf(start, 1, kUnitKB);
    ApplyParamUpdate(update, params);
    ASSERT_EQ(params.Folders.Items(), oneByOne(update)) << "round " << round;
  }
}

TEST(Params, LastParamPastTheLimitIsRefusedWhole) {
  // Builds a valid LastParam text of exactly size bytes. Short folders fill it until fewer than
  // about 30 bytes are left, and a last folder of "x" takes up the rest. The 30 spare bytes exceed
  // the longest numbered entry plus the tail, so the unsigned subtraction below cannot wrap.
  const auto withFolders = [](size_t size) {
    const std::string tail = ">5>1>";
    std::string text;
    for (int i = 0; text.size() + 30 < size; ++i) text += "/f" + std::to_string(i) + "/;";
    // The 2 stands for the "/" and ";" around the "x" run: text + 1 + run + 1 + tail gives size.
    return text + "/" + std::string(size - text.size() - tail.size() - 2, 'x') + ";" + tail;
  };
  // The longest value read, and one byte more.
  const std::string longest = withFolders(kParamTextLimit);
  ASSERT_EQ(longest.size(), kParamTextLimit);
  const TParamUpdate read = ParseLastParam(longest);
  EXPECT_FALSE(read.TooLarge);
  EXPECT_GT(read.AddFolders.size(), 100000u);

  // Two bytes in front of a text one byte under the limit make limit + 1, the smallest size
  // refused.
  const std::string tooLong = "/;" + withFolders(kParamTextLimit - 1);
  const TParamUpdate refused = ParseLastParam(tooLong);
  EXPECT_TRUE(refused.TooLarge);
  EXPECT_FALSE(refused.ChangesSomething());
  // TooLarge is the sign of this refusal; a caller that looks at Errors alone would take it for a
  // text with nothing in it.
  EXPECT_TRUE(refused.Errors.empty());
  const TOutcome outcome = Apply(refused);
  ExpectOutcome(outcome, {{"/old/"}, 33, kUnitMB, {}}, "one byte past the limit");
}

TEST(Params, ReadingAParameterFile) {
  const std::vector<std::string> old{"/old/"};
  const std::string notInt = " is not a valid integer value";
  struct Case {
    // A std::string can hold zero bytes, which the last row passes with an explicit length.
    std::string bytes;
    TOutcome want;
  };
  const Case cases[] = {
      {"", {old, 33, kUnitMB, {}}},
      {"MinSize=100:1\r\nPaths=/a/;/b/;\r\n", {{"/a/", "/b/"}, 100, kUnitKB, {}}},
      {"MinSize=100:1\nPaths=/a/;/b/;\n", {{"/a/", "/b/"}, 100, kUnitKB, {}}},    // LF only
      {"MinSize=100:1\r\nPaths=/a/;/b/;", {{"/a/", "/b/"}, 100, kUnitKB, {}}},    // no final line end
      {"MinSize=1\r00:1\r\nPa\rths=/a/;\r\n", {{"/a/"}, 100, kUnitKB, {}}},       // lone CRs dropped
      {"MinSize=100:1\r\n", {old, 100, kUnitKB, {}}},                             // no line 2
      {"MinSize=100:1", {old, 100, kUnitKB, {}}},
      {"Paths=/a/;\r\nMinSize=1:1\r\n", {old, 33, kUnitMB, {}}},                  // wrong order: nothing
      {"\r\nPaths=/a/;\r\n", {{"/a/"}, 33, kUnitMB, {}}},                         // empty line 1
      {"MinSize=5:0\r\n\r\nPaths=/a/;\r\n", {old, 5, kUnitBytes, {}}},            // line 3 never read
      {"minsize=100:1\r\npaths=/a/;\r\n", {old, 33, kUnitMB, {}}},                // names are case-sensitive
      {"MinSize=\r\nPaths=\r\n", {{}, 0, kUnitMB, {}}},                           // size 0, unit kept, list emptied
      {"MinSize\r\nPaths\r\n", {{}, 0, kUnitMB, {}}},
      {"MinSize=100\r\nPaths=/a/;\r\n", {{"/a/"}, 0, kUnitMB, {"''" + notInt}}},
      {"MinSize=abc:1\r\nPaths=/a/;\r\n", {{"/a/"}, 0, kUnitMB, {"'abc'" + notInt}}},
      {"MinSize=100:x\r\nPaths=/a/;\r\n", {{"/a/"}, 100, kUnitMB, {"'x'" + notInt}}},
      {"MinSize=100:\r\n", {old, 100, kUnitMB, {"''" + notInt}}},
      {"MinSize=-4:1\r\n", {old, 0, kUnitKB, {}}},
      {"MinSize=99999999999:1\r\n", {old, 0, kUnitMB, {"'99999999999'" + notInt}}},
      {"MinSize=100:7\r\n", {old, 100, kUnitNone, {}}},
      {"MinSize=1:2:3\r\n", {old, 1, kUnitMB, {"'2:3'" + notInt}}},
      {"MinSize==1:1\r\n", {old, 0, kUnitMB, {"'=1'" + notInt}}},
      {"x\r\nPaths=/a/;;/b/;\r\n", {{"", "/a/", "/b/"}, 33, kUnitMB, {}}},        // empty entry kept
      {"x\r\nPaths=/a/;/a/b/;\r\n", {{"/a/", "/a/b/"}, 33, kUnitMB, {}}},         // no overlap rule
      {"x\r\nPaths=/a/;/b\r\n", {{"/a/"}, 33, kUnitMB, {}}},                      // after the last ";" dropped
      {"x\r\nPaths=/a>b/;\r\n", {{"/a>b/"}, 33, kUnitMB, {}}},
      {std::string("MinSize=\0\xff:1\r\nPaths=/\0/;\r\n", 25),
       {{std::string("/\0/", 3)}, 0, kUnitMB, {"'\\x00\\xFF'" + notInt}}},
  };
  for (const Case& c : cases) ExpectOutcome(Apply(ParseParamFile(c.bytes)), c.want, c.bytes);
}

TEST(Params, JunkNeverCrashesAndLongTextsAreShortened) {
  std::string junk;
  // The bytes follow from i, so each run has the same junk; i / 13 shifts the pattern so that it
  // does not simply repeat every 256 bytes. The product stays below 2^31 for these values of i.
  for (int i = 0; i < 100000; ++i) junk += char((i * 7919 + i / 13) & 0xFF);
  // Nothing is compared here: the test passes if the readers return for empty, tiny, short and
  // long input.
  for (size_t cut : {size_t(0), size_t(1), size_t(100), junk.size()}) {
    ParseParamFile(std::string_view(junk).substr(0, cut));
    ParseLastParam(std::string_view(junk).substr(0, cut));
  }
  const TParamUpdate update = ParseParamFile("MinSize=" + std::string(100000, '9') + ":1\r\n");
  ASSERT_EQ(update.Errors.size(), 1u);
  EXPECT_LT(update.Errors[0].size(), 300);
  // The long number is cut and marked with an ellipsis, but the closing quote and the message
  // after it must survive.
  EXPECT_TRUE(update.Errors[0].endsWith(QString(QChar(0x2026)) + "' is not a valid integer value"));
}

TEST(Params, GetParamNameAndDefaultExtension) {
  EXPECT_EQ(GetParamName("MinSize=1:1"), "MinSize");
  EXPECT_EQ(GetParamName("Paths"), "Paths");
  EXPECT_EQ(GetParamName("=x"), "");
  // The extension is looked for in the last path component: the dot in "/t.d/params" does not
  // count. A name ending in a dot counts as having one and stays as it is.
  const std::pair<std::string, std::string> names[] = {
      {"/t/params", "/t/params.qsp"}, {"/t/params.qsp", "/t/params.qsp"}, {"/t/name.txt", "/t/name.txt"},
      {"/t.d/params", "/t.d/params.qsp"}, {"params", "params.qsp"}, {"/t/name.", "/t/name."},
  };
  for (const auto& [in, out] : names) EXPECT_EQ(WithDefaultExtension(in), out) << in;
}

// GoogleTest makes a new fixture object for each test, so each starts with an empty folder of its
// own, which QTemporaryDir removes when the fixture is destroyed.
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

// Renaming a new file over the path would replace the link itself and bring the new file's mode,
// so both must be handled when writing through a link.
TEST_F(ParamFiles, ReplacingKeepsPermissionsAndFollowsLinks) {
  const std::string real = Path("real.qsp"), link = Path("link.qsp");
  WriteFile(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  QString error;
  ASSERT_TRUE(WriteFileAtomic(link, "new", error)) << error.toStdString();
  EXPECT_EQ(ReadAll(real), "new");
  struct stat st {};
  // lstat looks at the link itself; the stat further down follows it to the file.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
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
  // The missing parent folder must not be created either, which the listing below also shows.
  EXPECT_FALSE(WriteFileAtomic(Path("missing/p.qsp"), "x", error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"taken.qsp"});
}

TEST_F(ParamFiles, ReadingRefusesWhatIsNoParameterFile) {
  // Old content in the output must be cleared on failure, so that a caller cannot go on with it.
  std::string bytes = "stale";
  QString error;
  EXPECT_FALSE(ReadParamFileBytes(Path("none.qsp"), bytes, error));
  EXPECT_TRUE(error.contains("none.qsp"));
  EXPECT_TRUE(bytes.empty());

  EXPECT_FALSE(ReadParamFileBytes(Dir.path().toStdString(), bytes, error)) << "a folder";

  // Opening a pipe for reading normally blocks until a writer comes, and none does here.
  const std::string fifo = Path("pipe.qsp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadParamFileBytes(fifo, bytes, error)) << "a pipe must not hang";

  EXPECT_FALSE(ReadParamFileBytes("/dev/zero", bytes, error)) << "endless";
}

TEST_F(ParamFiles, OnlyTheFirstTwoLinesAreReadAndHugeLinesAreRefused) {
  const std::string big = Path("big.qsp");
  {
    // The inner block closes the stream, so the whole file is written out before it is read.
    std::ofstream out(big, std::ios::binary);
    out << "MinSize=1:0\r\nPaths=/a/;\r\n";
    const std::string chunk(1 << 20, 'z');
    for (int i = 0; i < 17; ++i) out << chunk;  // past the read limit
  }
  std::string bytes;
  QString error;
  ASSERT_TRUE(ReadParamFileBytes(big, bytes, error)) << error.toStdString();
  EXPECT_EQ(bytes, "MinSize=1:0\r\nPaths=/a/;\r\n");

  const std::string longLine = Path("long.qsp");
  {
    std::ofstream out(longLine, std::ios::binary);
    out << "MinSize=1:0\r\nPaths=";
    const std::string chunk(1 << 20, '\xee');
    for (int i = 0; i < 17; ++i) out << chunk;
  }
  EXPECT_FALSE(ReadParamFileBytes(longLine, bytes, error));
  EXPECT_TRUE(error.contains("long.qsp")) << error.toStdString();
  EXPECT_TRUE(bytes.empty());
}

TEST_F(ParamFiles, FirstLinesPastTheLimitAreTooLargeAndReadNoFurther) {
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
  // The result converts to bool for callers that just need success; Status tells why a read gave
  // nothing.
  TParamFileRead read = ReadParamFileBytes(largest, bytes, error);
  EXPECT_EQ(read.Status, TParamFileRead::Read);
  EXPECT_TRUE(read);
  // The "more" line is not in the count: the limit applies to the first two lines, not to the
  // file.
  EXPECT_EQ(bytes.size(), kParamTextLimit);

  // One byte more: too large, and told apart from other failures.
  error.clear();
  read = ReadParamFileBytes(fileOf("over.qsp", kParamTextLimit + 1, ""), bytes, error);
  EXPECT_EQ(read.Status, TParamFileRead::TooLarge);
  EXPECT_FALSE(read);
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(error.contains("over.qsp")) << error.toStdString();
  EXPECT_EQ(ReadParamFileBytes(Path("missing.qsp"), bytes, error).Status, TParamFileRead::Failed);

  // A file of a terabyte without a line end: refused after reading one byte
  // past the limit.
  const std::string sparse = Path("sparse.qsp");
  WriteFile(sparse, "MinSize=1:0");
  // Growing the file with truncate adds a hole that reads as zero bytes, so a terabyte (2^40
  // bytes) needs almost no disk space on file systems with sparse files.
  ASSERT_EQ(::truncate(sparse.c_str(), off_t(1) << 40), 0);
  const uint64_t before = BytesReadSoFar();
  EXPECT_EQ(ReadParamFileBytes(sparse, bytes, error).Status, TParamFileRead::TooLarge);
  const uint64_t readBytes = BytesReadSoFar() - before;
  // The reader has to see one byte past the limit to know that the lines are too long, so fewer
  // bytes would mean it did not really look.
  EXPECT_GE(readBytes, kParamTextLimit + 1);
  EXPECT_LT(readBytes, kParamTextLimit + 1 + 4096) << "only the /proc/self/io reading itself may add";
}

