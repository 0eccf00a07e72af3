#pragma once
// A list of folders known by what they are on disk (device and inode), so
// that whether a file lies in one of them does not depend on how a path
// writes it: "//", "/./", "..", a link to a folder on the way.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

class TFolderSet {
 public:
  TFolderSet() = default;
  // Each folder is looked up now (a link to a folder counts as the folder
  // it leads to). One that does not exist now is kept by its path text.
  explicit TFolderSet(std::vector<std::string> folders);

  const std::vector<std::string>& Folders() const { return Folders_; }

  // Whether the file at path lies in one of the folders or below it: one
  // of the folders its parent folder leads to on disk, or that folder's
  // parent, and so on up to the root (the walk opens the parent and
  // follows ".." as the system does, never the path's text). The text
  // decides, as InFolders does with "//" and "/./" read as "/", for a
  // folder that did not exist and for a path whose folder does not exist.
  // cautious (for protection): the text of any folder holds too, and a
  // walk that cannot go on (a folder on the way that cannot be opened)
  // holds; otherwise (for what may be acted on) it does not. Answers for a
  // parent folder's text are kept, so many files of one folder cost one
  // walk.
  bool Holds(std::string_view path, bool cautious) const;

 private:
  struct TKey {
    dev_t Device;
    ino_t Inode;
    bool operator==(const TKey&) const = default;
  };
  enum class TWalk { Held, NotHeld, NoFolder, Unsure };
  TWalk Walk(const std::string& folder) const;

  std::vector<std::string> Folders_;
  std::vector<std::string> Texts_;    // every folder's text, "//" and "/./" read as "/", ending with "/"
  std::vector<std::string> Missing_;  // the same of those that did not exist
  std::vector<TKey> Known_;          // the folders that exist, as device and inode
  mutable std::unordered_map<std::string, TWalk> Answers_;  // by a parent folder's text
};
