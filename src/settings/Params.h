#pragma once
// The search parameters in their two saved forms: the "LastParam" setting
// and ".qsp" parameter files.
//
// LastParam: each folder followed by ";", then ">", then, only when the size
// is above 0, the size, ">", the unit index, ">". Example: "/a/;/b/;>100>1>".
// File: "MinSize=<size>:<unit>" CR LF "Paths=" each folder followed by ";"
// CR LF. Nothing is escaped, so a folder holding ";" (or ">" for LastParam,
// or a line break for the file) cannot be kept; the writers leave such
// folders out and say which.
//
// Folder roles (SearchPaths.h) are an optional part older files lack: the
// normal folders stay where they always were, and the protected and
// excluded ones go only into a roles field, each entry the role's letter
// ("P" protected, "X" excluded), the folder and ";". LastParam: after the
// third ">" ("/a/;>>>P/ref/;" for size 0, "/a/;>100>1>X/a/tmp/;" else).
// File: a third line "Roles=" with the entries, CR LF. A search without
// roles writes both forms byte for byte as before; a reader that knows no
// roles sees no reference folder at all rather than one it could change.
//
// Reading never replaces the parameters wholesale: a reader returns the
// changes it found, which the caller applies in order (folders, size,
// unit), and the errors to show. Folders come in as stored, without the
// overlap rule.
//
// A parameter file is checked whole before anything of it is taken: one
// that is not exactly the two lines above (size 0..2147483647, unit -1..2,
// each folder a full path followed by ";"), with at most the roles line
// after them, is refused with the first fault found, and changes nothing.
// Blank lines after the last are allowed.

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diverse/Diverse.h"
#include "settings/SearchPaths.h"

struct TSearchParams {
  TSearchPathList Folders;
  int MinSize = 0;       // 0..2147483647
  int Unit = kUnitKB;    // 0 B, 1 KB, 2 MB, -1 none
};

// Longest "LastParam" value, and longest first two lines of a parameter
// file, that are read. 4 MB hold a thousand folders of the longest path
// Linux allows (4,096 bytes) or some 40,000 of a usual length, far more than
// anyone lists by hand; a longer text is refused whole, so a damaged or
// hostile value cannot stall the program at every start.
inline constexpr size_t kParamTextLimit = size_t(4) << 20;

// Why a parameter file was refused.
struct TParamFileFault {
  enum TKind {
    None,
    Empty,        // no bytes, or only line ends
    NotText,      // a NUL byte, which no text holds
    OneLine,      // no second line
    MoreLines,    // something after the second line
    MinSizeLine,  // line 1 is not "MinSize=<size>:<unit>" (Text: the line)
    Size,         // the size is no integer in 0..2147483647 (Text: the size)
    Unit,         // the unit is no integer in -1..2 (Text: the unit)
    PathsLine,    // line 2 does not begin with "Paths=" (Text: the line)
    PathsEnd,     // text after the last ";" (Text: that text)
    Folder,       // an entry that is not a full path, empty included (Text: the entry)
    RolesEnd,     // text after the last ";" of the roles line (Text: that text)
    Role,         // a roles entry of no known letter, or no full path (Text: the entry)
    RoleTwice,    // a folder given a role twice, or also listed as normal (Text: the folder)
  };
  TKind Kind = None;
  std::string Text;
  explicit operator bool() const { return Kind != None; }
};

struct TParamUpdate {
  // LastParam longer than kParamTextLimit: nothing else is set, nothing is
  // applied. The window says so with "mesLastParamTooLarge".
  bool TooLarge = false;
  bool ClearFolders = false;             // the file's "Paths" line replaces the list
  std::vector<std::string> AddFolders;   // in the order read, empty entries included
  std::vector<std::string> AddProtected, AddExcluded;  // from the roles part
  std::optional<int> MinSize;            // already brought into 0..2147483647
  std::optional<int> Unit;               // 0..2, or -1 for an index out of range
  // Messages for the user, such as "'abc' is not a valid integer value".
  // LastParam: at most one, and reading stopped there. File: shown one by
  // one; the rest of the file was still read.
  std::vector<QString> Errors;
  // A parameter file refused whole: nothing else is set.
  TParamFileFault Fault;

  bool ChangesSomething() const {
    return ClearFolders || !AddFolders.empty() || !AddProtected.empty() || !AddExcluded.empty() || MinSize || Unit;
  }
};

// Folders that a writer left out because the form cannot keep them.
using TLeftOut = std::vector<std::string>;

// LastParam as UTF-8 bytes (store with QString::fromUtf8). Also leaves out
// folders that are not valid UTF-8, which the setting could not keep.
std::string MakeLastParam(const TSearchParams& params, TLeftOut* leftOut = nullptr);
// A text longer than kParamTextLimit gives an update with only TooLarge set.
TParamUpdate ParseLastParam(std::string_view text);

// The bytes of a parameter file. Leaves out folders the reader would
// refuse: empty or relative ones, and those holding ";", a line break or
// a NUL. The roles line only when some folder has a role.
std::string MakeParamFile(const TSearchParams& params, TLeftOut* leftOut = nullptr);
// A line ends at LF or CR LF, other CRs are dropped. Either the whole file
// is taken (ClearFolders set, the folders, size and unit) or it is refused
// with Fault set and nothing else.
TParamUpdate ParseParamFile(std::string_view bytes);

// Text before the first "=", or the whole line.
std::string_view GetParamName(std::string_view line);
// "'<text>' is not a valid integer value" (long texts shortened).
QString NotAnIntegerMessage(std::string_view text);
// Bytes of a file for a message: as DisplayPath shows them, a long text
// cut with "...".
QString ShownParamText(std::string_view text);

// Applies an update: clears the folders when asked, inserts the new ones
// into their sorted places (TSearchPathList::InsertAll) with their roles,
// then sets size and unit.
void ApplyParamUpdate(const TParamUpdate& update, TSearchParams& params);


// Files are named by raw bytes.

// What reading a parameter file came to. Tests as true when it was read.
struct TParamFileRead {
  enum TStatus {
    Read,
    TooLarge,  // its first two lines are longer than kParamTextLimit ("mesFileTooLarge")
    Failed,    // missing, not a regular file, or unreadable: the message says which
  };
  TStatus Status = Failed;
  explicit operator bool() const { return Status == Read; }
};

// Reads a parameter file up to the end of its second line, never more than
// kParamTextLimit + 1 bytes of it, then up to the first byte that is not a
// line end (so the parser can tell a third line). Refuses what is not a regular file. Unless
// read, bytes is empty and error holds a message for the user (for
// TooLarge an English one; the window shows "mesFileTooLarge" instead).
TParamFileRead ReadParamFileBytes(const std::string& fileName, std::string& bytes, QString& error);
// Saves the file as WriteFileSafely does (a failed save leaves any old file
// as it was, a link stays a link); error names the file and why.
bool WriteFileAtomic(const std::string& fileName, std::string_view bytes, QString& error);
