/*
 * Turns the search parameters into their two text forms and back, and reads and saves the file
 * form. A parser never touches TSearchParams: it fills a TParamUpdate, and ApplyParamUpdate
 * carries that over, leaving alone every field the text did not set. Numbers from both forms go
 * through Convert, so a bad one becomes a message for the user instead of a value.
 * ReadParamFileBytes stops after the second line end because ParseParamFile looks at two lines
 * only.
 */
#include "settings/Params.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The system's error text comes in the locale's encoding, unlike what, which is read as UTF-8.
QString SysError(const char* what, const std::string& fileName, int err) {
  return QString::fromUtf8(what) + " \"" + DisplayPath(fileName) + "\": " + QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace

// A line of just "MinSize" also yields that name, so ParseParamFile checks the length before it
// looks past the "=".
std::string_view GetParamName(std::string_view line) { return line.substr(0, line.find('=')); }

QString NotAnIntegerMessage(std::string_view text) {
  constexpr size_t kShown = 200;
  // Cut before the conversion, so that a text of megabytes is not converted just to be shown in a
  // message. The limit counts bytes, not characters.
  QString shown = DisplayPath(text.substr(0, kShown));
  if (text.size() > kShown) shown += QChar(0x2026);
  return "'" + shown + "' is not a valid integer value";
}

std::string MakeLastParam(const TSearchParams& params, TLeftOut* leftOut) {
  std::string text;
  for (const std::string& folder : params.Folders.Items()) {
    // Either character inside a folder would be taken for the end of an entry or of the whole list
    // when read back.
    if (folder.find_first_of(";>") != std::string::npos || !IsUtf8(folder)) {
      if (leftOut) leftOut->push_back(folder);
      continue;
    }
    text += folder;
    text += ';';
  }
  text += '>';
  // With size 0 the unit is not written either: "/a/;>" read back leaves both MinSize and Unit
  // unset.
  if (params.MinSize > 0) text += std::to_string(params.MinSize) + '>' + std::to_string(params.Unit) + '>';
  return text;
}

TParamUpdate ParseLastParam(std::string_view text) {
  TParamUpdate update;
  if (text.size() > kParamTextLimit) {
    update.TooLarge = true;
    return update;
  }
  if (text.empty()) return update;
  const size_t folderEnd = text.find('>');
  // Without a ">" folderEnd is npos, and the whole text is read as folders.
  SplitEntries(text.substr(0, folderEnd), update.AddFolders);
  if (folderEnd == std::string_view::npos) return update;

  std::string_view rest = text.substr(folderEnd + 1);
  const size_t sizeEnd = rest.find('>');
  const std::string_view sizeText = rest.substr(0, sizeEnd);
  // This is how a text written for size 0 ends, so it is no error.
  if (sizeText.empty()) return update;
  const std::optional<int> size = Convert(sizeText, update);
  if (!size) return update;  // size and unit stay as they were
  update.MinSize = ClampMinSize(*size);

  // For "100>1>" sizeEnd is 3 and the next ">" is at 5, so one character, "1", is taken. When the
  // closing ">" is absent, the count is huge and substr stops at the end of the text. With no ">"
  // after the size the unit text is empty, which Convert reports; the size already set stays.
  const std::string_view unitText =
      sizeEnd == std::string_view::npos ? std::string_view() : rest.substr(sizeEnd + 1, rest.find('>', sizeEnd + 1) - sizeEnd - 1);
  if (const std::optional<int> unit = Convert(unitText, update)) update.Unit = UnitIndexOrNone(*unit);
  return update;
}

std::string MakeParamFile(const TSearchParams& params, TLeftOut* leftOut) {
  // Size 0 is written here too, giving for example "MinSize=0:1", so reading the file back sets
  // size and unit.
  std::string bytes = "MinSize=" + std::to_string(params.MinSize) + ':' + std::to_string(params.Unit) + "\r\nPaths=";
  for (const std::string& folder : params.Folders.Items()) {
    // A CR is refused as well as an LF, because the reader drops CRs and would return another
    // path. A ">" has no meaning in this form.
    if (folder.find_first_of(";\r\n") != std::string::npos) {
      if (leftOut) leftOut->push_back(folder);
      continue;
    }
    bytes += folder;
    bytes += ';';
  }
  bytes += "\r\n";
  return bytes;
}

TParamUpdate ParseParamFile(std::string_view bytes) {
  TParamUpdate update;
  size_t pos = 0;
  // Both reads share pos, so the second call goes on where the first stopped. A last line without
  // an LF ends with the bytes.
  auto readLine = [&] {
    std::string line;
    while (pos < bytes.size() && bytes[pos] != '\n') {
      if (bytes[pos] != '\r') line += bytes[pos];
      ++pos;
    }
    if (pos < bytes.size()) ++pos;  // the LF
    return line;
  };

  // The first line is used up whatever its name, so a "Paths" line standing first is not taken as
  // the folder list.
  if (pos < bytes.size()) {
    const std::string line = readLine();
    if (GetParamName(line) == "MinSize") {
      constexpr size_t kPrefix = 8;  // "MinSize="
      // Set before the number is converted: a "MinSize" line with a bad or absent number resets
      // the size to 0, while the unit stays unset.
      update.MinSize = 0;
      if (line.size() > kPrefix) {
        const size_t colon = line.find(':');
        const std::string_view view(line);
        // For "MinSize=100:1" colon is 11, so three characters from 8 on give "100" and the rest
        // is "1". Without a colon the size text is empty and Convert fails, so colon + 1 is
        // computed below only when a colon was found.
        const std::string_view sizeText = colon == std::string::npos ? std::string_view() : view.substr(kPrefix, colon - kPrefix);
        if (const std::optional<int> size = Convert(sizeText, update)) {
          update.MinSize = ClampMinSize(*size);
          if (const std::optional<int> unit = Convert(view.substr(colon + 1), update)) update.Unit = UnitIndexOrNone(*unit);
        }
      }
    }
  }
  if (pos < bytes.size()) {
    const std::string line = readLine();
    if (GetParamName(line) == "Paths") {
      constexpr size_t kPrefix = 6;  // "Paths="
      // Set even when nothing follows the "=", so an empty "Paths=" line empties the list.
      update.ClearFolders = true;
      if (line.size() > kPrefix) SplitEntries(std::string_view(line).substr(kPrefix), update.AddFolders);
    }
  }
  return update;
}

void ApplyParamUpdate(const TParamUpdate& update, TSearchParams& params) {
  // Clearing must come first, or the folders just read would go with the old ones.
  if (update.ClearFolders) params.Folders.Clear();
  params.Folders.InsertAll(update.AddFolders);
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
    // An openError still at 0 means that no system error was reported, so the message speaks of
    // the kind of file instead.
    error = openError != 0 ? SysError("Cannot open the file", fileName, openError)
                           : "\"" + DisplayPath(fileName) + "\" is not a regular file.";
    // An empty result carries the default status, Failed.
    return {};
  }
  const int fd = file.Get();

  // One byte past the limit tells a file that is too large.
  constexpr size_t kMost = kParamTextLimit + 1;
  int lineEnds = 0;
  char buffer[65536];
  while (lineEnds < 2 && bytes.size() < kMost) {
    // The second bound keeps bytes from growing past kMost, whatever the size of the file.
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kMost - bytes.size()));
    if (n < 0) {
      // A signal interrupted the read before any data came; nothing is lost by trying again.
      if (errno == EINTR) continue;
      error = SysError("Cannot read the file", fileName, errno);
      bytes.clear();
      return {};
    }
    // A file with fewer than two line ends is accepted as it is.
    if (n == 0) break;
    size_t kept = size_t(n);
    for (size_t i = 0; i < size_t(n); ++i)
      if (buffer[i] == '\n' && ++lineEnds == 2) {
        // Whatever the block holds after the second LF is left out, so it does not count towards
        // the limit below.
        kept = i + 1;
        break;
      }
    bytes.append(buffer, kept);
  }
  file.Reset();
  // A huge file with two short lines passes; only the length up to the second LF matters.
  if (bytes.size() > kParamTextLimit) {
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
