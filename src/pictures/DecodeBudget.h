#pragma once
// The memory the pictures decoding at once take together, bounded.
//
// A picture's share is its file's bytes (read whole before it decodes)
// and what its decoder takes for the size its header declares
// (DecodeWorkingBytes, PictureDecode.h), reserved as the decoder declares
// it and before it takes the memory. A share that does not fit waits for
// others to end. None waits for ever: a share larger than the whole
// budget goes alone, and when every picture holding a share waits to grow
// its own, the one asking goes on.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "pictures/PictureDecode.h"

// 256 MiB: a dozen photographs of 12 megapixels decoding whole at once,
// or two HEIC photographs of 16, however many cores decode.
inline constexpr uint64_t kDecodeBudgetBytes = 256ull << 20;

class TDecodeBudget {
 public:
  explicit TDecodeBudget(uint64_t bytes = kDecodeBudgetBytes) : Bytes_(bytes) {}
  TDecodeBudget(const TDecodeBudget&) = delete;
  TDecodeBudget& operator=(const TDecodeBudget&) = delete;

  // One picture's share; given back when it goes.
  class TShare : public TDecodeMemory {
   public:
    // Waits until bytes fit (or no other share is held).
    TShare(TDecodeBudget& budget, uint64_t bytes);
    ~TShare() override;
    TShare(const TShare&) = delete;
    TShare& operator=(const TShare&) = delete;
    // Grows the share by bytes more.
    void Need(uint64_t bytes) override;
    uint64_t Held() const { return Held_; }

   private:
    TDecodeBudget& Budget_;
    uint64_t Held_ = 0;
  };

  // Bytes held by every share now, and the most they ever held together;
  // pictures waiting for a share or for more of one.
  uint64_t Used() const;
  uint64_t Peak() const;
  unsigned Waiting() const;

 private:
  const uint64_t Bytes_;
  mutable std::mutex Mutex_;
  std::condition_variable Freed_;
  uint64_t Used_ = 0, Peak_ = 0;
  unsigned Holders_ = 0, Waiting_ = 0;  // Waiting_: holders waiting to grow
  unsigned Queued_ = 0;                  // waiting for a share
};
