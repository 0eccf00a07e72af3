// The command list (lines, marks, cancelling) and the run that carries it
// out against files in a temporary folder.
#include <algorithm>
#include <QTemporaryDir>
#include <fcntl.h>
#include <fstream>
#include <ctime>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sstream>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/Commands.h"
#include "search/SearchProgress.h"
#include "support/CommandRows.h"
#include "support/TestFiles.h"

namespace {

// A command line split up at its first ": " and its first "->", without
// the "can not " prefix; Command is the word in lower case. A path holding
// "->" cannot be told apart here.
struct RCommand {
  std::string Command;
  std::string Source;
  std::string Target;
};

void ParseCommand(std::string_view line, RCommand& r) {
  r = {};
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) colon = line.size();
  r.Command = std::string(line.substr(0, colon));
  size_t start = std::min(colon + 2, line.size());
  size_t arrow = line.find("->", start);
  if (arrow == std::string_view::npos) {
    r.Source = std::string(line.substr(start));
  } else {
    r.Source = std::string(line.substr(start, arrow - start));
    r.Target = std::string(line.substr(arrow + 2));
  }
  for (char& c : r.Command) c = char(std::tolower(static_cast<unsigned char>(c)));
}

// The path inside a line, with or without the "can not " prefix.
std::string CommandPath(std::string_view line) {
  constexpr std::string_view kCanNot = "can not ";
  if (line.substr(0, kCanNot.size()) == kCanNot) line.remove_prefix(kCanNot.size());
  size_t sep = line.find(": ");
  if (sep == std::string_view::npos) return {};
  size_t start = sep + 2;
  size_t arrow = line.find("->", start);
  return std::string(line.substr(start, arrow == std::string_view::npos ? std::string_view::npos : arrow - start));
}



// Records what the run reports; its Pump throws EMyStop at call StopAt.
class TFakeProgress : public TSearchProgress {
 public:
  void SetRange(int maximum) override { Ranges.push_back(maximum); Pos_ = 0; Max_ = maximum; }
  void SetPosition(int position) override { Pos_ = position; }
  int Position() const override { return Pos_; }
  int Maximum() const override { return Max_; }
  void Pump() override {
    PumpedAt.push_back(Pos_);
    if (int(PumpedAt.size()) == StopAt) throw EMyStop();
  }
  int StopAt = -1;
  std::vector<int> Ranges;
  std::vector<int> PumpedAt;

 private:
  int Pos_ = 0, Max_ = 0;
};

class TRecorder : public TCommandListObserver {
 public:
  void BeginInsertRows(int first, int last) override { Log += "+" + std::to_string(first) + "-" + std::to_string(last) + " "; }
  void BeginRemoveRows(int first, int last) override { Log += "-" + std::to_string(first) + " "; }
  void RowsChanged(int first, int last) override { Log += "~" + std::to_string(first) + "-" + std::to_string(last) + " "; }
  void BeginReset() override { Log += "reset "; }
  std::string Log;
};

// A result of real files: group g holds the files named in groups[g].
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString() + "/";
    Target = Root + "target";
    ASSERT_EQ(::mkdir(Target.c_str(), 0755), 0);
  }
  // QTemporaryDir cannot remove names that are not UTF-8.
  void TearDown() override {
    ::nftw(Root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p), 0; }, 16,
           FTW_DEPTH | FTW_PHYS);
  }

  void Build(const std::vector<std::vector<std::string>>& groups) {
    int64_t size = 1000;
    for (const auto& names : groups) {
      TResultGroup* group = Model.AddGroup(size--);
      for (const std::string& name : names) {
        std::string path = Root + name;
        std::ofstream(path, std::ios::binary) << "content of " << name;
        TFileIdentity id;
        ASSERT_TRUE(ReadFileIdentity(path, id));
        ASSERT_NE(Model.AddFile(group, path, id), nullptr);
      }
    }
  }
  TResultFile* File(const std::string& name) { return Model.FindResultNode(Root + name); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < List.Count(); ++i) lines.push_back(List.Line(i));
    return lines;
  }

  QTemporaryDir Temp;
  std::string Root, Target;
  TResultModel Model;
  TCommandList List{Model};
  TFakeProgress Progress;
};

