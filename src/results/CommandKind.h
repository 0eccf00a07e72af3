#pragma once
// What a command does to its file.

#include <string_view>

// Link and Clone replace a file by a hard link to, or a clone of, the file
// its group keeps (Target).
enum class TCommandKind { Delete, Move, Copy, Link, Clone };

// How a kind is spelt: the word its line starts with ("Delete: /a") and its
// name in the result file and the run journal ("delete").
struct TCommandKindSpelling {
  TCommandKind Kind;
  std::string_view LineWord;
  std::string_view SavedName;
};

// One row per kind, in the order of TCommandKind.
inline constexpr TCommandKindSpelling kCommandKindSpellings[] = {
    {TCommandKind::Delete, "Delete: ", "delete"},
    {TCommandKind::Move, "Move: ", "move"},
    {TCommandKind::Copy, "Copy: ", "copy"},
    {TCommandKind::Link, "Link: ", "link"},
    {TCommandKind::Clone, "Clone: ", "clone"},
};

// "Delete: ", "Move: ", ... as a command's line starts.
std::string_view LineWord(TCommandKind kind);
// "delete", "move", ... as files write the kind.
std::string_view SavedName(TCommandKind kind);
// The kind whose saved name is name; false when none is.
bool KindOfSavedName(std::string_view name, TCommandKind& kind);
