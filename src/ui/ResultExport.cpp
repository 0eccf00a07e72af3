/*
 * Decides which format an export is written in, gives its name the matching extension and collects
 * the translated words for the HTML page. An extension in the typed name wins over the type chosen
 * in the dialog.
 */
#include "ui/ResultExport.h"

#include <QString>

#include "diverse/Diverse.h"
#include <cctype>
#include <iterator>
#include "diverse/widgets/WindowServices.h"

namespace {
// Indexed by int(kind), so the order must stay that of TExportKind.
const char* const kExtensions[] = {".json", ".csv", ".html"};

// Only name is lowered, so end must be given in lower case: "A.JSON" matches ".json".
bool EndsWithNoCase(const std::string& name, const std::string& end) {
  if (name.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - end.size() + i])) != end[i]) return false;
  return true;
}
}  // namespace

TExportKind ExportKindOf(const std::string& name, int chosenType) {
  if (EndsWithNoCase(name, ".json")) return TExportKind::ResultFile;
  if (EndsWithNoCase(name, ".csv")) return TExportKind::Csv;
  if (EndsWithNoCase(name, ".html") || EndsWithNoCase(name, ".htm")) return TExportKind::Html;
  // Reached by names such as "dup" or "dup.txt"; an index other than 1 or 2 gives the result file.
  return chosenType == 1 ? TExportKind::Csv : chosenType == 2 ? TExportKind::Html : TExportKind::ResultFile;
}

std::string ExportFileName(const std::string& name, TExportKind kind) {
  return WithDefaultExtension(name, kExtensions[int(kind)]);
}

THtmlTexts HtmlTextsOf(const TWindowServices& s) {
  const auto text = [&](const char* key) { return s.GetText(key).toStdString(); };
  THtmlTexts t;
  t.Language = text("Locale");
  t.Title = text("ExportTitle");
  t.PicturesTitle = text("ExportTitlePictures");
  t.Dimensions = text("ColumnDimensions");
  t.Distance = text("ColumnDistance");
  t.Group = text("ExportGroup");
  t.Size = text("ColumnSize");
  t.Path = text("ColumnPath");
  t.Modified = text("ColumnModified");
  t.Command = text("ExportCommand");
  t.Target = text("ExportTarget");
  // The position here is the index in t.Commands, which needs room for five.
  const char* const commands[] = {"ExportDelete", "ExportMove", "ExportCopy", "ExportLink", "ExportClone"};
  for (size_t i = 0; i < std::size(commands); ++i) t.Commands[i] = text(commands[i]);
  return t;
}
