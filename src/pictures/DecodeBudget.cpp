/*
 * Keeps the byte and holder counts under one mutex and lets threads sleep on one condition until
 * their bytes fit. A share is counted when constructed, may grow through Need, and is taken off by
 * its destructor, which wakes the sleepers.
 */
#include "pictures/DecodeBudget.h"

#include <algorithm>

TDecodeBudget::TShare::TShare(TDecodeBudget& budget, uint64_t bytes) : Budget_(budget) {
  std::unique_lock lock(budget.Mutex_);
  ++budget.Queued_;
  budget.Freed_.wait(lock, [&] { return budget.Holders_ == 0 || budget.Used_ + bytes <= budget.Bytes_; });
  --budget.Queued_;
  ++budget.Holders_;
  budget.Used_ += bytes;
  budget.Peak_ = std::max(budget.Peak_, budget.Used_);
  Held_ = bytes;
}

TDecodeBudget::TShare::~TShare() {
  {
    std::lock_guard lock(Budget_.Mutex_);
    --Budget_.Holders_;
    Budget_.Used_ -= Held_;
  }
  // All are woken, since they wait for different amounts and one alone might still not fit.
  Budget_.Freed_.notify_all();
}

void TDecodeBudget::TShare::Need(uint64_t bytes) {
  if (bytes == 0) return;
  TDecodeBudget& b = Budget_;
  std::unique_lock lock(b.Mutex_);
  // Counted before the test, so a lone holder finds 1 == 1 and does not wait.
  ++b.Waiting_;
  // Alone, or every holder waiting as this one does: it goes on.
  b.Freed_.wait(lock, [&] { return b.Used_ + bytes <= b.Bytes_ || b.Waiting_ == b.Holders_; });
  --b.Waiting_;
  b.Used_ += bytes;
  b.Peak_ = std::max(b.Peak_, b.Used_);
  Held_ += bytes;
}

uint64_t TDecodeBudget::Used() const {
  std::lock_guard lock(Mutex_);
  return Used_;
}

uint64_t TDecodeBudget::Peak() const {
  std::lock_guard lock(Mutex_);
  return Peak_;
}

unsigned TDecodeBudget::Waiting() const {
  std::lock_guard lock(Mutex_);
  return Waiting_ + Queued_;
}
