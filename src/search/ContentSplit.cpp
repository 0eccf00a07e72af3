#include "search/ContentSplit.h"

#include <chrono>
#include <sys/random.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#if defined(__x86_64__)
uint64_t ContentHashAvx2(const void* data, size_t len, const void* secret, size_t secretSize);
#endif

namespace {

struct TSecret {
  unsigned char Bytes[XXH3_SECRET_DEFAULT_SIZE];
  TSecret() {
    size_t got = 0;
    while (got < sizeof Bytes) {
      const ssize_t n = ::getrandom(Bytes + got, sizeof Bytes - got, 0);
      if (n <= 0) break;
      got += size_t(n);
    }
    if (got < sizeof Bytes) {
      // No random source: a secret from the clock and the process, still
      // unknown to whoever made the files.
      const uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            (uint64_t(::getpid()) << 32) ^ uint64_t(reinterpret_cast<uintptr_t>(this));
      XXH3_generateSecret_fromSeed(Bytes, seed);
    }
  }
};

const TSecret& Secret() {
  static const TSecret secret;
  return secret;
}

}  // namespace

uint64_t ContentHash(const void* data, size_t len) {
  const TSecret& secret = Secret();
#if defined(__x86_64__)
  // Twice as fast as the SSE2 build the compiler gives by default.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return ContentHashAvx2(data, len, secret.Bytes, sizeof secret.Bytes);
#endif
  return XXH3_64bits_withSecret(data, len, secret.Bytes, sizeof secret.Bytes);
}
