/*
 * Serves texts, message boxes and the folder picker through two pointers it does not own, so the
 * dialogs and the language set must outlive their use here. The language set may be null and is
 * looked up at each call, so a change shows in the next text fetched. The boxes take their
 * captions from the same lookup.
 */
#include "diverse/widgets/WindowServices.h"

#include <sys/stat.h>

#include "diverse/widgets/Dialogs.h"
#include "language/Language.h"

QString TWindowServices::GetText(std::string_view key) const {
  return Languages_ ? Languages_->GetText(key)
                    : QString::fromLatin1(kNoLanguage.data(), qsizetype(kNoLanguage.size()));
}

QString TWindowServices::GetCountText(std::string_view key, std::uint64_t count) const {
  return Languages_ ? Languages_->GetCountText(key, count)
                    : QString::fromLatin1(kNoLanguage.data(), qsizetype(kNoLanguage.size()));
}

bool TWindowServices::IsMissing(const QString& text) {
  return text == QLatin1String(kKeyMissing.data(), qsizetype(kKeyMissing.size())) ||
         text == QLatin1String(kNoLanguage.data(), qsizetype(kNoLanguage.size()));
}

QString TWindowServices::TextOr(std::string_view key, const QString& fallback) const {
  const QString text = GetText(key);
  // The fallback stands in only for a language that lacks the key; with no language set at all the
  // sentinel is returned.
  return Languages_ && IsMissing(text) ? fallback : text;
}

void TWindowServices::ShowInformation(const QString& text) {
  Dialogs_->Message(TDialogs::Icon::Information, GetText("mesInformation"), text);
}

void TWindowServices::ShowWarning(const QString& text) {
  Dialogs_->Message(TDialogs::Icon::Warning, TextOr("mesTitleWarning", "Warning"), text);
}

void TWindowServices::ShowError(const QString& text) {
  Dialogs_->Message(TDialogs::Icon::Error, TextOr("mesTitleError", "Error"), text);
}

bool TWindowServices::AskYesNo(const QString& text) {
  return Dialogs_->Question(TextOr("mesTitleQuestion", "Question"), text);
}

void TWindowServices::ReportFailure(const std::exception& e) {
  ShowError(QString::fromUtf8(e.what()));
}

std::string TWindowServices::SelectFolder() {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts. A folder that has since gone starts
  // the picker with "".
  const bool lastIsFolder =
      !LastFolder.empty() && ::stat(LastFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  std::optional<std::string> folder = Dialogs_->SelectFolder(lastIsFolder ? LastFolder : "");
  if (!folder || folder->empty()) return {};
  LastFolder = *folder;
  return *folder;
}

bool TWindowServices::ConfirmReplace(const std::string& fileName) {
  struct stat st {};
  // A stat that fails for whatever reason counts as nothing to replace, and no question is asked.
  if (::stat(fileName.c_str(), &st) != 0) return true;
  return AskYesNo(GetText("mesFileExistSave"));
}