TEST(CommandLines, LinesParsingAndPaths) {
  struct Case {
    TCommandKind kind;
    const char* source;
    const char* target;
    bool failed;
    const char* line;
    const char* word;
  } cases[] = {
      {TCommandKind::Delete, "/data/a.txt", "", false, "Delete: /data/a.txt", "delete"},
      {TCommandKind::Move, "/data/a.txt", "/backup", false, "Move: /data/a.txt->/backup", "move"},
      {TCommandKind::Copy, "/data/a.txt", "/", false, "Copy: /data/a.txt->/", "copy"},
      {TCommandKind::Delete, "/data/a b:c.txt", "", true, "can not Delete: /data/a b:c.txt", "delete"},
      {TCommandKind::Move, "/d/x", "/t", true, "can not Move: /d/x->/t", "move"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TCommand command;
    command.Kind = c.kind;
    command.Source = c.source;
    command.Target = c.target;
    command.Failed = c.failed;
    EXPECT_EQ(CommandLine(command), c.line);
    EXPECT_EQ(CommandPath(c.line), c.source);
    std::string line = c.line;
    if (c.failed) line.erase(0, 8);
    RCommand r;
    r.Target = "stale";
    ParseCommand(line, r);
    EXPECT_EQ(r.Command, c.word);
    EXPECT_EQ(r.Source, c.source);
    EXPECT_EQ(r.Target, c.target);
  }
  EXPECT_EQ(CommandPath("no separator"), "");
}

TEST(CommandLines, DisplayShowsEveryByteVisibly) {
  TCommand utf8{TCommandKind::Delete, "/a/\xc3\xa4.txt"};
  EXPECT_EQ(DisplayLine(utf8), QString::fromUtf8("Delete: /a/\xc3\xa4.txt"));
  TCommand odd{TCommandKind::Move, "/a/x\ny\xff", "/t"};
  odd.Failed = true;
  EXPECT_EQ(DisplayLine(odd), "can not Move: /a/x\\x0Ay\\xFF->/t");
}

TEST_F(Commands, CanAddCommandRefusals) {
  EXPECT_EQ(CanAddCommand(Model, nullptr), TAddRefusal::NotResult);
  Build({{"a", "b"}});
  EXPECT_EQ(CanAddCommand(Model, nullptr), TAddRefusal::NotSelectedPath);
  EXPECT_EQ(CanAddCommand(Model, File("a")), TAddRefusal::None);
  List.Add(File("a"), TCommandKind::Delete);
  EXPECT_EQ(CanAddCommand(Model, File("a")), TAddRefusal::PathIsUsed);
  EXPECT_STREQ(RefusalKey(TAddRefusal::NotResult), "mesNotResult");
  EXPECT_STREQ(RefusalKey(TAddRefusal::NotSelectedPath), "mesNotSelectedPath");
  EXPECT_STREQ(RefusalKey(TAddRefusal::PathIsUsed), "mesPathIsUsed");
}

TEST_F(Commands, MarksFollowTheList) {
  Build({{"a.txt", "a.txt.bak", "c"}});
  TRecorder rec;
  List.SetObserver(&rec);
  EXPECT_EQ(List.Add(File("a.txt.bak"), TCommandKind::Delete), 0);
  EXPECT_EQ(List.Add(File("a.txt"), TCommandKind::Move, Target), 1);
  EXPECT_EQ(List.Add(File("a.txt"), TCommandKind::Delete), -1);  // one command per file
  EXPECT_EQ(List.Add(File("c"), TCommandKind::Copy, ""), -1);    // no folder chosen
  EXPECT_FALSE(File("c")->Marked);
  EXPECT_TRUE(File("a.txt")->Marked);
  EXPECT_EQ(Model.Totals().Marked, 2000);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + Root + "a.txt.bak",
                                               "Move: " + Root + "a.txt->" + Target}));

  // Finding by path is exact: a.txt is not a.txt.bak.
  EXPECT_EQ(FindPath(List, Root + "a.txt"), 1);
  EXPECT_EQ(FindPath(List, Root + "A.TXT"), -1);
  EXPECT_EQ(FindPath(List, ""), -1);
  EXPECT_EQ(List.Find(File("c")), -1);

  List.Remove(0);
  EXPECT_FALSE(File("a.txt.bak")->Marked);
  EXPECT_EQ(List.Find(File("a.txt")), 0);
  List.Add(File("c"), TCommandKind::Delete);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(Model.Totals().Marked, 0);
  for (const char* n : {"a.txt", "a.txt.bak", "c"}) EXPECT_FALSE(File(n)->Marked) << n;
  EXPECT_EQ(rec.Log, "+0-0 +1-1 -0 +1-1 reset ");
  List.SetObserver(nullptr);
}

