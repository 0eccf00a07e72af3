// quillmere-find end to end: the report on fixture trees, options, errors,
// and Ctrl-C.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "../search/SearchTestSupport.h"
#include "diverse/Diverse.h"
#include "results/ResultJson.h"
#include "support/TestFiles.h"
#include "support/IdentityFields.h"

namespace {

struct TRun {
  int Status = -1;
  std::string Out, Err;
};

// The build folder is QUILLMERE_BUILD_DIR, else the parent of tests/.
QString Program() {
  QByteArray dir = qgetenv("QUILLMERE_BUILD_DIR");
  // Without the variable, the test program is taken to lie in a folder directly below the one that
  // holds quillmere-find.
  if (dir.isEmpty()) return QCoreApplication::applicationDirPath() + "/../quillmere-find";
  return QString::fromLocal8Bit(dir) + "/quillmere-find";
}

// Runs the real program to its end and collects what it wrote. With stdoutFile set, the output
// goes there and Out stays empty; folder sets where relative FOLDER arguments start. The checks
// are EXPECT, since ASSERT cannot be used in a function that returns a value.
TRun RunFind(const QStringList& args, const QString& stdoutFile = {}, const QString& folder = {}) {
  QProcess process;
  if (!stdoutFile.isEmpty()) process.setStandardOutputFile(stdoutFile);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(Program(), args);
  EXPECT_TRUE(process.waitForStarted(30000));
  EXPECT_TRUE(process.waitForFinished(120000));
  TRun run;
  // A program killed by a signal has no exit code of its own, so this keeps a crash from being
  // read as a status.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  run.Status = process.exitCode();
  run.Out = process.readAllStandardOutput().toStdString();
  run.Err = process.readAllStandardError().toStdString();
  return run;
}

// Takes the bytes as UTF-8, so a name with other bytes does not survive the trip. Such files are
// reached through a folder that holds them, or their names are written by bash.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A report's groups: size line and the set of its paths, in report order.
std::vector<std::pair<std::string, std::set<std::string>>> Parse(const std::string& out) {
  std::vector<std::pair<std::string, std::set<std::string>>> groups;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    EXPECT_NE(end, std::string::npos) << "last line without LF";
    if (end == std::string::npos) break;
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    // Two blanks mark a file line, and anything else opens a group. This holds only because the
    // report escapes newlines: a raw one in a name would split it into lines that look like
    // entries of their own.
    if (line.rfind("  ", 0) == 0) {
      EXPECT_FALSE(groups.empty());
      // The set makes the comparison independent of the order inside a group, which the walk
      // decides. It also merges a path listed twice, so a test that cares about repeats has to
      // count lines.
      if (!groups.empty()) groups.back().second.insert(line.substr(2));
    } else {
      groups.push_back({line, {}});
    }
  }
  return groups;
}

TEST(QuillmereFind, ReportLargestFirst) {
  TTree tree;
  tree.Sparse("big1", 1048576);
  tree.Folder("sub");
  tree.Sparse("sub/big2", 1048576);
  tree.File("h1", "hello");
  tree.File("sub/h2", "hello");
  tree.File("sub/deeper/h3", "hello");
  tree.File("e1", "");
  tree.File("sub/e2", "");
  // Both are 14 bytes long and differ only in the last one, so comparing sizes alone would wrongly
  // make them a group.
  tree.File("x", "12345678901234");
  tree.File("y", "12345678901235");
  std::string root = tree.Root();
  root.pop_back();  // no trailing slash: one is added
  TRun run = RunFind({Q(root)});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out.find('\r'), std::string::npos);
  auto groups = Parse(run.Out);
  const std::string r = tree.Root();
  // Groups run from the largest size to the smallest, empty files included. The size line divides
  // its digits by blanks in groups of three.
  decltype(groups) expected = {
      {"1 048 576", {r + "big1", r + "sub/big2"}},
      {"5", {r + "h1", r + "sub/h2", r + "sub/deeper/h3"}},
      {"0", {r + "e1", r + "sub/e2"}},
  };
  EXPECT_EQ(groups, expected);
}

TEST(QuillmereFind, OddNamesEscapedSoNoLineIsForged) {
  TTree tree;
  // A folder named "x", newline, two blanks, holding etc/passwd.
  const std::string forged = "x\n  /etc/passwd", bad = "bad\xff\xfe>%", back = "C:\\x41";
  tree.File(forged, "same");
  tree.File(bad, "same");
  tree.File(back, "same");
  TRun run = RunFind({Q(tree.Root())});
  EXPECT_EQ(run.Status, 0);
  auto groups = Parse(run.Out);
  // The name C:\x41 has its backslash doubled, and \xff\xfe are shown as escapes, while printable
  // signs such as > and % stay.
  decltype(groups) expected = {{"4", {tree.Path("x\\x0A  /etc/passwd"), tree.Path("bad\\xFF\\xFE>%"),
                                      tree.Path("C:\\\\x41")}}};
  EXPECT_EQ(groups, expected) << run.Out;
  // Searches the raw output, before any parsing: this line would appear if the newline in the
  // folder name were printed as it is.
  EXPECT_EQ(run.Out.find("\n  /etc/passwd\n"), std::string::npos) << run.Out;
}

// The report as NUL-ended names: groups of paths, in report order.
std::vector<std::vector<std::string>> ParseNull(const std::string& out) {
  // Starts with one open group. A name is added to the last group, and an empty name closes it by
  // opening the next, so a complete report leaves one empty group at the end, which is removed.
  // For "a", "b" and an empty name the groups are {a, b} and {}, and {a, b} is returned; empty
  // output gives no groups.
  std::vector<std::vector<std::string>> groups(1);
  size_t pos = 0;
  while (pos < out.size()) {
    const size_t end = out.find('\0', pos);
    EXPECT_NE(end, std::string::npos) << "last name without NUL";
    if (end == std::string::npos) break;
    if (end == pos) groups.emplace_back();
    else groups.back().push_back(out.substr(pos, end - pos));
    pos = end + 1;
  }
  EXPECT_TRUE(groups.back().empty()) << "last group not ended";
  groups.pop_back();
  return groups;
}

