#pragma once
// Language files (*.qln): key=value lines, one file per language, and the
// lookup of a text by key in the current language.
//
// Keys and values are kept as the bytes of the file; texts are shown
// decoded as UTF-8 (invalid sequences show as replacement characters).
//
// File rules: a UTF-8 byte order mark at the very start is ignored; a line
// ends at LF, with or without a CR before it; any other CR is dropped; byte
// 26 ends the file. Each line is trimmed of bytes up to
// 32 at both ends; empty lines and lines starting with ';' are skipped; the
// rest is split at the first '='. Duplicate keys are kept, the first wins.
//
// A folder's language files are the entries whose name ends in ".qln" in
// any case (".QLN", ".Qln"), folders excepted, loaded in bytewise order of
// their names so the order does not depend on the file system.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Longest language file read: a complete one takes some 5 KB, so 1 MB
// leaves room for long help texts and comments. A longer file is skipped
// like an unreadable one.
inline constexpr size_t kLanguageFileLimit = size_t(1) << 20;

inline constexpr std::string_view kKeyMissing = "-\?\?\?\?\?\?\?\?-";  // "-" 8x"?" "-"
inline constexpr std::string_view kNoLanguage = "+????????+";

struct TLangItem {
  std::string Name;
  std::string Value;
};

// Splits one trimmed line at its first '='. A line without '=' is all key.
TLangItem SplitLangLine(std::string_view line);

class TLang {
 public:
  // An empty language, for LoadFromBytes.
  TLang() = default;
  // Throws std::runtime_error naming the file when it cannot be read.
  explicit TLang(const std::string& fileName);
  // Appends the file's lines to Items. Only regular files (or symlinks to
  // them) of at most kLanguageFileLimit bytes are read, reading no more than
  // one byte past it; anything else is refused without blocking.
  void LoadFromFile(const std::string& fileName);
  // Appends the lines of an already read file.
  void LoadFromBytes(std::string_view content);
  // Value of the first item named key, or "-????????-".
  std::string GetValue(std::string_view key) const;

  std::vector<TLangItem> Items;
};

// What the language list needs of the language combo box. Selecting an
// item from code must not run the box's change handler.
class TLanguageCombo {
 public:
  virtual ~TLanguageCombo() = default;
  virtual void Clear() = 0;
  virtual void AddItem(const QString& text) = 0;
  virtual int Count() const = 0;
  virtual QString ItemText(int index) const = 0;
  virtual void SelectIndex(int index) = 0;
};

class TLangList {
 public:
  // folder ends with '/'; language: the name (UTF-8 bytes) of the language
  // to use, as the user last chose it. Loads the folder and fills the combo
  // box (when given). A file that cannot be read is skipped and listed in
  // SkippedFiles, which adds a message to Problems. Never throws for bad
  // files.
  TLangList(const std::string& folder, std::string language, TLanguageCombo* combo);

  // Appends the folder's language files to Langs. A missing or empty folder
  // adds nothing and is no problem.
  void LoadDir(const std::string& folder);
  // Text of key in the current language, or one of the two sentinels.
  QString GetText(std::string_view key) const;
  std::string GetTextBytes(std::string_view key) const;
  // The text of key for count things: "key[form]" for the plural form
  // count takes in the language's "Locale", else the plain "key".
  QString GetCountText(std::string_view key, std::uint64_t count) const;
  std::string GetCountTextBytes(std::string_view key, std::uint64_t count) const;
  // The indexes of Langs in the order the combo box lists them: by the
  // languages' own names, a file without a name last.
  std::vector<size_t> ComboOrder() const;
  // Lists every file's language name (in ComboOrder, one item per file)
  // and selects the first equal to CurrentLanguage, if any.
  void FillCombo(TLanguageCombo& combo) const;
  // The exact bytes of the language name shown as combo item index (the
  // items are Langs in ComboOrder); "" when out of range. The combo box's change
  // handler should set CurrentLanguage from this rather than from the
  // decoded item text, so a name that is not valid UTF-8 still matches.
  std::string LanguageNameAt(int index) const;

  std::string CurrentLanguage;  // UTF-8 bytes, compared byte for byte
  std::vector<std::unique_ptr<TLang>> Langs;
  std::vector<std::string> SkippedFiles;  // language files that could not be read or are too large
  std::vector<QString> Problems;          // messages for the user from construction

 private:
  // The first file of CurrentLanguage, or nullptr.
  const TLang* CurrentLang() const;
};

// The "Language" folder (ending with '/'): beside the executable, else the
// installed data folder ../share/quillmere/Language relative to it. When
// neither exists, the one beside the executable.
std::string LanguageFolder();
// The same for an executable in executableFolder (no trailing '/' needed).
std::string LanguageFolderFor(const std::string& executableFolder);