// Rows removed anywhere, many at a time, keep the list's order and its
// lookups right (the list keeps a gap where the last row left).
TEST_F(Commands, RemovalsKeepOrderAndIndex) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("f" + std::to_string(i));
  std::vector<std::vector<std::string>> groups;
  for (size_t i = 0; i < names.size(); i += 2) groups.push_back({names[i], names[i + 1]});
  Build(groups);
  std::vector<TResultFile*> all;
  for (const auto& n : names) all.push_back(File(n));
  ASSERT_EQ(List.AddDeletes(all), 3000);
  EXPECT_EQ(List.AddDeletes(all), 0);

  std::vector<std::string> expected = Lines();
  auto check = [&] {
    ASSERT_EQ(Lines(), expected);
    for (int row : {0, List.Count() / 2, List.Count() - 1})
      if (row >= 0) {
        EXPECT_EQ(FindPath(List, List.At(row).Source), row);
      }
  };
  // Runs of removals at one place, jumps back and forth, the end.
  for (int row : {0, 0, 0, 10, 10, 5, 2000, 1999, 7, 2900}) {
    SCOPED_TRACE(row);
    List.Remove(row);
    expected.erase(expected.begin() + row);
    check();
  }
  while (List.Count() > 40) {
    int row = List.Count() / 3;
    List.Remove(row);
    expected.erase(expected.begin() + row);
  }
  check();
  List.Add(File("f0"), TCommandKind::Delete);  // f0 was removed above
  expected.push_back("Delete: " + Root + "f0");
  check();
  List.Remove(-1);
  List.Remove(List.Count());
  check();
  int64_t marked = 0;
  for (int row = 0; row < List.Count(); ++row) marked += List.At(row).File->Group->Size;
  EXPECT_EQ(Model.Totals().Marked, marked);
}

TEST_F(Commands, RunCarriesOutEachKind) {
  Build({{"del", "mov", "cop"}, {"keep1", "keep2"}});
  List.Add(File("del"), TCommandKind::Delete);
  List.Add(File("mov"), TCommandKind::Move, Target);
  List.Add(File("cop"), TCommandKind::Copy, Target + "/");
  std::vector<int> started;
  TRunOptions options;
  options.CommandStarting = [&](int row) { started.push_back(row); };

  TRunSummary s = RunCommands(List, Progress, options);
  EXPECT_EQ(s.Done, 3);
  EXPECT_EQ(s.Failed, 0);
  EXPECT_FALSE(s.Stopped);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(started, (std::vector<int>{0, 0, 0}));
  EXPECT_FALSE(Exists(Root + "del"));
  EXPECT_FALSE(Exists(Root + "mov"));
  EXPECT_EQ(ReadAll(Target + "/mov"), "content of mov");
  EXPECT_EQ(ReadAll(Root + "cop"), "content of cop");
  EXPECT_EQ(ReadAll(Target + "/cop"), "content of cop");
  // The deleted file left its group; the copied one stays, and so does the
  // moved one, under its new path and as it lies there now.
  ASSERT_EQ(Model.GroupCount(), 2);
  ASSERT_EQ(Model.GroupAt(0)->Files.size(), 2u);
  EXPECT_EQ(Model.GroupAt(0)->Files[0]->Path, Target + "/mov");
  EXPECT_EQ(Model.GroupAt(0)->Files[1]->Path, Root + "cop");
  TFileIdentity moved;
  ASSERT_TRUE(ReadFileIdentity(Target + "/mov", moved));
  EXPECT_TRUE(UnchangedSince(Model.GroupAt(0)->Files[0]->Identity, moved));
  EXPECT_EQ(Model.FindResultNode(Root + "mov"), nullptr);
  EXPECT_EQ(Model.GroupAt(1)->Size, 999);
  EXPECT_EQ(Model.Totals().All, 2 * Model.GroupAt(0)->Size + 2 * 999);
  EXPECT_EQ(Model.Totals().Groups, Model.GroupAt(0)->Size + 999);
  EXPECT_EQ(Model.Totals().Marked, 0);
  // The bar counts the commands carried out: a third, two thirds, all. (A
  // copy whose flush to disk takes more than 10 ms pumps meanwhile, at the
  // position it started from.)
  EXPECT_EQ(Progress.Ranges, std::vector<int>{3});
  std::vector<int> positions = Progress.PumpedAt;
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Progress.Position(), 0);
}