TEST(QuillmereFind, NullEndsNamesAndGroups) {
  TTree tree;
  const std::string forged = "x\n  /etc/passwd";
  tree.File(forged, "same");
  tree.File("bad\xff", "same");
  tree.File("big1", "bigger");
  tree.File("big2", "bigger");
  for (const char* option : {"-0", "--null"}) {
    TRun run = RunFind({option, Q(tree.Root())});
    EXPECT_EQ(run.Status, 0);
    auto groups = ParseNull(run.Out);
    ASSERT_EQ(groups.size(), 2u) << run.Out;
    // "bigger" has 6 bytes and "same" has 4, so the order of the groups is fixed. Inside a group
    // it is not, hence the sets.
    EXPECT_EQ(std::set<std::string>(groups[0].begin(), groups[0].end()),
              (std::set<std::string>{tree.Path("big1"), tree.Path("big2")}));
    EXPECT_EQ(std::set<std::string>(groups[1].begin(), groups[1].end()),
              (std::set<std::string>{tree.Path(forged), tree.Path("bad\xff")}));
  }
}

TEST(QuillmereFind, JsonKeepsEveryPathAndWhatTheSearchSaw) {
  TTree tree;
  // Characters that JSON has to escape, bytes it cannot hold as text, and a control byte: each
  // must come back as the exact path.
  const std::string names[] = {"x\n  /etc/passwd", "bad\xff\xfe", "quote\"back\\slash", "Привет", "\x1b[31mred"};
  for (const std::string& name : names) tree.File(name, "same");
  tree.File("lone", "other");
  TRun run = RunFind({"--json", "--min-size", "1", Q(tree.Root())});
  EXPECT_EQ(run.Status, 0) << run.Err;
  TSavedResult result;
  ASSERT_NO_THROW(result = ParseResultJson(run.Out)) << run.Out;
  EXPECT_EQ(result.Program, "quillmere-find 1.2");
  EXPECT_EQ(result.Folders, std::vector<std::string>{tree.Root()});
  EXPECT_EQ(result.MinSize, 1);
  EXPECT_TRUE(result.Unreadable.empty());
  ASSERT_EQ(result.Groups.size(), 1u);
  EXPECT_EQ(result.Groups[0].Size, 4);
  std::set<std::string> paths;
  for (const TSavedFile& file : result.Groups[0].Files) {
    paths.insert(file.Path);
    struct stat st;
    // The path read from the JSON must open the real file, which fails if a single byte was
    // changed. lstat looks at the entry itself and does not follow a link.
    ASSERT_EQ(::lstat(file.Path.c_str(), &st), 0) << file.Path;
    // Nothing touches the files between the run and this call, so the identity the search recorded
    // must equal the present one.
    EXPECT_EQ(Fields(SavedIdentity(file)), Fields(IdentityOf(st))) << file.Path;
  }
  std::set<std::string> expected;
  for (const std::string& name : names) expected.insert(tree.Path(name));
  EXPECT_EQ(paths, expected);
}

// The text report with each group's file lines sorted: the order inside a
// group follows the walk, which the file system decides.
std::string Sorted(const std::string& text) {
  std::string sorted;
  std::vector<std::string> files;
  // Writes out the file lines gathered for the group so far, sorted by bytes. It is called when
  // the next size line comes and once more at the end, as no size line follows the last group.
  const auto flush = [&] {
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) sorted += file + "\n";
    files.clear();
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // Accepts a last line without a newline, so that a cut-off report still shows up whole in the
    // failure message. The line then gains a newline in the result.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("  ", 0) == 0) {
      files.push_back(line);
    } else {
      flush();
      sorted += line + "\n";
    }
  }
  flush();
  return sorted;
}

// The NUL-separated report as a sorted text report: each group on a line
// "group", then its names escaped, sorted.
std::string SortedNull(const std::string& out) {
  std::string text;
  for (const auto& group : ParseNull(out)) {
    text += "group\n";
    // Escaping the raw names here lets the expected texts be written as for the text report. The
    // word "group" stands where the size would be, as the NUL form carries no sizes.
    for (const std::string& path : group) text += "  " + EscapePath(path, TBackslashes::Always) + "\n";
  }
  return Sorted(text);
}

// The fixture of the command-line table: three groups and a lone file,
// odd names among them. From its root, "." as FOLDER.
//   3 000 bytes: big1, sub/big2
//   5 bytes:     h1, "x\n  /etc/passwd", sub/bad\xFF
//   0 bytes:     e1, sub/e2
void MakeTableTree(TTree& tree) {
  // Files are grouped by content, so what matters is that each group shares one text and that
  // "lone" shares its text with none. A new file with one of these contents changes the expected
  // figures of each test that uses this tree.
  tree.File("big1", std::string(3000, 'x'));
  tree.File("sub/big2", std::string(3000, 'x'));
  tree.File("h1", "hello");
  tree.File("x\n  /etc/passwd", "hello");
  tree.File("sub/bad\xff", "hello");
  tree.File("e1", "");
  tree.File("sub/e2", "");
  tree.File("lone", "only one of its kind");
}

