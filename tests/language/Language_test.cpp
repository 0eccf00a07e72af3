// Language files: line rules, the folder of files, lookup and the combo box.
#include "language/Language.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;
using Items = std::vector<std::pair<std::string, std::string>>;

// These tests pin down how language files are read, by writing exact bytes into a temporary
// folder, loading them through TLang or TLangList and comparing the resulting texts. ItemsOf turns
// a loaded file into name and value pairs in file order, so duplicates and order count in a
// comparison. Files have to be in place before the TLang or TLangList is built, because the
// constructor does the reading. Afterwards a test changes CurrentLanguage, and the next lookup
// follows it. FakeCombo takes the place of the combo box and records the entries, the selection
// and the number of clears.
Items ItemsOf(const TLang& lang) {
  Items out;
  for (const TLangItem& item : lang.Items) out.emplace_back(item.Name, item.Value);
  return out;
}

// Creates the file or replaces its whole content. A failed ASSERT leaves just this helper, not the
// calling test, so the test runs on with the failure already recorded.
void WriteBytes(const std::string& path, const std::string& bytes) {
  QFile f(QFile::decodeName(path.c_str()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
  ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
            static_cast<qint64>(bytes.size()));
}

// Records what the language list does to the combo box.
class FakeCombo : public TLanguageCombo {
 public:
  // Drops the selection along with the items, so a selected value of -1 after a fill means that no
  // entry was picked since the last clear.
  void Clear() override {
    items.clear();
    selected = -1;
    ++clears;
  }
  void AddItem(const QString& text) override { items.push_back(text); }
  int Count() const override { return static_cast<int>(items.size()); }
  QString ItemText(int index) const override { return items.at(static_cast<size_t>(index)); }
  // An index outside the current items fails the test, -1 included. The list must therefore add
  // its items before selecting, and must make no call at all when the current language is not
  // among them.
  void SelectIndex(int index) override {
    ASSERT_GE(index, 0);
    ASSERT_LT(index, Count());
    selected = index;
  }

  std::vector<QString> items;
  int selected = -1;
  int clears = 0;
};

TEST(SplitLangLine, SplitsAtTheFirstEqualsSignOnly) {
  // The last row needs the s suffix: its length comes from the literal, so the zero byte and the x
  // after it stay in the string. Without the suffix the text would end at the zero byte.
  struct Case {
    std::string line;
    std::string name, value;
  } cases[] = {
      {"Find=Search!", "Find", "Search!"},
      {"Find =Search", "Find ", "Search"},  // blank before '=' belongs to the key
      {"Find= Search", "Find", " Search"},  // blank after '=' belongs to the value
      {"a=b=c", "a", "b=c"},
      {"Key=", "Key", ""},
      {"Key only", "Key only", ""},
      {"=value", "", "value"},
      {"=", "", ""},
      {"", "", ""},
      {"k=v;not a comment", "k", "v;not a comment"},
      {"k=\x01\xff\0x"s, "k", "\x01\xff\0x"s},
  };
  for (const Case& c : cases) {
    // Splitting alone trims nothing and knows no comments: blanks around '=' and a ';' in the
    // value come through unchanged. Those rules belong to loading a whole file.
    const TLangItem item = SplitLangLine(c.line);
    EXPECT_EQ(item.Name, c.name) << c.line;
    EXPECT_EQ(item.Value, c.value) << c.line;
  }
}

class LanguageFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
  // Each call overwrites the same t.qln, so a test can load many contents in turn, one file at a
  // time.
  TLang Load(const std::string& bytes) {
    const std::string path = Path("t.qln");
    WriteBytes(path, bytes);
    return TLang(path);
  }
  QTemporaryDir dir_;
};