// Delete moves a file to the trash unless the user chose to delete for
// good; a file that cannot be trashed fails and stays.
TEST_F(Commands, DeleteGoesToTheTrashUnlessPermanent) {
  Build({{"trashed", "permanent", "kept"}});
  const std::string trash = HomeTrashFolder() + "/files/";
  List.Add(File("trashed"), TCommandKind::Delete);
  EXPECT_EQ(RunCommands(List, Progress, {}).Done, 1);
  EXPECT_FALSE(Exists(Root + "trashed"));
  EXPECT_EQ(ReadAll(trash + "trashed"), "content of trashed");

  List.Add(File("permanent"), TCommandKind::Delete);
  TRunOptions permanently;
  permanently.Trash = false;
  EXPECT_EQ(RunCommands(List, Progress, permanently).Done, 1);
  EXPECT_FALSE(Exists(Root + "permanent"));
  EXPECT_FALSE(Exists(trash + "permanent"));
}

TEST_F(Commands, AFileThatCannotBeTrashedIsNeverDeletedInstead) {
  Build({{"a", "b"}});
  // The rename into the trash finds another file system.
  SetFileOpFaultHook([](TFileOpStep step) { return step == TFileOpStep::Place ? EXDEV : 0; });
  const std::vector<std::string> infoBefore = Entries(HomeTrashFolder() + "/info");
  List.Add(File("a"), TCommandKind::Delete);
  const TRunSummary s = RunCommands(List, Progress, {});
  SetFileOpFaultHook({});
  EXPECT_EQ(s.Failed, 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"can not Delete: " + Root + "a"});
  EXPECT_EQ(List.At(0).LastResult.Status, TFileOpStatus::NoTrash);
  EXPECT_EQ(ReadAll(Root + "a"), "content of a");
  EXPECT_EQ(Entries(HomeTrashFolder() + "/info"), infoBefore);
}

TEST_F(Commands, FailedLinesStayInOrderAndAreRetried) {
  Build({{"A", "B", "C", "D"}});
  ASSERT_EQ(::unlink((Root + "A").c_str()), 0);                  // gone since the search
  std::ofstream(Target + "/C", std::ios::binary) << "occupied";  // destination taken
  List.Add(File("A"), TCommandKind::Delete);
  List.Add(File("B"), TCommandKind::Delete);
  List.Add(File("C"), TCommandKind::Move, Target);

  TRunSummary s = RunCommands(List, Progress, {});
  EXPECT_EQ(s.Done, 1);
  EXPECT_EQ(s.Failed, 2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"can not Delete: " + Root + "A",
                                               "can not Move: " + Root + "C->" + Target}));
  EXPECT_EQ(List.At(0).LastResult.Status, TFileOpStatus::SourceMissing);
  EXPECT_EQ(List.At(1).LastResult.Status, TFileOpStatus::TargetExists);
  EXPECT_TRUE(File("A")->Marked);
  EXPECT_EQ(File("B"), nullptr);
  EXPECT_EQ(ReadAll(Root + "C"), "content of C");
  EXPECT_EQ(ReadAll(Target + "/C"), "occupied");

  // The next run clears the prefixes first; C now succeeds, A fails again.
  ASSERT_EQ(::unlink((Target + "/C").c_str()), 0);
  TRecorder rec;
  List.SetObserver(&rec);
  s = RunCommands(List, Progress, {});
  List.SetObserver(nullptr);
  EXPECT_EQ(rec.Log.substr(0, 5), "~0-1 ");
  EXPECT_EQ(Lines(), std::vector<std::string>{"can not Delete: " + Root + "A"});
  EXPECT_EQ(ReadAll(Target + "/C"), "content of C");
  EXPECT_EQ(Model.Totals().Marked, 1000);
  EXPECT_EQ(Progress.Ranges, (std::vector<int>{3, 2}));
}