TEST(QuillmereFind, CommandLineTable) {
  TTree tree;
  MakeTableTree(tree);
  // File lines stand in byte order, as Sorted leaves them: "./h1" before "./sub" before "./x".
  // Groups stay in report order, which Sorted does not change.
  const std::string all =
      "3 000\n  ./big1\n  ./sub/big2\n"
      "5\n  ./h1\n  ./sub/bad\\xFF\n  ./x\\x0A  /etc/passwd\n"
      "0\n  ./e1\n  ./sub/e2\n";
  const std::string sizes =
      "3 000\n  3000\t./big1\n  3000\t./sub/big2\n"
      "5\n  5\t./h1\n  5\t./sub/bad\\xFF\n  5\t./x\\x0A  /etc/passwd\n"
      "0\n  0\t./e1\n  0\t./sub/e2\n";
  // 2 + 3 + 2 files, and 3000 x 1 + 5 x 2 + 0 x 1 = 3010 bytes.
  const std::string summary = "3 groups, 7 files, 3010 bytes to free\n";
  const std::string missing = "quillmere-find: cannot read missing/: No such file or directory\n";
  // Text and Null put the files of each group in order first. Exact compares byte for byte and
  // suits output that lists no files.
  enum TForm { Text, Null, Exact };  // how stdout is compared
  struct Case {
    QStringList args;
    int status;
    TForm form;
    std::string out, err;
  };
  // Short options may be joined, and the last of them may take a value: "-mG 1K" is -m with a
  // minimum of 1024, which leaves only the 3000-byte group. With a missing folder the search goes
  // on, the status becomes 1, and the error stands before the summary on stderr. Conflicting or
  // malformed options give status 2.
  const Case cases[] = {
      {{"."}, 0, Text, all, ""},
      {{"-S", "."}, 0, Text, sizes, ""},
      {{"--sizes", "--min-size=1", "."}, 0, Text,
       "3 000\n  3000\t./big1\n  3000\t./sub/big2\n"
       "5\n  5\t./h1\n  5\t./sub/bad\\xFF\n  5\t./x\\x0A  /etc/passwd\n", ""},
      {{"-M", "."}, 0, Text, all, summary},
      {{".", "--summary", "--no-progress"}, 0, Text, all, summary},
      {{"-m", "."}, 0, Exact, summary, ""},
      {{"--summarize", "-q", "."}, 0, Exact, summary, ""},
      {{"-mG", "1K", "."}, 0, Exact, "1 group, 2 files, 3000 bytes to free\n", ""},
      {{"-m", "--min-size", "3001", "."}, 0, Exact, "0 groups, 0 files, 0 bytes to free\n", ""},
      {{"-G", "4k", "."}, 0, Exact, "", ""},
      {{"--min-size", "1T", "."}, 0, Exact, "", ""},
      {{"-0", "."}, 0, Null,
       "group\n  ./big1\n  ./sub/big2\n"
       "group\n  ./h1\n  ./sub/bad\\xFF\n  ./x\\x0A  /etc/passwd\n"
       "group\n  ./e1\n  ./sub/e2\n", ""},
      {{"-0M", "."}, 0, Null,
       "group\n  ./big1\n  ./sub/big2\n"
       "group\n  ./h1\n  ./sub/bad\\xFF\n  ./x\\x0A  /etc/passwd\n"
       "group\n  ./e1\n  ./sub/e2\n", summary},
      {{"-q", "."}, 0, Text, all, ""},
      {{"-M", "missing", "."}, 1, Text, all, missing + summary},
      {{"-m", "missing"}, 1, Exact, "0 groups, 0 files, 0 bytes to free\n", missing},
      {{"-q", "missing"}, 1, Exact, "", missing},
      {{"-v"}, 0, Exact, "quillmere-find 1.2\n", ""},
      // Refused: nothing searched, nothing written but the message.
      {{"-m", "--json", "."}, 2, Exact, "",
       "quillmere-find: options '--summarize' and '--json' cannot be used together: --summarize writes the "
       "summary alone\nTry 'quillmere-find --help' for more information.\n"},
      {{"--json", "-f", "."}, 2, Exact, "",
       "quillmere-find: options '--omit-first' and '--json' cannot be used together: --json always holds every "
       "file of a group\nTry 'quillmere-find --help' for more information.\n"},
      {{"-S", "-0", "."}, 2, Exact, "",
       "quillmere-find: options '--sizes' and '--null' cannot be used together: --null writes names only\n"
       "Try 'quillmere-find --help' for more information.\n"},
      {{"-q", "--progress", "."}, 2, Exact, "",
       "quillmere-find: options '--quiet' and '--progress' cannot be used together\n"
       "Try 'quillmere-find --help' for more information.\n"},
      {{"-qM", "."}, 2, Exact, "",
       "quillmere-find: options '--quiet' and '--summary' cannot be used together: --quiet leaves only errors on "
       "stderr\nTry 'quillmere-find --help' for more information.\n"},
      {{"-G", "1P", "."}, 2, Exact, "",
       "quillmere-find: invalid size '1P' (bytes, or a number followed by K, M, G or T)\n"
       "Try 'quillmere-find --help' for more information.\n"},
      {{"-G"}, 2, Exact, "",
       "quillmere-find: option '-G' needs a SIZE\nTry 'quillmere-find --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.args.join(' ').toStdString();
    // Run from the tree's root, so the paths in the table can start with "./" and need no
    // temporary folder name.
    const TRun run = RunFind(c.args, {}, Q(tree.Root()));
    EXPECT_EQ(run.Status, c.status) << shown << "\n" << run.Err;
    switch (c.form) {
      case Text: EXPECT_EQ(Sorted(run.Out), c.out) << shown; break;
      case Null: EXPECT_EQ(SortedNull(run.Out), c.out) << shown; break;
      case Exact: EXPECT_EQ(run.Out, c.out) << shown; break;
    }
    EXPECT_EQ(run.Err, c.err) << shown;
  }
}

// The table's fixture with hidden entries and a pattern's prey added:
//   3 000 bytes: big1, sub/big2, .cache/big3
//   5 bytes:     h1, h1.tmp, "x\n  /etc/passwd", sub/bad\xFF
//   0 bytes:     e1, sub/e2, sub/.e3
void MakeExclusionTree(TTree& tree) {
  // One file joins each group of the first tree, giving 3 + 4 + 3 = 10 files and 3000 x 2 + 5 x 3
  // = 6015 bytes to free. Two of the new entries are hidden, one by its folder and one by its own
  // name.
  MakeTableTree(tree);
  tree.File(".cache/big3", std::string(3000, 'x'));
  tree.File("h1.tmp", "hello");
  tree.File("sub/.e3", "");
}

// What is left out of the search: patterns, hidden entries, the maximum
// size, one file system; and the refusals. Paths of odd bytes are given
// through bash's printf, as a user would.
TEST(QuillmereFind, ExclusionTable) {
  TTree tree;
  MakeExclusionTree(tree);
  const std::string big = "3 000\n  ./.cache/big3\n  ./big1\n  ./sub/big2\n";
  const std::string bigShown = "3 000\n  ./big1\n  ./sub/big2\n";
  const std::string hello = "5\n  ./h1\n  ./h1.tmp\n  ./sub/bad\\xFF\n  ./x\\x0A  /etc/passwd\n";
  const std::string empty = "0\n  ./e1\n  ./sub/.e3\n  ./sub/e2\n";
  const std::string all = big + hello + empty;
  const std::string usage = "\nTry 'quillmere-find --help' for more information.\n";
  struct Case {
    QStringList args;  // a "$'...'" argument is given through bash, with its escapes
    int status;
    bool exact;        // stdout compared as it is, else sorted within groups
    std::string out, err;
  };
  // A group that is left with one file disappears. Excluding "sub/" keeps two files of 3000 bytes
  // and three of 5, but only e1 of the empty ones: 2 groups, 5 files, 3000 + 10 bytes. Of
  // --no-hidden and --hidden the later one counts. In "/sub/bad?" the question mark stands for the
  // single byte \xff.
  const Case cases[] = {
      {{"."}, 0, false, all, ""},
      {{"-x", "."}, 0, false, all, ""},
      {{"--one-file-system", "--hidden", "."}, 0, false, all, ""},
      {{"-A", "."}, 0, false, bigShown + "5\n  ./h1\n  ./h1.tmp\n  ./sub/bad\\xFF\n  ./x\\x0A  /etc/passwd\n" +
                               "0\n  ./e1\n  ./sub/e2\n", ""},
      {{"--no-hidden", "--hidden", "."}, 0, false, all, ""},
      {{"--exclude", "*.tmp", "."}, 0, false,
       big + "5\n  ./h1\n  ./sub/bad\\xFF\n  ./x\\x0A  /etc/passwd\n" + empty, ""},
      {{"--exclude", ".cache/", "--exclude", "sub", "."}, 0, false,
       "5\n  ./h1\n  ./h1.tmp\n  ./x\\x0A  /etc/passwd\n", ""},
      {{"--exclude=/sub/bad?", "--exclude=sub/.*", "."}, 0, false,
       big + "5\n  ./h1\n  ./h1.tmp\n  ./x\\x0A  /etc/passwd\n" + "0\n  ./e1\n  ./sub/e2\n", ""},
      {{"--exclude", "$'bad\\xff'", "."}, 0, false,
       big + "5\n  ./h1\n  ./h1.tmp\n  ./x\\x0A  /etc/passwd\n" + empty, ""},
      {{"--exclude", "$'*\\xff'", "--exclude", "$'x\\n*'", "."}, 0, false, big + "5\n  ./h1\n  ./h1.tmp\n" + empty, ""},
      {{"--exclude", "sub/", "-m", "."}, 0, true, "2 groups, 5 files, 3010 bytes to free\n", ""},
      {{"-L", "5", "."}, 0, false, hello + empty, ""},
      {{"-G1", "-L5", "."}, 0, false, hello, ""},
      {{"--max-size", "4K", "-m", "."}, 0, true, "3 groups, 10 files, 6015 bytes to free\n", ""},
      {{"-AL", "0", "-m", "."}, 0, true, "1 group, 2 files, 0 bytes to free\n", ""},
      // Refused: nothing searched, nothing written but the message.
      {{"-G", "2K", "-L", "1K", "."}, 2, true, "",
       "quillmere-find: the minimum size (2048 bytes) is larger than the maximum size (1024 bytes): no file could "
       "be found" + usage},
      {{"-L", "1E", "."}, 2, true, "",
       "quillmere-find: invalid size '1E' (bytes, or a number followed by K, M, G or T)" + usage},
      {{"--exclude", "/", "."}, 2, true, "", "quillmere-find: invalid GLOB '/': it names nothing to leave out" + usage},
      {{".", "--exclude"}, 2, true, "", "quillmere-find: option '--exclude' needs a GLOB" + usage},
      {{"-x=1", "."}, 2, true, "", "quillmere-find: unknown option '-='" + usage},
  };
  for (const Case& c : cases) {
    const std::string shown = c.args.join(' ').toStdString();
    // bash gets the program's path as $0, and exec puts the program in bash's place, so the exit
    // code read below is the program's own.
    QString script = "exec \"$0\"";
    for (const QString& arg : c.args) {
      // A $'...' argument goes in bare, so that bash turns \xff into the byte, which a QString
      // could not carry. The others are put in single quotes, or bash would expand a pattern such
      // as *.tmp itself. An argument must therefore not contain a single quote.
      if (arg.startsWith("$'")) script += " " + arg;
      else script += " '" + arg + "'";
    }
    QProcess process;
    process.setWorkingDirectory(Q(tree.Root()));
    process.start("bash", {"-c", script, Program()});
    ASSERT_TRUE(process.waitForFinished(120000)) << shown;
    const std::string out = process.readAllStandardOutput().toStdString();
    EXPECT_EQ(process.exitCode(), c.status) << shown;
    // Error and summary cases are compared exactly, while a report is sorted within its groups
    // first.
    EXPECT_EQ(c.exact ? out : Sorted(out), c.out) << shown;
    EXPECT_EQ(process.readAllStandardError().toStdString(), c.err) << shown;
  }
}

// --json records what the search left out; without those options, the
// defaults.
TEST(QuillmereFind, JsonRecordsWhatWasLeftOut) {
  TTree tree;
  MakeExclusionTree(tree);
  const TRun plain = RunFind({"--json", Q(tree.Root())});
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  const TSavedResult defaults = ParseResultJson(plain.Out);
  // -1 stands for no maximum, as 0 is a real limit that keeps only empty files.
  EXPECT_EQ(defaults.MaxSize, -1);
  EXPECT_TRUE(defaults.Exclude.empty());
  EXPECT_FALSE(defaults.OneFileSystem);
  EXPECT_TRUE(defaults.Hidden);
  EXPECT_EQ(defaults.Groups.size(), 3u);

  const TRun run = RunFind({"--json", "-xA", "--exclude", "*.tmp", "--max-size=1M", "--exclude", "sub/", Q(tree.Root())});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const TSavedResult result = ParseResultJson(run.Out);
  EXPECT_EQ(result.MaxSize, 1048576);
  // The patterns are kept as typed and in the order given, though another option stood between
  // them.
  EXPECT_EQ(result.Exclude, (std::vector<std::string>{"*.tmp", "sub/"}));
  EXPECT_TRUE(result.OneFileSystem);
  EXPECT_FALSE(result.Hidden);
  // Without hidden entries, *.tmp and sub/, both big1 and e1 are alone. Only h1 and the file with
  // the newline in its path still make a pair.
  ASSERT_EQ(result.Groups.size(), 1u);
  EXPECT_EQ(result.Groups[0].Size, 5);
}

// -x with a tmpfs mounted inside the searched folder (as root).
TEST(QuillmereFind, OneFileSystemLeavesAMountOut) {
  // Skipped, not failed, for other users, and likewise below where a container forbids the mount.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  TTree tree;
  tree.File("a", "same");
  tree.File("b", "same");
  tree.Folder("memory");
  if (::mount("quillmere-test", tree.Path("memory").c_str(), "tmpfs", 0, nullptr) != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // Written after the mount so that they lie on the tmpfs; made earlier, they would be hidden
  // beneath it. "memory/d" pairs only with "e" outside, so that group exists only if the search
  // crosses the mount.
  tree.File("memory/c", "same");
  tree.File("memory/d", "other");
  tree.File("e", "other");
  const TRun crossing = RunFind({Q(tree.Root())});
  const TRun staying = RunFind({"-x", Q(tree.Root())});
  // All three runs are finished before the mount is taken away, and their output is compared
  // afterwards.
  const TRun inside = RunFind({"--one-file-system", Q(tree.Path("memory")), Q(tree.Root())});
  EXPECT_EQ(::umount2(tree.Path("memory").c_str(), MNT_DETACH), 0);
  decltype(Parse("")) expected = {{"5", {tree.Path("memory/d"), tree.Path("e")}},
                                  {"4", {tree.Path("a"), tree.Path("b"), tree.Path("memory/c")}}};
  EXPECT_EQ(Parse(crossing.Out), expected);
  expected = {{"4", {tree.Path("a"), tree.Path("b")}}};
  EXPECT_EQ(Parse(staying.Out), expected);
  EXPECT_EQ(staying.Status, 0);
  EXPECT_EQ(staying.Err, "");
  // A FOLDER on the mount is searched; the tree that holds it keeps to its own.
  expected = {{"5", {tree.Path("memory/d"), tree.Path("e")}},
              {"4", {tree.Path("a"), tree.Path("b"), tree.Path("memory/c")}}};
  EXPECT_EQ(Parse(inside.Out), expected);
}

// The summary's figures are those of the groups the report lists; with
// --omit-first a group lists one file fewer.
TEST(QuillmereFind, SummaryMatchesTheGroups) {
  TTree tree;
  // Sizes with digit groups (sparse), odd names, groups of 2 to 5 files.
  const int64_t big = 3 * 1048576 + 3;
  tree.Folder("d/e");
  tree.Sparse("s1", big);
  tree.Sparse("d/s2", big);
  tree.Sparse("d/e/s3\x01", big);
  // Group g has 2 + g % 4 files of 100 x g + 7 bytes, that is 2, 3, 4, 5, 2 and 3 files. The
  // letter differs with g as well, and \xfe in the names makes the report escape them.
  for (int g = 0; g < 6; ++g)
    for (int k = 0; k < 2 + g % 4; ++k)
      tree.File("g" + std::to_string(g) + "/f\xfe" + std::to_string(k), std::string(size_t(100 * g + 7), char('a' + g)));
  // Same size, different text: they must count neither as a group nor in the summary.
  tree.File("lone1", "one");
  tree.File("lone2", "two");
  const TRun report = RunFind({"-M", Q(tree.Root())});
  ASSERT_EQ(report.Status, 0) << report.Err;
  const auto groups = Parse(report.Out);
  ASSERT_EQ(groups.size(), 7u) << report.Out;
  unsigned long long files = 0, bytes = 0;
  for (const auto& [sizeLine, paths] : groups) {
    // Takes the blanks out of the size line, turning "3 145 731" into 3145731, so that it can be
    // used as a number.
    std::string digits;
    for (char c : sizeLine)
      if (c != ' ') digits += c;
    files += paths.size();
    // One file of each group stays, so a group of n files frees n - 1 times its size. Here that is
    // 2 x 3145731 + 3491 = 6294953 bytes.
    bytes += std::stoull(digits) * (paths.size() - 1);
  }
  const std::string expected = std::to_string(groups.size()) + " groups, " + std::to_string(files) + " files, " +
                               std::to_string(bytes) + " bytes to free\n";
  // Checks the count against the tree itself. Without it, a report and a summary that both missed
  // the same file would still agree.
  EXPECT_EQ(files, 3u + 2 + 3 + 4 + 5 + 2 + 3);
  EXPECT_EQ(report.Err, expected);
  const TRun alone = RunFind({"-m", Q(tree.Root())});
  EXPECT_EQ(alone.Status, 0);
  EXPECT_EQ(alone.Out, expected);
  EXPECT_EQ(alone.Err, "");

  const TRun omitted = RunFind({"-fM", Q(tree.Root())});
  // The figures stay those of the whole groups, although the first file of each is not listed.
  EXPECT_EQ(omitted.Err, expected);
  size_t lines = 0;
  for (char c : omitted.Out) lines += c == '\n';
  // One size line for each group plus the files less one for each group, 7 + 22 - 7 = 22 lines.
  // Counting line feeds works because names are printed escaped.
  EXPECT_EQ(lines, groups.size() + files - groups.size());
}

// --omit-first leaves out exactly the first file line of each group that
// the same search lists without it, in every form that lists files.
TEST(QuillmereFind, OmitFirstLeavesOutTheFirstOfEachGroup) {
  TTree tree;
  MakeTableTree(tree);
  // Six equal files make it plain whether the first one or some other was dropped, and the newline
  // in each name tests the escaping at the same time.
  for (int k = 0; k < 6; ++k) tree.File("many/" + std::to_string(k) + "\n", "many");
  const auto dropFirst = [](const std::string& text) {
    std::string kept;
    bool first = false;
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t end = text.find('\n', pos);
      // The text must end in a newline, as a complete report does: pos moves to end + 1, and from
      // npos that would be 0 again.
      const std::string line = text.substr(pos, end + 1 - pos);
      pos = end + 1;
      const bool file = line.rfind("  ", 0) == 0;
      // first is true only on the line after a size line. In "5", "  a", "  b" the size line is
      // kept and sets it, "  a" is dropped and clears it, and "  b" is kept.
      if (!file || !first) kept += line;
      first = !file;
    }
    return kept;
  };
  // --no-progress leaves the report as it is and so serves as the plain case next to -S. The two
  // runs are compared line by line, which relies on an unchanged tree being walked in the same
  // order twice.
  for (const char* sizes : {"--no-progress", "-S"}) {
    const TRun plain = RunFind({sizes, Q(tree.Root())});
    const TRun omitted = RunFind({sizes, "-f", Q(tree.Root())});
    EXPECT_EQ(omitted.Status, 0);
    EXPECT_EQ(omitted.Out, dropFirst(plain.Out)) << plain.Out;
    EXPECT_EQ(Parse(omitted.Out).size(), 4u);
  }
  const auto plain = ParseNull(RunFind({"-0", Q(tree.Root())}).Out);
  auto omitted = ParseNull(RunFind({"-0f", Q(tree.Root())}).Out);
  ASSERT_EQ(omitted.size(), plain.size());
  for (size_t g = 0; g < plain.size(); ++g) {
    // Guards the begin() + 1 below, and a reported group must have at least two files anyway.
    ASSERT_GE(plain[g].size(), 2u);
    EXPECT_EQ(omitted[g], std::vector<std::string>(plain[g].begin() + 1, plain[g].end()));
  }
}

TEST(QuillmereFind, MinSize) {
  TTree tree;
  tree.File("a1", std::string(1024, 'a'));
  tree.File("a2", std::string(1024, 'a'));
  tree.File("b1", std::string(1023, 'b'));
  tree.File("b2", std::string(1023, 'b'));
  struct Case { QStringList args; std::vector<std::string> sizes; };
  // The limit is inclusive: 1K is 1024 and keeps the files of 1024 bytes, while those of 1023 fall
  // below it. A limit that leaves nothing is no error and gives status 0.
  const Case cases[] = {
      {{"--min-size", "1K"}, {"1 024"}},
      {{"--min-size=1024"}, {"1 024"}},
      {{"--min-size", "1023"}, {"1 024", "1 023"}},
      {{"--min-size", "1k"}, {"1 024"}},
      {{"--min-size", "1M"}, {}},
      {{}, {"1 024", "1 023"}},
  };
  for (const auto& c : cases) {
    TRun run = RunFind(c.args + QStringList{Q(tree.Root())});
    EXPECT_EQ(run.Status, 0) << c.args.join(' ').toStdString();
    std::vector<std::string> sizes;
    for (const auto& g : Parse(run.Out)) sizes.push_back(g.first);
    EXPECT_EQ(sizes, c.sizes) << c.args.join(' ').toStdString();
  }
}

TEST(QuillmereFind, UsageErrors) {
  TTree tree;
  // The first case has no FOLDER at all. 99999999999999999999 is too large for 64 bits as written.
  // 9000000000000M fits as a number but not once multiplied by 1048576, which gives about 9.4 x
  // 10^18 against a limit of about 9.2 x 10^18.
  const QStringList cases[] = {
      {},
      {"--min-size"},
      {"--min-size", "abc", Q(tree.Root())},
      {"--min-size", "-5", Q(tree.Root())},
      {"--min-size", "1P", Q(tree.Root())},
      {"--min-size", "K", Q(tree.Root())},
      {"--min-size=", Q(tree.Root())},
      {"--min-size", "99999999999999999999", Q(tree.Root())},
      {"--min-size", "9000000000000M", Q(tree.Root())},
      {"--bogus", Q(tree.Root())},
      {"-y", Q(tree.Root())},
      {"--max-size", "1", "--min-size", "2", Q(tree.Root())},
  };
  for (const auto& args : cases) {
    TRun run = RunFind(args);
    EXPECT_EQ(run.Status, 2) << args.join(' ').toStdString();
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("quillmere-find: "), std::string::npos) << run.Err;
  }
}

