/*
 * Drives TResultModel, a two-level list of groups and their files, and compares its rows, totals
 * and path lookups with worked-out values. The paths are made up and the identities carry just a
 * size, so no test creates a file. A recording observer keeps its own file count per group row,
 * changes it as the model's notifications arrive and compares both when a change ends, so a
 * missing or misplaced notification shows up as a difference. The observer holds a reference to
 * its model, which is why each test declares the model first.
 */
#include "results/ResultModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Mirrors the model as a view would: applies every end call to its own
// copy of the row structure, and checks that begin/end calls pair up and
// that the model agrees with the copy after each end.
class TRecordingObserver : public TResultObserver {
 public:
  // Takes the starting counts from the model, so it can also be attached to one that is already
  // filled.
  explicit TRecordingObserver(const TResultModel& model) : Model_(model) { Resync(); }

  void BeginInsertGroup(int row) override { Begin("insert-group " + std::to_string(row), row, 0); }
  void EndInsertGroup() override {
    // A new group enters the copy with 0 files. Its files have to be announced one by one
    // afterwards.
    Rows_.insert(Rows_.begin() + PendingRow_, 0);
    End();
  }
  void BeginInsertFile(const TResultGroup& g, int row) override {
    // The end call has no arguments, so the group's row is looked up here and kept for it.
    PendingGroup_ = Model_.GroupRow(&g);
    ASSERT_GE(PendingGroup_, 0);
    // A row equal to the count is allowed, as that appends. Removal needs a row strictly below the
    // count.
    ASSERT_LE(row, Rows_[size_t(PendingGroup_)]);
    Begin("insert-file " + std::to_string(PendingGroup_) + "/" + std::to_string(row), row, 1);
  }
  void EndInsertFile() override {
    ++Rows_[size_t(PendingGroup_)];
    End();
  }
  void BeginRemoveFile(const TResultGroup& g, int row) override {
    PendingGroup_ = Model_.GroupRow(&g);
    ASSERT_GE(PendingGroup_, 0);
    ASSERT_LT(row, Rows_[size_t(PendingGroup_)]);
    // The begin call must come before the model drops the file, so a view can still read it. The
    // count in the model therefore still equals the copy's.
    ASSERT_EQ(g.Files.size(), size_t(Rows_[size_t(PendingGroup_)])) << "still there at begin";
    Begin("remove-file " + std::to_string(PendingGroup_) + "/" + std::to_string(row), row, 2);
  }
  void EndRemoveFile() override {
    --Rows_[size_t(PendingGroup_)];
    End();
  }
  void BeginRemoveGroup(int row) override {
    ASSERT_LT(size_t(row), Rows_.size());
    ASSERT_EQ(Model_.GroupCount(), int(Rows_.size())) << "still there at begin";
    Begin("remove-group " + std::to_string(row), row, 3);
  }
  void EndRemoveGroup() override {
    Rows_.erase(Rows_.begin() + PendingRow_);
    End();
  }
  void MarkChanged(const TResultFile& file) override {
    // A mark changes no rows, so it has to arrive outside any begin/end pair.
    ASSERT_EQ(Open_, -1);
    Calls.push_back("mark " + file.Path + (file.Marked ? " on" : " off"));
  }
  void BeginReset() override { Begin("reset", 0, 4); }
  void EndReset() override {
    // The copy is read anew before End compares, so after a reset the counts agree by construction
    // and what is really tested is the pairing.
    Resync();
    End();
  }

  std::vector<std::string> Calls;

