// Marking rules of the automatic marking dialog.
#include "results/AutoMark.h"

#include <unordered_set>

#include "diverse/PathParts.h"
#include "results/Commands.h"
#include "results/FileOperations.h"

namespace {

// Whether the file at path is right in folder (ending with '/'), or, with
// subfolders, anywhere below it.
bool FileInFolder(std::string_view path, std::string_view folder, bool withSubfolders) {
  return withSubfolders ? InFolder(path, folder) : FolderOf(path) == folder;
}

// Every file but the one keptOf names for its group, in group order; groups
// with none kept are passed over, marked and protected files left out.
template <class KeptOf>
std::vector<TResultFile*> FilesBesidesKept(const TCommandList& commands, KeptOf keptOf) {
  std::vector<TResultFile*> files;
  const TResultModel& model = commands.Model();
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    const TResultGroup& group = *model.GroupAt(g);
    const TResultFile* kept = keptOf(group);
    if (!kept) continue;
    for (const auto& file : group.Files)
      if (file.get() != kept && !file->Marked && !file->Protected) files.push_back(file.get());
  }
  return files;
}

}  // namespace

std::vector<TResultFile*> FilesAllButFirst(const TCommandList& commands) {
  return FilesBesidesKept(commands, [&](const TResultGroup& group) -> const TResultFile* {
    for (const auto& file : group.Files)
      if (!commands.ToBeDeleted(file.get())) return file.get();
    return nullptr;
  });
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

uint64_t Pixels(const TResultFile& file) { return uint64_t(file.Picture().Width) * file.Picture().Height; }

// Whether a is better to keep than b by criterion: -1, 0 for equal, +1.
int Compare(const TResultFile& a, const TResultFile& b, const TKeepCriterion& criterion) {
  const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : y < x ? 1 : 0; };
  switch (criterion.Kind) {
    case TKeepCriterionKind::InFolder:
      return order(!InFolder(a.Path, criterion.Folder), !InFolder(b.Path, criterion.Folder));
    case TKeepCriterionKind::Newest: return order(b.Identity.MTime, a.Identity.MTime);
    case TKeepCriterionKind::Oldest: return order(a.Identity.MTime, b.Identity.MTime);
    case TKeepCriterionKind::ShortestPath: return order(a.Path.size(), b.Path.size());
    case TKeepCriterionKind::LargestDimensions: return order(Pixels(b), Pixels(a));
    case TKeepCriterionKind::LargestFile: return order(b.Size, a.Size);
  }
  return 0;
}

// A file may be kept when no Delete, Link or Clone command removes it.
bool MayBeKept(const TCommandList& commands, const TResultFile& file) {
  const TCommand* command = commands.CommandOf(&file);
  return !command || command->Kind == TCommandKind::Move || command->Kind == TCommandKind::Copy;
}

// The file of group the chain keeps among those that may be kept: the
// first that no later one beats; nullptr when none may be kept.
const TResultFile* KeptByChain(const TCommandList& commands, const TResultGroup& group, const TKeepChain& chain) {
  const TResultFile* best = nullptr;
  for (const auto& file : group.Files) {
    if (!MayBeKept(commands, *file)) continue;
    if (!best) {
      best = file.get();
      continue;
    }
    for (const TKeepCriterion& criterion : chain)
      if (const int c = Compare(*file, *best, criterion); c != 0) {
        if (c < 0) best = file.get();
        break;
      }
  }
  return best;
}

// The file the rule keeps: a folder rule takes the first file that may be
// kept in its first folder holding one (none when no folder does); the
// other rules are a chain of their one criterion.
const TResultFile* KeptByRule(const TCommandList& commands, const TResultGroup& group, const TKeepRule& rule) {
  const auto byOne = [&](TKeepCriterionKind kind) {
    return KeptByChain(commands, group, {TKeepCriterion{kind, {}}});
  };
  switch (rule.Kind) {
    case TKeepRuleKind::Newest: return byOne(TKeepCriterionKind::Newest);
    case TKeepRuleKind::Oldest: return byOne(TKeepCriterionKind::Oldest);
    case TKeepRuleKind::ShortestPath: return byOne(TKeepCriterionKind::ShortestPath);
    case TKeepRuleKind::LargestDimensions: return byOne(TKeepCriterionKind::LargestDimensions);
    case TKeepRuleKind::LargestFile: return byOne(TKeepCriterionKind::LargestFile);
    case TKeepRuleKind::InFolder:
    case TKeepRuleKind::PreferredFolders:
      for (const std::string& folder : rule.Folders) {
        if (folder.empty()) continue;
        const std::string wanted = WithSlash(folder);
        for (const auto& file : group.Files)
          if (MayBeKept(commands, *file) && FileInFolder(file->Path, wanted, rule.WithSubfolders))
            return file.get();
      }
      return nullptr;
  }
  return nullptr;
}

}  // namespace

std::vector<TResultFile*> FilesKeepingOne(const TCommandList& commands, const TKeepRule& rule) {
  return FilesBesidesKept(commands, [&](const TResultGroup& group) { return KeptByRule(commands, group, rule); });
}

std::vector<TResultFile*> FilesKeepingByChain(const TCommandList& commands, const TKeepChain& chain) {
  TKeepChain wanted = chain;
  for (TKeepCriterion& c : wanted)
    if (c.Kind == TKeepCriterionKind::InFolder) c.Folder = WithSlash(c.Folder);
  return FilesBesidesKept(commands, [&](const TResultGroup& group) { return KeptByChain(commands, group, wanted); });
}

TShownSplit SplitByShown(const std::vector<TResultFile*>& files,
                         const std::function<bool(const TResultFile*)>& hidden) {
  TShownSplit split;
  const TResultGroup* lastGroup = nullptr;
  std::unordered_set<const TResultGroup*> groups;
  for (TResultFile* file : files) {
    if (!hidden || !hidden(file)) {
      split.Shown.push_back(file);
      continue;
    }
    split.Hidden.push_back(file);
    if (file->Group != lastGroup && groups.insert(file->Group).second) ++split.HiddenGroups;
    lastGroup = file->Group;
  }
  return split;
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
