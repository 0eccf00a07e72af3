/*
 * Turns key=value language files into lists of items and answers text lookups from them. A folder
 * is listed, its names sorted, and one TLang loaded per file; a file that throws while loading is
 * noted and the rest go on. A lookup first finds the language whose own "Language" value equals
 * CurrentLanguage, then scans its items from the front, so a change of CurrentLanguage takes
 * effect at the next call. The combo box is filled through ComboOrder, which also leads from a box
 * index back to an entry of Langs.
 */
#include "language/Language.h"

#include "diverse/FileDescriptor.h"
#include "diverse/PathParts.h"
#include "language/PluralRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kCtrlZ = 26;

// The cast matters where char is signed: the first byte of "é" in UTF-8 is 0xC3, which would be
// -61 there and count as blank, so names and texts would lose letters at their ends.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  // For a line of blanks b has reached e and the result is empty. The result points into the
  // caller's bytes, which must outlive it.
  return s.substr(b, e - b);
}

[[noreturn]] void ReadFailed(const std::string& fileName, const char* why) {
  throw std::runtime_error("Cannot read the language file '" + fileName + "': " + why);
}

// The whole file in one string. O_NONBLOCK so that a FIFO or device named
// like a language file cannot hang the open; such files are refused.
std::string ReadWholeFile(const std::string& fileName) {
  TFd fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) ReadFailed(fileName, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) ReadFailed(fileName, std::strerror(errno));
  // The type is asked of the open descriptor, not of the path, so the file judged is the very one
  // read below.
  if (!S_ISREG(st.st_mode)) ReadFailed(fileName, "not a regular file");

  // One byte past the limit tells a file that is too large.
  constexpr size_t kMost = kLanguageFileLimit + 1;
  std::string content;
  // The size is only a hint for the reservation, since the file may change meanwhile; the loop
  // goes by what read returns.
  if (st.st_size > 0) content.reserve(std::min(static_cast<size_t>(st.st_size), kMost));
  char buffer[1 << 16];
  while (content.size() < kMost) {
    // Each request is cut to the room left. After 16 full reads of 65536 bytes content holds
    // 1048576, and the next read asks for a single byte, the one that proves the file too large.
    const ssize_t n = ::read(fd.Get(), buffer, std::min(sizeof buffer, kMost - content.size()));
    if (n < 0) {
      // A read interrupted by a signal has taken nothing, so it is simply repeated.
      if (errno == EINTR) continue;
      ReadFailed(fileName, std::strerror(errno));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  if (content.size() > kLanguageFileLimit) ReadFailed(fileName, "it is larger than 1 MB");
  return content;
}

bool HasLanguageExtension(std::string_view name) {
  constexpr std::string_view ext = ".qln";
  if (name.size() < ext.size()) return false;
  const std::string_view tail = name.substr(name.size() - ext.size());
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = tail[i];
    // Folds ASCII letters by hand, so the outcome does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  // stat follows symlinks, so a link to a folder counts as one. A dangling link counts as no
  // folder; LoadDir then tries to load it and reports the failure.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutableFolder() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminating zero and cuts a long path without an error. A completely filled
  // buffer may hold a cut path, so it is not used and Qt is asked instead.
  if (n > 0 && static_cast<size_t>(n) < sizeof buffer) {
    std::string exe(buffer, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    if (slash != std::string::npos) return slash == 0 ? std::string("/") : exe.substr(0, slash);
  }
  return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

}  // namespace

TLangItem SplitLangLine(std::string_view line) {
  const size_t eq = line.find('=');
  // "a=b=c" gives "a" and "b=c". Blanks beside the '=' stay: "a = b" gives the key "a ", which a
  // lookup of "a" does not find.
  if (eq == std::string_view::npos) return {std::string(line), std::string()};
  return {std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))};
}

TLang::TLang(const std::string& fileName) { LoadFromFile(fileName); }

void TLang::LoadFromFile(const std::string& fileName) { LoadFromBytes(ReadWholeFile(fileName)); }

void TLang::LoadFromBytes(std::string_view content) {
  // Without a byte 26 find returns npos, and the whole content is kept.
  content = content.substr(0, content.find(kCtrlZ));
  // Editors that save UTF-8 with a byte order mark would otherwise glue it
  // to the first key.
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  std::string line;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    if (nl == std::string_view::npos) nl = content.size();
    const std::string_view raw = content.substr(pos, nl - pos);
    // For a last line without LF this puts pos one past the end, which ends the loop.
    pos = nl + 1;

    std::string_view text = raw;
    // Only a line with a CR is copied. text then points into line, which the next such line
    // overwrites, so the item must own its bytes; SplitLangLine makes the strings.
    if (raw.find('\r') != std::string_view::npos) {
      line.clear();
      std::copy_if(raw.begin(), raw.end(), std::back_inserter(line), [](char c) { return c != '\r'; });
      text = line;
    }
    text = Trim(text);
    // Tested after trimming, so an indented ';' also starts a comment.
    if (text.empty() || text.front() == ';') continue;
    Items.push_back(SplitLangLine(text));
  }
}

// A key with an empty value returns "", which differs from the text for a missing key.
std::string TLang::GetValue(std::string_view key) const {
  for (const TLangItem& item : Items)
    if (item.Name == key) return item.Value;
  return std::string(kKeyMissing);
}

TLangList::TLangList(const std::string& folder, std::string language, TLanguageCombo* combo)
    : CurrentLanguage(std::move(language)) {
  // Loading comes first because FillCombo reads Langs; CurrentLanguage is already set, so its item
  // can be selected.
  LoadDir(folder);
  if (combo) FillCombo(*combo);
}

