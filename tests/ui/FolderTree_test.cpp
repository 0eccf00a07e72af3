// The folder tree's model: folders by their bytes, in the order they read,
// read again when opened again.

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diverse/Diverse.h"
#include "diverse/widgets/FolderModel.h"
#include "support/TestFiles.h"

namespace {

// Gives each test a temporary folder of its own. Root is kept as a byte string because the tests
// create names that are not valid UTF-8, which a QString could not carry unchanged.
class FolderModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Root = Dir.path().toStdString();
  }
  void TearDown() override {
    // Names that are not UTF-8 are beyond QTemporaryDir: remove by bytes.
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }
  void Mkdir(const std::string& relative) { ASSERT_EQ(::mkdir((Root + "/" + relative).c_str(), 0777), 0); }
  // Loads the folder on demand, as a view does when a branch is opened. If the model has nothing
  // more to fetch, the rows it already holds are listed.
  QStringList Shown(TFolderModel& model, const QModelIndex& parent) {
    if (model.canFetchMore(parent)) model.fetchMore(parent);
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
      names << model.index(row, 0, parent).data().toString();
    return names;
  }

  QTemporaryDir Dir;
  std::string Root;
};

TEST_F(FolderModelTest, ListsFoldersByTheirBytesInTheOrderTheyRead) {
  for (const char* name : {"beta", "Alpha", "gamma", ".hidden", "caf\xe9", "linked-to"}) Mkdir(name);
  WriteFile(Root + "/a-file", "x");
  ASSERT_EQ(::symlink((Root + "/linked-to").c_str(), (Root + "/link").c_str()), 0);
  TFolderModel model;
  QAbstractItemModelTester tester(&model);
  ASSERT_TRUE(model.SetRoot(Root + "/"));
  ASSERT_EQ(model.rowCount(), 1);
  const QModelIndex top = model.index(0, 0);
  EXPECT_EQ(top.data().toString(), DisplayPath(Root));
  EXPECT_EQ(model.Path(top), Root);
  // The hidden folder and the plain file must be absent, while the link counts as a folder because
  // it leads to one.
  EXPECT_EQ(Shown(model, top), (QStringList{"Alpha", "beta", DisplayPath("caf\xe9"), "gamma", "link",
                                            "linked-to"}));
  const QModelIndex odd = model.index(2, 0, top);
  EXPECT_EQ(model.Path(odd), Root + "/caf\xe9");
  // The trailing slash must not matter: the lookup has to give the same index as row 2, found by
  // position above.
  EXPECT_EQ(model.IndexOf(Root + "/caf\xe9/"), odd);
  EXPECT_FALSE(model.IndexOf(Root + "/missing").isValid());
  EXPECT_FALSE(model.IndexOf("/elsewhere").isValid());
  // A plain file is refused as root, and the refusal must leave the earlier root in place.
  EXPECT_FALSE(model.SetRoot(Root + "/a-file"));
  EXPECT_EQ(model.Root(), Root);
}

TEST_F(FolderModelTest, AFolderReadAgainShowsWhatChanged) {
  for (const char* name : {"b", "d"}) Mkdir(name);
  TFolderModel model;
  QAbstractItemModelTester tester(&model);
  ASSERT_TRUE(model.SetRoot(Root));
  const QModelIndex top = model.index(0, 0);
  ASSERT_EQ(Shown(model, top), (QStringList{"b", "d"}));
  // Only a persistent index follows its row when others come and go. Here "d" moves from row 1 to
  // row 2 as "b" leaves and "a" and "c" arrive, so a model that reset itself instead of announcing
  // row changes would fail the last check.
  const QPersistentModelIndex d = model.index(1, 0, top);
  Mkdir("a");
  Mkdir("c");
  Mkdir("e");
  ASSERT_EQ(::rmdir((Root + "/b").c_str()), 0);
  model.Refresh(top);
  EXPECT_EQ(Shown(model, top), (QStringList{"a", "c", "d", "e"}));
  EXPECT_EQ(model.Path(d), Root + "/d");  // a row that stays keeps its index
}

}  // namespace
