#pragma once
// What a folder walk leaves out besides the files below the size limit:
// entries matching exclusion patterns, other file systems, files above a
// size, hidden entries. A search folder the user named is never left out
// itself; the filter applies to what is found below it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TScanFilter {
  // Glob patterns ("*", "?", "[...]", "\" quoting the next byte), matched
  // on the bytes of names, never folded by a locale. A pattern without "/"
  // matches an entry's name at any depth; a pattern with "/" matches the
  // entry's path relative to the search folder it was found under ("*"
  // and "?" then stop at "/"; a leading "/" only anchors it). A trailing
  // "/" limits the pattern to folders. Excluded folders are not opened.
  std::vector<std::string> Exclude;
  // Folders left out by their full path (ending with "/"), as the walk
  // writes it from its search folder: not opened.
  std::vector<std::string> ExcludeFolders;
  // Folders on another device than their search folder are not entered.
  bool OneFileSystem = false;
  // Files of more bytes are left out; -1: no limit.
  int64_t MaxSize = -1;
  // false: files and folders whose names start with "." are left out.
  bool Hidden = true;
  // When set, only files whose name it takes are taken; the others are
  // passed over before their status is read, and nothing is read ahead.
  bool (*TakesName)(std::string_view name) = nullptr;

  bool operator==(const TScanFilter&) const = default;
};

// Whether text matches the glob pattern, byte by byte: "*" any run of
// bytes, "?" any one byte, "[...]" one byte of a set ("!" or "^" first
// negates; ranges by byte value; "[:alpha:]" and the other POSIX classes
// in their ASCII meaning), "\" takes the next byte as it is. With
// pathname, "/" is matched only by a "/" of the pattern. A "[" without its
// "]" stands for itself.
bool GlobMatch(std::string_view pattern, std::string_view text, bool pathname);

// The exclusion patterns of a filter, ready for matching.
class TExclusions {
 public:
  // Which patterns Matches looks at: those for any entry, those for
  // folders only (a trailing "/"), or both (a folder).
  enum : unsigned { kAnyEntry = 1, kFoldersOnly = 2, kFolder = kAnyEntry | kFoldersOnly };

  explicit TExclusions(const std::vector<std::string>& patterns);

  bool Empty() const { return Patterns_.empty(); }
  // Whether some pattern matches by the entry's relative path.
  bool NeedsPath() const { return NeedsPath_; }
  // Whether a pattern of the kinds asked for matches the entry of this
  // name and path relative to its search folder (path only looked at when
  // NeedsPath()).
  bool Matches(std::string_view name, std::string_view relativePath, unsigned kinds) const;

 private:
  struct TPattern {
    std::string Glob;
    bool OnPath;
    unsigned Kind;  // kAnyEntry or kFoldersOnly
  };
  std::vector<TPattern> Patterns_;
  bool NeedsPath_ = false;
};
