/*
 * Carries out the page's file actions on the result and command list it shares by reference with
 * its owner. Each action asks its questions first and returns without writing or changing the
 * result when one is refused. Saving turns the model and commands into text; opening goes the
 * other way, replacing both and the search details that the next save writes out. Undo works from
 * the journal on disk, then brings the model and the commands up to date.
 */
#include "ui/ResultFileActions.h"

#include "diverse/widgets/ShownPath.h"

#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "diverse/Diverse.h"
#include "diverse/RegularFile.h"
#include "diverse/SafeWrite.h"
#include "diverse/widgets/Dialogs.h"
#include "diverse/widgets/WindowServices.h"
#include "results/ExportCsv.h"
#include "results/ExportHtml.h"
#include "results/Report.h"
#include "results/ResultJson.h"
#include "results/RunJournal.h"
#include "results/UndoneFiles.h"
#include "ui/CommandRun.h"
#include "ui/ResultExport.h"

TResultFileActions::TResultFileActions(TWindowServices& services, TResultModel& result,
                                       TCommandList& commands)
    : S_(services), Result_(result), Commands_(commands) {}

void TResultFileActions::SaveReport() {
  if (Result_.GroupCount() == 0) {
    S_.ShowInformation(S_.GetText("mesNotResult"));
    return;
  }
  std::optional<QString> chosen = S_.Dialogs().SaveFile("*.txt", LastReport_);
  if (!chosen) return;
  // Remembered before the questions that follow, so the dialog offers this name again even when
  // replacing is refused.
  LastReport_ = *chosen;
  const std::string asChosen = QFile::encodeName(*chosen).toStdString();
  if (!S_.ConfirmReplace(asChosen)) return;
  const std::string name = ReportFileName(asChosen);
  // ReportFileName may have changed the name, and the first question did not cover the file now
  // about to be written. An unchanged name is not asked about twice.
  if (name != asChosen && !S_.ConfirmReplace(name)) return;
  SaveResultReport(Result_, name);
}

namespace {
// Result files over this size are refused before they are read.
constexpr qint64 kLargestResultFile = qint64(2) << 30;
}  // namespace

void TResultFileActions::SaveResult() {
  if (Result_.GroupCount() == 0) {
    S_.ShowInformation(S_.GetText("mesNotResult"));
    return;
  }
  // The result file, or a CSV table or HTML page of the same result.
  int type = 0;
  // The order of the filters makes type an index of kExportFilters, which ExportKindOf relies on.
  std::optional<QString> chosen =
      S_.Dialogs().SaveFileOfType({kExportFilters[0], kExportFilters[1], kExportFilters[2]}, LastResultFile_, type);
  if (!chosen) return;
  LastResultFile_ = *chosen;
  const std::string asChosen = QFile::encodeName(*chosen).toStdString();
  // The kind is settled from the name as typed, before an extension is added. "dup" with type 1
  // becomes "dup.csv"; "dup.txt" with type 1 keeps its name but holds the CSV table.
  const TExportKind kind = ExportKindOf(asChosen, type);
  const std::string name = ExportFileName(asChosen, kind);
  // Asked about the final name, since that is the file that would be replaced.
  if (!S_.ConfirmReplace(name)) return;
  const TSafeWriteResult written = WriteFileSafely(
      name, kind == TExportKind::Csv    ? ResultCsvText(Result_, Commands_)
            : kind == TExportKind::Html ? ResultHtmlText(Result_, Commands_, HtmlTextsOf(S_))
                                        : ResultFileText(Result_, Commands_, Search_));
  if (!written.Ok())
    S_.ShowError(FormatMessage1(S_.GetText("mesResultNotSaved"), ShownPath(name)) + "\n\n" +
                 QString::fromStdString(SafeWriteReason(written)));
}