TEST_F(Commands, StopEndsTheRunAfterTheCurrentCommand) {
  Build({{"a", "b"}, {"c", "d"}, {"e", "f"}});
  for (const char* n : {"a", "c", "d", "e"}) List.Add(File(n), TCommandKind::Delete);
  Progress.StopAt = 3;
  TRunSummary s = RunCommands(List, Progress, {});
  EXPECT_TRUE(s.Stopped);
  EXPECT_EQ(s.Done, 3);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + Root + "e"});
  EXPECT_TRUE(Exists(Root + "e"));
  EXPECT_FALSE(Exists(Root + "d"));
  EXPECT_EQ(Model.GroupCount(), 2);  // c and d's group went at the clean-up
  EXPECT_EQ(Progress.Position(), 0);
}

// A stop in the middle of a large move across file systems: the pump runs
// between the file's slices, the move is taken back, and its line stays as
// it was, neither done nor failed, for the next run to carry out.
TEST_F(Commands, StopInTheMiddleOfALargeMoveKeepsItsLine) {
  const std::string other = Root + "other";
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  if (::mount("tmpfs", other.c_str(), "tmpfs", 0, "size=32m") != 0)
    GTEST_SKIP() << "a second file system is needed: mounting a tmpfs takes root";
  struct TUnmount {
    std::string Dir;
    ~TUnmount() { ::umount2(Dir.c_str(), MNT_DETACH); }
  } unmount{other};
  Build({{"a", "b"}, {"big", "big2"}});
  const std::string big(12 << 20, 'b');
  for (const char* name : {"big", "big2"}) {
    std::ofstream(Root + name, std::ios::binary) << big;
    TResultFile* file = File(name);
    ASSERT_TRUE(ReadFileIdentity(file->Path, file->Identity));
  }
  List.Add(File("a"), TCommandKind::Delete);
  List.Add(File("big"), TCommandKind::Move, other);
  std::vector<std::pair<int64_t, int64_t>> told;
  TRunOptions options;
  options.Trash = false;
  options.FileProgress = [&](int64_t done, int64_t total) { told.emplace_back(done, total); };
  Progress.StopAt = 4;  // after the delete and two slices of the move

  const TRunSummary s = RunCommands(List, Progress, options);
  EXPECT_TRUE(s.Stopped);
  EXPECT_EQ(s.Done, 1);
  EXPECT_EQ(s.Failed, 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Move: " + Root + "big->" + other});
  EXPECT_FALSE(List.At(0).Failed);
  EXPECT_TRUE(File("big")->Marked);
  EXPECT_TRUE(ReadAll(Root + "big") == big);
  EXPECT_TRUE(Entries(other).empty());
  // The pump ran within the file, the bar at the one command done.
  EXPECT_EQ(Progress.PumpedAt, (std::vector<int>{1, 1, 1, 1}));
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], (std::pair<int64_t, int64_t>{1 << 20, 12 << 20}));
  EXPECT_EQ(told[2].first, 3 << 20);

  // The next run carries it out.
  Progress.StopAt = -1;
  EXPECT_EQ(RunCommands(List, Progress, options).Done, 1);
  EXPECT_FALSE(Exists(Root + "big"));
  EXPECT_TRUE(ReadAll(other + "/big") == big);
}

TEST_F(Commands, ReadOnlyQuestion) {
  struct Case {
    const char* what;
    bool confirm;           // the setting
    bool haveQuestion;      // the window supplies the question
    bool answer;
    int asked;
    bool deleted;
  } cases[] = {
      {"answered Yes", true, true, true, 1, true},
      {"answered No", true, true, false, 1, false},
      {"no question supplied counts as No", true, false, false, 0, false},
      {"setting off", false, true, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearResult(Model, List);
    std::string name = std::string("ro-") + c.what;
    Build({{name, "other"}});
    ::chmod((Root + name).c_str(), 0444);
    TFileIdentity id;
    ASSERT_TRUE(ReadFileIdentity(Root + name, id));
    File(name)->Identity = id;  // read-only already when the search saw it
    List.Add(File(name), TCommandKind::Delete);
    std::vector<std::string> asked;
    TRunOptions options;
    options.ConfirmReadOnly = c.confirm;
    if (c.haveQuestion) options.ConfirmDeleteReadOnly = [&](const std::string& p) { asked.push_back(p); return c.answer; };
    RunCommands(List, Progress, options);
    EXPECT_EQ(int(asked.size()), c.asked);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], Root + name);
    }
    EXPECT_EQ(!Exists(Root + name), c.deleted);
    EXPECT_EQ(List.Count(), c.deleted ? 0 : 1);
    if (!c.deleted) {
      EXPECT_EQ(List.At(0).LastResult.Status, TFileOpStatus::ReadOnlyDeclined);
      struct stat st {};
      ::stat((Root + name).c_str(), &st);
      EXPECT_EQ(st.st_mode & 07777, 0444u);
    }
    ::unlink((Root + name).c_str());
    ::unlink((Root + "other").c_str());
  }
}