TEST_F(LanguageFileTest, ReadsLinesByTheByteRules) {
  // Some literals are split in two because a hex escape swallows every hex digit after it: "\x7fa"
  // would be one escape, while "\x7f" "a" is the byte 0x7F and then the letter. "\0" "2" is split
  // likewise, since \02 is a single octal escape.
  struct Case {
    const char* what;
    std::string bytes;
    Items expected;
  } cases[] = {
      {"plain", "Find=Search\n", {{"Find", "Search"}}},
      {"empty file", "", {}},
      {"blank lines only", "\n\n   \n\t\r\n\x01\n", {}},
      {"blanks and tabs trimmed", "  \tFind=Search \t\n", {{"Find", "Search"}}},
      {"control bytes trimmed", "\x01\x1f" "a=1\x02\x20\n", {{"a", "1"}}},
      {"inner bytes kept", "a=1\t \x01" "2\n", {{"a", "1\t \x01" "2"}}},
      {"DEL and high bytes are not blanks", "\x7f" "a=1\xa0\n", {{"\x7f" "a", "1\xa0"}}},
      {"blank around '='", "Find =x\nFind= y\n", {{"Find ", "x"}, {"Find", " y"}}},
      {"comments", "; Find=x\n  ;indented\n;\nFind=a;b\n", {{"Find", "a;b"}}},
      {"key only and empty value", "Lonely\nEmpty=\n", {{"Lonely", ""}, {"Empty", ""}}},
      {"no final newline", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
      {"CR LF", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
      {"lone CR inside a line", "a=x\ry\nb=2", {{"a", "xy"}, {"b", "2"}}},
      {"CR CR LF", "a=1\r\r\nb=2", {{"a", "1"}, {"b", "2"}}},
      {"LF CR", "a=1\n\rb=2\n\r", {{"a", "1"}, {"b", "2"}}},
      {"old Mac line ends join", "a=1\rb=2\r", {{"a", "1b=2"}}},
      {"Ctrl-Z ends the file", "a=1\nb=2\x1a\nc=3\n", {{"a", "1"}, {"b", "2"}}},
      {"Ctrl-Z inside a line", "a=1\x1a" "b=2\n", {{"a", "1"}}},
      {"Ctrl-Z first", "\x1a" "a=1\n", {}},
      {"NUL bytes are data", "a\0b=1\0"s "2\n", {{"a\0b"s, "1\0" "2"s}}},
      {"byte order mark ignored", "\xEF\xBB\xBF" "Language=English\n", {{"Language", "English"}}},
      {"byte order mark only at the start", "a=1\n\xEF\xBB\xBF" "b=2\n", {{"a", "1"}, {"\xEF\xBB\xBF" "b", "2"}}},
      {"duplicates all kept", "k=1\nk=2\n", {{"k", "1"}, {"k", "2"}}},
  };
  for (const Case& c : cases) {
    // The rows fix the order of the steps. A line is cut at LF, CR bytes vanish wherever they
    // stand, and then bytes up to 0x20 are trimmed at both ends. So "a=x\ry" gives the value "xy",
    // and "a=1\rb=2\r" is one line with the value "1b=2". Byte 0x1A ends the file even in the
    // middle of a line, keeping what came before it.
    EXPECT_EQ(ItemsOf(Load(c.bytes)), c.expected) << c.what;
  }
}

TEST_F(LanguageFileTest, LookupFindsTheFirstExactKey) {
  // Two lines share the key Find, and two more differ from it by case or by a trailing blank. This
  // shows that keys are compared byte for byte and that the earliest match wins.
  const TLang lang = Load("Find=first\nfind=lower\nFind=second\nFind =blank\nEmpty=\nLonely\n");
  EXPECT_EQ(lang.GetValue("Find"), "first");
  EXPECT_EQ(lang.GetValue("find"), "lower");
  EXPECT_EQ(lang.GetValue("FIND"), kKeyMissing);
  EXPECT_EQ(lang.GetValue("Find "), "blank");
  EXPECT_EQ(lang.GetValue("Empty"), "");  // an empty text, not a sentinel
  EXPECT_EQ(lang.GetValue("Lonely"), "");
  EXPECT_EQ(lang.GetValue("Missing"), kKeyMissing);
  // No line here begins with '=', so no item has an empty name and the empty key counts as
  // missing.
  EXPECT_EQ(lang.GetValue(""), kKeyMissing);
  // The two sentinels differ just in their outer signs, minus for a missing key and plus for a
  // missing language, so a text on screen tells which lookup failed.
  EXPECT_EQ(kKeyMissing, "-" + std::string(8, '?') + "-");
  EXPECT_EQ(kNoLanguage, "+" + std::string(8, '?') + "+");
}

TEST_F(LanguageFileTest, HugeLineAndBinaryJunkAreRead) {
  // The long line takes 524288 bytes of value and the junk adds 200000, which together stay below
  // the 1 MB limit on file size.
  std::string bytes = "Big=" + std::string(1 << 19, 'x') + "\n";
  // Every byte value except Ctrl-Z, in a scrambled but fixed order.
  unsigned state = 12345;
  for (int i = 0; i < 200000; ++i) {
    // Unsigned arithmetic wraps around by definition, so the sequence, and with it the file, is
    // the same on every run.
    state = state * 1103515245u + 12345u;
    const char c = static_cast<char>((state >> 16) & 0xff);
    // A byte 0x1A would end the file early and hide the Language line at the end, so 0x1B goes in
    // its place.
    bytes += c == '\x1a' ? '\x1b' : c;
  }
  // The leading newline closes the last junk line. Without it "Language=Junk" would be glued to
  // whatever bytes came before.
  bytes += "\nLanguage=Junk\n";
  const TLang lang = Load(bytes);
  EXPECT_EQ(lang.GetValue("Big").size(), size_t{1} << 19);
  EXPECT_EQ(lang.GetValue("Language"), "Junk");
  for (const TLangItem& item : lang.Items) {
    // LF separates lines and CR is dropped while reading, so neither byte may turn up in an item,
    // whatever the junk holds.
    EXPECT_EQ(item.Name.find('\n'), std::string::npos);
    EXPECT_EQ(item.Value.find('\r'), std::string::npos);
  }
  // Junk that is not valid UTF-8 is shown with replacement characters.
  size_t replaced = 0;
  for (const TLangItem& item : lang.Items) {
    // The sizes are passed on because names and values may contain zero bytes, at which a
    // conversion from a plain C string would stop.
    const QString shown =
        QString::fromUtf8(item.Name.data(), static_cast<qsizetype>(item.Name.size())) +
        QString::fromUtf8(item.Value.data(), static_cast<qsizetype>(item.Value.size()));
    if (shown.contains(QChar(0xFFFD))) ++replaced;
  }
  EXPECT_GT(replaced, 0u);
}

TEST_F(LanguageFileTest, FilesThatCannotBeReadThrowNamingTheFile) {
  const std::string dangling = Path("dangling.qln");
  ASSERT_EQ(::symlink("/nonexistent/file.qln", dangling.c_str()), 0);
  const std::string loop = Path("loop.qln");
  // A link that points to itself cannot be resolved, so opening it fails although the directory
  // entry exists.
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
  const std::string fifo = Path("fifo.qln");
  // Opening a pipe for reading normally waits for a writer. None ever comes here, so a reader that
  // used a plain blocking open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);  // must not block the open
  const std::string folder = Path("folder.qln");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  for (const std::string& path : {Path("missing.qln"), dangling, loop, fifo, folder}) {
    // All five paths must raise std::runtime_error with the path in its message. An exception of
    // another type passes this handler and fails the test as well.
    try {
      TLang lang(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

TEST_F(LanguageFileTest, FilesPastTheSizeLimitAreRefused) {
  const std::string head = "Language=Big\n;";
  const std::string tail = "\nFind=Search\n";
  // Builds a file of exactly the given size. The head ends in ';', so the padding is one long
  // comment line, and Find follows it, which proves that the file is read to its last line. The
  // size must be at least 27, the 14 bytes of head plus the 13 of tail, or the unsigned
  // subtraction wraps around.
  const auto fileOf = [&](size_t size) { return head + std::string(size - head.size() - tail.size(), 'c') + tail; };
  // The largest file read, and one byte more.
  EXPECT_EQ(Load(fileOf(kLanguageFileLimit)).GetValue("Find"), "Search");
  try {
    // The limit itself is still accepted, as the check above shows; one more byte is refused.
    Load(fileOf(kLanguageFileLimit + 1));
    ADD_FAILURE() << "no error for a file past the limit";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(Path("t.qln")), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("larger than 1 MB"), std::string::npos) << e.what();
  }
  // A sparse file of a terabyte is refused after reading one byte past the
  // limit, without taking memory for its whole size.
  const std::string sparse = Path("sparse.qln");
  WriteBytes(sparse, "Language=Sparse\n");
  // Extending a file with truncate leaves a hole: its size becomes 2^40 bytes while hardly any
  // disk space is used.
  ASSERT_EQ(::truncate(sparse.c_str(), off_t(1) << 40), 0);
  const uint64_t before = BytesReadSoFar();
  EXPECT_THROW(TLang{sparse}, std::runtime_error);
  const uint64_t readBytes = BytesReadSoFar() - before;
  // The lower bound shows that the file was refused after reading up to the limit and one byte
  // beyond, not from its reported size.
  EXPECT_GE(readBytes, kLanguageFileLimit + 1);
  EXPECT_LT(readBytes, kLanguageFileLimit + 1 + 4096) << "only the /proc/self/io reading itself may add";
}

TEST_F(LanguageFileTest, SymlinkToAFileIsRead) {
  // The target has no .qln ending. TLang takes the path it is given; the ending matters when a
  // folder is searched.
  WriteBytes(Path("real"), "Language=Linked\n");
  ASSERT_EQ(::symlink(Path("real").c_str(), Path("link.qln").c_str()), 0);
  EXPECT_EQ(TLang(Path("link.qln")).GetValue("Language"), "Linked");
}

// A language folder in a temporary directory and a clean settings store.
class LangListTest : public ::testing::Test {
 protected:
  // folder_ ends in a slash because the tests form paths by appending the bare file name. If the
  // temporary folder could not be made, the failed ASSERT keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString() + "/";
  }
  void Write(const std::string& name, const std::string& bytes) { WriteBytes(folder_ + name, bytes); }
  // Gives the languages in the order of Langs, which is the order of loading and not the sorted
  // order of the combo box.
  static std::vector<QString> Names(const TLangList& list) {
    std::vector<QString> out;
    for (const auto& lang : list.Langs) out.push_back(QString::fromStdString(lang->GetValue("Language")));
    return out;
  }

  QTemporaryDir dir_;
  std::string folder_;
};

TEST_F(LangListTest, LoadsMatchingFilesInBytewiseNameOrder) {
  Write("b.qln", "Language=b\n");
  Write("a.qln", "Language=a\n");
  Write("C.QLN", "Language=C upper\n");
  Write("d.Qln", "Language=d mixed\n");
  Write(".qln", "Language=dot only\n");
  Write("notes.txt", "Language=not a language\n");
  Write("e.qln.bak", "Language=backup\n");
  Write("qln", "Language=no dot\n");
  Write("\xff.qln", "Language=high byte name\n");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder_ + "x.qln")));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder_ + "real dir")));
  // A folder, or a link to one, whose name ends in .qln is passed over silently. It must not
  // appear in SkippedFiles or Problems, although TLang throws when handed a folder directly.
  ASSERT_EQ(::symlink((folder_ + "real dir").c_str(), (folder_ + "dirlink.qln").c_str()), 0);
  ASSERT_EQ(::symlink((folder_ + "a.qln").c_str(), (folder_ + "link.qln").c_str()), 0);

  FakeCombo combo;
  TLangList list(folder_, "English", &combo);
  // File names decide this order, by byte value: '.' is 0x2E, 'C' is 0x43, 'a' is 0x61. So ".qln"
  // comes first and "C.QLN" precedes "a.qln". The second "a" is link.qln, which leads to a.qln.
  EXPECT_EQ(Names(list), (std::vector<QString>{"dot only", "C upper", "a", "b", "d mixed", "a",
                                               "high byte name"}));
  EXPECT_TRUE(list.SkippedFiles.empty());
  EXPECT_TRUE(list.Problems.empty());
  // The box lists them by name.
  EXPECT_EQ(combo.items, (std::vector<QString>{"a", "a", "b", "C upper", "d mixed", "dot only", "high byte name"}));
}

