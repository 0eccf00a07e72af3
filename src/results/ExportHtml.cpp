/*
 * Assembles the page as one string: the head and column titles first, then one tbody per group.
 * ForEachExportRow supplies the rows, and FirstOfGroup tells when to close the previous tbody and
 * open the next. Texts from the result and from THtmlTexts pass through HtmlEscaped, while numbers
 * go in as they are.
 */
#include "results/ExportHtml.h"

#include "diverse/FormatSize.h"
#include "results/ExportRows.h"

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the & of an entity just written is not escaped again. The bytes of
  // a multi-byte UTF-8 character match none of the cases and are copied unchanged.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ResultHtmlText(const TResultModel& model, const TCommandList& commands, const THtmlTexts& texts) {
  const auto e = [](std::string_view s) { return HtmlEscaped(s); };
  const bool pictures = HasSimilarGroups(model);
  const std::string& title = pictures ? texts.PicturesTitle : texts.Title;
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"" + e(texts.Language) +
      "\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      e(title) +
      "</title>\n<style>\n"
      "body { font-family: sans-serif; margin: 1em; }\n"
      "table { border-collapse: collapse; }\n"
      "th, td { padding: 0.2em 0.6em; text-align: left; vertical-align: top; }\n"
      "tbody th { background: #e8e8e8; border-top: 1px solid #999; }\n"
      "td.size { text-align: right; white-space: nowrap; }\n"
      "td.path { font-family: monospace; word-break: break-all; }\n"
      "td.time { white-space: nowrap; }\n"
      "</style>\n</head>\n<body>\n<h1>" +
      e(title) + "</h1>\n<table>\n<thead><tr><th>" + e(texts.Size) + "</th><th>" + e(texts.Path) +
      "</th><th>" + e(texts.Modified) + "</th><th>" + e(texts.Command) + "</th><th>" + e(texts.Target) + "</th>";
  if (pictures) page += "<th>" + e(texts.Dimensions) + "</th><th>" + e(texts.Distance) + "</th>";
  page += "</tr></thead>\n";
  // The group line spans the full table, so this has to match the header cells: five, plus
  // dimensions and distance.
  const std::string columns = pictures ? "7" : "5";
  // Stays false when there are no rows, so no closing tbody is written without an opening one.
  bool open = false;
  ForEachExportRow(model, commands, [&](const TExportRow& row) {
    if (row.FirstOfGroup) {
      if (open) page += "</tbody>\n";
      open = true;
      page += "<tbody>\n<tr><th colspan=\"" + columns + "\">" + e(texts.Group) + " " + std::to_string(row.Group);
      // Decided per group: in a mixed result an identical group still shows its size here.
      if (!row.Picture) page += ": " + e(FormatSize(row.Size));
      page += "</th></tr>\n";
    }
    page += "<tr><td class=\"size\">" + e(FormatSize(row.Size)) + "</td><td class=\"path\">" + e(row.Path) +
            "</td><td class=\"time\">" + e(row.Modified) + "</td><td>";
    // The kind's numeric value is the index, so a new kind needs its text at the same position in
    // THtmlTexts.
    if (row.Command) page += e(texts.Commands[int(row.Command->Kind)]);
    page += "</td><td class=\"path\">" + e(row.Target) + "</td>";
    if (pictures) {
      page += "<td class=\"size\">";
      // A file of an identical group gets two empty cells instead, which keeps its row at seven.
      if (row.Picture)
        page += std::to_string(row.Picture->Width) + " \u00d7 " + std::to_string(row.Picture->Height) + " " +
                e(row.Picture->Format) + "</td><td class=\"size\">" + std::to_string(row.Picture->Distance);
      else
        page += "</td><td class=\"size\">";
      page += "</td>";
    }
    page += "</tr>\n";
  });
  if (open) page += "</tbody>\n";
  page += "</table>\n</body>\n</html>\n";
  return page;
}