TEST(QuillmereFind, HelpAndVersion) {
  TRun help = RunFind({"--help"});
  EXPECT_EQ(help.Status, 0);
  // rfind with position 0 can match only at the start, so this tests the first line and leaves the
  // rest of the help text free to change.
  EXPECT_EQ(help.Out.rfind("Usage: quillmere-find [OPTION]... FOLDER...\n", 0), 0u);
  TRun version = RunFind({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, "quillmere-find 1.2\n");
}

TEST(QuillmereFind, MissingFolderReportedOthersSearched) {
  TTree tree;
  tree.File("a/x", "dup");
  tree.File("b/y", "dup");
  tree.File("file", "not a folder");
  const std::string missing = tree.Path("missing"), odd = tree.Path("gone\n  /etc\x1b");
  // The two equal files lie in different named folders, so they are found only if the search goes
  // on past the bad ones and compares across folders. "b/" already has its slash and must not get
  // a second one.
  TRun run = RunFind({Q(tree.Path("a")), Q(missing), Q(tree.Path("file")), Q(tree.Path("b/")), Q(odd)});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "quillmere-find: cannot read " + missing + "/: No such file or directory\n"
                     "quillmere-find: cannot read " + tree.Path("file") + "/: Not a directory\n"
                     "quillmere-find: cannot read " + tree.Path("gone\\x0A  /etc\\x1B") +
                         "/: No such file or directory\n");
  decltype(Parse("")) expected = {{"3", {tree.Path("a/x"), tree.Path("b/y")}}};
  EXPECT_EQ(Parse(run.Out), expected);
}

