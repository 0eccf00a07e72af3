#pragma once
// How a long operation reports progress and lets its caller breathe.
//
// An operation sets the bar's range when it begins and the position after
// each unit of work, then calls Pump(). Pump() may throw EMyStop (a
// confirmed stop) or never return (the program ends).

#include <stdexcept>

// Raised by a pump to unwind a stopped long operation.
class EMyStop : public std::runtime_error {
 public:
  EMyStop() : std::runtime_error("Stop") {}
};

class TProgress {
 public:
  virtual ~TProgress() = default;

  // Minimum is always 0; setting the range puts the position at 0.
  virtual void SetRange(int maximum) = 0;
  virtual void SetPosition(int position) = 0;
  virtual int Position() const = 0;
  virtual int Maximum() const = 0;
  virtual void Pump() = 0;
};
