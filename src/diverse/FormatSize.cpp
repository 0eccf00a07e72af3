#include "diverse/FormatSize.h"

std::string FormatSize(int64_t value) {
  std::string text = std::to_string(value);
  // A minus sign counts as a character, as in the original grouping: blanks
  // go after the first p characters for p = length-3, length-6, ...
  for (long p = long(text.size()) - 3; p >= 1; p -= 3) text.insert(size_t(p), 1, ' ');
  return text;
}