 private:
  void Begin(const std::string& call, int row, int kind) {
    // Calls.back() is evaluated only when the check fails. A change is open then, and its begin
    // has already added an entry.
    ASSERT_EQ(Open_, -1) << "begin inside " << Calls.back();
    Open_ = kind;
    PendingRow_ = row;
    Calls.push_back(call);
  }
  void End() {
    ASSERT_NE(Open_, -1) << "end without begin";
    // Closed before the comparisons, because a failing ASSERT returns at once and would otherwise
    // leave the change open, making later begins fail too.
    Open_ = -1;
    ASSERT_EQ(Model_.GroupCount(), int(Rows_.size()));
    for (int g = 0; g < Model_.GroupCount(); ++g)
      ASSERT_EQ(Model_.GroupAt(g)->Files.size(), size_t(Rows_[size_t(g)])) << "group " << g;
  }
  void Resync() {
    Rows_.clear();
    for (int g = 0; g < Model_.GroupCount(); ++g) Rows_.push_back(int(Model_.GroupAt(g)->Files.size()));
  }

  const TResultModel& Model_;
  std::vector<int> Rows_;  // file count per group row
  // Kind of the change that is open: 0 insert group, 1 insert file, 2 remove file, 3 remove group,
  // 4 reset; -1 when none is.
  int Open_ = -1;
  int PendingRow_ = 0;
  int PendingGroup_ = 0;
};

TFileIdentity Id(int64_t size) {
  TFileIdentity id;
  id.Size = size;
  return id;
}

std::vector<int64_t> Sizes(const TResultModel& m) {
  std::vector<int64_t> out;
  for (int i = 0; i < m.GroupCount(); ++i) out.push_back(m.GroupAt(i)->Size);
  return out;
}

// Builds groups of the given sizes in order, each with files "/gN/fK".
void Build(TResultModel& m, const std::vector<int64_t>& sizes, int filesPerGroup) {
  // The N in "/gN" is the order of adding, not the row. The two differ as soon as the sizes are
  // not given largest first.
  for (size_t g = 0; g < sizes.size(); ++g) {
    TResultGroup* group = m.AddGroup(sizes[g]);
    for (int f = 0; f < filesPerGroup; ++f)
      ASSERT_NE(m.AddFile(group, "/g" + std::to_string(g) + "/f" + std::to_string(f), Id(sizes[g])), nullptr);
  }
}

}  // namespace

TEST(ResultModel, GroupsLargestFirstFilesInInsertionOrder) {
  TResultModel m;
  TResultGroup* g10 = m.AddGroup(10);
  m.AddFile(g10, "/b", Id(10));
  m.AddFile(g10, "/a", Id(10));
  TResultGroup* g5000 = m.AddGroup(5000);
  m.AddFile(g5000, "/z", Id(5000));
  m.AddFile(g5000, "/c", Id(5000));
  // A group without files still takes a row. Added last, it lands between 5000 and 10.
  m.AddGroup(700);
  EXPECT_EQ(Sizes(m), (std::vector<int64_t>{5000, 700, 10}));
  // "/b" was added before "/a" and stays first, so files are not sorted by path.
  EXPECT_EQ(m.GroupAt(2)->Files[0]->Path, "/b");
  EXPECT_EQ(m.GroupAt(2)->Files[1]->Path, "/a");
  EXPECT_EQ(m.GroupAt(0)->Files[0]->Path, "/z");
  EXPECT_EQ(m.GroupRow(g10), 2);
  EXPECT_EQ(m.GroupRow(g5000), 0);
  EXPECT_EQ(TResultModel::FileRow(g10->Files[1].get()), 1);
  EXPECT_EQ(g10->Files[1]->Group, g10);
}

TEST(ResultModel, EqualSizesStaySeparateGroupsInOrderOfAdding) {
  TResultModel m;
  TResultGroup* a = m.AddGroup(100);
  TResultGroup* big = m.AddGroup(200);
  TResultGroup* b = m.AddGroup(100);
  TResultGroup* c = m.AddGroup(100);
  TResultGroup* zero = m.AddGroup(0);
  ASSERT_EQ(m.GroupCount(), 5);
  EXPECT_EQ(m.GroupRow(big), 0);
  EXPECT_EQ(m.GroupRow(a), 1);
  EXPECT_EQ(m.GroupRow(b), 2);
  EXPECT_EQ(m.GroupRow(c), 3);
  EXPECT_EQ(m.GroupRow(zero), 4);
  // Row to group and back must give the same row, also for the three groups of size 100, which
  // size alone cannot tell apart.
  for (int row = 0; row < m.GroupCount(); ++row) EXPECT_EQ(m.GroupRow(m.GroupAt(row)), row);
}