// A file that cannot be read or understood changes nothing: it is read and
// checked whole before the result shown is replaced.
void TResultFileActions::OpenResult() {
  std::optional<QString> chosen = S_.Dialogs().OpenFile("*.json", LastResultFile_);
  if (!chosen) return;
  LastResultFile_ = *chosen;
  const std::string name = QFile::encodeName(*chosen).toStdString();
  const QString shown = ShownPath(name);
  // An error of 0 means that the file was refused for not being a regular one, so there is no
  // system error text to show.
  const auto notRead = [&](int error) {
    S_.ShowError(FormatMessage1(S_.GetText("mesResultNotRead"), shown) + "\n\n" +
                 (error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : S_.GetText("mesNotRegularFile")));
  };
  // Only a regular file, and a named pipe or a device never blocks the open.
  struct stat st {};
  int error = 0;
  const TFd file = OpenRegularFile(name, &st, &error);
  if (!file.Valid()) {
    notRead(error);
    return;
  }
  // Checked before the reserve below, which would otherwise ask for memory of whatever size the
  // file has. The limit is 2 << 30, or 2147483648 bytes; a file of exactly that size is still
  // read.
  if (st.st_size > kLargestResultFile) {
    S_.ShowError(FormatMessage1(S_.GetText("mesFileTooLarge"), shown));
    return;
  }
  // The limit holds for a file that grows while it is read.
  std::string bytes;
  bytes.reserve(size_t(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    // A signal interrupted the read before it got any data, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      notRead(errno);
      return;
    }
    if (n == 0) break;
    bytes.append(buffer, size_t(n));
    // Tested after each block, so bytes never exceeds the limit by more than one buffer of 65536.
    if (qint64(bytes.size()) > kLargestResultFile) {
      S_.ShowError(FormatMessage1(S_.GetText("mesFileTooLarge"), shown));
      return;
    }
  }
  TSavedResult saved;
  // Parsing fills only the local saved, so each return below leaves the result, the commands and
  // Search_ as they were. Exceptions of other types pass on to the caller.
  try {
    saved = ParseResultJson(bytes);
  } catch (const EResultFileError& e) {
    if (e.Problem() == EResultFileError::TProblem::BadPath) {
      S_.ShowError(FormatArgs(S_.GetText("mesResultBadPath"), {shown, ShownPath(e.Path())}));
      return;
    }
    const bool newer = e.Problem() == EResultFileError::TProblem::Newer;
    S_.ShowError(
        FormatMessage1(S_.GetText(newer ? "mesResultNewer" : "mesResultBroken"), shown));
    return;
  }
  // Asked only once the file has proved readable, so nobody agrees to lose commands for a file
  // that then fails to open.
  if (Commands_.Count() > 0 && !S_.AskYesNo(S_.GetText("mesResultReplacesCommands"))) return;
  TOpenedResultNotes notes;
  // Search_ is replaced together with the result, so that saving again writes the search this
  // result came from and not the previous one.
  Search_ = OpenSavedResult(std::move(saved), Result_, Commands_, &notes);
  // Runs before the messages below, so the page can already show the new result while they are
  // open.
  if (ResultOpened) ResultOpened();
  // What the opened result could not be taken for, named once.
  const auto tell = [this](const char* key, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    S_.ShowInformation(FormatMessage1(S_.GetCountText(key, paths.size()), QString::number(paths.size())) + "\n\n" +
                       ShownPathLines(paths));
  };
  tell("mesResultSameFile", notes.SameFileAgain);
  tell("mesResultOutsideSearch", notes.OutsideSearch);
  tell("mesResultProtectedCommands", notes.ProtectedCommands);
  tell("mesResultCloneCommands", notes.CloneCommands);
}

void TResultFileActions::UndoLastRun() {
  const std::string journal = JournalFileName();
  const std::vector<TJournalEntry> entries = ReadJournal(journal);
  if (entries.empty()) {
    S_.ShowInformation(S_.GetText("mesNothingToUndo"));
    return;
  }
  // Files deleted for good cannot come back: said before the question, and
  // no question when nothing else is left to undo.
  const auto forGood = std::count_if(entries.begin(), entries.end(),
                                     [](const TJournalEntry& e) { return e.Kind == TJournalKind::Delete; });
  const QString lost = FormatMessage1(S_.GetCountText("mesUndoForGoodLost", forGood), QString::number(forGood));
  if (size_t(forGood) == entries.size()) {
    S_.ShowInformation(lost);
    return;
  }
  QString question = FormatMessage1(S_.GetCountText("mesWantUndo", entries.size() - forGood), QString::number(entries.size() - forGood));
  if (forGood > 0) question = lost + "\n\n" + question;
  if (!S_.AskYesNo(question)) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  TUndoOutcome outcome;
  try {
    // The leading :: picks the free function; without it the name would mean this method.
    outcome = ::UndoLastRun(journal);
  } catch (...) {
    // Override cursors are stacked, so the one set above must be taken off on this path too, or
    // the wait cursor would stay after the failure is reported.
    QGuiApplication::restoreOverrideCursor();
    throw;
  }
  // The tree shows the disk again: files undone are back in their groups.
  BringBackUndone(Result_, outcome.Done);
  // Follows BringBackUndone, because the files must be back in the result before the commands are
  // brought in line with it.
  Commands_.FollowFiles();
  // Restored before the callback and the messages, so that no message box opens under a wait
  // cursor.
  QGuiApplication::restoreOverrideCursor();
  if (ResultChanged) ResultChanged();
  if (outcome.Left.empty()) {
    S_.ShowInformation(FormatMessage1(S_.GetCountText("mesUndoDone", outcome.Undone), QString::number(outcome.Undone)));
    return;
  }
  const QString left = UndoLeftLines(S_, outcome);
  S_.ShowInformation(FormatMessage1(S_.GetCountText("mesUndoDone", outcome.Undone), QString::number(outcome.Undone)) + "\n\n" +
                     FormatMessage1(S_.GetText("mesUndoLeft"), left));
}
