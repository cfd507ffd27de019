// The working state of one evaluation of a function slot, shared by the
// evaluator and the built-in operations.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "input/expressions/expr_internal.h"

namespace expr {

struct Machine {
  int32_t slot = 0;
  int32_t aux = 0;
  int32_t expected = 0;          // values expected from a Python call
  bool function_record = false;  // the slot is a *FUNCTION record with cache words
  bool finished = false;         // a table text cell ended the evaluation
  std::span<double> result;
  // Positions 1..100 (entry 0 unused).
  std::array<int32_t, kSlotPositions + 1> type;
  std::array<double, kSlotPositions + 1> value;

  void set(int32_t p, double v) {
    value[p] = v;
    type[p] = kNumber;
  }
  void clear(int32_t p) {
    value[p] = 0.0;
    type[p] = 0;
  }
};

// Runs one operation record; returns true when the operation cleared its
// operands itself (the machine then does not clear f1 and f2).
bool run_operation(Machine& m, const int32_t* record);

// Built-in families; each returns false when the code is not its own.
bool run_math_builtin(Machine& m, const int32_t* record);
bool run_matrix_builtin(Machine& m, const int32_t* record);
bool run_lookup_builtin(Machine& m, const int32_t* record);

// Seeds the generator of rnd and discards its first 100 draws.
void seed_random_generator(int32_t seed);
// The next n values of the run's uniform generator in single precision (the
// values uniform_random_float_ would return), drawn under one lock.
void draw_uniform_floats(float* values, int64_t n);

// Values of the positions lo..hi holding a value (type > 2999), in order, at
// most 20 (more stop the run); cleared when `clear` is set.
int32_t gather(Machine& m, int32_t lo, int32_t hi, double* values, bool clear);

// Relaxed store into a word of iglobal_ or a pool integer that another
// thread may read.
inline void publish(int32_t& word, int32_t value) {
  std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}

// Reports the value count and rows of an evaluation in the calling thread's
// words (one look-up of the thread's cells for both).
inline void publish_result(int32_t count, int32_t rows) {
  static_assert(kResultRows == kResultCount + 1);
  int32_t* words = &evaluator_word(kResultCount);
  publish(words[0], count);
  publish(words[1], rows);
}

// Curve and function records (ten integers and ten reals per record).
inline constexpr int kRecordWords = 10;
inline constexpr int kRecordUserId = 1;
inline constexpr int kRecordFirstPair = 2;
inline constexpr int kRecordLastPair = 3;
inline constexpr int kRecordKind = 4;    // 1 tabulated, else the dependency level
inline constexpr int kRecordSwitch = 7;  // 0 plain, 1 integrate once, 2 twice
inline constexpr int kRecordLastValue = 2;
inline constexpr int kRecordRate = 4;
inline constexpr int kRecordTime = 6;
inline constexpr int32_t kTabulated = 1;

int32_t& record_word(int32_t record, int word);
double& record_real(int32_t record, int word);
// True when `record` exists in the curve store and is an expression function
// (not a tabulated curve, not the scratch slot).
bool is_function_record(int32_t record);
// Value of curve or function record c at x: interpolation in the pairs of a
// tabulated curve (nothing is written), evaluation of a function.
double curve_value(int32_t c, double x);

}  // namespace expr