TEST(ResultModel, GroupAndFileFromAnotherModelAreNotFound) {
  TResultModel m, other;
  TResultGroup* foreign = other.AddGroup(100);
  TResultFile* foreignFile = other.AddFile(foreign, "/x", Id(100));
  // Same size as the foreign group, so a lookup that went by size instead of by the group itself
  // would wrongly find a row.
  m.AddGroup(100);
  EXPECT_EQ(m.GroupRow(foreign), -1);
  EXPECT_EQ(m.GroupRow(nullptr), -1);
  EXPECT_EQ(m.AddFile(foreign, "/y", Id(100)), nullptr);
  EXPECT_EQ(m.AddFile(nullptr, "/y", Id(100)), nullptr);
  EXPECT_FALSE(m.Owns(foreignFile));
  m.SetMark(foreignFile, true);  // ignored
  m.RemoveFile(foreignFile);     // ignored
  EXPECT_FALSE(foreignFile->Marked);
  EXPECT_EQ(other.FileCount(), 1);
  EXPECT_EQ(m.Totals().Marked, 0);
}

TEST(ResultModel, TotalsFollowMarksAndRemovals) {
  TResultModel m;
  TResultGroup* g = m.AddGroup(1000);
  TResultFile* f1 = m.AddFile(g, "/1", Id(1000));
  m.AddFile(g, "/2", Id(1000));
  TResultFile* f3 = m.AddFile(g, "/3", Id(1000));
  m.SetMark(f3, true);
  TResultTotals t = m.Totals();
  EXPECT_EQ(t.All, 3000);
  EXPECT_EQ(t.Marked, 1000);
  // Groups adds each group's size once, however many files it has: 1000 here, against 3 * 1000 for
  // All.
  EXPECT_EQ(t.Groups, 1000);

  m.SetMark(f3, true);  // already marked: counted once
  EXPECT_EQ(m.Totals().Marked, 1000);
  TResultGroup* g2 = m.AddGroup(7);
  TResultFile* h = m.AddFile(g2, "/h", Id(7));
  m.SetMark(h, true);
  EXPECT_EQ(m.Totals().All, 3007);
  EXPECT_EQ(m.Totals().Marked, 1007);
  EXPECT_EQ(m.Totals().Groups, 1007);

  m.RemoveFile(f3);  // a marked file leaves both sums
  m.RemoveFile(f1);
  // 3007 less two files of 1000 leaves 1007. Only f3 was marked, so Marked falls from 1007 to 7.
  EXPECT_EQ(m.Totals().All, 1007);
  EXPECT_EQ(m.Totals().Marked, 7);
  m.SetMark(h, false);
  EXPECT_EQ(m.Totals().Marked, 0);

  m.RemoveFile(h);  // an emptied group still counts until it is pruned
  EXPECT_EQ(m.Totals().Groups, 1007);
  m.PruneEmptyGroups();
  EXPECT_EQ(m.Totals().Groups, 1000);
  EXPECT_EQ(m.Totals().All, 1000);

  m.Clear();
  t = m.Totals();
  EXPECT_EQ(t.All + t.Marked + t.Groups, 0);
  EXPECT_EQ(m.GroupCount(), 0);
  EXPECT_EQ(m.FileCount(), 0);
}

