#pragma once
// The search folders and the size limit, without their widgets.
//
// Folders are raw path bytes. Those added by the user end with "/"; the
// parameter readers may bring in anything, an empty entry included.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Why AddPath refused a folder.
enum class TAddPathResult {
  Added,
  Overlaps,       // equals, contains or lies inside a listed folder ("mesPathDuplicate")
  Inside,         // lies inside a searched folder: it can only be excluded from it
  NotStorable,    // holds ";", ">", CR or LF, which the parameter forms cannot keep
  Empty,          // no folder chosen
};

// English text for NotStorable, for want of a language key.
inline constexpr const char* kPathNotStorableText =
    "This folder cannot be added: its path holds one of the characters ; > or a line break, "
    "which the saved search parameters cannot keep.";

// What a listed folder is to the search. Normal: searched. Protected: searched
// as a reference, its files never deleted, moved, linked or cloned.
// Excluded: lies inside another search folder and is not walked (one that
// lies inside none has no effect).
enum class TFolderRole { Normal, Protected, Excluded };

// Whether a folder path can be kept in both parameter forms.
bool PathIsStorable(std::string_view path);

// A folder as chosen in a folder picker, ending with "/".
std::string NormaliseFolder(std::string path);

// The sorted list of search folders (byte order, so the same on every
// locale). Entries are kept exactly as given.
class TSearchPathList {
 public:
  // Adds a folder picked by the user: normalised to end with "/", refused
  // when it is not storable or overlaps a listed folder. row receives the
  // new entry's position (to select it), or -1. With role Excluded the
  // folder must lie inside a searched entry (else Overlaps) and may not
  // equal or lie inside an excluded one.
  TAddPathResult AddPath(std::string folder, int* row = nullptr, TFolderRole role = TFolderRole::Normal);
  // The overlap rule: false when path equals, contains or lies inside a
  // listed entry, compared on whole path components and case-sensitively.
  // An empty entry blocks nothing, nor does an excluded entry that path
  // contains.
  bool PathIsFree(std::string_view path) const;
  // Adds an entry as stored (the parameter readers): no rule applies.
  // Returns its position.
  int Insert(std::string entry, TFolderRole role = TFolderRole::Normal);
  // The same as Insert for each entry in turn, but in O((n + m) log m) for
  // m entries added to n listed ones, whatever their order.
  void InsertAll(std::vector<std::string> entries, TFolderRole role = TFolderRole::Normal);
  // Removes the entry at row; false when there is none. Excluded entries
  // that lay inside it and inside no other searched entry go with it.
  bool RemoveAt(int row);
  void Clear() { Items_.clear(); Roles_.clear(); }

  int Count() const { return int(Items_.size()); }
  const std::string& At(int row) const { return Items_[size_t(row)]; }
  // Every entry, whatever its role.
  const std::vector<std::string>& Items() const { return Items_; }
  TFolderRole RoleAt(int row) const { return Roles_[size_t(row)]; }
  // False when there is no such row, an excluded role for an entry that
  // lies inside no searched entry, or a normal one for an entry inside one
  // (a protected entry may lie inside a searched one: a reference part).
  bool SetRole(int row, TFolderRole role);
  bool HasRoles() const;
  // The entries of one role, in list order.
  std::vector<std::string> WithRole(TFolderRole role) const;
  // The folders a search walks: the normal and the protected ones.
  std::vector<std::string> Searched() const;
  // Whether an excluded entry lies inside a searched entry (and so takes
  // effect).
  bool ExcludedTakesEffect(int row) const;
  // Replaces the whole list (sorted here), every entry normal.
  void Assign(std::vector<std::string> entries);

 private:
  std::vector<std::string> Items_;
  std::vector<TFolderRole> Roles_;  // one per entry
  bool InsideSearched(std::string_view path) const;
  // Whether path is listed, or is or lies inside an excluded entry.
  bool ListedOrLeftOut(std::string_view path) const;
};

// The size field: 0 to 2147483647.
inline constexpr int kMinSizeMaximum = 2147483647;
// Unit indexes of the unit box; -1 when no unit is chosen.
inline constexpr int kUnitBytes = 0, kUnitKB = 1, kUnitMB = 2, kUnitNone = -1;

// A value set by the program, brought into the field's range.
int ClampMinSize(int64_t value);
// A stored unit index: 0..2 as it is, anything else means no unit.
int UnitIndexOrNone(int64_t index);
// A signed 32-bit decimal integer: optional sign, digits, nothing else.
bool TryParseInt32(std::string_view text, int& value);
// The field's value from its text: the text's number when it is a 32-bit
// decimal integer (clamped into the range), else 0.
int MinSizeFromText(std::string_view text);
// The limit in bytes is MinSizeInBytes (search/Search.h).