void TLangList::LoadDir(const std::string& folder) {
  const std::string dir = WithSlash(folder);
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    // A folder that does not exist stays silent; one that exists but may not be listed gives a
    // message.
    if (errno != ENOENT && errno != ENOTDIR)
      Problems.push_back(QString::fromUtf8("Cannot list the language folder '" + dir +
                                           "': " + std::strerror(errno)));
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (HasLanguageExtension(name)) names.emplace_back(name);
  }
  ::closedir(d);
  // The order also decides which file is used when two carry the same language name, as
  // CurrentLang takes the first.
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    const std::string path = dir + name;
    if (IsDirectory(path)) continue;
    try {
      // When the constructor throws, nothing has been added to Langs, so every entry there is a
      // fully loaded language.
      Langs.push_back(std::make_unique<TLang>(path));
    } catch (const std::exception& e) {
      SkippedFiles.push_back(path);
      Problems.push_back(QString::fromUtf8(e.what()));
    }
  }
}

const TLang* TLangList::CurrentLang() const {
  // A file without a "Language" key answers with kKeyMissing. LanguageNameAt returns that same
  // text for it, so such a file can still be chosen and found here.
  for (const auto& lang : Langs)
    if (lang->GetValue("Language") == CurrentLanguage) return lang.get();
  return nullptr;
}

std::string TLangList::GetTextBytes(std::string_view key) const {
  const TLang* lang = CurrentLang();
  return lang ? lang->GetValue(key) : std::string(kNoLanguage);
}

std::string TLangList::GetCountTextBytes(std::string_view key, std::uint64_t count) const {
  const TLang* lang = CurrentLang();
  if (!lang) return std::string(kNoLanguage);
  // Without a "Locale" key the code passed is kKeyMissing. Its leading '-' leaves an empty
  // language part, which counts by the one and other rule.
  const TPluralForm form = PluralFormOf(lang->GetValue("Locale"), count);
  const std::string formKey = std::string(key) + "[" + std::string(PluralFormName(form)) + "]";
  // Searched here rather than with GetValue, so that a missing form can be told from a found one.
  // With "ru" and count 3, "files[few]" is looked for, then plain "files".
  for (const TLangItem& item : lang->Items)
    if (item.Name == formKey) return item.Value;
  return lang->GetValue(key);
}

QString TLangList::GetCountText(std::string_view key, std::uint64_t count) const {
  const std::string bytes = GetCountTextBytes(key, count);
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Case folded, so "english" would sit beside "English"; Latin, Cyrillic,
// Arabic, Japanese and Chinese names then follow in the order of their
// scripts. A file without a
// name goes last; equal names keep the order of their files.
std::vector<size_t> TLangList::ComboOrder() const {
  std::vector<size_t> order(Langs.size());
  std::vector<QString> names;
  for (size_t i = 0; i < Langs.size(); ++i) {
    order[i] = i;
    const std::string name = Langs[i]->GetValue("Language");
    // names is indexed like Langs, not like order, because the sort compares positions in Langs.
    names.push_back(name == kKeyMissing ? QString() : QString::fromUtf8(name.data(), qsizetype(name.size())));
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    // When just one of the two is empty, the named one goes first. Two empty names compare equal,
    // and the stable sort leaves them in file order.
    if (names[a].isEmpty() != names[b].isEmpty()) return names[b].isEmpty();
    return names[a].compare(names[b], Qt::CaseInsensitive) < 0;
  });
  return order;
}

QString TLangList::GetText(std::string_view key) const {
  const std::string bytes = GetTextBytes(key);
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void TLangList::FillCombo(TLanguageCombo& combo) const {
  combo.Clear();
  const std::vector<size_t> order = ComboOrder();
  for (size_t i : order) {
    const std::string name = Langs[i]->GetValue("Language");
    combo.AddItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  // Compare the bytes, not the decoded text.
  const int count = std::min(combo.Count(), static_cast<int>(Langs.size()));
  for (int i = 0; i < count; ++i) {
    // Item i of the box is Langs[order[i]], not Langs[i]. Without a match nothing is selected
    // here.
    if (Langs[order[static_cast<size_t>(i)]]->GetValue("Language") == CurrentLanguage) {
      combo.SelectIndex(i);
      return;
    }
  }
}

std::string TLangList::LanguageNameAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= Langs.size()) return {};
  // The order is worked out anew at each call, so an index fits the box only while Langs is
  // unchanged since FillCombo.
  return Langs[ComboOrder()[static_cast<size_t>(index)]]->GetValue("Language");
}

std::string LanguageFolder() { return LanguageFolderFor(ExecutableFolder()); }

std::string LanguageFolderFor(const std::string& executableFolder) {
  std::string exeDir = executableFolder;
  while (exeDir.size() > 1 && exeDir.back() == '/') exeDir.pop_back();
  const std::string beside = WithSlash(exeDir) + "Language/";
  if (IsDirectory(beside)) return beside;

  std::string data = QUILLMERE_DATADIR;
  // A relative data folder is taken from the parent of the executable's folder: with "share",
  // "/usr/bin" leads to "/usr/share/quillmere/Language/". An absolute one is used as it stands.
  if (data.empty() || data.front() != '/') {
    std::string prefix = exeDir;
    const size_t slash = prefix.rfind('/');
    // "/usr/bin" gives "/usr", "/bin" gives "/", and a bare "bin" gives the working folder.
    prefix = slash == std::string::npos ? std::string(".")
             : slash == 0                ? std::string("/")
                                         : prefix.substr(0, slash);
    data = WithSlash(prefix) + data;
  }
  const std::string installed = WithSlash(data) + "quillmere/Language/";
  if (IsDirectory(installed)) return installed;
  return beside;
}
