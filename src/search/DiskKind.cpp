#include "search/DiskKind.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "diverse/FileDescriptor.h"

int DefaultReadThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores >= 2 ? 2 : 1;
}

bool IsRotational(dev_t device) {
  char path[128];
  std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u", major(device), minor(device));
  char target[PATH_MAX];
  const ssize_t length = ::readlink(path, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  // A virtual machine's disk says it spins unless its host tells it
  // otherwise, which hosts seldom do: not to be trusted.
  if (std::strstr(target, "/virtio") || std::strstr(target, "/xen") || std::strstr(target, "/vbd-")) return false;
  // A partition has no queue of its own: its disk's is one folder up.
  for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
    std::string file = std::string(path) + queue;
    TFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    char c = 0;
    if (fd.Valid() && ::read(fd.Get(), &c, 1) == 1) return c == '1';
  }
  return false;
}

namespace {

// On a network share: enough to cover the round trips (each thread there
// reads through a pipe, not into a block's buffer).
constexpr int kNetworkReadThreads = 48;

std::mutex gKindsMutex;
std::vector<std::pair<dev_t, bool>> gNetworkByDevice;
bool gAllNetwork = false;

}  // namespace

bool IsNetworkFileSystem(unsigned long type) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517b:      // SMB
    case 0xff534d42:  // CIFS
    case 0xfe534d42:  // SMB2
    case 0x65735546:  // FUSE (and fuseblk, virtiofs)
    case 0x01021997:  // 9p
    case 0x00c36400:  // Ceph
    case 0x5346414f:  // AFS
    case 0x6b414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x564c:      // NCP
    case 0x0bd00bd0:  // Lustre
    case 0x20030528:  // OrangeFS
    case 0x01161970:  // GFS2
    case 0x7461636f:  // OCFS2
      return true;
    default:
      return false;
  }
}

bool OnNetworkFileSystem(int fd, dev_t device) {
  struct statfs fs;
  const bool network = ::fstatfs(fd, &fs) == 0 && IsNetworkFileSystem((unsigned long)(fs.f_type));
  std::lock_guard<std::mutex> lock(gKindsMutex);
  // Asked again each time: a device number freed by an unmount is given
  // to the next mount.
  for (auto& [known, was] : gNetworkByDevice) {
    if (known == device) {
      was = network;
      return network || gAllNetwork;
    }
  }
  gNetworkByDevice.emplace_back(device, network);
  return network || gAllNetwork;
}

bool IsNetworkDevice(dev_t device) {
  std::lock_guard<std::mutex> lock(gKindsMutex);
  if (gAllNetwork) return true;
  for (const auto& [known, network] : gNetworkByDevice)
    if (known == device) return network;
  return false;
}

void SetAllNetworkForTesting(bool on) {
  std::lock_guard<std::mutex> lock(gKindsMutex);
  gAllNetwork = on;
}

int ReadThreadsFor(dev_t device) {
  if (IsNetworkDevice(device)) return kNetworkReadThreads;
  if (IsRotational(device)) return DefaultReadThreads();
  // The threads mostly wait on the disk: as many as keep its queue full
  // (about 32 requests), more on many cores.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return int(std::clamp(4 * cores, 32u, 64u));
}
