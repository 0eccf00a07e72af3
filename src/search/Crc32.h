#pragma once
// The CRC-32 register of file contents: reflected, polynomial 0xEDB88320,
// start value 0xFFFFFFFF, no final complement (empty file 0xFFFFFFFF,
// "123456789" 0x340BC6D9).

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

// Register r updated over len bytes, hardware accelerated. A null buffer
// or a length of 0 returns r unchanged.
uint32_t UpdateCRC32Fast(uint32_t r, const void* buf, size_t len);
