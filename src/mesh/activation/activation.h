// Element activation ("ACTIVATE_ELEMENT"): the activation records and the
// per-cycle switching of solid elements on and off.
//
// Record r occupies integers 6r-5..6r of ip_activate_idata and reals
// 3r-2..3r of ip_activate_rdata (the words below, 1-based within the record).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace activation {

inline constexpr int64_t kIntWords = 6;
inline constexpr int64_t kRealWords = 3;
// Integer words.
inline constexpr int64_t kElement = 1;
inline constexpr int64_t kClass = 2;
inline constexpr int64_t kState = 3;  // 0 initial or eroded off, 1 on, 2 off in flag mode later
inline constexpr int64_t kOnFunction = 4;
inline constexpr int64_t kOffFunction = 5;
inline constexpr int64_t kFlagOff = 6;  // 1 while switched off in flag mode
// Real words.
inline constexpr int64_t kOnTime = 1;
inline constexpr int64_t kOffTime = 2;
inline constexpr int64_t kXi = 3;

inline constexpr double kNever = 1e20;
inline constexpr int32_t kKeyword = 46;

// Requests of the switching step.
inline constexpr int32_t kNoRequest = 0;
inline constexpr int32_t kOff = 1;
inline constexpr int32_t kOn = 2;

// The request of one record from its off indicator o, its state, whether the
// step runs at the start time and the three criteria (evaluated lazily: each
// callback is called at most once, and only when the decision needs it).
template <class A, class D, class N>
int32_t decide(int32_t o, int32_t state, bool at_start, A&& reached_on, D&& reached_off,
               N&& not_on_at_start) {
  auto from_criteria = [&] {
    if (!reached_on()) return kOff;
    return reached_off() ? kOff : kOn;
  };
  if (at_start && not_on_at_start()) return state != 0 ? kOff : from_criteria();
  if (o == 1) return state == 0 ? from_criteria() : kOff;
  if (o == 0) return reached_off() ? kOff : kOn;
  return kNoRequest;
}

// The report line of n switches at time t: "Activating n element(s) at time"
// with the time at 17 significant digits, or "Deactivating ..." with the time
// in the form 0.12345E-02; cut at 160 characters.
std::string switch_text(bool on, int32_t n, double t);

}  // namespace activation

// The switching step over the records; upload is set to 1 when a switch-on
// changed reference deformation gradients that the GPU element module holds.
void activate_element_1_(std::span<int32_t> idata, std::span<double> rdata,
                         std::span<double> part_rdata, int32_t& upload);
// Flag-mode stress scaling: mode 1 multiplies by xi, any other mode divides.
void activate_element_scale_1_(std::span<const int32_t> idata, std::span<const double> rdata,
                               int32_t mode);
// Flag-mode failure marking: mode 1 marks, mode 2 unmarks, others nothing.
void activate_element_set_fail_flag_1_(std::span<const int32_t> idata,
                                       std::span<const double> rdata, int32_t mode);

// Hand-over of erosion-mode switch-offs to the Eulerian gas: one element, and
// the finish after the records of a step in which at least one was handed.
void activate_element_gas_hand_over_(int32_t element, int32_t cls, int32_t part);
void activate_element_gas_finish_();
// The detonation points still waiting for their part that start at the
// current time (by their start function, or at their detonation time) light
// the released cells along paths from the point, at speed real 6 of their
// record when `flag` is 1, else real 7; each starts once.
void activate_element_cfd_detonation_path_(int32_t* idata, float* rdata, int32_t* idet, float* rdet,
                                           float* tdet, float* eta, int32_t* block, int32_t flag);
