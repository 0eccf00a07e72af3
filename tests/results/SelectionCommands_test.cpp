// Commands for a selection of the result's files: the file each group
// keeps, refusals counted by reason, and cancelling the lines of a
// selection. No disk: the result is made of paths and made-up identities.
#include "results/SelectionCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

char KindLetter(TCommandKind kind) {
  switch (kind) {
    case TCommandKind::Delete: return 'D';
    case TCommandKind::Move: return 'M';
    case TCommandKind::Copy: return 'C';
    case TCommandKind::Link: return 'L';
    case TCommandKind::Clone: return 'K';
  }
  return '?';
}

TCommandKind KindOf(char letter) {
  switch (letter) {
    case 'M': return TCommandKind::Move;
    case 'C': return TCommandKind::Copy;
    case 'L': return TCommandKind::Link;
    case 'K': return TCommandKind::Clone;
    default: return TCommandKind::Delete;
  }
}

// A result whose files are named by one letter each; "ab|cde" is a group
// of a and b and a group of c, d and e.
class SelectionCommands : public ::testing::Test {
 protected:
  void Build(const std::string& groups) {
    std::istringstream in(groups);
    std::string names;
    int64_t size = 1000;
    ino_t inode = 1;
    while (std::getline(in, names, '|')) {
      TResultGroup* group = Model.AddGroup(size--);
      for (char name : names) {
        TFileIdentity id;
        id.Device = 1;
        id.Inode = inode++;
        id.Size = group->Size;
        ASSERT_NE(Model.AddFile(group, Path(name), id), nullptr);
      }
    }
  }
  static std::string Path(char name) { return std::string("/r/") + name; }
  TResultFile* File(char name) const { return Model.FindResultNode(Path(name)); }
  std::vector<TResultFile*> Files(const std::string& names) const {
    std::vector<TResultFile*> files;
    for (char name : names) files.push_back(File(name));
    return files;
  }
  // Commands given before, as "b:D c:M"; the file's letter, then its kind's.
  void Give(const std::string& commands) {
    std::istringstream in(commands);
    std::string one;
    while (in >> one) {
      const TCommandKind kind = KindOf(one[2]);
      const bool toFolder = kind == TCommandKind::Move || kind == TCommandKind::Copy;
      ASSERT_GE(Commands.Add(File(one[0]), kind, toFolder ? "/target" : ""), 0) << one;
    }
  }
  // The list as "b:D c:M b>a" for a link or clone of b sharing a's content.
  std::string Lines() const {
    std::string lines;
    for (int row = 0; row < Commands.Count(); ++row) {
      const TCommand& c = Commands.At(row);
      if (!lines.empty()) lines += ' ';
      lines += c.Source.back();
      lines += ':';
      lines += KindLetter(c.Kind);
      if (c.Kind == TCommandKind::Link || c.Kind == TCommandKind::Clone) lines += std::string(">") + c.Target.back();
    }
    return lines;
  }

  TResultModel Model;
  TCommandList Commands{Model};
};

struct TAddCase {
  const char* Name;
  const char* Groups;
  const char* Before;      // commands already in the list
  const char* Protected;   // files in a protected folder
  const char* Outside;     // files outside an opened result's search folders
  const char* Selected;
  char Kind;
  const char* Lines;       // the list afterwards
  std::map<std::string, int> Refused;
};