TEST_F(Commands, OtherFailureStillPrunesAndPassesOn) {
  Build({{"a", "b"}, {"c", "d"}});
  ::chmod((Root + "c").c_str(), 0444);
  ASSERT_TRUE(ReadFileIdentity(Root + "c", File("c")->Identity));
  for (const char* n : {"a", "b", "c"}) List.Add(File(n), TCommandKind::Delete);
  TRunOptions options;
  options.ConfirmDeleteReadOnly = [](const std::string&) -> bool { throw std::runtime_error("bad format"); };
  EXPECT_THROW(RunCommands(List, Progress, options), std::runtime_error);
  EXPECT_EQ(Model.GroupCount(), 1);  // a and b's group pruned
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + Root + "c"});
  EXPECT_TRUE(Exists(Root + "c"));
}

TEST_F(Commands, EmptyListRunsNothing) {
  TRunSummary s = RunCommands(List, Progress, {});
  EXPECT_EQ(s.Done + s.Failed, 0);
  EXPECT_TRUE(Progress.Ranges.empty());
  EXPECT_TRUE(Progress.PumpedAt.empty());
}

// Names with "->", ":", ";", a newline or bytes that are not UTF-8 are
// shown, found and acted on like any other, and only that file is touched.
TEST_F(Commands, OddNamesEndToEnd) {
  const std::string odd[] = {"x->y", "a: b;c", "new\nline", "raw\xff\xfe", "x"};
  Build({{odd[0], odd[1], odd[4]}, {odd[2], odd[3]}});
  std::string target = Root + "t->u\xff";
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  List.Add(File(odd[0]), TCommandKind::Move, target);  // x->y into t->u
  List.Add(File(odd[1]), TCommandKind::Delete);
  List.Add(File(odd[2]), TCommandKind::Copy, target);
  List.Add(File(odd[3]), TCommandKind::Delete);
  EXPECT_EQ(List.Line(0), "Move: " + Root + "x->y->" + target);
  EXPECT_EQ(FindPath(List, Root + "x->y"), 0);
  EXPECT_EQ(FindPath(List, Root + "x"), -1);
  EXPECT_EQ(FindPath(List, Root + "new\nline"), 2);
  EXPECT_FALSE(List.DisplayLine(2).contains(QChar('\n')));

  TRunSummary s = RunCommands(List, Progress, {});
  EXPECT_EQ(s.Done, 4);
  EXPECT_EQ(ReadAll(target + "/x->y"), "content of x->y");
  EXPECT_FALSE(Exists(Root + "x->y"));
  EXPECT_FALSE(Exists(Root + "a: b;c"));
  EXPECT_EQ(ReadAll(target + "/new\nline"), "content of new\nline");
  EXPECT_TRUE(Exists(Root + "new\nline"));
  EXPECT_FALSE(Exists(Root + "raw\xff\xfe"));
  EXPECT_EQ(ReadAll(Root + "x"), "content of x");  // never confused with x->y
  EXPECT_FALSE(Exists(target + "/x"));
  EXPECT_FALSE(Exists(target + "/y"));
}

}  // namespace

// A file is deleted only while its content is still kept elsewhere: once
// every other copy changed or went, it is no longer a duplicate.
TEST_F(Commands, DeleteKeepsTheLastUnchangedCopy) {
  Build({{"a", "b", "c"}});
  List.Add(File("b"), TCommandKind::Delete);
  List.Add(File("c"), TCommandKind::Delete);
  std::ofstream(Root + "a", std::ios::binary | std::ios::app) << " edited";  // the kept copy changed
  TRunSummary s = RunCommands(List, Progress, {});
  EXPECT_EQ(s.Done, 1);
  EXPECT_FALSE(Exists(Root + "b"));
  EXPECT_TRUE(Exists(Root + "c"));  // now the only copy of the old content
  EXPECT_EQ(Lines(), std::vector<std::string>{"can not Delete: " + Root + "c"});
  EXPECT_EQ(List.At(0).LastResult.Status, TFileOpStatus::NoTwinLeft);
}

