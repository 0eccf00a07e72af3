#include "search/Crc32.h"

#include <algorithm>
#include <isa-l/crc.h>

namespace {

struct TCrcTable {
  uint32_t Entry[256];
  TCrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      Entry[i] = c;
    }
  }
};

const TCrcTable& Table() {
  static const TCrcTable table;
  return table;
}

}  // namespace

void MakeCRCTable() { (void)Table(); }

const uint32_t* CRCTable() { return Table().Entry; }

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
