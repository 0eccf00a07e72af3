#pragma once
// The line under the result that sums up the search that made it: files
// and folders walked, bytes read, time taken, groups and the space their
// extra copies take, and the folders and files it could not read, listed
// with their reasons one click away.

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/WindowPump.h"

class QLabel;
class QPushButton;
class TWindowServices;

struct TSearchFigures {
  int64_t Files = 0;         // files the walk took (at or above the size limit)
  int64_t Folders = 0;       // folders it listed
  int64_t BytesRead = 0;     // of content, by every step
  int64_t Milliseconds = 0;  // from Find to the result shown
  int64_t Groups = 0;
  int64_t Wasted = 0;        // bytes of every file but one in each group
  bool Pictures = false;     // a search for similar pictures (no bytes read told)
  // Folders and files not read, in the order met, with their reasons.
  std::vector<std::string> Unreadable;
  std::vector<TUnreadableReason> Reasons;
  size_t UnreadableFiles = 0;  // how many of them are files
};

// The lines "path: reason" of the first `most` of what could not be read
// (all for most 0), the reason in the language where it has it.
QString UnreadableLines(const TWindowServices& services, const std::vector<std::string>& paths,
                        const std::vector<TUnreadableReason>& reasons, size_t most = 0);
// A reason in the language: the system's for an errno, the program's own
// for a picture.
QString UnreadableReasonText(const TWindowServices& services, const TUnreadableReason& reason);
// "1.5 s", "12 s", "3 min", "1 h 5 min" in the language.
QString TakenTimeText(const TWindowServices& services, int64_t milliseconds);

class TSearchSummary : public QWidget {
  Q_OBJECT
 public:
  explicit TSearchSummary(TWindowServices& services, QWidget* parent = nullptr);

  // Shows the figures of a search just ended; Clear() hides the line (a
  // new search, or a result opened from a file).
  void ShowFigures(TSearchFigures figures);
  void Clear();
  bool HasFigures() const { return Shown_; }
  const TSearchFigures& Figures() const { return Figures_; }
  void ApplyLanguage();
  // Lists what could not be read, with the reasons, in a window of its own.
  void ShowUnreadable();

  QLabel* lblSearchSummary;
  QPushButton* btnSearchUnreadable;

 private:
  TWindowServices& S_;
  TSearchFigures Figures_;
  bool Shown_ = false;
};