// A link made to a file, a chmod or an undo moves its status change time
// and nothing else: the file still holds the content, so a delete relying
// on it as the copy that stays goes on.
TEST_F(Commands, AStatusChangeOfTheCopyThatStaysIsNoChange) {
  // Waits for the clock to pass path's status change time, so the next
  // change of its status shows in it.
  const auto passStatusTime = [](const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                         FileTimeOf(now) <= FileTimeOf(st.st_ctim);) {
    }
  };
  struct Case {
    const char* what;
    bool link;            // "Link: a->k" ahead of "Delete: b" in the same run
    const char* chmodded;  // the file chmodded before the run, if any
  } cases[] = {
      {"a link made to the copy that stays, earlier in the run", true, nullptr},
      {"a chmod of the copy that stays", false, "k"},
      {"a chmod of the file deleted", false, "b"},
      {"a link and a chmod", true, "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearResult(Model, List);
    // Without the link, k is the only other copy of b.
    const std::vector<std::string> names = c.link ? std::vector<std::string>{"k", "a", "b"}
                                                  : std::vector<std::string>{"k", "b"};
    TResultGroup* group = Model.AddGroup(15);
    for (const std::string& name : names) {
      WriteFile(Root + name, "one content, 3x");
      TFileIdentity id;
      ASSERT_TRUE(ReadFileIdentity(Root + name, id));
      ASSERT_NE(Model.AddFile(group, Root + name, id), nullptr);
    }
    const TFileIdentity seen = File("k")->Identity;
    if (c.link) ASSERT_EQ(List.Add(File("a"), TCommandKind::Link), 0);
    List.Add(File("b"), TCommandKind::Delete);
    passStatusTime(Root + "k");
    passStatusTime(Root + "b");
    if (c.chmodded) ASSERT_EQ(::chmod((Root + c.chmodded).c_str(), 0600), 0);

    TRunOptions options;
    options.Trash = false;
    const TRunSummary s = RunCommands(List, Progress, options);
    EXPECT_EQ(s.Failed, 0);
    EXPECT_EQ(s.Done, c.link ? 2 : 1);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(Exists(Root + "b"));
    EXPECT_EQ(ReadAll(Root + "k"), "one content, 3x");
    if (c.link) EXPECT_EQ(ReadAll(Root + "a"), "one content, 3x");
    if (c.link || (c.chmodded && c.chmodded[0] == 'k')) {
      TFileIdentity now;  // its status change time did move
      ASSERT_TRUE(ReadFileIdentity(Root + "k", now));
      EXPECT_NE(now.CTime, seen.CTime);
    }
    for (const char* name : {"k", "a"}) ::unlink((Root + name).c_str());  // a may be gone already
  }
}

TEST_F(Commands, EveryCopyGoesWhenTheUserAsksForAll) {
  Build({{"a", "b"}});
  List.Add(File("a"), TCommandKind::Delete);
  List.Add(File("b"), TCommandKind::Delete);
  EXPECT_EQ(RunCommands(List, Progress, {}).Done, 2);
  EXPECT_FALSE(Exists(Root + "a"));
  EXPECT_FALSE(Exists(Root + "b"));
}

