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
      if (file.get() != kept && !file->Marked) files.push_back(file.get());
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
      const std::string_view own = FolderPart(file->Path);
      const bool inFolder = withSubfolders ? own.starts_with(wanted) : own == wanted;
      if (inFolder && !file->Marked) {
        files.push_back(file.get());
      } else if (!commands.ToBeDeleted(file.get())) {
        copyKept = true;
      }
    }
    if (!copyKept && files.size() > first) files.erase(files.begin() + std::ptrdiff_t(first));
  }
  return files;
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
