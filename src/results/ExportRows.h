#pragma once
// What the CSV and HTML exports write of each file: one row per file in
// result order, with its group's number, its size, its path and time, its
// command, and for a picture of a similar group its facts.

#include <cstdint>
#include <string>

#include "results/Commands.h"
#include "results/ResultModel.h"

struct TExportRow {
  int Group = 0;          // 1, 2, ... in result order
  bool FirstOfGroup = false;
  int64_t Size = 0;       // the file's own: its group's, or a picture's
  std::string Path;       // escaped as the report writes it: UTF-8, one line
  std::string Modified;   // "YYYY-MM-DD HH:MM:SS", local time; "" when unknown
  const TCommand* Command = nullptr;  // nullptr: none
  std::string Target;     // the command's folder or kept file, escaped; "" when none
  // A picture of a similar group: its dimensions, format and distance;
  // nullptr for a file of an identical group.
  const TPictureInfo* Picture = nullptr;
};

// Whether model holds a group of similar pictures: the exports then give
// the pictures' facts.
bool HasSimilarGroups(const TResultModel& model);

// Calls row(const TExportRow&) for each file of model, groups in order.
template <class F>
void ForEachExportRow(const TResultModel& model, const TCommandList& commands, F row);

// A path as the exports and the report write it (EscapePath, every
// backslash doubled).
std::string ExportedPath(std::string_view path);
// A modification time in local time as "YYYY-MM-DD HH:MM:SS"; "" for 0.
std::string ExportedTime(int64_t secondsSinceEpoch);

template <class F>
void ForEachExportRow(const TResultModel& model, const TCommandList& commands, F row) {
  TExportRow r;
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    const TResultGroup* group = model.GroupAt(g);
    r.Group = g + 1;
    r.FirstOfGroup = true;
    for (const auto& file : group->Files) {
      r.Size = file->Size;
      r.Picture = group->Kind == TGroupKind::Similar ? &file->Picture() : nullptr;
      r.Path = ExportedPath(file->Path);
      r.Modified = ExportedTime(file->Identity.MTime.Sec);
      r.Command = commands.CommandOf(file.get());
      r.Target = r.Command && !r.Command->Target.empty() ? ExportedPath(r.Command->Target) : std::string();
      row(static_cast<const TExportRow&>(r));
      r.FirstOfGroup = false;
    }
  }
}
