#pragma once
// A buffer mapped straight from the system for a helper thread: its pages
// go back when it is freed, where a helper's heap (glibc gives each thread
// that allocates a heap of its own) would keep them in use for good.

#include <sys/mman.h>

#include <cstddef>
#include <memory_resource>
#include <new>

class TMappedBuffer {
 public:
  explicit TMappedBuffer(size_t bytes) : Bytes_(bytes) {
    void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) throw std::bad_alloc();
    Data_ = static_cast<char*>(mem);
  }
  ~TMappedBuffer() { ::munmap(Data_, Bytes_); }
  TMappedBuffer(const TMappedBuffer&) = delete;
  TMappedBuffer& operator=(const TMappedBuffer&) = delete;

  char* Get() const { return Data_; }
  size_t Size() const { return Bytes_; }

 private:
  char* Data_;
  size_t Bytes_;
};

// Memory for what helper threads build and hand over (kept listings):
// every block mapped from the system and given back when released, never
// in the helper's heap.
class TMappedResource : public std::pmr::memory_resource {
 public:
  // The one resource, for any thread.
  static TMappedResource& Instance() {
    static TMappedResource resource;
    return resource;
  }

 private:
  static size_t Rounded(size_t bytes) { return (bytes + 4095) & ~size_t(4095); }
  void* do_allocate(size_t bytes, size_t) override {
    void* mem = ::mmap(nullptr, Rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) throw std::bad_alloc();
    return mem;
  }
  void do_deallocate(void* p, size_t bytes, size_t) override { ::munmap(p, Rounded(bytes)); }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};
