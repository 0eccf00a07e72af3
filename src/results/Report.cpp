// Writing the result report.
#include "results/Report.h"

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/PathText.h"
#include "diverse/SafeWrite.h"

std::string ResultReportText(const TResultModel& model) {
  std::string text;
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    const TResultGroup* group = model.GroupAt(g);
    const bool pictures = group->Kind == TGroupKind::Similar;
    // Files of an identical group share one size, so the heading gives it once. Pictures of a
    // similar group differ in size, so the heading counts them and each line carries its own size.
    text += pictures ? std::to_string(group->Files.size()) + " pictures" : FormatSize(group->Size);
    text += "\r\n";
    for (const auto& file : group->Files) {
      text += "  ";
      if (pictures) {
        const TPictureInfo& picture = file->Picture();
        text += std::to_string(picture.Distance) + '\t' + std::to_string(picture.Width) + 'x' +
                std::to_string(picture.Height) + '\t' + EscapePath(picture.Format, TBackslashes::Always) + '\t' +
                FormatSize(file->Size) + '\t';
      }
      text += EscapePath(file->Path, TBackslashes::Always);
      text += "\r\n";
    }
  }
  return text;
}

// The whole text is built in memory before the write starts. WriteFileSafely tells of a failure in
// its return value, and only here does that become an exception.
void SaveResultReport(const TResultModel& model, const std::string& fileName) {
  const TSafeWriteResult written = WriteFileSafely(fileName, ResultReportText(model));
  if (written.Ok()) return;
  std::string message = "Can not write the report \"" + fileName + "\"";
  // When the name is a link, the file that could not be written is not the one the user named, so
  // the message gives both.
  if (written.Target != fileName) message += " (a link to \"" + written.Target + "\")";
  throw EReportError(message + ": " + SafeWriteReason(written));
}

std::string ReportFileName(std::string_view name) {
  return WithDefaultExtension(std::string(name), ".txt");
}
