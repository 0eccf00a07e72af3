// Marking rules of the automatic marking dialog.
#include "results/AutoMark.h"

#include "diverse/PathParts.h"
#include "results/Commands.h"
#include "results/FileOperations.h"

namespace {

// Whether the file at path is right in folder (ending with '/'), or, with
// subfolders, anywhere below it.
bool FileInFolder(std::string_view path, std::string_view folder, bool withSubfolders) {
  return withSubfolders ? InFolder(path, folder) : FolderOf(path) == folder;
}

}  // namespace

// Takes two passes per group, since the file to keep must be known before the others are listed.
// With A already to be deleted and B and C free, B is kept and only C is returned.
std::vector<TResultFile*> FilesAllButFirst(const TCommandList& commands) {
  std::vector<TResultFile*> files;
  const TResultModel& model = commands.Model();
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    const auto& group = model.GroupAt(g)->Files;
    const TResultFile* kept = nullptr;
    for (const auto& file : group) {
      if (!commands.ToBeDeleted(file.get())) {
        kept = file.get();
        break;
      }
    }
    if (!kept) continue;
    // Files with a command of their own are passed over, so a planned move or copy is not turned
    // into a delete.
    for (const auto& file : group)
      if (file.get() != kept && !file->Marked && !file->Protected) files.push_back(file.get());
  }
  return files;
}

std::vector<TResultFile*> FilesInFolder(const TCommandList& commands, std::string_view folder,
                                        bool withSubfolders) {
  std::vector<TResultFile*> files;
  if (folder.empty()) return files;
  const std::string wanted = WithSlash(std::string(folder));
  const TResultModel& model = commands.Model();
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    // files collects across groups, so this index marks where the present group's share begins.
    const size_t first = files.size();
    bool copyKept = false;
    for (const auto& file : model.GroupAt(g)->Files) {
      if (FileInFolder(file->Path, wanted, withSubfolders) && !file->Marked && !file->Protected) {
        files.push_back(file.get());
      } else if (!commands.ToBeDeleted(file.get())) {
        // Counts as a staying copy: a file that is not listed here and has no delete command, such
        // as a protected one or one outside the folder.
        copyKept = true;
      }
    }
    // If files grew from 4 to 6 entries and no copy stays, entry 4 is taken out again and becomes
    // the kept copy. The size test keeps erase from running at the end when the group added
    // nothing.
    if (!copyKept && files.size() > first) files.erase(files.begin() + std::ptrdiff_t(first));
  }
  return files;
}

namespace {

// The file of group the rule keeps, among the files that may be kept (no
// Delete, Link or Clone command); nullptr when the rule finds none.
const TResultFile* KeptByRule(const TCommandList& commands, const TResultGroup& group, const TKeepRule& rule) {
  // A moved or copied file still leaves its content somewhere, so it may be the one kept.
  std::vector<const TResultFile*> candidates;
  for (const auto& file : group.Files) {
    const TCommand* command = commands.CommandOf(file.get());
    if (!command || command->Kind == TCommandKind::Move || command->Kind == TCommandKind::Copy)
      candidates.push_back(file.get());
  }
  const TResultFile* best = nullptr;
  switch (rule.Kind) {
    case TKeepRuleKind::Newest:
    case TKeepRuleKind::Oldest:
      for (const TResultFile* f : candidates) {
        // The comparisons are strict, so the earlier of equals stays: of the times 5, 9, 9 Newest
        // picks the second file.
        const bool better = !best || (rule.Kind == TKeepRuleKind::Newest ? f->Identity.MTime > best->Identity.MTime
                                                                        : f->Identity.MTime < best->Identity.MTime);
        if (better) best = f;
      }
      return best;
    case TKeepRuleKind::ShortestPath:
      // Length is counted in bytes, not in letters or folder levels.
      for (const TResultFile* f : candidates)
        if (!best || f->Path.size() < best->Path.size()) best = f;
      return best;
    case TKeepRuleKind::InFolder:
    case TKeepRuleKind::PreferredFolders:
      // Folders form the outer loop, so their order outweighs that of the files: with "/b/" before
      // "/a/", "/b/x" is kept even if "/a/x" comes first in the group.
      for (const std::string& folder : rule.Folders) {
        if (folder.empty()) continue;
        const std::string wanted = WithSlash(folder);
        for (const TResultFile* f : candidates)
          if (FileInFolder(f->Path, wanted, rule.WithSubfolders)) return f;
      }
      return nullptr;
  }
  return nullptr;
}

}  // namespace

std::vector<TResultFile*> FilesKeepingOne(const TCommandList& commands, const TKeepRule& rule) {
  std::vector<TResultFile*> files;
  const TResultModel& model = commands.Model();
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    const TResultGroup& group = *model.GroupAt(g);
    const TResultFile* kept = KeptByRule(commands, group, rule);
    // Without a file to keep, deleting the rest could take every copy, so the group is left alone.
    if (!kept) continue;
    for (const auto& file : group.Files)
      if (file.get() != kept && !file->Marked && !file->Protected) files.push_back(file.get());
  }
  return files;
}

// The whole list is built before the first mark is set, so new marks cannot affect the choice.
// AddDeletes also passes over files outside the search, so the count may be smaller than the list.
int MarkKeepingOne(TCommandList& commands, const TKeepRule& rule) {
  return commands.AddDeletes(FilesKeepingOne(commands, rule));
}

int MarkAllButFirst(TCommandList& commands) { return commands.AddDeletes(FilesAllButFirst(commands)); }

int MarkInFolder(TCommandList& commands, std::string_view folder, bool withSubfolders) {
  return commands.AddDeletes(FilesInFolder(commands, folder, withSubfolders));
}

// Works byte by byte without harming UTF-8, where the byte of '&' does not occur inside a longer
// character.
std::string StripAmpersands(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != '&') result.push_back(c);
  return result;
}
