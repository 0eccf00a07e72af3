// The result file writer.
#include "results/ResultJson.h"

#include <charconv>

#include "diverse/PathText.h"

namespace {

void AppendNumber(std::string& out, int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars always has room in
  // 24 and its error result need not be checked. It writes no terminating zero; the returned ptr
  // marks where the digits end.
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// Values above INT64_MAX need this overload to come out as positive numbers. With the pair in
// place, an argument of another integer type is ambiguous, which is why callers cast narrower
// values.
void AppendNumber(std::string& out, uint64_t value) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

void AppendUnicodeEscape(std::string& out, unsigned code) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
}

// Valid UTF-8 text as a JSON string. Besides what JSON requires, the C1
// controls, bidirectional controls and line separators are escaped too, so
// the file shows safely on a terminal and as one line per record.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Past the end this yields 0, which matches none of the byte ranges tested below, so a
    // sequence at the end of the text is never read beyond its last byte.
    const auto next = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    switch (b) {
      // The continue goes on with the for loop, so a character with a short escape skips the range
      // tests below the switch.
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (b < 0x20 || b == 0x7F) {
      AppendUnicodeEscape(out, b);
    } else if (b == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {  // U+0080..U+009F
      AppendUnicodeEscape(out, next(1));
      // Skips the continuation byte, which the escape already stands for; the loop's own ++i steps
      // over the lead byte.
      i += 1;
    } else if (b == 0xD8 && next(1) == 0x9C) {  // U+061C
      AppendUnicodeEscape(out, 0x061C);
      i += 1;
    } else if (b == 0xE2 && ((next(1) == 0x80 && ((next(2) >= 0x8E && next(2) <= 0x8F) ||
                                                   (next(2) >= 0xA8 && next(2) <= 0xAE))) ||
                             (next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9))) {
      // U+200E, U+200F, U+2028..U+202E, U+2066..U+2069
      AppendUnicodeEscape(out, 0x2000u | ((next(1) & 0x3Fu) << 6) | (next(2) & 0x3Fu));
      i += 2;
    } else {
      // Other bytes are copied unchanged, so ordinary multi-byte characters pass through one byte
      // per turn.
      out += char(b);
    }
  }
  out += '"';
}

// A path: a string when it is valid UTF-8, otherwise its byte values.
void AppendPath(std::string& out, std::string_view path) {
  // A file name can hold bytes that no JSON string can carry. Writing them as numbers keeps the
  // path exact: the bytes 61 FF become [97,255], and a reader tells the two forms apart by the
  // JSON type.
  if (IsValidUtf8(path)) return AppendString(out, path);
  out += '[';
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out += ',';
    // Where plain char is signed, byte FF would turn into -1 and then a huge unsigned number;
    // going through unsigned char keeps it at 255.
    AppendNumber(out, uint64_t(static_cast<unsigned char>(path[i])));
  }
  out += ']';
}

// Text that is not a path (a message): shown escaped if it is not UTF-8.
void AppendText(std::string& out, std::string_view text) {
  if (IsValidUtf8(text)) AppendString(out, text);
  else AppendString(out, EscapePath(text, TBackslashes::Always));
}

void AppendTime(std::string& out, const TSavedTime& time) {
  out += "{\"sec\": ";
  AppendNumber(out, time.Sec);
  out += ", \"nsec\": ";
  AppendNumber(out, time.Nsec);
  out += '}';
}

}  // namespace

// Has to come first and only once: it opens the top object and leaves the "groups" array open for
// BeginGroup. The groups and commands inside the result are not written here.
void TResultJsonWriter::Begin(const TSavedResult& result) {
  Out_ += "{\n  \"format\": ";
  AppendString(Out_, kResultFormat);
  Out_ += ",\n  \"version\": ";
  AppendNumber(Out_, kResultFormatVersion);
  Out_ += ",\n  \"program\": ";
  AppendText(Out_, result.Program);
  Out_ += ",\n  \"search\": {\n    \"folders\": [";
  for (size_t i = 0; i < result.Folders.size(); ++i) {
    if (i) Out_ += ", ";
    AppendPath(Out_, result.Folders[i]);
  }
  Out_ += "],\n    \"min_size\": ";
  AppendNumber(Out_, result.MinSize);
  Out_ += ",\n    \"max_size\": ";
  // Every negative limit becomes null, so the particular negative value is not kept; 0 is written
  // as the number 0.
  if (result.MaxSize < 0) Out_ += "null";
  else AppendNumber(Out_, result.MaxSize);
  Out_ += ",\n    \"exclude\": [";
  for (size_t i = 0; i < result.Exclude.size(); ++i) {
    if (i) Out_ += ", ";
    AppendPath(Out_, result.Exclude[i]);
  }
  Out_ += "],\n    \"one_file_system\": ";
  Out_ += result.OneFileSystem ? "true" : "false";
  Out_ += ",\n    \"hidden\": ";
  Out_ += result.Hidden ? "true" : "false";
  Out_ += ",\n    \"unreadable\": [";
  for (size_t i = 0; i < result.Unreadable.size(); ++i) {
    Out_ += i ? ",\n      {\"path\": " : "\n      {\"path\": ";
    AppendPath(Out_, result.Unreadable[i].Path);
    Out_ += ", \"error\": ";
    AppendText(Out_, result.Unreadable[i].Error);
    Out_ += '}';
  }
  // An empty list closes on the same line as "[]", a filled one on a line of its own. Both forms
  // also close "search" and open "groups".
  Out_ += result.Unreadable.empty() ? "]\n  },\n  \"groups\": [" : "\n    ]\n  },\n  \"groups\": [";
}