TEST_F(LangListTest, MissingOrEmptyFolderGivesNoLanguagesAndNoProblem) {
  const std::string empty = folder_ + "empty/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(empty)));
  Write("plain file", "x");
  for (const std::string& folder : {folder_ + "missing/", empty, folder_ + "plain file/"}) {
    FakeCombo combo;
    // The old entry must be gone afterwards, so the box is cleared even when no language was
    // found.
    combo.items = {"stale"};
    TLangList list(folder, "English", &combo);
    EXPECT_TRUE(list.Langs.empty()) << folder;
    EXPECT_TRUE(list.Problems.empty()) << folder;
    EXPECT_TRUE(combo.items.empty()) << folder;
    EXPECT_EQ(combo.selected, -1);
    // The name handed in is kept although no file carries it; lookups then give the kNoLanguage
    // text, even for the key Language.
    EXPECT_EQ(list.CurrentLanguage, "English");
    EXPECT_EQ(list.GetText("Find"), QString::fromLatin1(kNoLanguage.data(), kNoLanguage.size()));
    EXPECT_EQ(list.GetTextBytes("Language"), kNoLanguage);
  }
}

TEST_F(LangListTest, FolderWithoutTrailingSlashWorks) {
  Write("e.qln", "Language=English\nFind=Search\n");
  TLangList list(dir_.path().toStdString(), "English", nullptr);
  EXPECT_EQ(list.GetText("Find"), "Search");
}

