/*
 * Keeps the search folders as two vectors, Items_ and Roles_, where the same index means the same
 * entry. Each change therefore has to touch both at one position, and Items_ has to stay in byte
 * order because Insert finds its place by binary search. AddPath applies the overlap rules through
 * the private tests before it calls Insert, while Insert, InsertAll and Assign take entries
 * unchecked, so the tests must cope with empty entries. The functions at the end turn numbers and
 * text into the size and unit ranges.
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
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

namespace {

// Whether path is folder or lies inside it, on whole components. A folder
// entry without its final "/" (from a parameter file) counts as having one.
bool IsInside(std::string_view path, std::string_view folder) {
  // An empty entry holds nothing, not even an equal empty path.
  return !folder.empty() && (path == folder || InFolder(path, folder));
}

}  // namespace

bool TSearchPathList::PathIsFree(std::string_view path) const {
  for (size_t i = 0; i < Items_.size(); ++i) {
    const std::string& entry = Items_[i];
    if (IsInside(path, entry)) return false;
    // A searched entry below path blocks it, but an excluded one does not: with only "/a/b/"
    // excluded in the list, "/a/" is free, whereas "/a/b/c/" is refused by the test above.
    if (IsInside(entry, path) && Roles_[i] != TFolderRole::Excluded) return false;
  }
  return true;
}

// An entry does not lie inside itself here, so a caller may ask about a path that is already
// listed.
bool TSearchPathList::InsideSearched(std::string_view path) const {
  for (size_t i = 0; i < Items_.size(); ++i)
    if (Roles_[i] != TFolderRole::Excluded && !Items_[i].empty() && InFolder(path, Items_[i]) && path != Items_[i])
      return true;
  return false;
}

bool TSearchPathList::ListedOrLeftOut(std::string_view path) const {
  for (size_t i = 0; i < Items_.size(); ++i)
    if (IsInside(path, Items_[i]) && (Roles_[i] == TFolderRole::Excluded || path == Items_[i])) return true;
  return false;
}

TAddPathResult TSearchPathList::AddPath(std::string folder, int* row, TFolderRole role) {
  if (row) *row = -1;
  // Tested before normalising, which would turn an empty path into "/", the root folder.
  if (folder.empty()) return TAddPathResult::Empty;
  folder = NormaliseFolder(std::move(folder));
  if (!PathIsStorable(folder)) return TAddPathResult::NotStorable;
  if (role == TFolderRole::Excluded) {
    // With "/a/" searched and "/a/b/" excluded, excluding "/a/c/" passes, but "/a/b/d/" is already
    // left out and "/x/" has no searched folder around it.
    if (!InsideSearched(folder) || ListedOrLeftOut(folder)) return TAddPathResult::Overlaps;
  } else if (!PathIsFree(folder)) {
    // Inside a search folder, and not already left out or listed.
    return InsideSearched(folder) && !ListedOrLeftOut(folder) ? TAddPathResult::Inside : TAddPathResult::Overlaps;
  }
  const int at = Insert(std::move(folder), role);
  if (row) *row = at;
  return TAddPathResult::Added;
}

int TSearchPathList::Insert(std::string entry, TFolderRole role) {
  auto pos = std::upper_bound(Items_.begin(), Items_.end(), entry);
  // The index is taken before the insertion, which may invalidate pos, and then serves for Roles_
  // too.
  const ptrdiff_t at = pos - Items_.begin();
  Items_.insert(pos, std::move(entry));
  Roles_.insert(Roles_.begin() + at, role);
  return int(at);
}

void TSearchPathList::InsertAll(std::vector<std::string> entries, TFolderRole role) {
  // Insert puts an entry after the equal ones already listed; a stable sort
  // and a stable merge that takes listed entries first do the same.
  std::vector<std::pair<std::string, TFolderRole>> all;
  // Path and role travel as one pair, so the merge cannot separate them. Listed "/a/" and "/c/"
  // with new "/b/" and "/a/" give "/a/", "/a/", "/b/", "/c/", the listed "/a/" first with its old
  // role.
  all.reserve(Items_.size() + entries.size());
  for (size_t i = 0; i < Items_.size(); ++i) all.emplace_back(std::move(Items_[i]), Roles_[i]);
  std::stable_sort(entries.begin(), entries.end());
  const size_t listed = all.size();
  for (std::string& entry : entries) all.emplace_back(std::move(entry), role);
  std::inplace_merge(all.begin(), all.begin() + ptrdiff_t(listed), all.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  Items_.clear();
  Roles_.clear();
  Items_.reserve(all.size());
  Roles_.reserve(all.size());
  for (auto& [entry, r] : all) {
    Items_.push_back(std::move(entry));
    Roles_.push_back(r);
  }
}

bool TSearchPathList::RemoveAt(int row) {
  if (row < 0 || row >= Count()) return false;
  // Read before the erase, since afterwards the row belongs to the next entry or to none. Removing
  // an excluded entry cannot strand others, because only searched entries hold them.
  const bool searched = Roles_[size_t(row)] != TFolderRole::Excluded;
  Items_.erase(Items_.begin() + row);
  Roles_.erase(Roles_.begin() + row);
  if (!searched) return true;
  // Excluded entries that no searched entry holds any more would only
  // confuse: they go too.
  for (int i = Count() - 1; i >= 0; --i)
    if (Roles_[size_t(i)] == TFolderRole::Excluded && !InsideSearched(Items_[size_t(i)])) {
      // Going from the end downwards, an erase shifts only rows already looked at, so none is
      // skipped.
      Items_.erase(Items_.begin() + i);
      Roles_.erase(Roles_.begin() + i);
    }
  return true;
}

bool TSearchPathList::SetRole(int row, TFolderRole role) {
  if (row < 0 || row >= Count()) return false;
  const bool inside = InsideSearched(Items_[size_t(row)]);
  // Left out only from a search folder; searched as its own entry only
  // when no other holds it, but a reference may lie in a searched folder.
  if (role == TFolderRole::Excluded ? !inside : role == TFolderRole::Normal && inside) return false;
  Roles_[size_t(row)] = role;
  return true;
}

bool TSearchPathList::HasRoles() const {
  return std::any_of(Roles_.begin(), Roles_.end(), [](TFolderRole r) { return r != TFolderRole::Normal; });
}

std::vector<std::string> TSearchPathList::WithRole(TFolderRole role) const {
  std::vector<std::string> out;
  for (size_t i = 0; i < Items_.size(); ++i)
    if (Roles_[i] == role) out.push_back(Items_[i]);
  return out;
}

std::vector<std::string> TSearchPathList::Searched() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < Items_.size(); ++i)
    if (Roles_[i] != TFolderRole::Excluded) out.push_back(Items_[i]);
  return out;
}

bool TSearchPathList::ExcludedTakesEffect(int row) const {
  return row >= 0 && row < Count() && Roles_[size_t(row)] == TFolderRole::Excluded && InsideSearched(Items_[size_t(row)]);
}

void TSearchPathList::Assign(std::vector<std::string> entries) {
  Items_ = std::move(entries);
  std::stable_sort(Items_.begin(), Items_.end());
  Roles_.assign(Items_.size(), TFolderRole::Normal);
}

// Takes 64 bits so that the clamp comes before the narrowing: 5000000000 becomes 2147483647 and -5
// becomes 0.
int ClampMinSize(int64_t value) { return int(std::clamp<int64_t>(value, 0, kMinSizeMaximum)); }

int UnitIndexOrNone(int64_t index) { return index >= kUnitBytes && index <= kUnitMB ? int(index) : kUnitNone; }

bool TryParseInt32(std::string_view text, int& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Refuses an empty text and a lone sign. On every refusal value keeps what it held.
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    // The bound is one above the largest int, so "-2147483648" gets through, while "2147483648" is
    // refused after the loop. Testing at each digit keeps the 64-bit sum from overflowing on long
    // texts.
    if (magnitude > int64_t(std::numeric_limits<int>::max()) + 1) return false;
  }
  const int64_t v = negative ? -magnitude : magnitude;
  if (v > std::numeric_limits<int>::max()) return false;
  value = int(v);
  return true;
}

int MinSizeFromText(std::string_view text) {
  int value = 0;
  // A number too large for 32 bits is not clamped but counts as no number: "5000000000" gives 0,
  // as "-5" does through the clamp.
  return TryParseInt32(text, value) ? ClampMinSize(value) : 0;
}