// Valid only between Begin and the first Command or End, because after that the open array is
// "commands". Each call needs its EndGroup before the next group starts.
void TResultJsonWriter::BeginGroup(int64_t size, bool similar) {
  Out_ += FirstGroup_ ? "\n    {\"size\": " : ",\n    {\"size\": ";
  FirstGroup_ = false;
  AppendNumber(Out_, size);
  // The key is written for similar groups only, so its absence marks the other kind.
  if (similar) Out_ += ", \"kind\": \"similar\"";
  Out_ += ", \"files\": [";
  // Reset for each group, so that its first file gets no leading comma and EndGroup can tell
  // whether any file was written.
  FirstFile_ = true;
}

void TResultJsonWriter::File(const TSavedFile& file) {
  Out_ += FirstFile_ ? "\n      {\"path\": " : ",\n      {\"path\": ";
  FirstFile_ = false;
  AppendPath(Out_, file.Path);
  Out_ += ", \"size\": ";
  AppendNumber(Out_, file.Size);
  Out_ += ", \"device\": ";
  AppendNumber(Out_, file.Device);
  Out_ += ", \"inode\": ";
  AppendNumber(Out_, file.Inode);
  Out_ += ", \"mtime\": ";
  AppendTime(Out_, file.MTime);
  Out_ += ", \"ctime\": ";
  AppendTime(Out_, file.CTime);
  // A negative distance means the file has no picture details, and all four keys are left out
  // together. Distance 0 is a real value and is written.
  if (file.Distance >= 0) {
    Out_ += ", \"distance\": ";
    AppendNumber(Out_, int64_t(file.Distance));
    Out_ += ", \"width\": ";
    AppendNumber(Out_, int64_t(file.Width));
    Out_ += ", \"height\": ";
    AppendNumber(Out_, int64_t(file.Height));
    Out_ += ", \"format\": ";
    AppendString(Out_, file.Format);
  }
  Out_ += '}';
}

// FirstFile_ is still true when File was not called since BeginGroup, and the array then closes as
// "[]".
void TResultJsonWriter::EndGroup() { Out_ += FirstFile_ ? "]}" : "\n    ]}"; }

void TResultJsonWriter::CloseGroups() {
  // Command and End both come through here, so the flag makes sure the switch from groups to
  // commands is written once.
  if (GroupsClosed_) return;
  GroupsClosed_ = true;
  Out_ += FirstGroup_ ? "],\n  \"commands\": [" : "\n  ],\n  \"commands\": [";
}

void TResultJsonWriter::Command(const TSavedCommand& command) {
  CloseGroups();
  Out_ += FirstCommand_ ? "\n    {\"kind\": \"" : ",\n    {\"kind\": \"";
  FirstCommand_ = false;
  // Written between quotes without escaping, so the saved names must hold no quote, backslash or
  // control character.
  Out_ += SavedName(command.Kind);
  Out_ += "\", \"path\": ";
  AppendPath(Out_, command.Path);
  // A delete has no destination, so "folder" appears only for the other kinds.
  if (command.Kind != TCommandKind::Delete) {
    Out_ += ", \"folder\": ";
    AppendPath(Out_, command.Folder);
  }
  Out_ += command.Failed ? ", \"failed\": true}" : ", \"failed\": false}";
}

// Has to be the last call. With no commands, CloseGroups opens the array here, so the file has a
// "commands" key even when it is empty.
void TResultJsonWriter::End() {
  CloseGroups();
  Out_ += FirstCommand_ ? "]\n}\n" : "\n  ]\n}\n";
}

std::string ResultJson(const TSavedResult& result) {
  std::string out;
  // The writer appends straight to out, so the text is complete only after End.
  TResultJsonWriter writer(out);
  writer.Begin(result);
  for (const TSavedGroup& group : result.Groups) {
    writer.BeginGroup(group.Size, group.Similar);
    for (const TSavedFile& file : group.Files) writer.File(file);
    writer.EndGroup();
  }
  for (const TSavedCommand& command : result.Commands) writer.Command(command);
  writer.End();
  return out;
}
