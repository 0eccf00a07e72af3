/*
 * Helpers behind the export rows: path escaping, time formatting and the test that decides whether
 * picture columns appear.
 */
#include "results/ExportRows.h"

#include <ctime>

#include "diverse/PathText.h"

std::string ExportedPath(std::string_view path) { return EscapePath(path, TBackslashes::Always); }

std::string ExportedTime(int64_t secondsSinceEpoch) {
  if (secondsSinceEpoch == 0) return {};
  const std::time_t t = std::time_t(secondsSinceEpoch);
  std::tm local {};
  // A time that cannot be broken down into a calendar date gives an empty text, as 0 does.
  if (!::localtime_r(&t, &local)) return {};
  char text[64];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

bool HasSimilarGroups(const TResultModel& model) {
  for (int g = 0, n = model.GroupCount(); g < n; ++g)
    if (model.GroupAt(g)->Kind == TGroupKind::Similar) return true;
  return false;
}
