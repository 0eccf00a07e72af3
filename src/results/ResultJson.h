#pragma once
// Result files: a search's groups of identical files with its command list,
// as JSON. The window saves and opens them; quillmere-find --json writes the
// same format.
//
// Version 1, an object with these members (the writer puts them in this
// order; a reader takes any order and passes over members it does not know):
//   "format": "quillmere-result"
//   "version": 1
//   "program": the writer's name and version, e.g. "quillmere-find 1.2"
//   "search": {"folders": [PATH...], "min_size": BYTES,
//              "max_size": BYTES or null (no limit),
//              "exclude": [PATTERN...], "one_file_system": BOOL,
//              "hidden": BOOL,
//              "unreadable": [{"path": PATH, "error": TEXT}...]}
//   ("max_size", "exclude", "one_file_system" and "hidden" came later
//   within version 1: a file without them reads as a search without
//   limit, exclusions or bounds, hidden files included.)
//   "groups": [{"size": BYTES, "kind": "similar" (optional), "files": [FILE...]}...],
//             identical files' groups largest first
//   "commands": [{"kind": "delete" | "move" | "copy", "path": PATH,
//                 "folder": PATH (move and copy only), "failed": BOOL}...]
// FILE is {"path": PATH, "size": BYTES, "device": N, "inode": N,
//          "mtime": TIME, "ctime": TIME}, as the search saw the file, so a
// later command can tell whether it changed since; TIME is
// {"sec": seconds since 1970 (may be negative), "nsec": 0..999999999}.
// A group without "kind" (or "kind": "identical") holds files of one
// content, each of the group's size. A group of "kind": "similar" holds
// pictures that look alike, each of its own size, the first of the group's
// size and at distance 0; its FILE has four members more, after "ctime":
// "distance": 0..64 (bits of the picture hash from the first picture's),
// "width", "height": 1..65535 (as shown), "format": 1 to 16 ASCII
// letters and digits ("JPEG", "PNG", "WebP", "HEIF", ...).
// Those came later within version 1 too: identical files' groups are
// written as before, and a reader before them refuses a similar group
// whose sizes differ, or takes it as unproven candidates, whose bytes the
// run compares.
// PATH is a JSON string when the path is valid UTF-8, otherwise an array of
// its byte values (0..255). Every path is absolute, and plain: no part of
// it is empty ("//"), "." or ".." (a final "/" is allowed). PATTERN is written as
// PATH is, but need not be absolute. Integers are written in
// full (device and inode up to 2^64 - 1, sizes and seconds in 64 bits; a
// file's size at most 2^62, so that sums of sizes keep to 64 bits).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "results/CommandKind.h"
#include "search/FileItem.h"

inline constexpr const char* kResultFormat = "quillmere-result";
inline constexpr int64_t kResultFormatVersion = 1;
// The largest size of a file a result file may give.
inline constexpr int64_t kLargestResultSize = int64_t(1) << 62;

struct TSavedTime {
  int64_t Sec = 0;
  int64_t Nsec = 0;  // 0..999999999
  bool operator==(const TSavedTime&) const = default;
};

struct TSavedFile {
  std::string Path;  // raw bytes
  int64_t Size = 0;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  TSavedTime MTime, CTime;
  // A picture of a similar group; Distance < 0 for an identical group's file.
  int Distance = -1;
  uint32_t Width = 0, Height = 0;
  std::string Format;
  bool operator==(const TSavedFile&) const = default;
};

struct TSavedGroup {
  int64_t Size = 0;
  std::vector<TSavedFile> Files;
  bool Similar = false;  // "kind": "similar"
  bool operator==(const TSavedGroup&) const = default;
};

struct TSavedCommand {
  TCommandKind Kind = TCommandKind::Delete;
  std::string Path;    // the file's path
  std::string Folder;  // destination of Move and Copy; empty for Delete
  bool Failed = false;
  bool operator==(const TSavedCommand&) const = default;
};

struct TSavedUnreadable {
  std::string Path;   // a folder the search could not read (wholly or partly)
  std::string Error;  // why, as the system says it
  bool operator==(const TSavedUnreadable&) const = default;
};

struct TSavedResult {
  std::string Program;
  std::vector<std::string> Folders;  // the search folders
  int64_t MinSize = 0;
  int64_t MaxSize = -1;              // -1: no limit
  std::vector<std::string> Exclude;  // patterns, raw bytes
  bool OneFileSystem = false;
  bool Hidden = true;
  std::vector<TSavedUnreadable> Unreadable;
  std::vector<TSavedGroup> Groups;
  std::vector<TSavedCommand> Commands;
  bool operator==(const TSavedResult&) const = default;
};

// A file's record from its path and identity, and the identity back.
TSavedFile SavedFileOf(std::string path, const TFileIdentity& identity);
TFileIdentity SavedIdentity(const TSavedFile& file);

// Writes a result file piece by piece, so a large result need not be held
// twice. The text is appended to out, which the caller may drain at any
// time between calls. Calls: Begin, then for each group BeginGroup, File
// for each file, EndGroup; then Command for each command; then End.
class TResultJsonWriter {
 public:
  explicit TResultJsonWriter(std::string& out) : Out_(out) {}
  // Everything of result but its groups and commands.
  void Begin(const TSavedResult& result);
  void BeginGroup(int64_t size, bool similar = false);
  void File(const TSavedFile& file);
  void EndGroup();
  void Command(const TSavedCommand& command);
  void End();

 private:
  void CloseGroups();

  std::string& Out_;
  bool FirstGroup_ = true;
  bool FirstFile_ = true;
  bool GroupsClosed_ = false;
  bool FirstCommand_ = true;
};

// The whole result file's text.
std::string ResultJson(const TSavedResult& result);

// A result file that cannot be read: the message says why, and where.
class EResultFileError : public std::runtime_error {
 public:
  enum class TProblem {
    Broken,     // not JSON, or not as the format requires
    NotResult,  // JSON, but not a result file
    Newer,      // a version this program does not know
    BadPath,    // a path with an empty, "." or ".." part ("mesResultBadPath")
  };
  EResultFileError(TProblem problem, const std::string& message, std::string path = {})
      : std::runtime_error(message), Problem_(problem), Path_(std::move(path)) {}
  TProblem Problem() const { return Problem_; }
  // The path refused, for BadPath.
  const std::string& Path() const { return Path_; }

 private:
  TProblem Problem_;
  std::string Path_;
};

// Reads a result file's text; throws EResultFileError. Besides the form
// above it checks what a window acting on the result relies on: every path
// absolute, plain (see PATH) and free of NUL bytes, no size above
// kLargestResultSize, no file twice, every file of its group's
// size (of a similar group: the first file of the group's size, at distance
// 0), no empty group, every command for a file of the result and at most
// one per file, no link or clone of a similar group's file.
TSavedResult ParseResultJson(std::string_view text);