TEST_F(LangListTest, CurrentLanguageIsTheNameHandedIn) {
  Write("en.qln", "Language=English\nFind=Search\n");
  Write("ru.qln", "Language=Русский\nFind=Поиск!\n");
  {
    FakeCombo combo;
    TLangList list(folder_, "English", &combo);
    EXPECT_EQ(list.CurrentLanguage, "English");
    EXPECT_EQ(combo.selected, 0);
    EXPECT_EQ(list.GetText("Find"), "Search");
  }
  {
    FakeCombo combo;
    TLangList list(folder_, "Русский", &combo);
    EXPECT_EQ(combo.selected, 1);
    EXPECT_EQ(combo.ItemText(combo.selected), "Русский");
    EXPECT_EQ(list.GetText("Find"), "Поиск!");
    // The combo box's change handler switches the language; the next
    // lookup uses it.
    list.CurrentLanguage = list.LanguageNameAt(0);
    EXPECT_EQ(list.GetText("Find"), "Search");
  }
  // Names are compared case-sensitively: "english" names no file.
  {
    FakeCombo combo;
    TLangList list(folder_, "english", &combo);
    // An unknown name leaves nothing selected, while both languages are still offered in the box.
    EXPECT_EQ(combo.selected, -1);
    EXPECT_EQ(combo.items.size(), 2u);
    EXPECT_EQ(list.GetTextBytes("Find"), kNoLanguage);
  }
  // An empty name names no file either.
  EXPECT_EQ(TLangList(folder_, "", nullptr).GetTextBytes("Find"), kNoLanguage);
  EXPECT_TRUE(TLangList(folder_, "", nullptr).Problems.empty());
}

