/*
 * Supplies the pump timer's clock, replaceable for tests, and turns byte counts into a smoothed
 * estimate of seconds left.
 */
#include "search/SearchProgress.h"

#include <algorithm>
#include <cmath>
#include <time.h>

namespace {
TPumpClock gPumpClock = nullptr;
}

void SetPumpClockForTesting(TPumpClock clock) { gPumpClock = clock; }

int64_t TPumpTimer::NowMs() {
  if (gPumpClock) return gPumpClock();
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t TTimeLeft::Update(int64_t nowMs, int64_t done, int64_t toRead) {
  if (!Started_) {
    Started_ = true;
    StartMs_ = SampleMs_ = nowMs;
    SampleDone_ = done;
    return -1;
  }
  // Calls closer together than this reuse the last rate, and the divisor below is never zero.
  if (nowMs - SampleMs_ >= kSampleMs) {
    const double rate = double(done - SampleDone_) / double(nowMs - SampleMs_);
    // The first sample stands alone; later ones weigh a third.
    Rate_ = Rate_ > 0 ? Rate_ + (rate - Rate_) / 3 : rate;
    SampleMs_ = nowMs;
    SampleDone_ = done;
  }
  if (nowMs - StartMs_ < kMinElapsedMs || toRead <= 0 || done < toRead / 100 || Rate_ <= 0) return -1;
  if (done >= toRead) return 0;
  // With 50000000 bytes left at 10000 per millisecond this gives 5; the minimum of 1 keeps 0 for a
  // finished step.
  return std::max<int64_t>(1, std::llround(double(toRead - done) / Rate_ / 1000));
}
