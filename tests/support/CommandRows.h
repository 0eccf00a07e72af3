#pragma once
// Finding a command of a list by its path, for tests.

#include <string_view>

#include "results/Commands.h"

// Row of the command whose path equals path byte for byte, or -1.
inline int FindPath(const TCommandList& list, std::string_view path) {
  if (path.empty()) return -1;
  if (const TResultFile* file = list.Model().FindResultNode(path)) return list.Find(file);
  // A command whose file has left the result: compare the paths themselves.
  for (int row = 0, n = list.Count(); row < n; ++row)
    if (list.At(row).Source == path) return row;
  return -1;
}