TEST_F(LangListTest, FileTooLargeIsSkippedLikeAnUnreadableOne) {
  // Find stands well within the limit, yet nothing of the file may be used. As big.qln sorts
  // before small.qln, its text would win if the start of the file were kept.
  Write("big.qln", "Language=English\nFind=from big\n" + std::string(kLanguageFileLimit, ';') + "\n");
  Write("small.qln", "Language=English\nFind=from small\n");
  FakeCombo combo;
  TLangList list(folder_, "English", &combo);
  EXPECT_EQ(list.SkippedFiles, std::vector<std::string>{folder_ + "big.qln"});
  ASSERT_EQ(list.Problems.size(), 1u);
  EXPECT_TRUE(list.Problems[0].contains("big.qln")) << list.Problems[0].toStdString();
  EXPECT_EQ(combo.items, std::vector<QString>{"English"});
  EXPECT_EQ(list.GetText("Find"), "from small");
}

TEST_F(LangListTest, FirstFileOfTheSameNameIsTheOneConsulted) {
  Write("a.qln", "Language=English\nFind=from a\n");
  Write("b.qln", "Language=English\nFind=from b\nHelp=only in b\n");
  FakeCombo combo;
  TLangList list(folder_, "English", &combo);
  EXPECT_EQ(combo.items, (std::vector<QString>{"English", "English"}));
  EXPECT_EQ(combo.selected, 0);
  EXPECT_EQ(list.GetText("Find"), "from a");
  // The search stays within the first file of that name. A key missing there is missing, even
  // though b.qln has it.
  EXPECT_EQ(list.GetTextBytes("Help"), kKeyMissing);
}