TEST(ResultModel, FindByPathIsExactAndNeverAGroup) {
  TResultModel m;
  TResultGroup* g = m.AddGroup(1048576);
  // A path is plain bytes: these are not valid UTF-8 and include a newline, yet must be found
  // unchanged.
  const std::string odd("/d/\xff\xfe name\n;>", 14);
  TResultFile* a = m.AddFile(g, "/Data/File.txt", Id(1));
  TResultFile* b = m.AddFile(g, odd, Id(1));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(m.FindResultNode("/Data/File.txt"), a);
  EXPECT_EQ(m.FindResultNode(odd), b);
  struct Miss { const char* what; std::string path; };
  // The length 15 keeps the NUL after the 14 characters of the path. A lookup that stopped at the
  // NUL would find the file by mistake.
  for (const Miss& miss : {Miss{"other case", "/data/file.txt"}, Miss{"group text", "1 048 576"},
                           Miss{"prefix", "/Data/File"}, Miss{"empty", ""},
                           Miss{"embedded NUL", std::string("/Data/File.txt\0", 15)}})
    EXPECT_EQ(m.FindResultNode(miss.path), nullptr) << miss.what;

  m.RemoveFile(a);
  EXPECT_EQ(m.FindResultNode("/Data/File.txt"), nullptr);
  // With the first file gone, this one moves from row 1 to row 0, and the lookup must still lead
  // to it.
  EXPECT_EQ(m.FindResultNode(odd), b) << "index still valid for the others";
}

TEST(ResultModel, DuplicatePathIsRefusedEvenInAnotherGroup) {
  TResultModel m;
  TResultGroup* g1 = m.AddGroup(5);
  TResultGroup* g2 = m.AddGroup(6);
  TResultFile* first = m.AddFile(g1, "/same", Id(5));
  EXPECT_EQ(m.AddFile(g1, "/same", Id(5)), nullptr);
  EXPECT_EQ(m.AddFile(g2, "/same", Id(6)), nullptr);
  EXPECT_EQ(m.FileCount(), 1);
  // The refused adds must leave no trace: only the first file's 5 bytes are counted.
  EXPECT_EQ(m.Totals().All, 5);
  EXPECT_EQ(m.FindResultNode("/same"), first);
  // Once removed, the path may come back.
  m.RemoveFile(first);
  EXPECT_NE(m.AddFile(g2, "/same", Id(6)), nullptr);
}

TEST(ResultModel, PruneKeepsGroupsWithFilesAndDropsEmptyOnes) {
  TResultModel m;
  Build(m, {300, 200, 100}, 2);
  // 300: both files go; 200: one goes; 100: untouched.
  m.RemoveFile(m.FindResultNode("/g0/f0"));
  m.RemoveFile(m.FindResultNode("/g0/f1"));
  m.RemoveFile(m.FindResultNode("/g1/f0"));
  m.PruneEmptyGroups();
  EXPECT_EQ(Sizes(m), (std::vector<int64_t>{200, 100}));
  EXPECT_EQ(m.GroupAt(0)->Files.size(), 1u);
  // The group moved up from row 1 to row 0, and its file must still point to it.
  EXPECT_EQ(m.FindResultNode("/g1/f1")->Group, m.GroupAt(0));
  m.PruneEmptyGroups();  // nothing left to prune
  EXPECT_EQ(m.GroupCount(), 2);
}

TEST(ResultModel, ObserverSeesConsistentBeginEndPairs) {
  TResultModel m;
  TRecordingObserver obs(m);
  m.SetObserver(&obs);
  TResultGroup* g10 = m.AddGroup(10);
  m.AddFile(g10, "/a", Id(10));
  TResultGroup* g50 = m.AddGroup(50);
  m.AddFile(g50, "/b", Id(50));
  m.AddFile(g50, "/c", Id(50));
  m.AddGroup(30);
  m.AddFile(g10, "/a", Id(10));  // refused: no notification
  m.SetMark(m.FindResultNode("/c"), true);
  m.SetMark(m.FindResultNode("/c"), true);  // unchanged: no notification
  m.RemoveFile(m.FindResultNode("/b"));
  m.RemoveFile(m.FindResultNode("/a"));
  m.PruneEmptyGroups();
  m.Clear();
  // At the prune the rows are 50, 30 and 10. The group of 50 still has "/c"; 30 never had a file
  // and 10 lost its only one, so rows 2 and 1 go. Taking the lower row first keeps the other row
  // number valid.
  EXPECT_EQ(obs.Calls, (std::vector<std::string>{
                           "insert-group 0", "insert-file 0/0",  // 10
                           "insert-group 0", "insert-file 0/0", "insert-file 0/1",  // 50 above 10
                           "insert-group 1",                                       // 30 between
                           "mark /c on", "remove-file 0/0", "remove-file 2/0",
                           "remove-group 2", "remove-group 1",  // bottom up
                           "reset"}));
}

