/*
 * Translates command kinds to their spellings and saved names back to kinds, using one shared
 * table whose row order is checked at compile time because the forward lookup indexes it by enum
 * value.
 */
#include "results/CommandKind.h"

#include <cstddef>

namespace {

constexpr bool RowsInOrder() {
  for (size_t i = 0; i < std::size(kCommandKindSpellings); ++i)
    if (static_cast<size_t>(kCommandKindSpellings[i].Kind) != i) return false;
  return true;
}
static_assert(RowsInOrder() && std::size(kCommandKindSpellings) == size_t(TCommandKind::Clone) + 1);

const TCommandKindSpelling& SpellingOf(TCommandKind kind) {
  const auto row = static_cast<size_t>(kind);
  // A value outside the enumeration falls back to row 0, Delete, instead of reading past the
  // table.
  return kCommandKindSpellings[row < std::size(kCommandKindSpellings) ? row : 0];
}

}  // namespace

std::string_view LineWord(TCommandKind kind) { return SpellingOf(kind).LineWord; }

std::string_view SavedName(TCommandKind kind) { return SpellingOf(kind).SavedName; }

// Matches exactly, including case; when nothing matches, kind keeps its former value.
bool KindOfSavedName(std::string_view name, TCommandKind& kind) {
  for (const TCommandKindSpelling& row : kCommandKindSpellings)
    if (row.SavedName == name) {
      kind = row.Kind;
      return true;
    }
  return false;
}
