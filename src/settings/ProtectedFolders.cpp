// The protected folders in use, read and stored.
#include "settings/ProtectedFolders.h"

#include <algorithm>

#include "diverse/PercentEncoding.h"
#include "settings/SettingsStore.h"

namespace {

const char kName[] = "ProtectedFolders";

// The stored list, and how it read.
TProtectedLoad ReadStored(std::vector<std::string>& folders) {
  TSettingState state;
  const QString text = ReadStringSetting(kName, QString(), &state);
  // Cleared before the state is looked at, so both early returns leave an empty list. When
  // decoding fails, the good parts stay in folders.
  folders.clear();
  if (state == TSettingState::StoreUnusable) return TProtectedLoad::StoreUnusable;
  if (state == TSettingState::WrongKind) return TProtectedLoad::BadValue;
  if (!DecodeFolderList(text.toStdString(), folders)) {
    NoteBadSetting(kName);
    return TProtectedLoad::BadValue;
  }
  return TProtectedLoad::Loaded;
}

}  // namespace

// Replaces the stored list without looking at Load_. Callers must make sure it is Loaded first, as
// Retry and Set do, or a list that could not be read would be lost.
void TProtectedFolders::Store() const {
  RegWriteString(kName, QString::fromStdString(EncodeFolderList(Folders_)));
}

TProtectedLoad TProtectedFolders::Read() {
  Load_ = ReadStored(Folders_);
  return Load_;
}

TProtectedLoad TProtectedFolders::Retry() {
  if (Load_ == TProtectedLoad::Loaded) return Load_;
  // Read into a separate list, so that another failure leaves the session's folders untouched.
  std::vector<std::string> stored;
  Load_ = ReadStored(stored);
  if (Load_ != TProtectedLoad::Loaded) return Load_;
  // What the session added joins the stored list, which is kept first.
  bool added = false;
  // With "/a" and "/b" stored and "/b" and "/c" in use, the result is "/a", "/b", "/c". Only an
  // actual addition causes a write.
  for (std::string& folder : Folders_)
    if (std::find(stored.begin(), stored.end(), folder) == stored.end()) {
      stored.push_back(std::move(folder));
      added = true;
    }
  Folders_ = std::move(stored);
  if (added) Store();
  return Load_;
}

bool TProtectedFolders::Set(std::vector<std::string> folders) {
  // The new list takes effect even when it cannot be stored.
  Folders_ = std::move(folders);
  if (Load_ != TProtectedLoad::Loaded) return false;
  Store();
  return true;
}

std::string EncodeFolderList(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& folder : folders) {
    // An empty folder would leave an empty part, which the decoder skips.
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
  // The "<=" allows a pass at the very end of the text, where the part is empty and skipped; start
  // then moves past the end. An empty text thus gives no folders and still returns true.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string folder;
    if (end > start) {
      // From "/a;;b" only "/a" is kept: the empty part is passed over, and "b" does not start with
      // "/", so the result is false.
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
