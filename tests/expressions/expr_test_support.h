// Shared set-up of the expression tests: a fresh database with a parameter
// store, global records, and helpers that compile a text into a slot,
// evaluate it and read its records.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "expressions.h"
#include "file_names.h"
#include "globals.h"
#include "input_lines.h"
#include "messages.h"
#include "model_queries.h"
#include "python_engine.h"
#include "support/scratch_run.h"
#include "units.h"

using Record = std::array<int32_t, kOperationWords>;

struct Compiled {
  int32_t level = 0;
  std::array<int32_t, kStateArgumentFlags> flags{};
  std::string text;  // the text after compilation (IDs may be rewritten)
};

class ExpressionTest : public ::testing::Test {
 protected:
  static constexpr int32_t kParameterCapacity = 64;

  void SetUp() override {
    folder_ = make_test_folder("expr");
    start_scratch_run(folder_, 1 << 16);
    scope_data_ = {};
    python_engine_reset_registry_();
    create_parameter_store();
    unit_open(kUnitInfo, (folder_ / "kestrom.info").string(), UnitMode::kWrite);
    // Messages name the command being read; here a parameter definition.
    error_code_(kMessageKeywordParameter, 0, 0, 0);
  }
  void TearDown() override { end_scratch_run(folder_); }

  static void create_parameter_store() {
    const int32_t n = kParameterCapacity;
    db_expand(slot::ip_parm_size, n);
    db_expand(slot::ip_parm_nrow, n);
    db_expand(slot::ip_parm_unit, 2 * n);
    db_expand(slot::ip_parm_scope, 2 * n);
    db_expand(slot::ip_parm_used, n);
    db_expand(slot::ip_parm_type, n);
    db_expand(slot::ip_parm_name, kParameterNameWidth * n);
    db_expand(slot::ip_parm_value, kParameterValueSlots * n);
    ig(kParameterCount) = 0;
  }

  // Appends a parameter (values row by row) and returns its index.
  static int32_t define(std::string_view name, std::vector<double> values, int32_t rows = 1,
                        int32_t scope = 0, int32_t quantity = 0, int32_t system = 0) {
    const int32_t i = ++ig(kParameterCount);
    for (size_t k = 0; k < name.size(); ++k)
      db_at(slot::ip_parm_name, kParameterNameWidth * (i - 1) + 1 + static_cast<int64_t>(k)) =
          static_cast<unsigned char>(name[k]);
    for (size_t k = 0; k < values.size(); ++k)
      db_at(slot::ip_parm_value, kParameterValueSlots * (i - 1) + 1 + static_cast<int64_t>(k)) =
          values[k];
    db_at(slot::ip_parm_size, i) = static_cast<int32_t>(values.size());
    db_at(slot::ip_parm_nrow, i) = rows;
    db_at(slot::ip_parm_scope, 2 * i - 1) = scope;
    db_at(slot::ip_parm_unit, 2 * i - 1) = quantity;
    db_at(slot::ip_parm_unit, 2 * i) = system;
    return i;
  }

  // Compiles the text (blank-padded to `width` columns) into a slot.
  static Compiled compile(std::string_view text, int32_t slot = 1, int32_t static_curves = 0,
                          int32_t transform = 0, int32_t apply_offsets = 0, int32_t width = 160) {
    Compiled c;
    c.text = std::string(text);
    c.text.resize(static_cast<size_t>(width), ' ');
    init_function_stack_(slot, std::span<char>(c.text.data(), c.text.size()), 1,
                         static_cast<int32_t>(text.size()), c.level, c.flags, static_curves,
                         transform, apply_offsets);
    return c;
  }

  // All values of an evaluation of the slot.
  static std::vector<double> evaluate(int32_t slot = 1, int32_t cache_mode = 0) {
    std::array<double, kSlotPositions> result{};
    function_evaluate_(slot, result, 0, 0, cache_mode, 1);
    const int32_t n = std::min(ig(kResultCount), kSlotPositions);
    return {result.begin(), result.begin() + n};
  }
  // The value of a scalar expression.
  static double value_of(std::string_view text) {
    compile(text);
    const std::vector<double> v = evaluate();
    EXPECT_EQ(v.size(), 1u) << text;
    return v.empty() ? 0.0 / 0.0 : v[0];
  }
  // The integers of a list-mode evaluation, up to the first 0.
  static std::vector<int32_t> list_of(std::string_view text) {
    compile(text);
    std::array<double, 64> result{};
    function_evaluate_(1, result, 1, 0, 2, 1);
    std::vector<int32_t> out;
    for (size_t k = 0; k < 2 * result.size(); ++k) {
      int32_t v = 0;
      std::memcpy(&v, reinterpret_cast<const char*>(result.data()) + 4 * k, sizeof v);
      if (v == 0) break;
      out.push_back(v);
    }
    return out;
  }

  static std::vector<Record> records(int32_t slot = 1) {
    std::vector<Record> out;
    const int32_t n = db_at(slot::ip_function_length, slot);
    for (int32_t k = 0; k < n; ++k) {
      Record r{};
      for (int32_t w = 0; w < kOperationWords; ++w)
        r[w] = db_at(slot::ip_function_oper,
                     kSlotOperationWords * (slot - 1) + kOperationWords * k + w + 1);
      out.push_back(r);
    }
    return out;
  }
  // Type codes of the slot's positions up to the last non-empty one.
  static std::vector<int32_t> types(int32_t slot = 1) {
    std::vector<int32_t> out;
    for (int32_t p = 1; p <= kSlotPositions; ++p)
      out.push_back(db_at(slot::ip_function_type, kSlotPositions * (slot - 1) + p));
    while (!out.empty() && out.back() == 0) out.pop_back();
    return out;
  }
  static double position_value(int32_t p, int32_t slot = 1) {
    return db_at(slot::ip_function_rval, kSlotPositions * (slot - 1) + p);
  }

  std::filesystem::path folder_;
};
