#pragma once
// A box as the status bar sees it, with every answer set by the test.

#include <stdexcept>

#include "BoxStatus.h"

struct FakeStatusSource : TBoxStatusSource {
  bool IsStarting = false;
  TChannelKind Kind = ckTV;
  bool HasPlayer = true;
  TVLCStats Stats;
  TDateTime Now = 0;
  bool Throws = false;

  bool Starting() const override { return IsStarting; }
  TChannelKind CurrentChannelKind() const override {
    if (Throws) throw std::runtime_error("box gone");
    return Kind;
  }
  bool ReadStats(TVLCStats& Out) const override {
    if (Throws) throw std::runtime_error("box gone");
    if (!HasPlayer) return false;
    CopyStats(Stats, Out);
    return true;
  }
  TDateTime BoxNow() const override {
    if (Throws) throw std::runtime_error("box gone");
    return Now;
  }
};
