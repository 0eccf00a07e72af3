#pragma once
// Small routines several parts of the program share.

#include <QString>
#include "diverse/PathText.h"
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kProgramCaption = "Quillmere 1.2";

// The main window's caption: "Quillmere 1.2", and when fileName holds more
// than blanks, " - " and the part of fileName after its last "/".
QString MakeCaption(const QString& fileName);

// A text from a language file that does not fit its arguments.
class EFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills a text's placeholders in order: each "%s" takes the next argument,
// "%%" gives "%". Unused arguments are left out. More "%s" than arguments,
// any other "%" directive or a lone "%" at the end throw EFormatError.
QString FormatArgs(const QString& format, const std::vector<QString>& args);

// A text with at most one "%s", such as "mesFileReadOnly". Throws EFormatError.
QString FormatMessage1(const QString& format, const QString& arg);

// A path (or any file-system bytes) as text for the user. Valid UTF-8 shows
// as it is, except that control characters (C0, DEL, C1), bidirectional
// controls and bytes that are not valid UTF-8 show as "\xNN", one per byte
// (upper-case hex). A backslash is doubled when the next shown character
// is "x" or "\", so two different byte strings never look the same.
QString DisplayPath(std::string_view bytes);
// Paths for a message box, one a line, as DisplayPath shows them; a box
// grows with its text, so beyond a screenful (40) the rest is counted.
QString DisplayPathLines(const std::vector<std::string>& paths);

// name with extension appended when its last part has no "." (a save
// dialog's name typed without an extension).
std::string WithDefaultExtension(std::string name, std::string_view extension = ".qsp");
