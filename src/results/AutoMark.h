#pragma once
// Automatic marking: delete commands for many files at once, either every
// file but the first of each group, or every file in a folder. Files that
// already have a command are left alone, and no group is ever left with a
// delete command for every one of its files: one copy always stays.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diverse/KeepChain.h"
#include "results/ResultModel.h"

class TCommandList;

// Every file but one of each group that has no command yet, in result
// order. The file kept is the first of the group without a delete command
// (usually the first file; it may have a move or copy command, which keeps
// a copy). A group whose every file has a delete command gets nothing.
std::vector<TResultFile*> FilesAllButFirst(const TCommandList& commands);

// Every file without a command whose folder is folder or, with subfolders,
// lies below it, compared byte for byte (letter case matters, as it does to
// the file system). A folder given without a trailing '/' is taken as if it
// had one, so "/data" never reaches into "/data2/". An empty folder matches
// nothing. Where those files would leave their group with a delete command
// for every file, the first of them is left out: it keeps the copy, as the
// first file does for all but the first.
std::vector<TResultFile*> FilesInFolder(const TCommandList& commands, std::string_view folder,
                                        bool withSubfolders);

// Keep rules: one file of each group is kept, the others get delete
// commands. The file kept is, among the files without a Delete, Link or
// Clone command: the newest or the oldest (modification time), the one
// with the shortest path, the picture of the largest dimensions (width x
// height; a file of an identical group has none, so its group's first
// candidate is kept), the largest file (the first of equals in each
// case), the first in
// the folder, or the first in the first of an ordered list of folders
// that holds one. A group where the rule finds no file to keep gets
// nothing, and protected files are never marked.
enum class TKeepRuleKind { Newest, Oldest, ShortestPath, InFolder, PreferredFolders, LargestDimensions, LargestFile };
struct TKeepRule {
  TKeepRuleKind Kind = TKeepRuleKind::Newest;
  std::vector<std::string> Folders;  // InFolder: one; PreferredFolders: in order
  bool WithSubfolders = true;
};
std::vector<TResultFile*> FilesKeepingOne(const TCommandList& commands, const TKeepRule& rule);
int MarkKeepingOne(TCommandList& commands, const TKeepRule& rule);

// A chain of criteria (diverse/KeepChain.h): the file kept is, among the
// files without a Delete, Link or Clone command, the first by the first
// criterion; files equal by it are told apart by the next, and so on;
// files equal by every one, the first of them in the group. A folder
// criterion puts the files in its folder or below it first and leaves the
// others equal, so a group with no file there goes on to the next
// criterion. An empty chain keeps the first candidate. Protected files are
// never marked.
std::vector<TResultFile*> FilesKeepingByChain(const TCommandList& commands, const TKeepChain& chain);

// Of files about to be marked, those the filter shows (hidden says true of
// the others), and how many groups the others belong to.
struct TShownSplit {
  std::vector<TResultFile*> Shown, Hidden;
  int HiddenGroups = 0;
};
TShownSplit SplitByShown(const std::vector<TResultFile*>& files,
                         const std::function<bool(const TResultFile*)>& hidden);

// Both add the delete commands (and marks) and return how many were added.
int MarkAllButFirst(TCommandList& commands);
int MarkInFolder(TCommandList& commands, std::string_view folder, bool withSubfolders);

// Text without any '&' (menu captions carry accelerator markers).
std::string StripAmpersands(std::string_view text);