TEST(QuillmereFind, DashDashEndsOptions) {
  TTree tree;
  tree.File("-dir/a", "dup");
  tree.File("-dir/b", "dup");
  QProcess process;
  process.setWorkingDirectory(Q(tree.Root()));
  // Without "--" the folder's name would be read as short options. The paths come out as "-dir/a",
  // just as the folder was given.
  process.start(Program(), {"--", "-dir"});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0);
  auto groups = Parse(process.readAllStandardOutput().toStdString());
  decltype(groups) expected = {{"3", {"-dir/a", "-dir/b"}}};
  EXPECT_EQ(groups, expected);
}

TEST(QuillmereFind, WriteFailureIsAnError) {
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TTree tree;
  tree.File("a", "dup");
  tree.File("b", "dup");
  // stdout is the full device itself, so the error must pass from the final flush into the exit
  // status.
  TRun run = RunFind({Q(tree.Root())}, "/dev/full");
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("cannot write"), std::string::npos) << run.Err;
}

bool CatchesSigint(qint64 pid) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // SigCgt is a hexadecimal mask of the signals with a handler, where signal n has bit n - 1.
    // SIGINT is 2, hence 0x2. A process that is gone has no status file and counts as not
    // catching.
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) & 0x2) != 0;
  }
  return false;
}

