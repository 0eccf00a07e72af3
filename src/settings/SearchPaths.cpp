/*
 * Keeps the search folders sorted by bytes and reads the numbers of the size and unit settings.
 * Insert and InsertAll rely on Items_ being sorted already, and every method that adds entries
 * leaves it so. The storable and overlap rules are applied in AddPath alone; the other ways in
 * take entries as they come.
 */
#include "settings/SearchPaths.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "diverse/PathParts.h"

bool PathIsStorable(std::string_view path) {
  return path.find_first_of(";>\r\n") == std::string_view::npos;
}

std::string NormaliseFolder(std::string path) {
  // An empty path becomes "/", the root, which is why AddPath turns an empty folder away before
  // calling this.
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

namespace {

// Whether path is folder or lies inside it, on whole components. A folder
// entry without its final "/" (from a parameter file) counts as having one.
bool IsInside(std::string_view path, std::string_view folder) {
  return !folder.empty() && (path == folder || InFolder(path, folder));
}

}  // namespace

bool TSearchPathList::PathIsFree(std::string_view path) const {
  for (const std::string& entry : Items_)
    if (IsInside(path, entry) || IsInside(entry, path)) return false;
  return true;
}

TAddPathResult TSearchPathList::AddPath(std::string folder, int* row) {
  if (row) *row = -1;
  if (folder.empty()) return TAddPathResult::Empty;
  folder = NormaliseFolder(std::move(folder));
  if (!PathIsStorable(folder)) return TAddPathResult::NotStorable;
  if (!PathIsFree(folder)) return TAddPathResult::Overlaps;
  const int at = Insert(std::move(folder));
  if (row) *row = at;
  return TAddPathResult::Added;
}

int TSearchPathList::Insert(std::string entry) {
  auto pos = std::upper_bound(Items_.begin(), Items_.end(), entry);
  // Inserting may move the storage, so the row is counted from the iterator that insert returns.
  pos = Items_.insert(pos, std::move(entry));
  return int(pos - Items_.begin());
}

void TSearchPathList::InsertAll(std::vector<std::string> entries) {
  // Insert puts an entry after the equal ones already listed; a stable sort
  // and a stable merge that takes listed entries first do the same.
  std::stable_sort(entries.begin(), entries.end());
  // Kept as a count, since growing the vector can invalidate iterators. It marks where the two
  // sorted runs meet, which the merge needs.
  const size_t listed = Items_.size();
  Items_.reserve(listed + entries.size());
  std::move(entries.begin(), entries.end(), std::back_inserter(Items_));
  std::inplace_merge(Items_.begin(), Items_.begin() + ptrdiff_t(listed), Items_.end());
}

bool TSearchPathList::RemoveAt(int row) {
  if (row < 0 || row >= Count()) return false;
  Items_.erase(Items_.begin() + row);
  return true;
}

void TSearchPathList::Assign(std::vector<std::string> entries) {
  Items_ = std::move(entries);
  std::stable_sort(Items_.begin(), Items_.end());
}

// Taking 64 bits lets a value beyond int be clamped before it is narrowed: 3000000000 gives
// 2147483647.
int ClampMinSize(int64_t value) { return int(std::clamp<int64_t>(value, 0, kMinSizeMaximum)); }

int UnitIndexOrNone(int64_t index) { return index >= kUnitBytes && index <= kUnitMB ? int(index) : kUnitNone; }

bool TryParseInt32(std::string_view text, int& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Catches an empty text and a lone sign.
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    // One more than the largest int is let through here, for "-2147483648". Checking after each
    // digit also keeps magnitude far from overflowing, however long the text.
    if (magnitude > int64_t(std::numeric_limits<int>::max()) + 1) return false;
  }
  const int64_t v = negative ? -magnitude : magnitude;
  // Refuses 2147483648 without a minus. On every failure value is left unchanged.
  if (v > std::numeric_limits<int>::max()) return false;
  value = int(v);
  return true;
}

int MinSizeFromText(std::string_view text) {
  int value = 0;
  // "-5" gives 0 by clamping; "3000000000" gives 0 too, not the maximum, because it does not
  // parse.
  return TryParseInt32(text, value) ? ClampMinSize(value) : 0;
}
