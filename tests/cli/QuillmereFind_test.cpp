// quillmere-find end to end: the report on fixture trees, options, errors,
// and Ctrl-C.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "../search/SearchTestSupport.h"
#include "results/ResultJson.h"
#include "support/TestFiles.h"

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
  decltype(groups) expected = {{"4", {tree.Path("x\\x0A  /etc/passwd"), tree.Path("bad\\xFF\\xFE>%"),
                                      tree.Path("C:\\\\x41")}}};
  EXPECT_EQ(groups, expected) << run.Out;
  EXPECT_EQ(run.Out.find("\n  /etc/passwd\n"), std::string::npos) << run.Out;
}

// The report as NUL-ended names: groups of paths, in report order.
std::vector<std::vector<std::string>> ParseNull(const std::string& out) {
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
    EXPECT_EQ(std::set<std::string>(groups[0].begin(), groups[0].end()),
              (std::set<std::string>{tree.Path("big1"), tree.Path("big2")}));
    EXPECT_EQ(std::set<std::string>(groups[1].begin(), groups[1].end()),
              (std::set<std::string>{tree.Path(forged), tree.Path("bad\xff")}));
  }
}

TEST(QuillmereFind, JsonKeepsEveryPathAndWhatTheSearchSaw) {
  TTree tree;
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
    ASSERT_EQ(::lstat(file.Path.c_str(), &st), 0) << file.Path;
    EXPECT_EQ(SavedIdentity(file), IdentityOf(st)) << file.Path;
  }
  std::set<std::string> expected;
  for (const std::string& name : names) expected.insert(tree.Path(name));
  EXPECT_EQ(paths, expected);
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

// Whether signal number sig waits to be delivered to process pid.
bool SignalPending(pid_t pid, int sig) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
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
    Master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(Master_, 0);
    EXPECT_EQ(::grantpt(Master_), 0);
    EXPECT_EQ(::unlockpt(Master_), 0);
    Slave_ = ::open(::ptsname(Master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(Slave_, 0);
    ::fcntl(Master_, F_SETFL, ::fcntl(Master_, F_GETFL) | O_NONBLOCK);
  }
  ~TTerminalRun() {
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
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, Slave_, 2);
    ASSERT_EQ(::posix_spawn(&Pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  pid_t Pid() const { return Pid_; }

  // Waits until the Ctrl-C handler is in place.
  void AwaitHandler() {
    const QDeadlineTimer deadline(30000);
    while (!CatchesSigint(Pid_) && !deadline.hasExpired()) Collect(1);
    ASSERT_TRUE(CatchesSigint(Pid_)) << "no SIGINT handler";
  }
  // Sends SIGINT and waits until the program has taken it.
  void Interrupt() {
    ASSERT_EQ(::kill(Pid_, SIGINT), 0);
    const QDeadlineTimer deadline(30000);
    while (SignalPending(Pid_, SIGINT) && !deadline.hasExpired()) Collect(1);
    ASSERT_FALSE(SignalPending(Pid_, SIGINT)) << "SIGINT not taken";
  }
  // The exit status, or -1 when the program had not ended after a minute.
  int Wait() {
    const QDeadlineTimer deadline(60000);
    int status = 0;
    while (!deadline.hasExpired()) {
      Collect(20);
      const pid_t done = ::waitpid(Pid_, &status, WNOHANG);
      if (done == Pid_) {
        Done_ = true;
        Collect(0);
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
  ASSERT_EQ(process.state(), QProcess::Running);
  ::kill(pid_t(pid), SIGINT);
  ASSERT_TRUE(process.waitForFinished(60000));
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
  for (int d = 0; d < 40; ++d)
    for (int f = 0; f < 25; ++f) tree.File("d" + std::to_string(d) + "/f" + std::to_string(f), "small");
  const std::string out = tree.Path("out");
  TTerminalRun run;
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
  run.Interrupt();
  run.Release();  // lets the line be cleared
  EXPECT_EQ(run.Wait(), 130) << run.Screen();
  EXPECT_NE(run.Screen().find("\r\033[Kquillmere-find: stopped at once"), std::string::npos) << run.Screen();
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
  ASSERT_TRUE(QFile::copy(Program(), Q(program)));
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
  const std::string locked = tree.Path("locked\n  /etc");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (uid == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  QProcess process;
  process.setChildProcessModifier([uid, gid] {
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

}  // namespace
