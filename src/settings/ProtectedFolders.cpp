// The protected folders in use, stored and announced.
#include "settings/ProtectedFolders.h"

#include <map>

#include "results/Trash.h"
#include "settings/SettingsStore.h"

namespace {

struct TState {
  std::vector<std::string> Folders;
  std::map<int, std::function<void(const std::vector<std::string>&)>> Listeners;
  int NextId = 1;
};

TState& State() {
  static TState state;
  return state;
}

void Announce() {
  TState& s = State();
  const auto listeners = s.Listeners;  // a listener may stop listening
  for (const auto& [id, listener] : listeners) listener(s.Folders);
}

}  // namespace

const std::vector<std::string>& ProtectedFolders() { return State().Folders; }

void LoadProtectedFolders() {
  State().Folders = DecodeFolderList(RegReadString("ProtectedFolders", QString()).toStdString());
  Announce();
}

void SetProtectedFolders(std::vector<std::string> folders) {
  State().Folders = std::move(folders);
  Announce();
  RegWriteString("ProtectedFolders", QString::fromStdString(EncodeFolderList(State().Folders)));
}

int ListenToProtectedFolders(std::function<void(const std::vector<std::string>&)> listener) {
  TState& s = State();
  s.Listeners.emplace(s.NextId, std::move(listener));
  return s.NextId++;
}

void StopListening(int id) { State().Listeners.erase(id); }

std::string EncodeFolderList(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    if (!text.empty()) text += ';';
    text += PercentEncodePath(folder);
  }
  return text;
}

std::vector<std::string> DecodeFolderList(const std::string& text) {
  std::vector<std::string> folders;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string folder;
    if (end > start && PercentDecode(std::string_view(text).substr(start, end - start), folder) &&
        !folder.empty() && folder.front() == '/')
      folders.push_back(std::move(folder));
    start = end + 1;
  }
  return folders;
}
