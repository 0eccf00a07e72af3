/*
 * Builds the whole table in memory as one string. HasSimilarGroups settles the set of columns
 * once, then ForEachExportRow hands over the rows and the lambda appends a record for each. Text
 * fields go through CsvField, while numbers and command names are written bare.
 */
#include "results/ExportCsv.h"

#include "results/CommandKind.h"
#include "results/ExportRows.h"

std::string CsvField(std::string_view text) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // A double quote is written twice, so a,"b becomes "a,""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string ResultCsvText(const TResultModel& model, const TCommandList& commands) {
  const bool pictures = HasSimilarGroups(model);
  std::string text = pictures ? "group,size,path,modified,command,target,width,height,format,distance\r\n"
                              : "group,size,path,modified,command,target\r\n";
  ForEachExportRow(model, commands, [&](const TExportRow& row) {
    text += std::to_string(row.Group);
    text += ',';
    text += std::to_string(row.Size);
    text += ',';
    text += CsvField(row.Path);
    text += ',';
    text += CsvField(row.Modified);
    text += ',';
    if (row.Command) text += SavedName(row.Command->Kind);
    text += ',';
    text += CsvField(row.Target);
    if (pictures) {
      text += ',';
      if (row.Picture) {
        text += std::to_string(row.Picture->Width) + ',' + std::to_string(row.Picture->Height) + ',' +
                CsvField(ExportedPath(row.Picture->Format)) + ',' + std::to_string(row.Picture->Distance);
      } else {
        // With the comma written above, these leave four empty fields, so the record keeps the ten
        // columns of the header.
        text += ",,,";
      }
    }
    text += "\r\n";
  });
  return text;
}
