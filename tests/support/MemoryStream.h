#pragma once
// A stdio stream in memory, for code that writes to a FILE*.

#include <cstdio>
#include <cstdlib>
#include <string>

// Text() holds what was written to the stream.
class TMemoryStream {
 public:
  TMemoryStream() : File_(open_memstream(&Buffer_, &Size_)) {}
  ~TMemoryStream() {
    std::fclose(File_);
    std::free(Buffer_);
  }
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;
  std::FILE* File() const { return File_; }
  std::string Text() {
    std::fflush(File_);
    return std::string(Buffer_, Size_);
  }

 private:
  char* Buffer_ = nullptr;
  size_t Size_ = 0;
  std::FILE* File_;
};
