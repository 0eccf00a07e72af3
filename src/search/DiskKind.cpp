#include "search/DiskKind.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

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

int ReadThreadsFor(dev_t device) {
  if (IsRotational(device)) return DefaultReadThreads();
  // The threads mostly wait on the disk: as many as keep its queue full
  // (about 32 requests), more on many cores.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return int(std::clamp(4 * cores, 32u, 64u));
}
