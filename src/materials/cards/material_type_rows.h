// Echo rows of the material types as tables: per row the slot, the label and
// how the value is written. Shared by the type steps of the later types.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "materials/cards/material_cards_internal.h"

enum class RowKind : uint8_t {
  kReal,        // the slot value
  kRounded,     // the slot value rounded to an integer (halves away from zero)
  kTruncated,   // the slot value with its fraction cut off
  kCurve,       // the user ID of the curve the slot named (kept for the echo)
  kFunction,    // the function ID the deck gave for the slot, under the second
                // label; else the value (the working value for slots 0..2)
  kFunctionId,  // the function ID the deck gave for the slot, 0 when none
  kDensity,     // the working values
  kYoung,
  kPoisson,
  kShear,
  kBulk,
};

struct TypeRow {
  int16_t slot;
  std::string_view label;
  RowKind kind = RowKind::kReal;
  std::string_view function_label = {};
};

// Rounding of the integer rows; values beyond the integer range saturate and
// a value that is not a number reads 0.
int32_t row_rounded(double x);
int32_t row_truncated(double x);

void echo_type_rows(const MaterialContext& m, std::initializer_list<TypeRow> rows);

// A type check that stops the run, naming the card and field of a slot.
void refuse_slot(const MaterialContext& m, int32_t slot, int32_t message);

// Slot = value when the slot is 0.
inline void default_for_zero(double* r, int32_t slot, double value) {
  if (r[slot] == 0.0) r[slot] = value;
}

// 1 per second in the model's units: the strain-rate factor of the model's
// unit system, 1 when the deck names none.
double rate_in_model_units();
// The value that stands for no limit.
double unlimited();
// Sets the switches brittle damage in use and stress-based crack direction.
void brittle_stress_cracks();