TEST_F(SelectionCommands, EachGroupKeepsACopyAndEveryRefusalIsCounted) {
  const TAddCase cases[] = {
      {"a whole group deleted keeps its first file", "abc", "", "", "", "abc", 'D', "b:D c:D",
       {{"mesCopyKept", 1}}},
      {"a whole group moved keeps its first file", "abc", "", "", "", "abc", 'M', "b:M c:M",
       {{"mesCopyKept", 1}}},
      {"a copy changes no file: the whole group gets it", "abc", "", "", "", "abc", 'C', "a:C b:C c:C", {}},
      {"each of two whole groups keeps one", "ab|cde", "", "", "", "abcde", 'D', "b:D d:D e:D",
       {{"mesCopyKept", 2}}},
      {"the group's last copy stays", "ab", "b:D", "", "", "a", 'D', "b:D", {{"mesCopyKept", 1}}},
      {"a file linked away leaves no copy either", "abc", "b:D", "", "", "ac", 'L', "b:D c:L>a",
       {{"mesCopyKept", 1}}},
      {"a file being moved keeps a copy for a delete", "ab", "b:M", "", "", "a", 'D', "b:M a:D", {}},
      {"but not for a move: everything would leave", "ab", "b:M", "", "", "a", 'M', "b:M",
       {{"mesCopyKept", 1}}},
      {"a file being copied stays", "ab", "b:C", "", "", "a", 'M', "b:C a:M", {}},
      {"a file not selected stays", "abc", "", "", "", "ab", 'D', "a:D b:D", {}},
      {"a protected file stays, and is refused a change", "ab", "", "b", "", "ab", 'D', "a:D",
       {{"mesFileProtected", 1}}},
      {"a protected file may be copied", "ab", "", "b", "", "ab", 'C', "a:C b:C", {}},
      {"a protected file is what a link shares", "abc", "", "a", "", "bc", 'L', "b:L>a c:L>a", {}},
      {"a file with a command is refused another", "abc", "a:D", "", "", "ab", 'D', "a:D b:D",
       {{"mesPathIsUsed", 1}}},
      {"a file outside the search folders is refused", "abc", "", "", "c", "bc", 'D', "b:D",
       {{"mesFileOutsideSearch", 1}}},
      {"a link needs a file left to share", "abc", "", "", "a", "bc", 'L', "b:L>c",
       {{"mesNoKeptFile", 1}}},
      {"reasons are counted each", "abc|def", "a:D d:D", "", "", "abcdef", 'D', "a:D d:D c:D f:D",
       {{"mesPathIsUsed", 2}, {"mesCopyKept", 2}}},
  };
  for (const TAddCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearResult(Model, Commands);
    Build(c.Groups);
    for (char name : std::string(c.Protected)) File(name)->Protected = true;
    for (char name : std::string(c.Outside)) File(name)->OutsideSearch = true;
    Give(c.Before);
    const int before = Commands.Count();
    // The page asks for a folder for a move or copy only.
    const std::string folder = c.Kind == 'M' || c.Kind == 'C' ? "/target" : "";
    const TSelectionAdded added = AddSelectionCommands(Commands, Files(c.Selected), KindOf(c.Kind), folder);
    EXPECT_EQ(Lines(), c.Lines);
    std::map<std::string, int> refused;
    for (const auto& [key, n] : added.Refused) refused[key] += n;
    EXPECT_EQ(refused, c.Refused);
    EXPECT_EQ(added.Refused.size(), c.Refused.size()) << "each reason once";
    int count = 0;
    for (const auto& [key, n] : c.Refused) count += n;
    EXPECT_EQ(added.RefusedCount(), count);
    EXPECT_EQ(added.LastRow, Commands.Count() > before ? Commands.Count() - 1 : -1);
    // A file is marked exactly while it has a command.
    for (int g = 0; g < Model.GroupCount(); ++g)
      for (const auto& f : Model.GroupAt(g)->Files) EXPECT_EQ(f->Marked, Commands.CommandOf(f.get()) != nullptr) << f->Path;
  }
}

// The groups each file of a selection keeps are judged on the whole
// selection at once, not file by file as the commands are added.
TEST_F(SelectionCommands, FilesKeptAreTheFirstSelectedOfGroupsLeftWithNone) {
  Build("abc|de|fg");
  Give("d:D");
  const auto kept = FilesKept(Commands, Files("bcefg"), TCommandKind::Delete);
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_FALSE(kept.count(File('b'))) << "a stays unselected";
  EXPECT_TRUE(kept.count(File('e'))) << "d is going";
  EXPECT_TRUE(kept.count(File('f')));
  EXPECT_TRUE(FilesKept(Commands, Files("bcefg"), TCommandKind::Copy).empty());
}

TEST_F(SelectionCommands, ASelectionIsSeveralFilesOrTheOneAGroupLineStandsFor) {
  Build("abc");
  EXPECT_FALSE(TakesSelection({}, nullptr));
  EXPECT_FALSE(TakesSelection(Files("a"), File('a')));
  EXPECT_TRUE(TakesSelection(Files("a"), nullptr)) << "a group line under a filter showing one file";
  EXPECT_TRUE(TakesSelection(Files("ab"), File('a')));
}

