#pragma once
// The result as a self-contained HTML page for sharing: one table, a
// group's files together under a line with its number and size; paths and
// times as the CSV export writes them. Every text is HTML-escaped (a file
// name is untrusted input); the page has no script, loads nothing and
// forbids both through its content security policy. A result holding
// similar pictures has its own title and two more columns: each picture's
// dimensions and format, and its distance from its group's first; a group
// of them is headed by its number alone, its pictures' sizes being their
// own.

#include <string>
#include <string_view>

#include "results/CommandKind.h"
#include "results/Commands.h"
#include "results/ResultModel.h"

// The page's own words, in the user's language (UTF-8).
struct THtmlTexts {
  std::string Language = "en";  // the page's lang attribute
  std::string Title = "Identical files";
  std::string PicturesTitle = "Similar pictures";
  std::string Dimensions = "Dimensions", Distance = "Distance";
  std::string Group = "Group", Size = "Size", Path = "Path", Modified = "Modified", Command = "Command",
              Target = "Target";
  // The command names, in the order of TCommandKind.
  std::string Commands[5] = {"delete", "move", "copy", "hard link", "block clone"};
};

std::string ResultHtmlText(const TResultModel& model, const TCommandList& commands, const THtmlTexts& texts);

// text with &, <, >, " and ' written as entities.
std::string HtmlEscaped(std::string_view text);
