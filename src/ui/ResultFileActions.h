#pragma once
// The result page's file actions: the report saved, the result with its
// commands saved to a result file and opened again, and the last run
// undone from its journal.

#include <QString>
#include <functional>

#include "results/Commands.h"
#include "results/ResultFile.h"
#include "results/ResultModel.h"

class TWindowServices;

class TResultFileActions {
 public:
  TResultFileActions(TWindowServices& services, TResultModel& result, TCommandList& commands);

  // Called once an opened result has replaced the one shown, before what
  // could not be taken from it is told.
  std::function<void()> ResultOpened;
  // Called once an undo has put files back into the result shown.
  std::function<void()> ResultChanged;

  void SaveReport();
  // The result with its commands to a result file, and one opened again.
  void SaveResult();
  void OpenResult();
  // Undoes the last run from its journal (also one of an earlier session).
  void UndoLastRun();
  // What a result file says of the search that made the result shown.
  void SetSearch(TResultSearch search) { Search_ = std::move(search); }

 private:
  TWindowServices& S_;
  TResultModel& Result_;
  TCommandList& Commands_;
  QString LastReport_;  // the name the report's save dialog offers first
  QString LastResultFile_;  // the same for result files, saved or opened
  TResultSearch Search_;
};
