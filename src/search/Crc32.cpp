#include "search/Crc32.h"

#include <algorithm>
#include <isa-l/crc.h>

uint32_t UpdateCRC32Fast(uint32_t r, const void* buf, size_t len) {
  if (!buf || len == 0) return r;
  // ISA-L inverts on entry and exit; our register is kept uninverted.
  const unsigned char* p = static_cast<const unsigned char*>(buf);
  while (len > 0) {
    uint64_t part = std::min<size_t>(len, size_t(1) << 30);
    r = ~crc32_gzip_refl(~r, p, part);
    p += part;
    len -= size_t(part);
  }
  return r;
}
