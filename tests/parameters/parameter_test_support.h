// Set-up of the parameter tests: the deck reader's fixture with a parameter
// store (parameter 1 "seed", as the start-up leaves it), decks merged and
// read as the start-up does, and the store read back.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "database.h"
#include "deck_expressions.h"
#include "expressions.h"
#include "functions_entry.h"
#include "globals.h"
#include "input/reader_test_support.h"
#include "parameters.h"

// One parameter of the store as the tests compare it.
struct StoredParameter {
  std::string name;
  std::vector<double> values;  // elements 1..size
  int32_t size = 0, rows = 0, type = 0;
  int32_t quantity = 0, unit_system = 0;
  double factor = 0.0;
  int32_t scope = 0, file = 0, line = 0, used = 0;
  std::string description;  // without trailing blanks
};

class ParameterTest : public ReaderTest {
 protected:
  // A small store; the definitions make it grow when a deck needs more.
  static constexpr int32_t kTestCapacity = 16;

  void SetUp() override {
    ReaderTest::SetUp();
    db_expand(slot::ip_parm_size, kTestCapacity);
    db_expand(slot::ip_parm_nrow, kTestCapacity);
    db_expand(slot::ip_parm_type, kTestCapacity);
    db_expand(slot::ip_parm_file, kTestCapacity);
    db_expand(slot::ip_parm_line, kTestCapacity);
    db_expand(slot::ip_parm_used, kTestCapacity);
    db_expand(slot::ip_parm_unit, 2 * kTestCapacity);
    db_expand(slot::ip_parm_scope, 2 * kTestCapacity);
    db_expand(slot::ip_parm_name, kParameterNameWidth * kTestCapacity);
    db_expand(slot::ip_parm_value, kParameterValueSlots * kTestCapacity);
    db_expand(slot::ip_parm_unit_sf, kTestCapacity);
    db_expand(slot::ip_parm_cname, kParameterDescriptionWidth * kTestCapacity);
    db_expand(slot::ip_file_tree, 200);
    define_variable2_b_("seed", 1.0);
    db_at(slot::ip_parm_size, 1) = 1;
    db_at(slot::ip_parm_nrow, 1) = 1;
    unit_open(kUnitAttention, (folder_ / "kestrom.att").string(), UnitMode::kWrite);
  }
  void TearDown() override {
    unit_close(kUnitAttention);
    ReaderTest::TearDown();
  }

  // Merges and reads the files as the start-up does: the command reader
  // starts once the merge has ended.
  void read_deck(const std::vector<std::string>& names) {
    merge(names);
    ig(kTableLookupContext) = 0;
    read_keyword_();
  }
  void read_deck_text(const std::string& text) {
    write_file("deck.k", text);
    read_deck({"deck.k"});
  }

  static int32_t parameter_count() { return ig(kParameterCount); }

  static StoredParameter parameter(int32_t i) {
    StoredParameter p;
    p.name = parameter_name_(i);
    p.size = db_at(slot::ip_parm_size, i);
    p.rows = db_at(slot::ip_parm_nrow, i);
    p.type = db_at(slot::ip_parm_type, i);
    for (int32_t k = 1; k <= std::min(std::max(p.size, 1), kParameterValueSlots); ++k)
      p.values.push_back(db_at(slot::ip_parm_value, 20LL * (i - 1) + k));
    p.quantity = db_at(slot::ip_parm_unit, 2LL * i - 1);
    p.unit_system = db_at(slot::ip_parm_unit, 2LL * i);
    p.factor = db_at(slot::ip_parm_unit_sf, i);
    p.scope = db_at(slot::ip_parm_scope, 2LL * i - 1);
    p.file = db_at(slot::ip_parm_file, i);
    p.line = db_at(slot::ip_parm_line, i);
    p.used = db_at(slot::ip_parm_used, i);
    std::array<char, kParameterDescriptionWidth> d;
    get_parameter_description_(i, d);
    p.description = trimmed(std::string_view(d.data(), d.size()));
    return p;
  }

  // Index of the first parameter of that name and scope (any scope: -1).
  static int32_t find(const std::string& name, int32_t scope = -1) {
    for (int32_t i = 1; i <= parameter_count(); ++i)
      if (parameter_name_(i) == name && (scope < 0 || parameter(i).scope == scope)) return i;
    return 0;
  }

  std::vector<std::string> attention_lines() const {
    unit_flush(kUnitAttention);
    return file_lines("kestrom.att");
  }

  // The lines of the info file from a heading up to the next heading.
  std::vector<std::string> info_section(const std::string& heading) const {
    const std::vector<std::string> info = info_lines();
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : info) {
      if (line == heading) {
        inside = true;
      } else if (inside && !line.empty() && line[0] == '[') {
        break;
      }
      if (inside) section.push_back(trimmed(line));
    }
    return section;
  }
};
