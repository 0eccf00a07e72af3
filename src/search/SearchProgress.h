#pragma once
// What a search tells its caller beyond the bar and the pump: its steps,
// what it could not read, and the figures beside the bar.

#include <cstdint>
#include <string>

#include "diverse/Progress.h"

class TSearchProgress : public TProgress {
 public:
  // Step 1 to 4 of a search is starting (the caller shows its label).
  virtual void BeginStep(int step) {}
  // The walk could not list folder (ending with '/'; errno in error), or
  // had to stop listing it midway: the search did not see all it holds.
  virtual void FolderUnreadable(const std::string& folder, int error) {}
  // A candidate file (full path) could not be opened or read (errno in
  // error): it may have duplicates the search cannot tell. A file that is
  // merely gone or changed since the walk saw it is not reported.
  // Caller's thread, like every call here.
  virtual void FileUnreadable(const std::string& path, int error) {}

  // Figures beside the bar, told just before a pump call (caller's thread).
  // The walk: files taken so far.
  virtual void FilesFound(int64_t count) {}
  // The walk has ended: the folders it listed, each counted once (told
  // once, after the last FilesFound).
  virtual void FoldersWalked(int64_t count) {}
  // Step 2: bytes of content read so far, of the bytes the step expects to
  // read in all (first blocks, then the files compared in step). toRead
  // only shrinks as files turn out unique; done reaches it at the end.
  virtual void Bytes(int64_t done, int64_t toRead) {}
};

// The bar's state kept in memory, for front ends that draw it themselves.
class TPlainProgress : public TSearchProgress {
 public:
  void SetRange(int maximum) override { Max_ = maximum; Pos_ = 0; }
  void SetPosition(int position) override { Pos_ = position; }
  int Position() const override { return Pos_; }
  int Maximum() const override { return Max_; }
  void Pump() override {}

  // Whole percent done, as the percentage label shows it.
  int Percent() const { return Max_ ? int(int64_t(Pos_) * 100 / Max_) : 0; }

 private:
  int Max_ = 0;
  int Pos_ = 0;
};

// Keeps the pump coming while a step works through units that call none of
// their own (entries not taken, slices of a block, files that need no
// read): Tick() after each unit pumps once kIntervalMs have passed since
// the last pump made through this object. Caller's thread only.
class TPumpTimer {
 public:
  static constexpr int64_t kIntervalMs = 10;

  explicit TPumpTimer(TSearchProgress& progress) : Progress_(progress), LastMs_(NowMs()) {}

  void Tick() {
    if (NowMs() - LastMs_ >= kIntervalMs) Pump();
  }
  // For units of a few nanoseconds (a comparison in a sort): reads the
  // clock once every 1024 calls.
  void TickSometimes() {
    if ((++Count_ & 1023) == 0) Tick();
  }
  // A pump call the step makes anyway; the interval starts again.
  void Pump() {
    if (Bytes_) TellBytes();
    Progress_.Pump();
    LastMs_ = NowMs();
  }
  // While set, every pump first tells progress these figures (Bytes()).
  struct TByteCount {
    int64_t Done = 0;
    int64_t ToRead = 0;
  };
  void CountBytes(const TByteCount* bytes) { Bytes_ = bytes; }
  // Tells the figures now, when they changed since last told.
  void TellBytes() {
    if (Bytes_->Done == Told_.Done && Bytes_->ToRead == Told_.ToRead) return;
    Told_ = *Bytes_;
    Progress_.Bytes(Told_.Done, Told_.ToRead);
  }
  TSearchProgress& Progress() { return Progress_; }

  // Milliseconds of a coarse monotonic clock (cheap to read).
  static int64_t NowMs();

 private:
  TSearchProgress& Progress_;
  int64_t LastMs_;
  uint32_t Count_ = 0;
  const TByteCount* Bytes_ = nullptr;
  TByteCount Told_{-1, -1};
};

// The time a step has left, from its rate of bytes read, smoothed so that
// the figure does not jump with every burst of the disk. No estimate until
// the step has read for kMinElapsedMs and at least a hundredth of its bytes.
class TTimeLeft {
 public:
  static constexpr int64_t kMinElapsedMs = 2000;
  static constexpr int64_t kSampleMs = 500;

  // Forgets the step measured so far.
  void Reset() { *this = TTimeLeft(); }
  // Takes the figures at nowMs (milliseconds of any monotonic clock);
  // returns the seconds left, or -1 while there is no meaningful estimate.
  int64_t Update(int64_t nowMs, int64_t done, int64_t toRead);

 private:
  bool Started_ = false;
  int64_t StartMs_ = 0, SampleMs_ = 0, SampleDone_ = 0;
  double Rate_ = 0;  // bytes per millisecond, smoothed
};

// Test seam: the clock TPumpTimer reads, in milliseconds; nullptr restores
// the system's.
using TPumpClock = int64_t (*)();
void SetPumpClockForTesting(TPumpClock clock);
