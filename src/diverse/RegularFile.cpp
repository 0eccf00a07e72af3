/*
 * Opens first and checks the type on the descriptor, so the file checked is the file read even if
 * the name is replaced meanwhile.
 */
#include "diverse/RegularFile.h"

#include <cerrno>
#include <fcntl.h>

TFd OpenRegularFile(const std::string& fileName, struct stat* st, int* error) {
  *error = 0;
  // O_NOCTTY keeps a terminal from becoming the controlling one before its type is known.
  TFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) {
    *error = errno;
    return {};
  }
  if (::fstat(fd.Get(), st) != 0) {
    *error = errno;
    return {};
  }
  if (!S_ISREG(st->st_mode)) return {};
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}