// Before a run the window asks when some group would lose every copy: the
// count of such groups, from the commands and what is on disk now.
TEST_F(Commands, GroupsLosingEveryCopy) {
  struct Case {
    const char* group;  // per file: '-' no command, 'D'elete, 'M'ove, 'C'opy;
                        // lower case ('_' for none): gone since the search; 'e': changed
    int losing;
  } cases[] = {
      {"---", 0}, {"DD-", 0}, {"DDD", 1}, {"DDM", 0}, {"DDC", 0},
      {"DD_", 1},  // the file without a command is gone already
      {"DDe", 1},  // or holds other content now
      {"DDm", 1},  // the file to move is gone
      {"Dd_", 1},  // one file to delete is still there, nothing else is
      {"dd-", 0},
      {"dd_", 0},  // nothing left to lose
      {"D-", 0},  {"DD", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    ClearResult(Model, List);
    std::vector<std::string> names;
    for (size_t i = 0; c.group[i]; ++i) names.push_back(std::string(1, char('a' + i)));
    Build({names});
    for (size_t i = 0; i < names.size(); ++i) {
      TResultFile* file = File(names[i]);
      const char k = c.group[i];
      if (k == 'D' || k == 'd') List.Add(file, TCommandKind::Delete);
      if (k == 'M' || k == 'm') List.Add(file, TCommandKind::Move, Target);
      if (k == 'C') List.Add(file, TCommandKind::Copy, Target);
      if (k == 'd' || k == 'm' || k == '_') ASSERT_EQ(::unlink((Root + names[i]).c_str()), 0);
      if (k == 'e') std::ofstream(Root + names[i], std::ios::app) << " edited";
    }
    EXPECT_EQ(GroupsLosingEveryCopy(Model, List), c.losing);
  }

  // Counted per group; a line that failed before is tried again, so it counts.
  ClearResult(Model, List);
  Build({{"a1", "a2"}, {"b1", "b2"}, {"c1", "c2"}, {"d1", "d2"}});
  for (const char* name : {"a1", "a2", "b1", "b2", "c1", "d1", "d2"}) List.Add(File(name), TCommandKind::Delete);
  List.SetFailed(List.Find(File("d2")), {TFileOpStatus::NoTwinLeft, 0});
  EXPECT_EQ(GroupsLosingEveryCopy(Model, List), 3);
  EXPECT_EQ(GroupsLosingEveryCopy(Model, TCommandList(Model)), 0);
}

namespace {

// A moved file stays in its group under its new path, as it lies there
// now (another inode across file systems, protected in a protected
// folder); where another file of the result holds that path, it leaves.
TEST_F(Commands, AMovedFileStaysInItsGroupAsItLiesNow) {
  const std::string other = Root + "other", safe = Root + "safe";
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(safe.c_str(), 0755), 0);
  const bool mounted = ::mount("tmpfs", other.c_str(), "tmpfs", 0, "size=4m") == 0;
  struct TUnmount {
    std::string Dir;
    bool On;
    ~TUnmount() {
      if (On) ::umount2(Dir.c_str(), MNT_DETACH);
    }
  } unmount{other, mounted};
  struct TCase {
    const char* What;
    std::string Folder;
    bool Stays, Protected;
  };
  const TCase cases[] = {
      {"within the file system", Target, true, false},
      {"across file systems", other, true, false},
      {"into a protected folder", safe, true, true},
      {"onto the path of a file the result still lists", Root + "stale", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Folder == other && !mounted) {
      std::cout << "[  SKIPPED ] " << c.What << ": mounting a tmpfs takes root\n";
      continue;
    }
    ClearResult(Model, List);
    ::mkdir((Root + "stale").c_str(), 0755);
    Build({{"m", "keep"}});
    Model.SetProtectedFolders({safe});
    // A file of the result gone from disk, at the path the move takes.
    TResultFile* stale = Model.AddFile(Model.GroupAt(0), Root + "stale/m", File("keep")->Identity);
    ASSERT_NE(stale, nullptr);
    ASSERT_GE(List.Add(File("m"), TCommandKind::Move, c.Folder), 0);
    const TRunSummary s = RunCommands(List, Progress, {});
    ASSERT_EQ(s.Done, 1);
    const std::string moved = c.Folder + "/m";
    TResultFile* file = Model.FindResultNode(moved);
    EXPECT_EQ(Model.FindResultNode(Root + "m"), nullptr);
    if (!c.Stays) {
      EXPECT_EQ(file, stale);
      EXPECT_EQ(Model.GroupAt(0)->Files.size(), 2u);  // keep and the stale one
      ::unlink(moved.c_str());
      continue;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(TResultModel::FileRow(file), 0);
    TFileIdentity now;
    ASSERT_TRUE(ReadFileIdentity(moved, now));
    EXPECT_TRUE(UnchangedSince(file->Identity, now));
    EXPECT_EQ(file->Protected, c.Protected);
    EXPECT_FALSE(file->Marked);
    EXPECT_EQ(Model.Totals().All, 3 * Model.GroupAt(0)->Size);
    ::unlink(moved.c_str());
  }
}

}  // namespace
