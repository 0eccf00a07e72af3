#pragma once
// The kinds of file "Export result file..." writes: the result file, and
// the CSV table and HTML page made from the same result.

#include <string>

#include "results/ExportHtml.h"

class TWindowServices;

enum class TExportKind { ResultFile, Csv, Html };

// The filters the save dialog offers, in the order of TExportKind.
inline constexpr const char* kExportFilters[] = {"*.json", "*.csv", "*.html"};

// What a name is written as: a name ending in ".json", ".csv", ".html" or
// ".htm" (any case) as that, else as the type chosen in the dialog (an
// index of kExportFilters).
TExportKind ExportKindOf(const std::string& name, int chosenType);
// The name written: ".json", ".csv" or ".html" appended when it has no
// extension.
std::string ExportFileName(const std::string& name, TExportKind kind);
// The HTML page's words in the current language.
THtmlTexts HtmlTextsOf(const TWindowServices& services);
