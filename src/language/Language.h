#pragma once
// Language files (*.qln): key=value lines, one file per language, and the
// lookup of a text by key in the current language.
//
// Keys and values are kept as the bytes of the file; texts are shown
// decoded as UTF-8.

#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kKeyMissing = "-????????-";
inline constexpr std::string_view kNoLanguage = "+????????+";

struct TLangItem {
  std::string Name;
  std::string Value;
};

// Splits one trimmed line at its first '='.
TLangItem SplitLangLine(std::string_view line);

class TLang {
 public:
  // Throws std::runtime_error naming the file when it cannot be read.
  explicit TLang(const std::string& fileName);
  void LoadFromFile(const std::string& fileName);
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
  // folder ends with '/'. Reads the setting "Language" (default "English"),
  // loads the folder and fills the combo box (when given). A file that
  // cannot be read is skipped and listed in SkippedFiles; a setting of the
  // wrong kind leaves the default and is listed in Problems.
  TLangList(const std::string& folder, TLanguageCombo* combo);

  void LoadDir(const std::string& folder);
  // Text of key in the current language, or one of the two sentinels.
  QString GetText(std::string_view key) const;
  std::string GetTextBytes(std::string_view key) const;
  void FillCombo(TLanguageCombo& combo) const;

  std::string CurrentLanguage;  // UTF-8 bytes, compared byte for byte
  std::vector<std::unique_ptr<TLang>> Langs;
  std::vector<std::string> SkippedFiles;  // language files that could not be read
  std::vector<QString> Problems;          // messages for the user from construction
};

// The "Language" folder (ending with '/'): beside the executable, else the
// installed data folder ../share/quillmere/Language relative to it.
std::string LanguageFolder();