TEST(ResultModel, PruneOfManyGroupsIsOneReset) {
  TResultModel m;
  Build(m, std::vector<int64_t>(300, 9), 1);
  TRecordingObserver obs(m);
  m.SetObserver(&obs);
  for (int g = 0; g < 300; g += 2) m.RemoveFile(m.FindResultNode("/g" + std::to_string(g) + "/f0"));
  // Drops the 150 remove-file entries, so what follows is the prune's alone.
  obs.Calls.clear();
  m.PruneEmptyGroups();
  // Two emptied groups are announced one by one in the test above, but 150 of them as a single
  // reset.
  EXPECT_EQ(obs.Calls, std::vector<std::string>{"reset"});
  ASSERT_EQ(m.GroupCount(), 150);
  // The survivors keep their order: the odd groups, in the order they were added.
  for (int row = 0; row < 150; ++row) {
    // Row 0 holds "/g1/f0" and row 149 holds "/g299/f0".
    EXPECT_EQ(m.GroupAt(row)->Files[0]->Path, "/g" + std::to_string(2 * row + 1) + "/f0");
    EXPECT_EQ(m.GroupRow(m.GroupAt(row)), row);
  }
  EXPECT_EQ(m.Totals().Groups, 150 * 9);
}

TEST(ResultModel, LargeResultKeepsOrderAndIndex) {
  // 10,000 groups of 10 files with many equal sizes, in no particular order.
  TResultModel m;
  std::vector<int64_t> sizes;
  // 97 is prime and does not divide 7919, so the sizes run through all 97 multiples from 0 to 96
  // before repeating, about 103 groups for each. Group 1 gets 62 * 4096.
  for (int g = 0; g < 10000; ++g) sizes.push_back(int64_t((g * 7919) % 97) * 4096);
  Build(m, sizes, 10);
  ASSERT_EQ(m.GroupCount(), 10000);
  ASSERT_EQ(m.FileCount(), 100000);
  for (int row = 1; row < m.GroupCount(); ++row) ASSERT_GE(m.GroupAt(row - 1)->Size, m.GroupAt(row)->Size);
  for (int row = 0; row < m.GroupCount(); ++row) ASSERT_EQ(m.GroupRow(m.GroupAt(row)), row);
  const TResultFile* f = m.FindResultNode("/g1234/f7");
  ASSERT_NE(f, nullptr);
  // Group 1234 has size 72 * 4096 and sits at some other row, so the path lookup must not depend
  // on the order of adding.
  EXPECT_EQ(f->Group->Size, sizes[1234]);
  EXPECT_EQ(TResultModel::FileRow(f), 7);
}

