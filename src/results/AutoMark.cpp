// Marking rules of the automatic marking dialog.
#include "results/AutoMark.h"

#include "results/Commands.h"
#include "results/FileOperations.h"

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
  std::string wanted(folder);
  if (wanted.back() != '/') wanted.push_back('/');
  const TResultModel& model = commands.Model();
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    const size_t first = files.size();
    bool copyKept = false;
    for (const auto& file : model.GroupAt(g)->Files) {
      const std::string_view own = FolderOf(file->Path);
      const bool inFolder = withSubfolders ? own.starts_with(wanted) : own == wanted;
      if (inFolder && !file->Marked && !file->Protected) {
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

bool InFolder(std::string_view path, std::string_view folder, bool withSubfolders) {
  if (folder.empty()) return false;
  std::string wanted(folder);
  if (wanted.back() != '/') wanted.push_back('/');
  const std::string_view own = FolderOf(path);
  return withSubfolders ? own.starts_with(wanted) : own == wanted;
}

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
    case TKeepRuleKind::InFolder:
    case TKeepRuleKind::PreferredFolders:
      for (const std::string& folder : rule.Folders)
        for (const TResultFile* f : candidates)
          if (InFolder(f->Path, folder, rule.WithSubfolders)) return f;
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
