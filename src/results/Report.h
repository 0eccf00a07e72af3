#pragma once
// The result report: a plain text file listing every group's size and the
// paths of its files, for the user to read or keep.
//
// Format, one line per group and per file in result order, every line
// ending in CR LF: the group's size as FormatSize writes it, then each file
// as two blanks and its path escaped as quillmere-find writes it
// (EscapePath with TBackslashes::Always): a line break, a tab, any other
// control character or a byte that is not UTF-8 becomes "\xNN" and a
// backslash "\\", so every file is one line of UTF-8. No header, no marks.
//
// A group of similar pictures is headed "N pictures" instead, and each
// picture's line gives its distance from the group's first, its
// dimensions as shown and format, and its own size before its path, apart
// by tabs (as quillmere-find prints pictures):
//
//   3 pictures
//     0<TAB>4000x3000<TAB>JPEG<TAB>2 345 678<TAB>/photos/a.jpg

#include <stdexcept>
#include <string>
#include <string_view>

#include "results/ResultModel.h"

// A report that could not be written; the message names the file and why.
class EReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The report's content.
std::string ResultReportText(const TResultModel& model);

// Writes the report to fileName, replacing the file. The text goes to a
// temporary file beside it that takes the name only when complete, so a
// failed save leaves an existing file as it was; a symbolic link stays a
// link and its target is written, keeping its permissions and owner (see
// WriteFileSafely). Throws EReportError.
void SaveResultReport(const TResultModel& model, const std::string& fileName);

// The name a report is saved under: ".txt" appended when the name part has
// no extension (no "." in it); "result" -> "result.txt", "result.log" stays.
std::string ReportFileName(std::string_view name);
