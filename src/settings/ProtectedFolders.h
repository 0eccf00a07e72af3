#pragma once
// The protected folders: their files are never deleted, moved, linked or
// cloned. Kept in the settings as "ProtectedFolders", a string of the
// folders' bytes, each percent-encoded, separated by ";". The list in use
// is held by this value for the session, so a store that cannot save still
// protects what the user listed until the program ends.
//
// A stored list that cannot be read (of the wrong kind, a part that is no
// folder, a settings file that cannot be used) is never written over: the
// list in use then holds what could be read, and changes to it are kept
// for the session only, until a later read succeeds.

#include <string>
#include <vector>

// How the stored list was last read.
enum class TProtectedLoad {
  Loaded,         // read, or none stored
  BadValue,       // of the wrong kind, or a part of it is no folder
  StoreUnusable,  // the settings file cannot be used
};

class TProtectedFolders {
 public:
  // The list in use.
  const std::vector<std::string>& Folders() const { return Folders_; }
  // How the last read went.
  TProtectedLoad Load() const { return Load_; }
  // Reads the list from the settings. Never throws: a list that cannot be
  // read leaves in use what of it could be read, and a bad value is noted
  // by name (NoteBadSetting).
  TProtectedLoad Read();
  // After a failed read, reads the list again; once it can be read, the
  // folders added in the meantime join it (and are stored). After a read
  // that went well it reads nothing.
  TProtectedLoad Retry();
  // Uses folders; stores them only while the stored list was read (returns
  // whether it was stored).
  bool Set(std::vector<std::string> folders);

 private:
  void Store() const;

  std::vector<std::string> Folders_;
  TProtectedLoad Load_ = TProtectedLoad::Loaded;
};

// The stored form and back; bad parts are left out.
std::string EncodeFolderList(const std::vector<std::string>& folders);
std::vector<std::string> DecodeFolderList(const std::string& text);
// The same, false when a part was left out (an empty part is none).
bool DecodeFolderList(const std::string& text, std::vector<std::string>& folders);
