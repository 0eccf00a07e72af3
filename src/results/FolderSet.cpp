/*
 * Tells whether a path lies in a fixed list of folders by climbing the real folders on disk, with
 * path text as the fallback. The constructor sorts the folders into known ones, kept by device and
 * inode, and missing ones, kept by text. Holds asks Walk about a file's parent folder and keeps
 * the answer for the object's life, so later changes on disk do not alter it.
 */
#include "results/FolderSet.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "diverse/FileDescriptor.h"
#include "diverse/PathText.h"
#include "results/ResultModel.h"

TFolderSet::TFolderSet(std::vector<std::string> folders) : Folders_(std::move(folders)) {
  for (const std::string& folder : Folders_) {
    if (folder.empty()) continue;
    std::string text = PlainPathText(folder);
    // The final slash keeps "/data" from being a prefix of "/database/x".
    if (text.back() != '/') text += '/';
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Known_.push_back({st.st_dev, st.st_ino});
    else Missing_.push_back(text);
    Texts_.push_back(std::move(text));
  }
}

bool TFolderSet::Holds(std::string_view path, bool cautious) const {
  if (Folders_.empty()) return false;
  const std::string plain = PlainPathText(path);
  if (cautious && InFolders(plain, Texts_)) return true;
  TWalk walk = TWalk::NoFolder;
  if (!Known_.empty()) {
    const size_t slash = path.rfind('/');
    // The slash stays on, so that "/x" gives "/" and not an empty name.
    std::string folder = slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash + 1));
    auto it = Answers_.find(folder);
    if (it == Answers_.end()) {
      const TWalk walked = Walk(folder);
      it = Answers_.emplace(std::move(folder), walked).first;
    }
    walk = it->second;
  }
  switch (walk) {
    case TWalk::Held: return true;
    case TWalk::Unsure: return cautious;
    case TWalk::NoFolder: return InFolders(plain, Texts_);
    case TWalk::NotHeld: break;
  }
  // The walk has ruled out the folders known on disk, so only the text of the missing ones is left
  // to compare.
  return InFolders(plain, Missing_);
}

// From the folder up through "..": each folder on the way is compared with
// the known ones; the root is its own parent.
TFolderSet::TWalk TFolderSet::Walk(const std::string& folder) const {
  // O_PATH needs no read permission on the folder itself, so a folder that cannot be listed can
  // still be walked through.
  TFd at(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!at.Valid()) return errno == ENOENT || errno == ENOTDIR ? TWalk::NoFolder : TWalk::Unsure;
  struct stat st {};
  if (::fstat(at.Get(), &st) != 0) return TWalk::Unsure;
  for (;;) {
    const TKey key{st.st_dev, st.st_ino};
    if (std::find(Known_.begin(), Known_.end(), key) != Known_.end()) return TWalk::Held;
    TFd up(::openat(at.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    if (!up.Valid() || ::fstat(up.Get(), &above) != 0) return TWalk::Unsure;
    if (above.st_dev == st.st_dev && above.st_ino == st.st_ino) return TWalk::NotHeld;  // the root
    at = std::move(up);
    st = above;
  }
}
