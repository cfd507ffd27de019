// Shared set-up of the curve, table, map and path tests: a fresh database
// with a parameter store and an output folder per test, and helpers that
// fill the keyword store as the card reader does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "curves.h"
#include "database.h"
#include "deck_expressions.h"
#include "expressions.h"
#include "file_names.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "keyword_positions.h"
#include "messages.h"
#include "python_engine.h"
#include "support/scratch_run.h"
#include "units.h"
#include "units_system.h"

inline constexpr int32_t kKwCurve = 23;
inline constexpr int32_t kKwPath = 62;
inline constexpr int32_t kKwFunction = 76;
inline constexpr int32_t kKwOutputUser = 141;
inline constexpr int32_t kKwTable = 145;
inline constexpr int32_t kKwMap = 149;
inline constexpr int32_t kEndI = -14378;
inline constexpr double kEndR = -1.0e20;

// A *FUNCTION as its command gives it.
struct FunctionCard {
  int32_t id = 0;
  std::string expression;
  std::string title;
  int32_t integration = 0;  // evaluation switch
  int32_t abscissa = 0;     // quantity codes
  int32_t ordinate = 0;
  int32_t unit_system = 0;
  double v0 = 0.0, r0 = 0.0;
};

class CurveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("curves");
    start_scratch_run(folder_, 1 << 16);
    clear_keyword_counts_();
    clear_keyword_positions_();
    scope_data_ = {};
    python_engine_reset_registry_();
    create_parameter_store();
    unit_system_scale_factors_();
    unit_open(kUnitInfo, (folder_ / "kestrom.info").string(), UnitMode::kWrite);
    ig(kModelBuildPhase) = 1;
    ig(kTableLookupContext) = 0;  // the deck merge has ended
    rg(kTerminationTime) = 1.0;
  }
  void TearDown() override {
    clear_keyword_counts_();
    clear_keyword_positions_();
    end_scratch_run(folder_);
  }
  static void create_parameter_store() {
    constexpr int32_t n = 16;
    db_expand(slot::ip_parm_size, n);
    db_expand(slot::ip_parm_nrow, n);
    db_expand(slot::ip_parm_unit, 2 * n);
    db_expand(slot::ip_parm_scope, 2 * n);
    db_expand(slot::ip_parm_used, n);
    db_expand(slot::ip_parm_type, n);
    db_expand(slot::ip_parm_name, kParameterNameWidth * n);
    db_expand(slot::ip_parm_value, kParameterValueSlots * n);
    db_expand(slot::ip_parm_unit_sf, n);
    ig(kParameterCount) = 0;
  }

  // ---- The keyword store, command by command ----------------------------------------

  static void store(int32_t kw, std::vector<int32_t> ints, std::vector<double> reals,
                    std::string chars, int32_t conceal = 0) {
    if (!ints.empty()) db_append(db_sub(slot::ip_ikey, kw), ints);
    if (!reals.empty()) db_append(db_sub(slot::ip_rkey, kw), reals);
    if (!chars.empty()) db_append(db_sub(slot::ip_ckey, kw), chars);
    ++keyword_command_count(kw);
    add_keyword_position_record_(kw, 1, 10 * keyword_command_count(kw), conceal);
  }
  static std::string padded(std::string_view text, size_t width) {
    std::string t(text);
    t.resize(width, ' ');
    return t;
  }

  // *CURVE: ID, scale factors, quantity codes, pairs.
  static void add_curve(int32_t id, std::vector<std::pair<double, double>> pairs,
                        std::string_view title = "", double sx = 0.0, double sy = 0.0,
                        int32_t xq = 0, int32_t yq = 0, int32_t conceal = 0) {
    std::vector<double> reals = {sx, sy};
    for (auto [x, y] : pairs) reals.insert(reals.end(), {x, y});
    reals.push_back(kEndR);
    store(kKwCurve, {id, xq, yq, 0, kEndI}, reals, padded(title, 160) + "*", conceal);
  }

  // *FUNCTION: the operand values as the card reader captures them.
  static void add_function(const FunctionCard& f, int32_t conceal = 0) {
    std::string expression = padded(f.expression, 160);
    std::array<double, 100> values{};
    function_operand_values_(std::span<const char>(expression.data(), expression.size()), 0,
                             values);
    std::vector<double> reals = {f.v0, f.r0};
    reals.insert(reals.end(), values.begin(), values.end());
    store(kKwFunction, {f.id, f.integration, f.abscissa, f.ordinate, f.unit_system, 1, 0}, reals,
          padded(f.title, 160) + expression, conceal);
  }

  // ---- Reading back ------------------------------------------------------------------

  static int32_t& word(int32_t record, int w) {
    return db_at(slot::ip_lc_idat, 10LL * (record - 1) + w);
  }
  static double& real(int32_t record, int w) {
    return db_at(slot::ip_lc_rdat, 10LL * (record - 1) + w);
  }
  static std::vector<std::pair<double, double>> pairs(int32_t record) {
    std::vector<std::pair<double, double>> out;
    for (int32_t k = word(record, 2); k <= word(record, 3); ++k)
      out.emplace_back(db_at(slot::ip_lc_val, 2LL * k - 1), db_at(slot::ip_lc_val, 2LL * k));
    return out;
  }
  static double value(int32_t record, double x) {
    double v = 0.0;
    load_curve_(record, x, v);
    return v;
  }

  std::string read_file(const std::string& name) const {
    std::ifstream in(folder_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool file_exists(const std::string& name) const {
    return std::filesystem::exists(folder_ / name);
  }
  std::string info() const {
    unit_flush(kUnitInfo);
    return read_file("kestrom.info");
  }

  std::filesystem::path folder_;
};
