#include "search/SearchProgress.h"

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
