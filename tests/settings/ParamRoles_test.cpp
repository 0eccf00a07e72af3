// Folder roles in both saved forms of the search parameters: files and
// LastParam values of before the roles read as they always did, a search
// without roles writes them byte for byte as before, roles come back as
// written, and a roles part that is wrong refuses the file whole.
#include <gtest/gtest.h>

#include "settings/Params.h"

namespace {

// Three folders: /a/ normal, /a/tmp/ left out, /ref/ a reference.
TSearchParams WithRoles(int size) {
  TSearchParams p;
  p.Folders.Insert("/a/");
  p.Folders.Insert("/a/tmp/", TFolderRole::Excluded);
  p.Folders.Insert("/ref/", TFolderRole::Protected);
  p.MinSize = size;
  p.Unit = kUnitKB;
  return p;
}

struct TRoleRow {
  std::string Folder;
  TFolderRole Role;
  bool operator==(const TRoleRow&) const = default;
};

std::vector<TRoleRow> Rows(const TSearchParams& p) {
  std::vector<TRoleRow> rows;
  for (int i = 0; i < p.Folders.Count(); ++i) rows.push_back({p.Folders.At(i), p.Folders.RoleAt(i)});
  return rows;
}

TSearchParams Applied(const TParamUpdate& update) {
  TSearchParams p;
  ApplyParamUpdate(update, p);
  return p;
}

}  // namespace

TEST(ParamRoles, WithoutRolesBothFormsAreWrittenAsBefore) {
  TSearchParams p;
  p.Folders.Assign({"/b/", "/a/"});
  p.MinSize = 100;
  p.Unit = kUnitKB;
  EXPECT_EQ(MakeLastParam(p), "/a/;/b/;>100>1>");
  EXPECT_EQ(MakeParamFile(p), "MinSize=100:1\r\nPaths=/a/;/b/;\r\n");
  p.MinSize = 0;
  EXPECT_EQ(MakeLastParam(p), "/a/;/b/;>");
}

TEST(ParamRoles, RolesGoInTheirOwnPartAndComeBack) {
  const std::vector<TRoleRow> expected{
      {"/a/", TFolderRole::Normal}, {"/a/tmp/", TFolderRole::Excluded}, {"/ref/", TFolderRole::Protected}};
  for (int size : {0, 100}) {
    SCOPED_TRACE(size);
    const TSearchParams p = WithRoles(size);
    const std::string last = MakeLastParam(p);
    EXPECT_EQ(last, size == 0 ? "/a/;>>>X/a/tmp/;P/ref/;" : "/a/;>100>1>X/a/tmp/;P/ref/;");
    EXPECT_EQ(Rows(Applied(ParseLastParam(last))), expected);
    const std::string file = MakeParamFile(p);
    EXPECT_EQ(file, "MinSize=" + std::to_string(size) + ":1\r\nPaths=/a/;\r\nRoles=X/a/tmp/;P/ref/;\r\n");
    const TParamUpdate read = ParseParamFile(file);
    ASSERT_FALSE(read.Fault) << read.Fault.Text;
    EXPECT_EQ(Rows(Applied(read)), expected);
  }
}

// What a reader of before the roles made of a value with roles: only the
// normal folders, never a reference folder as an ordinary one.
TEST(ParamRoles, ReferenceFoldersAreNotInTheFolderPart) {
  const std::string last = MakeLastParam(WithRoles(0));
  EXPECT_EQ(last.substr(0, last.find('>')), "/a/;");
}

TEST(ParamRoles, LastParamTable) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Normal, Protected, Excluded;
    bool Error;
  } cases[] = {
      // Values of before the roles.
      {">", {}, {}, {}, false},
      {">>>", {}, {}, {}, false},
      {"/a/;/b/;>100>1>", {"/a/", "/b/"}, {}, {}, false},
      {"/a/;/b>", {"/a/"}, {}, {}, false},
      // With roles.
      {"/a/;>>>P/r/;", {"/a/"}, {"/r/"}, {}, false},
      {"/a/;>5>0>X/a/x/;P/r/;", {"/a/"}, {"/r/"}, {"/a/x/"}, false},
      {"/a/;>>>P/r/;X/a/x", {"/a/"}, {"/r/"}, {}, false},     // text after the last ";" dropped
      {"/a/;>>>Q/q/;P/r/;", {"/a/"}, {"/r/"}, {}, false},     // an unknown letter passed over
      {"/a/;>>>P/r/;>later", {"/a/"}, {"/r/"}, {}, false},    // a later field ignored
      {"/a/;>>>X;Pr/;P/r/;", {"/a/"}, {"/r/"}, {}, false},     // no folder, a relative one passed over
      {"/a/;>>>P/a/;X/r/;P/r/;", {"/a/"}, {}, {"/r/"}, false},  // a folder listed already passed over
      {"/a/;>abc>1>P/r/;", {"/a/"}, {}, {}, true},            // reading stops at the error
      {"/a/;>5>>P/r/;", {"/a/"}, {}, {}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TParamUpdate u = ParseLastParam(c.Text);
    EXPECT_EQ(u.AddFolders, c.Normal);
    EXPECT_EQ(u.AddProtected, c.Protected);
    EXPECT_EQ(u.AddExcluded, c.Excluded);
    EXPECT_EQ(!u.Errors.empty(), c.Error);
  }
}

