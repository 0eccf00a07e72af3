// The protected folders in use, stored and announced.
#include "settings/ProtectedFolders.h"

#include <algorithm>
#include <map>

#include "diverse/PercentEncoding.h"
#include "settings/SettingsStore.h"

namespace {

const char kName[] = "ProtectedFolders";

struct TState {
  std::vector<std::string> Folders;
  TProtectedLoad Load = TProtectedLoad::Loaded;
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

// The stored list, and how it read.
TProtectedLoad ReadStored(std::vector<std::string>& folders) {
  TSettingState state;
  const QString text = ReadStringSetting(kName, QString(), &state);
  folders.clear();
  if (state == TSettingState::StoreUnusable) return TProtectedLoad::StoreUnusable;
  if (state == TSettingState::WrongKind) return TProtectedLoad::BadValue;
  if (!DecodeFolderList(text.toStdString(), folders)) {
    NoteBadSetting(kName);
    return TProtectedLoad::BadValue;
  }
  return TProtectedLoad::Loaded;
}

void Store() {
  RegWriteString(kName, QString::fromStdString(EncodeFolderList(State().Folders)));
}

}  // namespace

const std::vector<std::string>& ProtectedFolders() { return State().Folders; }

TProtectedLoad LoadProtectedFolders() {
  TState& s = State();
  s.Load = ReadStored(s.Folders);
  Announce();
  return s.Load;
}

TProtectedLoad ProtectedFoldersLoad() { return State().Load; }

TProtectedLoad RetryProtectedFolders() {
  TState& s = State();
  if (s.Load == TProtectedLoad::Loaded) return s.Load;
  std::vector<std::string> stored;
  s.Load = ReadStored(stored);
  if (s.Load != TProtectedLoad::Loaded) return s.Load;
  // What the session added joins the stored list, which is kept first.
  bool added = false;
  for (std::string& folder : s.Folders)
    if (std::find(stored.begin(), stored.end(), folder) == stored.end()) {
      stored.push_back(std::move(folder));
      added = true;
    }
  s.Folders = std::move(stored);
  Announce();
  if (added) Store();
  return s.Load;
}

bool SetProtectedFolders(std::vector<std::string> folders) {
  TState& s = State();
  s.Folders = std::move(folders);
  Announce();
  if (s.Load != TProtectedLoad::Loaded) return false;
  Store();
  return true;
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

bool DecodeFolderList(const std::string& text, std::vector<std::string>& folders) {
  folders.clear();
  bool allRead = true;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string folder;
    if (end > start) {
      if (PercentDecode(std::string_view(text).substr(start, end - start), folder) && !folder.empty() &&
          folder.front() == '/')
        folders.push_back(std::move(folder));
      else
        allRead = false;
    }
    start = end + 1;
  }
  return allRead;
}

std::vector<std::string> DecodeFolderList(const std::string& text) {
  std::vector<std::string> folders;
  DecodeFolderList(text, folders);
  return folders;
}
