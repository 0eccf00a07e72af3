#pragma once
// Sizes as the program shows them: decimal digits grouped in threes from
// the right with single blanks ("1 048 576").

#include <cstdint>
#include <string>

std::string FormatSize(int64_t value);