TEST(ParamRoles, ParamFileTable) {
  struct TCase {
    std::string Bytes;
    TParamFileFault::TKind Fault;
    std::string Text;
  } cases[] = {
      // Files of before the roles read as before.
      {"MinSize=1:1\r\nPaths=/a/;\r\n", TParamFileFault::None, ""},
      {"MinSize=1:1\nPaths=/a/;\n\n\n", TParamFileFault::None, ""},
      {"MinSize=1:1\r\nPaths=/a/;\r\nmore\r\n", TParamFileFault::MoreLines, ""},
      // Roles.
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=P/r/;X/a/x/;\r\n", TParamFileFault::None, ""},
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=P/r/;", TParamFileFault::None, ""},
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=\r\n", TParamFileFault::None, ""},
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=P/r/;\r\nmore\r\n", TParamFileFault::MoreLines, ""},
      {"MinSize=1:1\r\nPaths=/a/;\r\n\r\nRoles=P/r/;\r\n", TParamFileFault::MoreLines, ""},
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=P/r/\r\n", TParamFileFault::RolesEnd, "P/r/"},
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=N/r/;\r\n", TParamFileFault::Role, "N/r/"},
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=Pr/;\r\n", TParamFileFault::Role, "Pr/"},
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=;\r\n", TParamFileFault::Role, ""},
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=P/a/;\r\n", TParamFileFault::RoleTwice, "/a/"},
      {"MinSize=1:1\r\nPaths=/a/;\r\nRoles=P/r/;X/r/;\r\n", TParamFileFault::RoleTwice, "/r/"},
      {"MinSize=1:1\r\nPaths=/a/;\r\nroles=P/r/;\r\n", TParamFileFault::MoreLines, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bytes);
    const TParamUpdate u = ParseParamFile(c.Bytes);
    EXPECT_EQ(u.Fault.Kind, c.Fault);
    if (c.Fault != TParamFileFault::None) {
      EXPECT_EQ(u.Fault.Text, c.Text);
      EXPECT_FALSE(u.ChangesSomething()) << "refused whole";
    }
  }
}

TEST(ParamRoles, ListRulesForRoles) {
  TSearchPathList list;
  ASSERT_EQ(list.AddPath("/a"), TAddPathResult::Added);
  // A folder inside a search folder can only be left out of it.
  EXPECT_EQ(list.AddPath("/a/b"), TAddPathResult::Inside);
  EXPECT_EQ(list.AddPath("/x/y", nullptr, TFolderRole::Excluded), TAddPathResult::Overlaps) << "in no search folder";
  int row = -1;
  ASSERT_EQ(list.AddPath("/a/b", &row, TFolderRole::Excluded), TAddPathResult::Added);
  EXPECT_EQ(list.RoleAt(row), TFolderRole::Excluded);
  EXPECT_TRUE(list.ExcludedTakesEffect(row));
  EXPECT_EQ(list.AddPath("/a/b/c", nullptr, TFolderRole::Excluded), TAddPathResult::Overlaps) << "already left out";
  EXPECT_EQ(list.AddPath("/a/b/c"), TAddPathResult::Overlaps);
  EXPECT_EQ(list.Searched(), std::vector<std::string>{"/a/"});
  // A left-out entry cannot become a second search of its folder, but a
  // reference part of it.
  EXPECT_FALSE(list.SetRole(row, TFolderRole::Normal));
  EXPECT_TRUE(list.SetRole(row, TFolderRole::Protected));
  EXPECT_TRUE(list.SetRole(row, TFolderRole::Excluded));
  // With its search folder gone, a left-out entry goes too.
  ASSERT_TRUE(list.RemoveAt(0));
  EXPECT_EQ(list.Count(), 0);
  // Read from a file, it stays, with no effect.
  list.Insert("/q/", TFolderRole::Excluded);
  EXPECT_FALSE(list.ExcludedTakesEffect(0));
  EXPECT_TRUE(list.Searched().empty());
}
