#pragma once
// The pump of a long operation in the window: its progress bar, percentage
// label, and Pause and Stop buttons.

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "diverse/widgets/Controls.h"
#include "pictures/PictureDecode.h"
#include "search/SearchProgress.h"

class QLabel;
class QProgressBar;

// Why a folder or file could not be read: the system's errno, or what is
// wrong with a picture that was read but not decoded.
struct TUnreadableReason {
  int Errno = 0;
  TPictureError Picture = TPictureError::None;
  bool operator==(const TUnreadableReason&) const = default;
};

// A button with a number of its own: Pause and Stop keep the state of
// their long operation in it.
class TTagButton : public TButton {
 public:
  using TButton::TButton;
  int Tag = 0;
};

// Lets the window handle input (at most every 20 ms, and always at the last
// unit of a step, so the final figure is shown), waits while paused and
// throws EMyStop once a stop is confirmed or the window closed.
//
// The stop flag is read again right after the events are handled, so a
// stop confirmed during this call ends the operation before its next unit
// rather than after it: one unit earlier, and never a unit of work the user
// has already refused.
class TWindowPump : public TSearchProgress {
 public:
  TWindowPump(QProgressBar* bar, QLabel* percent, TTagButton* pause, TTagButton* stop,
              const bool* quitRequested);
  void SetRange(int maximum) override;
  void SetPosition(int position) override {
    Pos_ = position;
    UnitDone_ = UnitTotal_ = 0;
  }
  // How far the unit at hand has got (a file's bytes done of its size):
  // the bar and the percentage move that part of the way from Position
  // towards Position + 1. SetPosition and SetRange start it again at 0.
  void SetUnitPart(int64_t done, int64_t total) {
    UnitDone_ = done;
    UnitTotal_ = total;
  }
  int Position() const override { return Pos_; }
  int Maximum() const override { return Max_; }
  void Pump() override;
  // Shows the position on the bar and the label now, then calls OnFlush.
  void Flush();
  // Called at the end of each Flush(), for texts that follow the
  // operation (the file at hand, the figures).
  std::function<void()> OnFlush;
  // Milliseconds between two rounds of event handling (tests use 0).
  void SetEventInterval(int ms) { EventInterval_ = ms; }

  // Folders (ending with '/') and files the last run could not read, in
  // the order met.
  void FolderUnreadable(const std::string& folder, int error) override {
    Unreadable.push_back(folder);
    UnreadableReasons.push_back({error});
  }
  void FileUnreadable(const std::string& path, int error) override {
    FolderUnreadable(path, error);
    ++UnreadableFiles;
  }
  // A picture the similar-pictures search could not decode.
  void PictureUnreadable(const std::string& path, TPictureError error) {
    Unreadable.push_back(path);
    UnreadableReasons.push_back({0, error});
    ++UnreadableFiles;
  }
  void ClearUnreadable() {
    Unreadable.clear();
    UnreadableReasons.clear();
    UnreadableFiles = 0;
  }
  std::vector<std::string> Unreadable;
  std::vector<TUnreadableReason> UnreadableReasons;  // of each, in the same order
  size_t UnreadableFiles = 0;                        // how many of them are files

  std::function<void(int step)> OnBeginStep;
  void BeginStep(int step) override;

  // While paused, the step's text on label reads as pausedFormat (a text
  // with one "%s" for the step's own) makes it.
  void ShowPausedIn(QLabel* label, std::function<QString()> pausedFormat) {
    StepLabel_ = label;
    PausedFormat_ = std::move(pausedFormat);
  }

  // The figures told by the running operation. Once a step tells bytes the
  // bar shows them (the share of BytesToRead done, in kByteBarMaximum
  // steps) instead of the position, and the percentage follows the bar;
  // the next step goes back to the position.
  //
  // Bytes the step finds it need not read (files ruled out by their first
  // block) count as done: BytesToRead stays what the step first planned,
  // and BytesDone, the bar and the percentage never go back and never
  // leap past what is known.
  static constexpr int kByteBarMaximum = 1 << 20;
  void FilesFound(int64_t count) override { Files_ = count; }
  void FoldersWalked(int64_t count) override { Folders_ = count; }
  void Bytes(int64_t done, int64_t toRead) override;
  int64_t Files() const { return Files_; }
  bool ByteBar() const { return ByteBar_; }
  int64_t BytesDone() const { return BytesDone_; }
  int64_t BytesToRead() const { return BytesToRead_; }
  // Of the whole run: folders the walk listed (-1: not told) and bytes of
  // content read by every step so far.
  int64_t Folders() const { return Folders_; }
  int64_t BytesReadInAll() const { return BytesBefore_ + ReadDone_; }
  // Forgets the figures (a new run, or none).
  void ClearFigures();

 private:
  QProgressBar* Bar_;
  QLabel* Percent_;
  TTagButton* Pause_;
  TTagButton* Stop_;
  const bool* QuitRequested_;
  // Bar steps per unit, so the bar can move within a unit.
  int Scale() const;

  int Max_ = 0;
  int Pos_ = 0;
  int64_t UnitDone_ = 0, UnitTotal_ = 0;
  int64_t Files_ = -1;  // -1: none told
  bool ByteBar_ = false;
  int64_t BytesDone_ = 0, BytesToRead_ = 0;
  int64_t Folders_ = -1;
  int64_t BytesBefore_ = 0;  // read by the steps before this one
  int64_t ReadDone_ = 0;     // read by this step (BytesDone_ also counts what was ruled out)
  int64_t Planned_ = 0;      // the step's first figure of bytes to read
  QLabel* StepLabel_ = nullptr;
  std::function<QString()> PausedFormat_;
  QString PausedShown_, PausedBase_;  // the paused text shown, and the step's
  void ShowPaused();
  void ShowUnpaused();
  QElapsedTimer SinceEvents_;
  QTimer PauseWake_;
  int EventInterval_ = 20;
};
