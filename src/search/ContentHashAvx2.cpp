// XXH3 built for AVX2, taken at run time by ContentHash where the
// processor has it (this file is compiled with -mavx2 on x86-64). Only
// the hash's own header here, so that no shared inline code is built for
// AVX2 alone.
#if defined(__x86_64__) && defined(__AVX2__)
#define XXH_INLINE_ALL
#include <xxhash.h>

uint64_t ContentHashAvx2(const void* data, size_t len, const void* secret, size_t secretSize) {
  return XXH3_64bits_withSecret(data, len, secret, secretSize);
}
#endif
