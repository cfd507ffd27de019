// Per-slot minima and maxima of a fixed number of quantities, gathered per
// thread and merged. Ties between 0 and -0 resolve by sign (minimum -0,
// maximum +0) and NaN never enters, so the result does not depend on the
// order of the values or on the thread count.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

class SlotExtremes {
 public:
  SlotExtremes(int32_t slots, int32_t width)
      : slots_(slots > 0 ? slots : 0),
        width_(width),
        lo_(static_cast<size_t>(slots_) * width, 1.0e20f),
        hi_(static_cast<size_t>(slots_) * width, -1.0e20f) {}

  void fold(int32_t slot, int32_t k, float v) {
    if (slot < 0 || slot >= slots_) return;
    const size_t i = static_cast<size_t>(slot) * width_ + k;
    lower(lo_[i], v);
    raise(hi_[i], v);
  }
  void merge(const SlotExtremes& other) {
    for (size_t i = 0; i < lo_.size(); ++i) {
      lower(lo_[i], other.lo_[i]);
      raise(hi_[i], other.hi_[i]);
    }
  }
  // A class without live elements reports 0 for every extreme.
  void zero() {
    std::fill(lo_.begin(), lo_.end(), 0.0f);
    std::fill(hi_.begin(), hi_.end(), 0.0f);
  }
  float& lo(int32_t slot, int32_t k) { return lo_[static_cast<size_t>(slot) * width_ + k]; }
  float& hi(int32_t slot, int32_t k) { return hi_[static_cast<size_t>(slot) * width_ + k]; }
  int32_t slots() const { return slots_; }

 private:
  static void lower(float& lo, float v) {
    if (v < lo || (v == lo && std::signbit(v) && !std::signbit(lo))) lo = v;
  }
  static void raise(float& hi, float v) {
    if (v > hi || (v == hi && !std::signbit(v) && std::signbit(hi))) hi = v;
  }
  int32_t slots_;
  int32_t width_;
  std::vector<float> lo_, hi_;
};
