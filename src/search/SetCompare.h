#pragma once
// The files of one set (same size, same prefix key) compared in step.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "search/FileItem.h"
#include "search/SearchProgress.h"

class TFolderCache;
class TContentReadAhead;

// Compares the large files of one set (same size, same prefix key) in
// step, every byte: the last block of each, the first block (read once
// before, normally still in the page cache), then the bytes between, slice
// by slice. A file stops being read as soon as it differs from every other
// file of the set; it then leaves the list without a key. So does a file
// whose identity moves while it is compared (each read is followed by a
// look at its status), and one that cannot be read, which is reported.
// Files that stay identical to the end get their key from the bytes read
// for the comparison, and a content class shared by the identical ones.
// Every byte past the first block is read once from disk (a second time
// only when many files of a set share a hash of a slice, from the page
// cache).
class TSetComparer {
 public:
  // bytes counts what is read, and what a file leaving early leaves unread.
  TSetComparer(TFileList& list, TFolderCache& folders, TPumpTimer& timer, TPumpTimer::TByteCount& bytes,
               size_t maxOpen);
  ~TSetComparer();

  // Files are first asked for from readAhead (ContentReadAhead.h), whose
  // Begin() the caller has called for the set; null: none.
  void SetReadAhead(TContentReadAhead* readAhead);

  using TDrop = std::function<void(size_t i)>;
  using TIdentical = std::function<void(size_t i, uint32_t key, uint32_t contentClass)>;
  // drop(i) for every file that leaves; identical(i, key, contentClass)
  // for every file of a class of two or more, once all are complete.
  // Each class of identical files takes the next number of nextClass.
  void Compare(const std::vector<uint32_t>& set, const TDrop& drop, const TIdentical& identical, uint32_t& nextClass);

 private:
  class TImpl;
  std::unique_ptr<TImpl> Impl_;
};

// How many files of a set may stay open between slices: a share of what
// the process may open.
size_t MaxOpenFiles();
