// quillmere-find end to end: the report on fixture trees, options, errors,
// and Ctrl-C.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>
#include <fcntl.h>
#include <set>

#include "../search/SearchTestSupport.h"

namespace {

struct TRun {
  int Status = -1;
  std::string Out, Err;
};

// The build folder is QUILLMERE_BUILD_DIR, else the parent of tests/.
QString Program() {
  QByteArray dir = qgetenv("QUILLMERE_BUILD_DIR");
  if (dir.isEmpty()) return QCoreApplication::applicationDirPath() + "/../quillmere-find";
  return QString::fromLocal8Bit(dir) + "/quillmere-find";
}

TRun RunFind(const QStringList& args, const QString& stdoutFile = {}) {
  QProcess process;
  if (!stdoutFile.isEmpty()) process.setStandardOutputFile(stdoutFile);
  process.start(Program(), args);
  EXPECT_TRUE(process.waitForStarted(30000));
  EXPECT_TRUE(process.waitForFinished(120000));
  TRun run;
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  run.Status = process.exitCode();
  run.Out = process.readAllStandardOutput().toStdString();
  run.Err = process.readAllStandardError().toStdString();
  return run;
}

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
    if (line.rfind("  ", 0) == 0) {
      EXPECT_FALSE(groups.empty());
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
  decltype(groups) expected = {
      {"1 048 576", {r + "big1", r + "sub/big2"}},
      {"5", {r + "h1", r + "sub/h2", r + "sub/deeper/h3"}},
      {"0", {r + "e1", r + "sub/e2"}},
  };
  EXPECT_EQ(groups, expected);
}

TEST(QuillmereFind, OddNamesWrittenAsRawBytes) {
  TTree tree;
  const std::string n1 = "new\nline ->x;y", n2 = "bad\xff\xfe>%";
  tree.File(n1, "same");
  tree.File(n2, "same");
  TRun run = RunFind({Q(tree.Root())});
  EXPECT_EQ(run.Status, 0);
  const std::string p1 = tree.Path(n1), p2 = tree.Path(n2);
  EXPECT_TRUE(run.Out == "4\n  " + p1 + "\n  " + p2 + "\n" || run.Out == "4\n  " + p2 + "\n  " + p1 + "\n")
      << run.Out;
}

TEST(QuillmereFind, MinSize) {
  TTree tree;
  tree.File("a1", std::string(1024, 'a'));
  tree.File("a2", std::string(1024, 'a'));
  tree.File("b1", std::string(1023, 'b'));
  tree.File("b2", std::string(1023, 'b'));
  struct Case { QStringList args; std::vector<std::string> sizes; };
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
  const QStringList cases[] = {
      {},
      {"--min-size"},
      {"--min-size", "abc", Q(tree.Root())},
      {"--min-size", "-5", Q(tree.Root())},
      {"--min-size", "1G", Q(tree.Root())},
      {"--min-size", "K", Q(tree.Root())},
      {"--min-size=", Q(tree.Root())},
      {"--min-size", "99999999999999999999", Q(tree.Root())},
      {"--min-size", "9000000000000M", Q(tree.Root())},
      {"--bogus", Q(tree.Root())},
      {"-x", Q(tree.Root())},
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
  EXPECT_NE(help.Out.find("Usage: quillmere-find [--min-size SIZE] FOLDER..."), std::string::npos);
  TRun version = RunFind({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, "quillmere-find 1.2\n");
}

TEST(QuillmereFind, MissingFolderReportedOthersSearched) {
  TTree tree;
  tree.File("a/x", "dup");
  tree.File("b/y", "dup");
  tree.File("file", "not a folder");
  TRun run = RunFind({Q(tree.Path("a")), Q(tree.Path("missing")), Q(tree.Path("file")), Q(tree.Path("b/"))});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find(tree.Path("missing")), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find(tree.Path("file")), std::string::npos) << run.Err;
  decltype(Parse("")) expected = {{"3", {tree.Path("a/x"), tree.Path("b/y")}}};
  EXPECT_EQ(Parse(run.Out), expected);
}

TEST(QuillmereFind, DashDashEndsOptions) {
  TTree tree;
  tree.File("-dir/a", "dup");
  tree.File("-dir/b", "dup");
  QProcess process;
  process.setWorkingDirectory(Q(tree.Root()));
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
  TRun run = RunFind({Q(tree.Root())}, "/dev/full");
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("cannot write"), std::string::npos) << run.Err;
}

bool CatchesSigint(qint64 pid) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) & 0x2) != 0;
  }
  return false;
}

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
  ASSERT_EQ(process.state(), QProcess::Running);
  ::kill(pid_t(pid), SIGINT);
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 130);
  EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
  EXPECT_NE(process.readAllStandardError().indexOf("stopped"), -1);
}

}  // namespace