// Lines of a selection are cancelled from the bottom up, each once: the
// lines after one cancelled move up, and must not be hit in its place.
TEST_F(SelectionCommands, CancellingASelectionTakesBackExactlyItsLines) {
  Build("abcdef");
  Give("a:D b:D c:M d:D e:C");
  const std::vector<int> rows = CommandRows(Commands, Files("bdfb"));
  EXPECT_EQ(rows, (std::vector<int>{1, 3, 1})) << "f has no line";
  EXPECT_EQ(CancelRows(Commands, rows), 2);
  EXPECT_EQ(Lines(), "a:D c:M e:C");
  EXPECT_FALSE(File('b')->Marked);
  EXPECT_FALSE(File('d')->Marked);
  EXPECT_EQ(CancelRows(Commands, {0, 7, -1}), 1) << "rows past the list are left";
  EXPECT_EQ(Lines(), "c:M e:C");
}

struct TKeepCase {
  const char* Name;
  const char* Groups;
  const char* Before;     // commands already in the list
  const char* Protected;  // files in a protected folder
  const char* Hidden;     // files the filter hides
  const char* Kept;       // the files to keep
  const char* Lines;      // the list afterwards
  std::map<std::string, int> Refused;
  int Cancelled;
};

// "Keep this one": the kept files lose every command that changes them,
// the other files of their groups get deletes, and what cannot take one is
// counted. No group is ever left without a copy in place.
TEST_F(SelectionCommands, KeepingAFileDeletesTheRestOfItsGroupOnly) {
  const TKeepCase cases[] = {
      {"the others of the group, no other group", "abc|de", "", "", "", "b", "a:D c:D", {}, 0},
      {"the kept file's delete is taken back", "abc", "b:D", "", "", "b", "a:D c:D", {}, 1},
      {"and its move, link or clone", "abcd|ef|gh", "a:M e:L g:K", "", "", "aeg", "b:D c:D d:D f:D h:D", {}, 3},
      {"its copy stays: the file stays too", "ab", "a:C", "", "", "a", "a:C b:D", {}, 0},
      {"a protected file is refused", "abc", "", "c", "", "a", "b:D", {{"mesFileProtected", 1}}, 0},
      {"a protected file may be the one kept", "abc", "", "a", "", "a", "b:D c:D", {}, 0},
      {"another command stays and is counted", "abcd", "b:C c:M", "", "", "a", "b:C c:M d:D",
       {{"mesPathIsUsed", 2}}, 0},
      {"a delete already there is no refusal", "abc", "b:D", "", "", "a", "b:D c:D", {}, 0},
      {"a hidden file gets nothing", "abcd", "", "", "cd", "a", "b:D", {{"mesHiddenByFilter", 2}}, 0},
      {"two kept in one group both stay", "abcd", "c:D", "", "", "ac", "b:D d:D", {}, 1},
      {"kept files of two groups", "abc|def", "", "", "", "be", "a:D c:D d:D f:D", {}, 0},
      {"a file named twice is kept once", "ab", "a:D", "", "", "aa", "b:D", {}, 1},
  };
  for (const TKeepCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearResult(Model, Commands);
    Build(c.Groups);
    for (char name : std::string(c.Protected)) File(name)->Protected = true;
    Give(c.Before);
    const std::string hiddenNames = c.Hidden;
    const auto hidden = [&](const TResultFile* f) { return hiddenNames.find(f->Path.back()) != std::string::npos; };
    const TKeepAdded added = KeepFiles(Commands, Files(c.Kept), TCommandKind::Delete, {}, hidden);
    EXPECT_EQ(Lines(), c.Lines);
    std::map<std::string, int> refused;
    for (const auto& [key, n] : added.Refused) refused[key] += n;
    EXPECT_EQ(refused, c.Refused);
    EXPECT_EQ(added.Cancelled, c.Cancelled);
    for (char name : std::string(c.Kept)) {
      const TCommand* command = Commands.CommandOf(File(name));
      EXPECT_TRUE(!command || !ChangesFile(command->Kind)) << name;
    }
    for (int g = 0; g < Model.GroupCount(); ++g)
      for (const auto& f : Model.GroupAt(g)->Files)
        EXPECT_EQ(f->Marked, Commands.CommandOf(f.get()) != nullptr) << f->Path;
  }
}

}  // namespace