TEST_F(LangListTest, FileWithoutLanguageLineIsListedAsMissingAndCanBePicked) {
  Write("a.qln", "Language=English\nFind=Search\n");
  Write("b.qln", "Find=nameless\n");
  FakeCombo combo;
  // With no Language line, the name of b.qln is the kKeyMissing text itself. Setting
  // CurrentLanguage to that text finds the file like any other name.
  TLangList list(folder_, "English", &combo);
  const QString missing = QString::fromLatin1(kKeyMissing.data(), kKeyMissing.size());
  EXPECT_EQ(combo.items, (std::vector<QString>{"English", missing}));
  EXPECT_EQ(combo.selected, 0);
  list.CurrentLanguage = list.LanguageNameAt(1);
  EXPECT_EQ(list.GetText("Find"), "nameless");
  // An index past either end gives an empty name instead of an error.
  EXPECT_EQ(list.LanguageNameAt(2), "");
  EXPECT_EQ(list.LanguageNameAt(-1), "");
}

TEST_F(LangListTest, UnreadableFilesAreSkippedAndReported) {
  Write("a.qln", "Language=English\nFind=Search\n");
  ASSERT_EQ(::symlink("/nonexistent/x.qln", (folder_ + "bad.qln").c_str()), 0);
  ASSERT_EQ(::symlink((folder_ + "loop.qln").c_str(), (folder_ + "loop.qln").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder_ + "pipe.qln").c_str(), 0644), 0);
  Write("z.qln", "Language=Last\n");

  FakeCombo combo;
  TLangList list(folder_, "English", &combo);
  // One unreadable entry does not stop the loading: z.qln comes after all three bad ones and is
  // still listed.
  EXPECT_EQ(Names(list), (std::vector<QString>{"English", "Last"}));
  EXPECT_EQ(list.SkippedFiles,
            (std::vector<std::string>{folder_ + "bad.qln", folder_ + "loop.qln", folder_ + "pipe.qln"}));
  ASSERT_EQ(list.Problems.size(), 3u);
  // Problems runs parallel to SkippedFiles: the message at each index names the file at the same
  // index.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(list.Problems[i].contains(QString::fromStdString(list.SkippedFiles[i])))
        << list.Problems[i].toStdString();
  EXPECT_EQ(combo.selected, 0);
  EXPECT_EQ(list.GetText("Find"), "Search");
}

