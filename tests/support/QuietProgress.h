#pragma once
// A progress that shows nothing and never stops, for runs of the core.
#include "search/SearchProgress.h"

class TQuietProgress : public TSearchProgress {
 public:
  void SetRange(int maximum) override { Max_ = maximum; }
  void SetPosition(int position) override { Pos_ = position; }
  int Position() const override { return Pos_; }
  int Maximum() const override { return Max_; }
  void Pump() override {}

 private:
  int Pos_ = 0, Max_ = 0;
};
