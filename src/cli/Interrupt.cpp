/*
 * Two flags link the SIGINT handler to the running program: the first signal only sets one for
 * StopRequested to report, a later one ends the process from inside the handler.
 */
#include "cli/Interrupt.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gStopRequested = 0;
volatile std::sig_atomic_t gProgressLineShown = 0;

// Only async-signal-safe calls here.
void OnInterrupt(int) {
  if (!gStopRequested) {
    gStopRequested = 1;
    return;
  }
  static const char kClearLine[] = "\r\033[K";
  static const char kMessage[] = "quillmere-find: stopped at once\n";
  if (gProgressLineShown && ::write(STDERR_FILENO, kClearLine, sizeof kClearLine - 1) < 0) {
  }
  if (::write(STDERR_FILENO, kMessage, sizeof kMessage - 1) < 0) {
  }
  ::_exit(130);
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets a read or write that the first Ctrl-C interrupts carry on instead of failing
  // with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool StopRequested() { return gStopRequested != 0; }

void SetProgressLineShown(bool shown) { gProgressLineShown = shown ? 1 : 0; }