TEST_F(LangListTest, TextsAreShownAsUtf8AndNamesMatchByBytes) {
  // A language whose name and texts are not valid UTF-8.
  Write("odd.qln", "Language=Odd\xff\nFind=bad \xc3(\nGood=caf\xc3\xa9\n");
  FakeCombo combo;
  TLangList list(folder_, "English", &combo);
  ASSERT_EQ(combo.items.size(), 1u);
  EXPECT_EQ(combo.items[0], QString("Odd") + QChar(0xFFFD));
  EXPECT_EQ(combo.selected, -1);

  list.CurrentLanguage = list.LanguageNameAt(0);
  // LanguageNameAt returns the raw bytes of the name, which is what makes this language
  // selectable.
  EXPECT_EQ(list.CurrentLanguage, "Odd\xff");
  EXPECT_EQ(list.GetTextBytes("Find"), "bad \xc3(");
  // 0xC3 announces a two-byte character, but '(' cannot continue it. The lone byte becomes one
  // replacement character and the '(' survives.
  EXPECT_EQ(list.GetText("Find"), QString("bad ") + QChar(0xFFFD) + "(");
  EXPECT_EQ(list.GetText("Good"), QString("caf") + QChar(0xE9));

  // The decoded item text does not name the language.
  list.CurrentLanguage = combo.items[0].toStdString();
  // Decoding loses the original byte: the item text turns back into "Odd" with the three bytes of
  // U+FFFD, which does not equal "Odd\xff".
  EXPECT_EQ(list.GetTextBytes("Find"), kNoLanguage);
}

TEST_F(LangListTest, FillComboClearsAndReselects) {
  Write("a.qln", "Language=English\n");
  Write("b.qln", "Language=Deutsch\n");
  TLangList list(folder_, "English", nullptr);
  FakeCombo combo;
  combo.items = {"old"};
  // The language is set before the box is filled, because FillCombo selects the entry of the
  // current language.
  list.CurrentLanguage = "Deutsch";
  list.FillCombo(combo);
  EXPECT_EQ(combo.clears, 1);
  // Listed by their own names.
  EXPECT_EQ(combo.items, (std::vector<QString>{"Deutsch", "English"}));
  // Deutsch is loaded second but sorted first. Selecting by its place in Langs would give 1.
  EXPECT_EQ(combo.selected, 0);
}

TEST(LanguageFolder, BesideTheExecutableThenTheInstalledDataFolder) {
  QTemporaryDir root;
  const std::string prefix = root.path().toStdString();
  const std::string bin = prefix + "/bin";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bin)));
  // Neither exists: the one beside the executable.
  EXPECT_EQ(LanguageFolderFor(bin), bin + "/Language/");
  // A trailing slash on the folder handed in must not be doubled in the result.
  EXPECT_EQ(LanguageFolderFor(bin + "/"), bin + "/Language/");
  // A file named Language is no folder.
  WriteBytes(bin + "/Language", "");
  const std::string installed = prefix + "/share/quillmere/Language/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(installed)));
  EXPECT_EQ(LanguageFolderFor(bin), installed);
  // A folder beside the executable wins.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(bin + "/Language")));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bin + "/Language")));
  EXPECT_EQ(LanguageFolderFor(bin), bin + "/Language/");
}

TEST(LanguageFolder, OfThisExecutableEndsWithTheFolderName) {
  const std::string folder = LanguageFolder();
  ASSERT_FALSE(folder.empty());
  // The path is absolute, so it does not depend on the working directory.
  EXPECT_EQ(folder.front(), '/');
  EXPECT_TRUE(folder.ends_with("/Language/")) << folder;
}

}  // namespace