// Whether signal number sig waits to be delivered to process pid.
bool SignalPending(pid_t pid, int sig) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  // For SIGINT, number 2, this is 1 << 1 = 2. Both masks are looked at: SigPnd is for the thread
  // alone, ShdPnd for the whole process, and a signal sent by kill lands in the latter.
  const unsigned long long bit = 1ull << (sig - 1);
  for (const QByteArray& line : status.readAll().split('\n')) {
    if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) &&
        (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) != 0)
      return true;
  }
  return false;
}

// quillmere-find with its stderr on a terminal (a pty), whose output the
// test can hold: a write to a held terminal waits until it is released,
// so the program stands still at its first progress line.
class TTerminalRun {
 public:
  TTerminalRun() {
    // O_NOCTTY keeps the pty from becoming the test's own controlling terminal, and O_CLOEXEC
    // keeps the child from inheriting the master.
    Master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(Master_, 0);
    // grantpt and unlockpt must both come before the slave is opened, which would fail otherwise.
    EXPECT_EQ(::grantpt(Master_), 0);
    EXPECT_EQ(::unlockpt(Master_), 0);
    // Stays open as long as this object: Hold and Release act through it, the child's stderr is
    // made from it, and while it is open the master can still be read after the child has ended.
    Slave_ = ::open(::ptsname(Master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(Slave_, 0);
    ::fcntl(Master_, F_SETFL, ::fcntl(Master_, F_GETFL) | O_NONBLOCK);
  }
  ~TTerminalRun() {
    // A child already reaped by Wait is left alone, since its number may belong to another process
    // by now. Pid_ must also be positive, because kill with -1 signals every process it may reach.
    if (Pid_ > 0 && !Done_) {
      ::kill(Pid_, SIGKILL);
      ::waitpid(Pid_, nullptr, 0);
    }
    ::close(Slave_);
    ::close(Master_);
  }

  void Hold() { EXPECT_EQ(::tcflow(Slave_, TCOOFF), 0); }
  void Release() { EXPECT_EQ(::tcflow(Slave_, TCOON), 0); }

  // Starts the program; its stdout goes to stdoutFile.
  void Start(const std::vector<std::string>& args, const std::string& stdoutFile) {
    const std::string program = Program().toStdString();
    // The pointers lead into program and args, so both must stay unchanged until posix_spawn has
    // returned.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // dup2 gives the child a descriptor 2 without the close-on-exec flag, so stderr survives the
    // exec although Slave_ itself does not.
    posix_spawn_file_actions_adddup2(&actions, Slave_, 2);
    ASSERT_EQ(::posix_spawn(&Pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  pid_t Pid() const { return Pid_; }

  // Waits until the Ctrl-C handler is in place.
  void AwaitHandler() {
    // Collect(1) serves as the pause between looks at the process, and it reads the terminal
    // meanwhile. A SIGINT sent before the handler is there would end the program by default.
    const QDeadlineTimer deadline(30000);
    while (!CatchesSigint(Pid_) && !deadline.hasExpired()) Collect(1);
    ASSERT_TRUE(CatchesSigint(Pid_)) << "no SIGINT handler";
  }
  // Sends SIGINT and waits until the program has taken it.
  void Interrupt() {
    ASSERT_EQ(::kill(Pid_, SIGINT), 0);
    // Waiting here matters for a second Interrupt: a SIGINT sent while another is still pending
    // merges with it, and the program would see only one.
    const QDeadlineTimer deadline(30000);
    while (SignalPending(Pid_, SIGINT) && !deadline.hasExpired()) Collect(1);
    ASSERT_FALSE(SignalPending(Pid_, SIGINT)) << "SIGINT not taken";
  }
  // The exit status, or -1 when the program had not ended after a minute.
  int Wait() {
    const QDeadlineTimer deadline(60000);
    int status = 0;
    while (!deadline.hasExpired()) {
      // The terminal has to be read while waiting, or a program with much to print would block on
      // a full pty and never end.
      Collect(20);
      const pid_t done = ::waitpid(Pid_, &status, WNOHANG);
      if (done == Pid_) {
        Done_ = true;
        // Fetches what the program wrote between the last look and its end, such as the closing
        // message.
        Collect(0);
        // Death by signal n gives 1000 + n, so SIGINT's 1002 cannot be mistaken for an orderly
        // exit with status 130.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
    }
    return -1;
  }
  // What reached the terminal.
  const std::string& Screen() const { return Screen_; }

 private:
  void Collect(int waitMs) {
    pollfd p{Master_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return;
    char buffer[4096];
    // The master does not block, so the loop ends when nothing is left to read instead of waiting
    // for more.
    for (ssize_t got; (got = ::read(Master_, buffer, sizeof buffer)) > 0;) Screen_.append(buffer, size_t(got));
  }

  int Master_ = -1, Slave_ = -1;
  pid_t Pid_ = -1;
  bool Done_ = false;
  std::string Screen_;
};

TEST(QuillmereFind, CtrlCStopsWithoutReport) {
  TTree tree;
  // Two large identical files keep the search reading for a good while.
  const int64_t size = 8 * 1073741824ll;
  tree.Sparse("a", size);
  tree.Sparse("b", size);
  QProcess process;
  process.start(Program(), {Q(tree.Root())});
  ASSERT_TRUE(process.waitForStarted(30000));
  const qint64 pid = process.processId();
  // Wait until the handler is in place, then interrupt.
  while (!CatchesSigint(pid) && process.state() == QProcess::Running) process.waitForFinished(1);
  // If the program had already ended, the signal would test nothing, so the files must be large
  // enough to keep it busy until here.
  ASSERT_EQ(process.state(), QProcess::Running);
  ::kill(pid_t(pid), SIGINT);
  ASSERT_TRUE(process.waitForFinished(60000));
  // A normal exit with 130 shows that the program ended itself after the signal and was not killed
  // by it.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 130);
  EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
  EXPECT_NE(process.readAllStandardError().indexOf("stopped"), -1);
}

// The first Ctrl-C is acted on though no file reaches the size limit: no
// file is taken, yet the search ends stopped, without a report. (That the
// walk reaches the pump over entries it passes by is shown by the engine's
// own tests, with a clock they move.)
TEST(QuillmereFind, CtrlCActedOnDuringTheWalk) {
  TTree tree;
  // 40 x 25 = 1000 files of 5 bytes, each far below the 1M limit, so the walk passes them all by.
  for (int d = 0; d < 40; ++d)
    for (int f = 0; f < 25; ++f) tree.File("d" + std::to_string(d) + "/f" + std::to_string(f), "small");
  const std::string out = tree.Path("out");
  TTerminalRun run;
  // The order counts: held before the start, the program stops at its first write to stderr. The
  // signal then surely arrives before the walk is over, and only afterwards is the output let
  // through.
  run.Hold();
  run.Start({"--min-size", "1M", tree.Path("d0"), tree.Root()}, out);
  run.AwaitHandler();
  run.Interrupt();  // taken while the first progress line waits
  run.Release();
  EXPECT_EQ(run.Wait(), 130) << run.Screen();
  EXPECT_NE(run.Screen().find("1/3 Scanning folders"), std::string::npos) << run.Screen();
  EXPECT_NE(run.Screen().find("quillmere-find: stopped"), std::string::npos) << run.Screen();
  EXPECT_EQ(ReadAll(out), "");
}

// The second Ctrl-C ends the program at once, though the search is held
// where it cannot notice the first.
TEST(QuillmereFind, SecondCtrlCEndsAtOnce) {
  TTree tree;
  tree.File("a", "same");
  tree.File("b", "same");
  const std::string out = tree.Path("out");
  TTerminalRun run;
  run.Hold();
  run.Start({tree.Root()}, out);
  run.AwaitHandler();
  run.Interrupt();
  // The first call returned only once its signal had been taken, so this is a second signal to the
  // program and does not merge with the first.
  run.Interrupt();
  run.Release();  // lets the line be cleared
  EXPECT_EQ(run.Wait(), 130) << run.Screen();
  // The line is cleared first when the progress line was already drawn;
  // the signals may also come before the first one.
  EXPECT_NE(run.Screen().find("quillmere-find: stopped at once"), std::string::npos) << run.Screen();
  // No progress line may follow the release, as that would mean the program had carried on after
  // the second signal.
  EXPECT_EQ(run.Screen().find("Scanning"), std::string::npos) << "the search went on: " << run.Screen();
  EXPECT_EQ(ReadAll(out), "");
}

// A folder inside the tree that cannot be listed (run as an unprivileged
// user, since root reads everything) is named, and the exit status is 1;
// the groups found elsewhere are still reported.
TEST(QuillmereFind, UnreadableFolderInsideTheTree) {
  TTree tree;
  tree.File("a", "same");
  tree.File("c", "same");
  tree.File("locked\n  /etc/b", "same");
  // The program and the tree must be open to the user it runs as.
  const std::string program = tree.Path("quillmere-find");
  // The build folder may be closed to the other user, so the program is copied into the tree.
  // There it is a file like the rest and has no twin, so the report does not change.
  ASSERT_TRUE(QFile::copy(Program(), Q(program)));
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
  const std::string locked = tree.Path("locked\n  /etc");
  // Locks the inner folder only. The one above it can still be listed, so the search gets as far
  // as this folder and fails on it.
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (uid == 0) {
    // Looked up before the fork, because the modifier below runs in the child between fork and
    // exec, where only a few calls are allowed. It gets the plain numbers.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  QProcess process;
  process.setChildProcessModifier([uid, gid] {
    // The groups must be dropped before the user id, since after setuid the process no longer has
    // the right to change them. If a step fails, status 99 ends the child, and the check for 1
    // fails instead of passing as root.
    if (::getuid() != uid && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(99);
  });
  process.start(Q(program), {Q(tree.Root())});
  ASSERT_TRUE(process.waitForFinished(60000));
  ::chmod(locked.c_str(), 0755);
  const std::string out = process.readAllStandardOutput().toStdString();
  const std::string err = process.readAllStandardError().toStdString();
  EXPECT_EQ(process.exitCode(), 1) << err;
  EXPECT_EQ(err, "quillmere-find: cannot read " + tree.Path("locked\\x0A  /etc/") + ": Permission denied\n");
  decltype(Parse("")) expected = {{"4", {tree.Path("a"), tree.Path("c")}}};
  EXPECT_EQ(Parse(out), expected);
}

// --progress shows the progress line on stderr that is no terminal, and
// clears it before the report; --quiet and --no-progress keep a terminal
// clear, where it is shown by default.
TEST(QuillmereFind, ProgressAsAsked) {
  TTree tree;
  MakeTableTree(tree);
  const TRun forced = RunFind({"--progress", "."}, {}, Q(tree.Root()));
  EXPECT_EQ(forced.Status, 0);
  EXPECT_EQ(Sorted(forced.Out), Sorted(RunFind({"."}, {}, Q(tree.Root())).Out));
  for (const char* step : {"1/3 Scanning folders...", "2/3 Computing checksums...", "3/3 Comparing files..."})
    EXPECT_NE(forced.Err.find(step), std::string::npos) << step << ": " << forced.Err;
  // The clearing sequence is 4 bytes long: carriage return, escape, [ and K. Its last occurrence
  // must be the very end of stderr, so nothing of the progress line remains on screen.
  EXPECT_EQ(forced.Err.rfind("\r\033[K"), forced.Err.size() - 4) << forced.Err;

  struct Case {
    std::vector<std::string> args;
    bool shown;
  };
  // On a terminal, progress is shown without any option. The last case shows that a summary does
  // not turn it off.
  const Case cases[] = {{{}, true}, {{"-q"}, false}, {{"--no-progress"}, false}, {{"-M", "--progress"}, true}};
  // The output goes outside the searched tree, so the report being written cannot become part of
  // the search.
  QTemporaryDir outDir;
  ASSERT_TRUE(outDir.isValid());
  for (const Case& c : cases) {
    TTerminalRun run;
    std::vector<std::string> args = c.args;
    args.push_back(tree.Root());
    run.Start(args, outDir.filePath("out").toStdString());
    EXPECT_EQ(run.Wait(), 0) << run.Screen();
    EXPECT_EQ(run.Screen().find("Scanning") != std::string::npos, c.shown) << run.Screen();
  }
}

}  // namespace
