#pragma once
// Reading ahead of the sets compared in step, on a network share, where
// each request waits for a round trip and one file read after another
// keeps a single request in flight. Helper threads take the sets the
// comparison will come to next: they open each file (as the one the walk
// saw, unchanged since its first read), have its last block read and, for
// the files whose last block another file of the set shares, the rest of
// it: into the kernel's page cache, not into the process (ContentReadAhead.cpp). The comparison then takes the descriptors they opened,
// so its reads find the bytes in the cache; it still reads and compares
// every byte itself, so its result does not depend on them.
//
// Bounds: at most kSetsAhead sets, kBytesAhead bytes of content (in the
// page cache; of one set larger than that, the first kBytesAhead bytes
// spread over its files) and MaxOpenAhead() descriptors ahead of the
// comparison; kThreads helpers, each with a pipe and 2 KiB of buffers on
// its stack.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "diverse/FileDescriptor.h"
#include "search/FileItem.h"

class TContentReadAhead {
 public:
  static constexpr size_t kSetsAhead = 256;
  static constexpr int64_t kBytesAhead = int64_t(128) << 20;
  static constexpr int kThreads = 32;

  // sets: the sets in the order they will be compared, files by index of
  // list, each set's files of one size above one block. Only the sets
  // whose first file lies on a network share (DiskKind.h) are read ahead.
  // The items' path, name, size and identity must stay as they are until
  // this object is gone.
  TContentReadAhead(const TFileList& list, const std::vector<std::vector<uint32_t>>& sets);
  // Stops the helpers and waits for them; descriptors not taken are closed.
  ~TContentReadAhead();
  TContentReadAhead(const TContentReadAhead&) = delete;
  TContentReadAhead& operator=(const TContentReadAhead&) = delete;

  // The comparison starts on set k (in order): waits while a helper is
  // busy with it, calling tick every few milliseconds (tick may throw).
  void Begin(size_t k, const std::function<void()>& tick);
  // The descriptor a helper opened for the file at place in the set begun
  // (of that index in the list), once; invalid when there is none.
  TFd TakeOpened(size_t place, uint32_t index);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};

// The descriptors the helpers may hold open ahead of the comparison: a
// share of what the process may open.
size_t MaxOpenAhead();
