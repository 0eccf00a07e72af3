#pragma once
// Reading small files while the walk goes on. The walk hands over each
// file it takes; once a size has been taken twice, its files of at most
// kPrefixSize bytes are the ones step 2 would read whole, and helper
// threads read them now (ReadSmallFile), so that their reads overlap the
// walk instead of following it. Step 2 takes their keys as read.
//
// Only the helpers' own items are written, and only until Stop(): the
// walk must not move or read an item it has handed over before then.

#include <cstdint>
#include <memory>

#include "search/FileItem.h"

class TSmallFileReads {
 public:
  explicit TSmallFileReads(int threads);
  ~TSmallFileReads();
  TSmallFileReads(const TSmallFileReads&) = delete;
  TSmallFileReads& operator=(const TSmallFileReads&) = delete;

  // A file the walk has taken. It stays where it is until Stop().
  void Taken(TFileItem& item);

  // Lets the reads under way finish and waits for the helpers; what was
  // not read yet is left to step 2. Called again, it does nothing.
  void Stop();

  // Waits until every file handed over has been read (for tests).
  void Wait();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};
