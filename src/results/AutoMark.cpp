// Marking rules of the automatic marking dialog.
#include "results/AutoMark.h"

#include <QChar>

#include "results/Commands.h"
#include "results/FileOperations.h"

namespace {

// Invalid bytes fold to values above every code point.
constexpr char32_t kRawByte = 0x110000;

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t SequenceLength(std::string_view s, size_t i, char32_t& cp) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = at(i);
  size_t left = s.size() - i;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF && left >= 2 && Continuation(at(i + 1))) {
    cp = char32_t(c & 0x1F) << 6 | (at(i + 1) & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && left >= 3 && Continuation(at(i + 1)) && Continuation(at(i + 2))) {
    unsigned char c1 = at(i + 1);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 0;  // overlong, surrogate
    cp = char32_t(c & 0x0F) << 12 | char32_t(c1 & 0x3F) << 6 | (at(i + 2) & 0x3F);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && left >= 4 && Continuation(at(i + 1)) && Continuation(at(i + 2)) &&
      Continuation(at(i + 3))) {
    unsigned char c1 = at(i + 1);
    if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 0;
    cp = char32_t(c & 0x07) << 18 | char32_t(c1 & 0x3F) << 12 | char32_t(at(i + 2) & 0x3F) << 6 |
         (at(i + 3) & 0x3F);
    return 4;
  }
  return 0;
}

bool StartsWith(const std::u32string& text, const std::u32string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::u32string FoldCase(std::string_view path) {
  std::u32string folded;
  folded.reserve(path.size());
  for (size_t i = 0; i < path.size();) {
    char32_t cp = 0;
    size_t length = SequenceLength(path, i, cp);
    if (length == 0) {
      folded.push_back(kRawByte + static_cast<unsigned char>(path[i]));
      ++i;
    } else {
      folded.push_back(QChar::toUpper(cp));
      i += length;
    }
  }
  return folded;
}

std::vector<TResultFile*> FilesAllButFirst(const TResultModel& model) {
  std::vector<TResultFile*> files;
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    const TResultGroup* group = model.GroupAt(g);
    for (size_t f = 1; f < group->Files.size(); ++f)
      if (!group->Files[f]->Marked) files.push_back(group->Files[f].get());
  }
  return files;
}

std::vector<TResultFile*> FilesInFolder(const TResultModel& model, std::string_view folder,
                                        bool withSubfolders) {
  std::vector<TResultFile*> files;
  if (folder.empty()) return files;
  std::u32string wanted = FoldCase(folder);
  if (folder.back() != '/') wanted.push_back(U'/');
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    for (const auto& file : model.GroupAt(g)->Files) {
      if (file->Marked) continue;
      std::u32string own = FoldCase(FolderPart(file->Path));
      if (withSubfolders ? StartsWith(own, wanted) : own == wanted) files.push_back(file.get());
    }
  }
  return files;
}

int MarkAllButFirst(TCommandList& commands) {
  return commands.AddDeletes(FilesAllButFirst(commands.Model()));
}

int MarkInFolder(TCommandList& commands, std::string_view folder, bool withSubfolders) {
  return commands.AddDeletes(FilesInFolder(commands.Model(), folder, withSubfolders));
}

std::string StripAmpersands(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != '&') result.push_back(c);
  return result;
}
