#pragma once
// The result as a CSV table (RFC 4180) for spreadsheets: UTF-8 without a
// byte order mark, CR LF after every record, a header record, then one
// record per file in result order:
//
//   group,size,path,modified,command,target
//
// group counts from 1; size is the file's size in bytes; path and target
// are escaped as the text report writes them (no line break or byte that
// is not UTF-8 is left, a backslash is doubled); modified is local time
// "YYYY-MM-DD HH:MM:SS"; command is the command's name as result files
// write it ("delete", "move", "copy", "link", "clone") or empty. A field
// holding a comma, a double quote or a blank at either end is quoted, its
// double quotes doubled. Every path begins with "/", so no field that comes
// from a file name can start a spreadsheet formula.

#include <string>
#include <string_view>

#include "results/Commands.h"
#include "results/ResultModel.h"

std::string ResultCsvText(const TResultModel& model, const TCommandList& commands);

// One field as CSV writes it.
std::string CsvField(std::string_view text);
