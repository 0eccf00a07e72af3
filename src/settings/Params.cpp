#include "settings/Params.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "diverse/Diverse.h"
#include "diverse/RegularFile.h"
#include "diverse/SafeWrite.h"

namespace {

// Bytes that are not valid UTF-8 decode to replacement characters, which encode to other bytes, so
// the round trip no longer matches.
bool IsUtf8(const std::string& s) { return QString::fromUtf8(s).toUtf8() == QByteArray::fromStdString(s); }

// Each ";" ends an entry, empty ones included; what follows the last is dropped.
void SplitEntries(std::string_view text, std::vector<std::string>& out) {
  // "/a/;;/b" gives "/a/" and an empty entry; "/b" has no ";" after it and is not added.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == ';') {
      out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
}

// Converts text, or adds the conversion message to update.Errors.
std::optional<int> Convert(std::string_view text, TParamUpdate& update) {
  int value = 0;
  if (TryParseInt32(text, value)) return value;
  update.Errors.push_back(NotAnIntegerMessage(text));
  return std::nullopt;
}

constexpr char kProtectedLetter = 'P', kExcludedLetter = 'X';

// The entries of folders that keep passes, in list order, each followed by
// ";": the normal folders as they are, or (withRoles) the others after their
// role's letter. The folders keep refuses go to leftOut.
template <class Keep>
std::string FolderEntries(const TSearchPathList& folders, bool withRoles, Keep keep, TLeftOut* leftOut) {
  std::string text;
  for (int i = 0; i < folders.Count(); ++i) {
    const TFolderRole role = folders.RoleAt(i);
    if ((role != TFolderRole::Normal) != withRoles) continue;
    const std::string& folder = folders.At(i);
    if (!keep(folder)) {
      if (leftOut) leftOut->push_back(folder);
      continue;
    }
    if (withRoles) text += role == TFolderRole::Protected ? kProtectedLetter : kExcludedLetter;
    text += folder;
    text += ';';
  }
  return text;
}

// A roles entry: its role and folder, or false for an unknown letter.
bool SplitRole(std::string_view entry, TFolderRole& role, std::string_view& folder) {
  if (entry.empty() || (entry[0] != kProtectedLetter && entry[0] != kExcludedLetter)) return false;
  role = entry[0] == kProtectedLetter ? TFolderRole::Protected : TFolderRole::Excluded;
  folder = entry.substr(1);
  return true;
}

void AddRole(TParamUpdate& update, TFolderRole role, std::string folder) {
  (role == TFolderRole::Protected ? update.AddProtected : update.AddExcluded).push_back(std::move(folder));
}

// The system's error text comes in the locale's encoding, unlike what, which is read as UTF-8.
QString SysError(const char* what, const std::string& fileName, int err) {
  return QString::fromUtf8(what) + " \"" + DisplayPath(fileName) + "\": " + QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace

// A line of just "MinSize" also yields that name, so ParseParamFile checks the length before it
// looks past the "=".
std::string_view GetParamName(std::string_view line) { return line.substr(0, line.find('=')); }

QString ShownParamText(std::string_view text) {
  constexpr size_t kShown = 200;
  QString shown = DisplayPath(text.substr(0, kShown));
  if (text.size() > kShown) shown += QChar(0x2026);
  return shown;
}

QString NotAnIntegerMessage(std::string_view text) { return "'" + ShownParamText(text) + "' is not a valid integer value"; }

std::string MakeLastParam(const TSearchParams& params, TLeftOut* leftOut) {
  const auto keep = [](const std::string& folder) { return folder.find_first_of(";>") == std::string::npos && IsUtf8(folder); };
  std::string text = FolderEntries(params.Folders, false, keep, leftOut) + '>';
  const std::string roles = FolderEntries(params.Folders, true, keep, leftOut);
  if (params.MinSize > 0) text += std::to_string(params.MinSize) + '>' + std::to_string(params.Unit) + '>';
  else if (!roles.empty()) text += ">>";  // no size, no unit: as when none is stored
  return text + roles;
}

TParamUpdate ParseLastParam(std::string_view text) {
  TParamUpdate update;
  if (text.size() > kParamTextLimit) {
    update.TooLarge = true;
    return update;
  }
  if (text.empty()) return update;
  const size_t folderEnd = text.find('>');
  SplitEntries(text.substr(0, folderEnd), update.AddFolders);
  if (folderEnd == std::string_view::npos) return update;

  std::string_view rest = text.substr(folderEnd + 1);
  const size_t sizeEnd = rest.find('>');
  const std::string_view sizeText = rest.substr(0, sizeEnd);
  if (!sizeText.empty()) {
    const std::optional<int> size = Convert(sizeText, update);
    if (!size) return update;  // size and unit stay as they were
    update.MinSize = ClampMinSize(*size);
    const std::string_view unitText =
        sizeEnd == std::string_view::npos ? std::string_view() : rest.substr(sizeEnd + 1, rest.find('>', sizeEnd + 1) - sizeEnd - 1);
    const std::optional<int> unit = Convert(unitText, update);
    if (!unit) return update;
    update.Unit = UnitIndexOrNone(*unit);
  }
  // The roles field, after the third ">"; entries of no known letter, of no
  // absolute folder, or of a folder listed already are passed over, as this
  // form passes over what it cannot use.
  if (sizeEnd == std::string_view::npos) return update;
  const size_t unitEnd = rest.find('>', sizeEnd + 1);
  if (unitEnd == std::string_view::npos) return update;
  const std::string_view rolesField = rest.substr(unitEnd + 1, rest.find('>', unitEnd + 1) - unitEnd - 1);
  std::vector<std::string> entries;
  SplitEntries(rolesField, entries);
  std::set<std::string_view> listed(update.AddFolders.begin(), update.AddFolders.end());
  for (const std::string& entry : entries) {
    TFolderRole role;
    std::string_view folder;
    if (!SplitRole(entry, role, folder) || folder.empty() || folder[0] != '/' || !listed.insert(folder).second)
      continue;
    AddRole(update, role, std::string(folder));
  }
  return update;
}

namespace {
// A folder entry the file can hold and its reader takes.
bool FileCanKeep(std::string_view folder) {
  return !folder.empty() && folder[0] == '/' && folder.find_first_of(std::string_view(";\r\n\0", 4)) == std::string_view::npos;
}
}  // namespace

std::string MakeParamFile(const TSearchParams& params, TLeftOut* leftOut) {
  std::string bytes = "MinSize=" + std::to_string(params.MinSize) + ':' + std::to_string(params.Unit) + "\r\nPaths=";
  bytes += FolderEntries(params.Folders, false, FileCanKeep, leftOut) + "\r\n";
  const std::string roles = FolderEntries(params.Folders, true, FileCanKeep, leftOut);
  if (!roles.empty()) bytes += "Roles=" + roles + "\r\n";
  return bytes;
}

TParamUpdate ParseParamFile(std::string_view bytes) {
  TParamUpdate update;
  const auto refuse = [&](TParamFileFault::TKind kind, std::string_view text = {}) {
    update = TParamUpdate();
    update.Fault.Kind = kind;
    update.Fault.Text = std::string(text);
    return update;
  };
  if (bytes.find_first_not_of("\r\n") == std::string_view::npos) return refuse(TParamFileFault::Empty);
  size_t pos = 0;
  int lines = 0;
  auto readLine = [&] {
    std::string line;
    while (pos < bytes.size() && bytes[pos] != '\n') {
      if (bytes[pos] != '\r') line += bytes[pos];
      ++pos;
    }
    if (pos < bytes.size()) ++pos;  // the LF
    ++lines;
    return line;
  };
  if (bytes.find('\0') != std::string_view::npos) return refuse(TParamFileFault::NotText);
  const std::string first = readLine();
  const std::string second = pos < bytes.size() ? readLine() : std::string();
  if (lines < 2) return refuse(TParamFileFault::OneLine);
  // An optional third line of roles, right after the second.
  constexpr std::string_view kRoles = "Roles=";
  std::string third;
  if (bytes.substr(pos, kRoles.size()) == kRoles) third = readLine();
  if (bytes.substr(pos).find_first_not_of("\r\n") != std::string_view::npos) return refuse(TParamFileFault::MoreLines);

  // Line 1: "MinSize=<size>:<unit>".
  constexpr std::string_view kMinSize = "MinSize=";
  const std::string_view line1(first);
  const size_t colon = line1.find(':');
  if (line1.substr(0, kMinSize.size()) != kMinSize || colon == std::string_view::npos)
    return refuse(TParamFileFault::MinSizeLine, line1);
  const std::string_view sizeText = line1.substr(kMinSize.size(), colon - kMinSize.size());
  const std::string_view unitText = line1.substr(colon + 1);
  int size = 0, unit = 0;
  if (!TryParseInt32(sizeText, size) || size < 0) return refuse(TParamFileFault::Size, sizeText);
  if (!TryParseInt32(unitText, unit) || unit < kUnitNone || unit > kUnitMB) return refuse(TParamFileFault::Unit, unitText);

  // Line 2: "Paths=", each folder followed by ";".
  constexpr std::string_view kPaths = "Paths=";
  const std::string_view line2(second);
  if (line2.substr(0, kPaths.size()) != kPaths) return refuse(TParamFileFault::PathsLine, line2);
  const std::string_view list = line2.substr(kPaths.size());
  const size_t lastEnd = list.rfind(';');
  const std::string_view tail = list.substr(lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
  if (!tail.empty()) return refuse(TParamFileFault::PathsEnd, tail);
  std::vector<std::string> folders;
  SplitEntries(list, folders);
  for (const std::string& folder : folders)
    if (!FileCanKeep(folder)) return refuse(TParamFileFault::Folder, folder);

  // Line 3: "Roles=", each entry a role's letter, a folder and ";".
  if (!third.empty()) {
    const std::string_view roles = std::string_view(third).substr(kRoles.size());
    const size_t rolesEnd = roles.rfind(';');
    const std::string_view rolesTail = roles.substr(rolesEnd == std::string_view::npos ? 0 : rolesEnd + 1);
    if (!rolesTail.empty()) return refuse(TParamFileFault::RolesEnd, rolesTail);
    std::vector<std::string> entries;
    SplitEntries(roles, entries);
    std::unordered_set<std::string_view> seen(folders.begin(), folders.end());
    for (const std::string& entry : entries) {
      TFolderRole role;
      std::string_view folder;
      if (!SplitRole(entry, role, folder) || !FileCanKeep(folder)) return refuse(TParamFileFault::Role, entry);
      if (!seen.insert(folder).second) return refuse(TParamFileFault::RoleTwice, folder);
      AddRole(update, role, std::string(folder));  // a later refusal clears them again
    }
  }

  update.ClearFolders = true;
  update.AddFolders = std::move(folders);
  update.MinSize = size;
  update.Unit = unit;
  return update;
}

void ApplyParamUpdate(const TParamUpdate& update, TSearchParams& params) {
  if (update.ClearFolders) params.Folders.Clear();
  params.Folders.InsertAll(update.AddFolders);
  params.Folders.InsertAll(update.AddProtected, TFolderRole::Protected);
  params.Folders.InsertAll(update.AddExcluded, TFolderRole::Excluded);
  if (update.MinSize) params.MinSize = ClampMinSize(*update.MinSize);
  if (update.Unit) params.Unit = UnitIndexOrNone(*update.Unit);
}

TParamFileRead ReadParamFileBytes(const std::string& fileName, std::string& bytes, QString& error) {
  bytes.clear();
  // A named pipe cannot hang the open.
  struct stat st {};
  int openError = 0;
  TFd file = OpenRegularFile(fileName, &st, &openError);
  if (!file.Valid()) {
    error = openError != 0 ? SysError("Cannot open the file", fileName, openError)
                           : "\"" + DisplayPath(fileName) + "\" is not a regular file.";
    return {};
  }
  const int fd = file.Get();

  // One byte past the limit tells a file that is too large.
  constexpr size_t kMost = kParamTextLimit + 1;
  // After the second line, and after a third one: blank lines, read up to
  // this many bytes, then the first byte of what follows, if any. The third
  // line (the roles, when it is one) is read whole.
  constexpr size_t kBlankAfter = 65536;
  int lineEnds = 0;      // of the first two lines and a roles line
  size_t lines = 0;      // bytes of the lines read whole so far
  size_t blankFrom = 0;  // where the blank run after them began
  size_t third = 0;      // bytes of a third line so far, while it may be the roles
  bool inThird = false, done = false;
  constexpr std::string_view kRoles = "Roles=";
  char buffer[65536];
  while (!done) {
    const bool blank = lineEnds >= 2 && !inThird;
    const size_t room = blank ? blankFrom + kBlankAfter + 1 - std::min(bytes.size(), blankFrom + kBlankAfter + 1)
                              : kMost - std::min(bytes.size(), kMost);
    if (room == 0) break;
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = SysError("Cannot read the file", fileName, errno);
      bytes.clear();
      return {};
    }
    if (n == 0) break;
    size_t kept = size_t(n);
    for (size_t i = 0; i < size_t(n); ++i) {
      const char c = buffer[i];
      const size_t at = bytes.size() + i;
      if (lineEnds < 2 || inThird) {
        // A third line is read whole only while it reads as the roles.
        if (inThird && third < kRoles.size() && c != kRoles[third]) {
          kept = i + 1;
          done = true;
          inThird = false;
          break;
        }
        if (inThird) ++third;
        if (c == '\n') {
          ++lineEnds;
          inThird = false;
          lines = at + 1;
          blankFrom = lines;
        }
      } else if (c != '\r' && c != '\n') {
        // Only right after the second line, with no blank line between.
        if (lineEnds == 2 && at == lines && c == kRoles[0]) {
          inThird = true;
          third = 1;
        } else {
          kept = i + 1;
          done = true;
          break;
        }
      }
    }
    bytes.append(buffer, kept);
  }
  file.Reset();
  if ((lineEnds < 2 || inThird ? bytes.size() : lines) > kParamTextLimit) {
    bytes.clear();
    error = "The file \"" + DisplayPath(fileName) + "\" is too large to be opened here: its first two lines are longer than " +
            QString::number(kParamTextLimit >> 20) + " MB.";
    return {TParamFileRead::TooLarge};
  }
  return {TParamFileRead::Read};
}

bool WriteFileAtomic(const std::string& fileName, std::string_view bytes, QString& error) {
  const TSafeWriteResult written = WriteFileSafely(fileName, bytes);
  if (written.Ok()) return true;
  error = "Cannot write \"" + DisplayPath(fileName) + "\"";
  // When the save went to another path than the one asked for, the message names both.
  if (written.Target != fileName) error += " (a link to \"" + DisplayPath(written.Target) + "\")";
  error += ": " + QString::fromStdString(SafeWriteReason(written)) + ".";
  return false;
}
