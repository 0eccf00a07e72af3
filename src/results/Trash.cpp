// Finding and creating the trash of a file's file system.
#include "results/Trash.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diverse/MakeFolders.h"
#include "diverse/PathParts.h"

namespace {

// The folder name in dir, created 0700 when missing; never a link. With
// owner >= 0 it must belong to that user.
int OpenOwnFolder(int dir, const char* name, int owner, TFd& out) {
  if (::mkdirat(dir, name, 0700) != 0 && errno != EEXIST) return errno;
  out.Reset(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!out.Valid()) return errno;
  struct stat st {};
  if (::fstat(out.Get(), &st) != 0) return errno;
  if (owner >= 0 && st.st_uid != uid_t(owner)) return EPERM;
  return 0;
}

// files/ and info/ of the trash folder trash (open), both on device dev.
int OpenParts(int trash, const std::string& trashPath, dev_t dev, TTrashPlace& place) {
  if (int e = OpenOwnFolder(trash, "files", -1, place.Files)) return e;
  if (int e = OpenOwnFolder(trash, "info", -1, place.Info)) return e;
  struct stat st {};
  if (::fstat(place.Files.Get(), &st) != 0) return errno;
  if (st.st_dev != dev) return EXDEV;
  place.FilesPath = WithSlash(trashPath) + "files/";
  place.InfoPath = WithSlash(trashPath) + "info/";
  return 0;
}

dev_t DeviceOf(const std::string& path, bool* ok) {
  struct stat st {};
  *ok = ::stat(path.c_str(), &st) == 0;
  return st.st_dev;
}

// The nearest folder at or above folder that exists.
std::string ExistingAncestor(std::string folder) {
  struct stat st {};
  while (folder != "/" && ::stat(folder.c_str(), &st) != 0) folder = ParentOf(folder);
  return folder;
}

int OpenHomeTrash(const std::string& folder, dev_t dev, TTrashPlace& place) {
  const std::string home = HomeTrashFolder();
  if (home.empty()) return EXDEV;
  bool ok = false;
  if (DeviceOf(ExistingAncestor(home), &ok) != dev || !ok) return EXDEV;
  if (int e = MakeFolders(home)) return e;
  TFd trash(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!trash.Valid()) return errno;
  if (int e = OpenParts(trash.Get(), home, dev, place)) return e;
  place.FolderInInfo = WithSlash(folder);
  place.Home = true;
  return 0;
}

// The id of the mount path lies on; false where the kernel gives none.
bool MountIdOf(const std::string& path, uint64_t& id) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) != 0) return false;
  if ((sx.stx_mask & STATX_MNT_ID) == 0) return false;
  id = sx.stx_mnt_id;
  return true;
}

// The top of the mount that holds folder (a physical path): the highest
// folder above it still on device dev and on the same mount. A bind mount
// shows its file system's device, so only the mount id tells where it
// starts (a kernel without mount ids in statx has the device alone).
std::string MountTop(std::string folder, dev_t dev) {
  uint64_t mount = 0;
  const bool byMount = MountIdOf(folder, mount);
  while (folder != "/") {
    const std::string parent = ParentOf(folder);
    bool ok = false;
    if (DeviceOf(parent, &ok) != dev || !ok) break;
    uint64_t parentMount = 0;
    if (byMount && (!MountIdOf(parent, parentMount) || parentMount != mount)) break;
    folder = parent;
  }
  return folder;
}

int OpenTopTrash(const std::string& folder, dev_t dev, TTrashPlace& place) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return errno;
  const std::string physical = real;
  std::free(real);
  const std::string top = MountTop(physical, dev);
  TFd topDir(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!topDir.Valid()) return errno;
  const uid_t uid = ::getuid();
  const std::string own = std::to_string(uid);

  TFd trash;
  std::string trashPath;
  // $topdir/.Trash: shared, so only a real folder with the sticky bit.
  struct stat st {};
  if (::fstatat(topDir.Get(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
      (st.st_mode & S_ISVTX)) {
    TFd shared(::openat(topDir.Get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (shared.Valid() && OpenOwnFolder(shared.Get(), own.c_str(), int(uid), trash) == 0)
      trashPath = WithSlash(top) + ".Trash/" + own;
    else
      trash.Reset();
  }
  if (!trash.Valid()) {
    const std::string name = ".Trash-" + own;
    if (int e = OpenOwnFolder(topDir.Get(), name.c_str(), int(uid), trash)) return e;
    trashPath = WithSlash(top) + name;
  }
  if (int e = OpenParts(trash.Get(), trashPath, dev, place)) return e;
  // The Path of a mount's trash is relative to the mount's top.
  std::string relative = physical.substr(top == "/" ? 1 : top.size());
  if (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  place.FolderInInfo = relative.empty() ? std::string() : WithSlash(relative);
  return 0;
}

}  // namespace

std::string HomeTrashFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return WithSlash(data) + "Trash";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  return WithSlash(home) + ".local/share/Trash";
}

int OpenTrashFor(const std::string& folder, dev_t dev, TTrashPlace& place, bool home) {
  place = TTrashPlace{};
  if (folder.empty() || folder.front() != '/') return EINVAL;
  std::string plain = folder;
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  if (home && OpenHomeTrash(plain, dev, place) == 0) return 0;
  place = TTrashPlace{};
  const int top = OpenTopTrash(plain, dev, place);
  if (top == 0) return 0;
  place = TTrashPlace{};
  return top;
}

std::string TrashInfoText(std::string_view encodedPath, std::time_t deletedAt) {
  struct tm local {};
  ::localtime_r(&deletedAt, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::string text = "[Trash Info]\nPath=";
  text += encodedPath;
  text += "\nDeletionDate=";
  text += date;
  text += '\n';
  return text;
}