// A file a run took away comes back into its group at its old row; a group
// that was pruned comes back at its place, also among groups of its size.
TEST(ResultModel, DepartedFilesComeBackWhereTheyWere) {
  TResultModel m;
  Build(m, {100, 100, 50}, 3);  // g0 and g1 both of size 100
  // All is 300 + 300 + 150 = 750 and Groups is 100 + 100 + 50 = 250.
  const TResultTotals full = m.Totals();
  // Its Calls are not read here. It is attached for the checks it makes at each end call while
  // files leave and come back.
  TRecordingObserver obs(m);
  m.SetObserver(&obs);
  for (const char* path : {"/g1/f0", "/g1/f1", "/g1/f2", "/g0/f1"}) m.DepartFile(m.FindResultNode(path));
  m.RemoveFile(m.FindResultNode("/g2/f0"));  // not a run's: never comes back
  m.PruneEmptyGroups();
  // The 100 left is g0, which lost just its middle file. g1 lost all three and was pruned.
  EXPECT_EQ(Sizes(m), (std::vector<int64_t>{100, 50}));

  struct TCase {
    std::string Path;
    int64_t Size;
    bool Back;
  };
  // The try with size 99 must not use up the entry, since the same path with size 100 succeeds
  // right after. That first file back also brings g1 back, and the next two must go in above it.
  for (const TCase& c : std::vector<TCase>{
           // As undo goes: the last taken away first.
           {"/g0/f1", 100, true}, {"/g2/f0", 50, false}, {"/g1/f2", 99, false},  // not the same size
           {"/g1/f2", 100, true}, {"/g1/f2", 100, false},                          // back already
           {"/g1/f1", 100, true}, {"/g1/f0", 100, true}, {"/nowhere", 100, false}})
    EXPECT_EQ(m.RestoreFile(c.Path, Id(c.Size)) != nullptr, c.Back) << c.Path << " " << c.Size;
  ASSERT_EQ(m.GroupCount(), 3);
  for (int g = 0; g < 2; ++g)
    for (int f = 0; f < 3; ++f)
      EXPECT_EQ(m.GroupAt(g)->Files[size_t(f)]->Path, "/g" + std::to_string(g) + "/f" + std::to_string(f));
  EXPECT_EQ(m.GroupRow(m.GroupAt(1)), 1);
  // Just "/g2/f0" is missing, as it was removed and not departed: 750 - 50 = 700.
  EXPECT_EQ(m.Totals().All, full.All - 50);
  EXPECT_EQ(m.Totals().Groups, full.Groups);

  // A new run forgets what the last one took away.
  m.DepartFile(m.FindResultNode("/g0/f0"));
  m.ForgetDeparted();
  EXPECT_EQ(m.RestoreFile("/g0/f0", Id(100)), nullptr);
  // So does a new result.
  m.DepartFile(m.FindResultNode("/g0/f1"));
  m.Clear();
  // Has the size of the departed file's old group, so a restore that merely looked for a fitting
  // group would succeed here.
  TResultGroup* g = m.AddGroup(100);
  m.AddFile(g, "/x", Id(100));
  EXPECT_EQ(m.RestoreFile("/g0/f1", Id(100)), nullptr);
}

// A moved file keeps its row, its mark and its group under the new path.
TEST(ResultModel, RenamedFileKeepsItsPlace) {
  TResultModel m;
  Build(m, {100}, 3);
  // Set before the rename, so the new path under "/kept" has to make the file protected.
  m.SetProtectedFolders({"/kept"});
  TResultFile* f = m.FindResultNode("/g0/f1");
  m.SetMark(f, true);
  TRecordingObserver obs(m);
  m.SetObserver(&obs);
  // The refusal must leave the file under its old path, with its row and mark, for the rename that
  // follows.
  EXPECT_FALSE(m.RenameFile(f, "/g0/f2", Id(100)));  // another file's path
  ASSERT_TRUE(m.RenameFile(f, "/kept/f1", Id(100)));
  EXPECT_EQ(m.FindResultNode("/g0/f1"), nullptr);
  // The same object is found under the new path, so pointers held from before the rename stay
  // good.
  EXPECT_EQ(m.FindResultNode("/kept/f1"), f);
  EXPECT_EQ(TResultModel::FileRow(f), 1);
  EXPECT_TRUE(f->Marked);
  EXPECT_TRUE(f->Protected);
  EXPECT_EQ(m.Totals().All, 300);
  EXPECT_EQ(m.Totals().Marked, 100);
}
