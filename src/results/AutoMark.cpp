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

}  // namespace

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
    const size_t first = files.size();
    bool copyKept = false;
    for (const auto& file : model.GroupAt(g)->Files) {
      if (FileInFolder(file->Path, wanted, withSubfolders) && !file->Marked && !file->Protected) {
        files.push_back(file.get());
      } else if (!commands.ToBeDeleted(file.get())) {
        copyKept = true;
      }
    }
    if (!copyKept && files.size() > first) files.erase(files.begin() + std::ptrdiff_t(first));
  }
  return files;
}

namespace {

uint64_t Pixels(const TResultFile& file) { return uint64_t(file.Picture().Width) * file.Picture().Height; }

// The file of group the rule keeps, among the files that may be kept (no
// Delete, Link or Clone command); nullptr when the rule finds none.
const TResultFile* KeptByRule(const TCommandList& commands, const TResultGroup& group, const TKeepRule& rule) {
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
        const bool better = !best || (rule.Kind == TKeepRuleKind::Newest ? f->Identity.MTime > best->Identity.MTime
                                                                        : f->Identity.MTime < best->Identity.MTime);
        if (better) best = f;
      }
      return best;
    case TKeepRuleKind::ShortestPath:
      for (const TResultFile* f : candidates)
        if (!best || f->Path.size() < best->Path.size()) best = f;
      return best;
    case TKeepRuleKind::LargestDimensions:
      for (const TResultFile* f : candidates)
        if (!best || Pixels(*f) > Pixels(*best)) best = f;
      return best;
    case TKeepRuleKind::LargestFile:
      for (const TResultFile* f : candidates)
        if (!best || f->Size > best->Size) best = f;
      return best;
    case TKeepRuleKind::InFolder:
    case TKeepRuleKind::PreferredFolders:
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
    if (!kept) continue;
    for (const auto& file : group.Files)
      if (file.get() != kept && !file->Marked && !file->Protected) files.push_back(file.get());
  }
  return files;
}

namespace {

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

const TResultFile* KeptByChain(const TCommandList& commands, const TResultGroup& group, const TKeepChain& chain) {
  const TResultFile* best = nullptr;
  for (const auto& file : group.Files) {
    const TCommand* command = commands.CommandOf(file.get());
    if (command && command->Kind != TCommandKind::Move && command->Kind != TCommandKind::Copy) continue;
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

}  // namespace

std::vector<TResultFile*> FilesKeepingByChain(const TCommandList& commands, const TKeepChain& chain) {
  TKeepChain wanted = chain;
  for (TKeepCriterion& c : wanted)
    if (c.Kind == TKeepCriterionKind::InFolder) c.Folder = WithSlash(c.Folder);
  std::vector<TResultFile*> files;
  const TResultModel& model = commands.Model();
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    const TResultGroup& group = *model.GroupAt(g);
    const TResultFile* kept = KeptByChain(commands, group, wanted);
    if (!kept) continue;
    for (const auto& file : group.Files)
      if (file.get() != kept && !file->Marked && !file->Protected) files.push_back(file.get());
  }
  return files;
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

int MarkKeepingOne(TCommandList& commands, const TKeepRule& rule) {
  return commands.AddDeletes(FilesKeepingOne(commands, rule));
}

int MarkAllButFirst(TCommandList& commands) { return commands.AddDeletes(FilesAllButFirst(commands)); }

int MarkInFolder(TCommandList& commands, std::string_view folder, bool withSubfolders) {
  return commands.AddDeletes(FilesInFolder(commands, folder, withSubfolders));
}

std::string StripAmpersands(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != '&') result.push_back(c);
  return result;
}
