// Shared set-up of the model-table tests: a scratch run with an info file,
// helpers that write the commands into the keyword store as the card reader
// leaves them, a hand-filled material table, and the build sequence of the
// model build driver (arrays created with the driver's sizes, then the table
// passes in the driver's order).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "class_arrays.h"
#include "element_classes.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "keyword_positions.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "support/scratch_run.h"
#include "units.h"

// Runs the model-table passes on decks written straight into the keyword store, without a card
// reader. Helpers append commands and raise the counts; the build steps size arrays from those
// counts, and later from the results of earlier passes, before the next pass fills them. The steps
// build on each other and must run in the order of build_all. Tests and passes share the ig
// values, the named arrays, whose positions count from 1, and the result members at the end of the
// class.
class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("tables");
    start_scratch_run(folder_, 1 << 16);
    clear_keyword_store();
    file_ = add_input_file_name_("deck.k");
    // This array is global, so a value set by one test would reach the next; it is cleared here
    // and again in TearDown.
    std::fill(std::begin(number_of_state_variables_), std::end(number_of_state_variables_), 0);
    unit_open(kUnitInfo, (folder_ / "kestrom.info").string(), UnitMode::kWrite);
    ig(kLogFilesFlag) = 1;
    ig(kInputPhase) = 1;
  }
  void TearDown() override {
    unit_close(kUnitPartOut);
    std::fill(std::begin(number_of_state_variables_), std::end(number_of_state_variables_), 0);
    clear_keyword_store();
    end_scratch_run(folder_);
  }

 public:
  // ---- The keyword store -----------------------------------------------------------

  void store(int32_t kw, const std::vector<int32_t>& ints, const std::vector<double>& reals = {},
             const std::string& chars = "") {
    // An empty list appends nothing, so a keyword without reals or characters leaves those pools
    // alone.
    if (!ints.empty()) db_append(db_sub(slot::ip_ikey, kw), ints);
    if (!reals.empty()) db_append(db_sub(slot::ip_rkey, kw), reals);
    if (!chars.empty()) db_append(db_sub(slot::ip_ckey, kw), chars);
    // The length is kept per keyword, not per command, and the latest call overwrites it. Commands
    // of one keyword should therefore have equal lengths wherever a pass steps by this value.
    keyword_record_length(kPoolI, kw) = static_cast<int64_t>(ints.size());
    keyword_record_length(kPoolR, kw) = static_cast<int64_t>(reals.size());
    keyword_record_length(kPoolC, kw) = static_cast<int64_t>(chars.size());
    // The count goes up before it is used, so the first command of a keyword is recorded at 10 and
    // the second at 20.
    ++keyword_command_count(kw);
    add_keyword_position_record_(kw, file_, 10 * keyword_command_count(kw), 0);
  }
  static std::string padded(std::string_view text, size_t width) {
    std::string t(text);
    // This also cuts text longer than width, which keeps the character record at a fixed length.
    t.resize(width, ' ');
    return t;
  }

  void node(int32_t id, double x, double y, double z, double bc = 0.0, int32_t transform = 0) {
    // The transform number travels as the fifth real, not among the integers.
    store(kKeywordNode, {id}, {x, y, z, bc, static_cast<double>(transform)});
  }
  // A PART command: its ID list, material and EOS IDs, eight reals, title.
  void part(std::vector<int32_t> ids, int32_t material, int32_t eos = 0,
            std::array<double, 8> reals = {}, std::string_view title = "", int32_t transform = 0) {
    // The ID count leads, so the fields behind the list can be found whatever its length: part({2,
    // 1}, 1) stores 2, 2, 1, 1, 0, 0.
    std::vector<int32_t> ints = {static_cast<int32_t>(ids.size())};
    ints.insert(ints.end(), ids.begin(), ids.end());
    ints.insert(ints.end(), {material, eos, transform});
    store(kKeywordPart, ints, {reals.begin(), reals.end()}, padded(title, 160));
  }
  // A solid element command of class cls (node fields padded with 0).
  void element(int32_t cls, int32_t id, int32_t part_id, std::vector<int32_t> nodes) {
    std::vector<int32_t> ints = {id, part_id};
    // Short lists are filled up and long ones cut, so all commands of a class have equal length.
    nodes.resize(static_cast<size_t>(kClassRecordNodes[cls]), 0);
    ints.insert(ints.end(), nodes.begin(), nodes.end());
    store(kClassKeyword[cls], ints);
  }
  void shell(int32_t id, int32_t part_id, int32_t n1, int32_t n2, int32_t n3, int32_t n4) {
    // A triangle is written by giving n3 again as n4.
    store(kKeywordElementShell, {id, part_id, n1, n2, n3, n4});
  }
  void eos(int32_t id, int32_t type, std::vector<double> reals) {
    reals.resize(14, 0.0);
    store(kKeywordEos, {id, type}, reals);
  }
  // Materials by internal index: user ID, type, density, EOS ID (real 100).
  struct Material {
    int32_t id, type;
    double density;
    int32_t eos = 0;
  };
  void materials(const std::vector<Material>& list) {
    const int32_t n = static_cast<int32_t>(list.size());
    ig(kMaterialCount) = n;
    // The extra entry makes sure the arrays exist even for an empty list, which build_part_info
    // relies on.
    db_expand(slot::ip_mat_i2u, n + 1);
    db_expand(slot::ip_mat_type, n + 1);
    db_expand(slot::ip_mat_parm, 200LL * (n + 1));
    for (int32_t m = 1; m <= n; ++m) {
      db_at(slot::ip_mat_i2u, m) = list[m - 1].id;
      db_at(slot::ip_mat_type, m) = list[m - 1].type;
      // A material owns 200 reals: for the second one the density is at 201 and the EOS ID at 300.
      db_at(slot::ip_mat_parm, 200LL * (m - 1) + 1) = list[m - 1].density;
      db_at(slot::ip_mat_parm, 200LL * (m - 1) + 100) = list[m - 1].eos;
    }
  }
  // Include transformation 1: translation and ID offsets (node, element,
  // part, material, other).
  void transform(std::array<double, 3> translation, std::array<int32_t, 5> offsets) {
    const int32_t words[kIncludeTransformWords] = {offsets[0], offsets[1], offsets[2],
                                                   offsets[3], offsets[4], 0};
    // The record number is fixed at 1 while the state below is appended, so call this once per
    // test.
    set_include_transform_record_(1, words);
    // The nine values after the translation are an identity matrix, so the axes are neither turned
    // nor scaled.
    const std::vector<double> state = {
        translation[0], translation[1], translation[2], 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    db_append(slot::ip_transform_rdat, state);
  }

  // ---- Views of named arrays (taken afresh: creation may move a pool) -------------------

  static std::span<int32_t> ispan(slot::I s) { return db_view(s).span(); }
  static std::span<double> rspan(slot::R s) { return db_view(s).span(); }
  static std::span<char> cspan(slot::C s) { return db_view(s).span(); }
  static std::vector<int32_t> ints(slot::I s, int64_t n) {
    std::vector<int32_t> v;
    // Array entry 1 lands in v[0], so expected lists in the tests start with the first entry.
    for (int64_t j = 1; j <= n; ++j) v.push_back(db_at(s, j));
    return v;
  }

  // ---- The driver's sequence --------------------------------------------------------------

  void counts_from_directory() {
    // These are counts of commands as written. Order changes can move elements between classes, so
    // build_tables counts again.
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      ig(kSolidCountFirst + c - 1) = keyword_command_count(kClassKeyword[c]);
    ig(kShellCount) = keyword_command_count(kKeywordElementShell);
    ig(kNodeCount) = keyword_command_count(kKeywordNode);
  }
  // Element IDs, part order, node transforms, EOS table.
  void build_parts_first() {
    counts_from_directory();
    // Sets the largest element ID, which build_registration needs to size the ID tables.
    init_element_1_();
    count_parts_();
    // A deck without parts still gets arrays of one entry.
    const int32_t p = std::max(ig(kPartCount), 1);
    // The same scratch array goes to init_part_i2u_ here and to init_part_info_ later, so it must
    // not be reused in between.
    db_expand(slot::ip_scratch_1, p);
    db_expand(slot::ip_part_i2u, p);
    db_expand(slot::ip_part_matid, p);
    // Views are taken after the last db_expand, since creating an array may move the pool under an
    // older view.
    init_part_i2u_(ispan(slot::ip_part_i2u), ispan(slot::ip_scratch_1), ispan(slot::ip_part_matid));
    init_node_transform_();
    const int32_t n_eos = keyword_command_count(kKeywordEos);
    db_expand(slot::ip_eos_i2u, n_eos);
    db_expand(slot::ip_eos_type, n_eos);
    db_expand(slot::ip_eos_parm, 50LL * n_eos);
    init_eos_data_(ispan(slot::ip_eos_i2u), ispan(slot::ip_eos_type), rspan(slot::ip_eos_parm));
  }
  // Part information over the hand-filled material table.
  void build_part_info() {
    // No capacity means the test gave no materials; an empty table is made so that the views below
    // have arrays behind them.
    if (db_capacity(kPoolI, slot::ip_mat_i2u) == 0) materials({});
    const int32_t p = std::max(ig(kPartCount), 1);
    db_expand(slot::ip_part_eosid, p);
    db_expand(slot::ip_part_rdata, 1000LL * p);
    // The width matches the 160 characters that part() pads its title to.
    db_expand(slot::ip_part_title, 160LL * p);
    init_part_info_(rspan(slot::ip_mat_parm), ispan(slot::ip_part_i2u), ispan(slot::ip_scratch_1),
                    ispan(slot::ip_mat_i2u), ispan(slot::ip_eos_i2u), ispan(slot::ip_part_matid),
                    ispan(slot::ip_part_eosid), rspan(slot::ip_part_rdata),
                    cspan(slot::ip_part_title));
  }
  void build_nodes() {
    init_node_1_();
    // Both values are read after init_node_1_, which has to run first. Arrays by internal index
    // need one entry per node, those by user ID one per possible ID: nodes 1 and 500 take 2 and
    // 500 entries.
    const int32_t n = ig(kNodeCount), largest = ig(kLargestNodeId);
    db_expand(slot::ip_node_i2u, n);
    db_expand(slot::ip_node_bc, n);
    db_expand(slot::ip_node_u2i, largest);
    db_expand(slot::ip_node_u2k, largest);
    db_expand(slot::ip_node_coord, 3LL * n);
    init_node_2_(ispan(slot::ip_node_i2u), ispan(slot::ip_node_u2i), ispan(slot::ip_node_u2k),
                 ispan(slot::ip_node_bc), rspan(slot::ip_node_coord));
  }
  // An upper bound, since a triangle is counted with four corners: one hexl, one tetl and one
  // triangle reserve 16 pairs and fill 15. Only corners count, so an order change does not alter
  // it.
  int64_t corner_incidences() const {
    int64_t total = 0;
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      total += static_cast<int64_t>(kClassCorners[c]) * keyword_command_count(kClassKeyword[c]);
    return total + 4LL * keyword_command_count(kKeywordElementShell);
  }
  // Incidence, ID registration and, when asked, the order changes.
  void build_registration() {
    // The extra entry closes the run of the last node.
    const int32_t n = ig(kNodeCount);
    db_expand(slot::ip_node_ccon1, n + 1);
    db_expand(slot::ip_node_ccon2, 2 * corner_incidences());
    // The first two passes see only the pointer array; the pairs are written by the later two.
    // Solids go before shells in both rounds, and the order within a node's run depends on that.
    init_solid_1_(ispan(slot::ip_node_ccon1));
    init_shell_1_(ispan(slot::ip_node_ccon1));
    const int32_t largest = ig(kLargestElementId);
    db_expand(slot::ip_element_u2i, 3LL * largest);
    db_expand(slot::ip_element_u2k, 2LL * largest);
    init_solid_2_(ispan(slot::ip_node_ccon1), ispan(slot::ip_node_ccon2),
                  ispan(slot::ip_element_u2i), ispan(slot::ip_element_u2k));
    init_shell_2_(ispan(slot::ip_node_ccon1), ispan(slot::ip_node_ccon2),
                  ispan(slot::ip_element_u2i), ispan(slot::ip_element_u2k));
    // Order changes look elements up by ID, so they come after registration, and before the
    // recount that sizes the class arrays.
    const int32_t p_order = keyword_command_count(kKeywordChangePOrder);
    if (p_order > 0) init_solid_3_(ispan(slot::ip_element_u2i), p_order);
  }
  // Recount, per-class tables, shells, part lists and groups.
  void build_tables() {
    // Writes the nine class counts anew from the ID table. The loop below reads them, so sizing
    // the arrays earlier would use the counts from before the order changes.
    init_solid_4_(ispan(slot::ip_element_u2i), std::span<int32_t>(&ig(kSolidCountFirst), 9),
                  ig(kLargestElementId));
    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      const int32_t n = ig(kSolidCountFirst + c - 1);
      const ClassArrays& a = class_arrays(c);
      db_expand(a.i2u, n);
      db_expand(a.node, static_cast<int64_t>(kClassNodes[c]) * n);
      db_expand(a.pid, n);
      db_expand(a.lochis, n);
      db_expand(a.mass, n);
      db_expand(a.mscale, 2LL * n);
    }
    const int32_t shells = ig(kShellCount);
    db_expand(slot::ip_shell_i2u, shells);
    db_expand(slot::ip_shell_node, 4LL * shells);
    db_expand(slot::ip_shell_pid, shells);
    db_expand(slot::ip_shell_mass, shells);
    // Also hands back the history totals and largest_part_, which tests read after the build.
    init_solid_5_(ispan(slot::ip_element_u2i), ispan(slot::ip_element_u2k),
                  ispan(slot::ip_part_i2u), history_, largest_part_);
    init_shell_3_(ispan(slot::ip_node_ccon1), ispan(slot::ip_node_ccon2),
                  ispan(slot::ip_element_u2i), ispan(slot::ip_element_u2k),
                  ispan(slot::ip_shell_i2u), ispan(slot::ip_shell_node), ispan(slot::ip_shell_pid),
                  ispan(slot::ip_part_i2u));
    int64_t elements = shells;
    for (int32_t c = 1; c <= kSolidClassCount; ++c) elements += ig(kSolidCountFirst + c - 1);
    // Without elements the part lists are neither created nor filled.
    if (elements > 0) {
      // One pointer more than parts, so the last part's segment has an end; the list itself takes
      // two words per element.
      db_expand(slot::ip_part_eptr, ig(kPartCount) + 1);
      db_expand(slot::ip_part_elist, 2 * elements);
      init_part_element_list_(ispan(slot::ip_part_eptr), ispan(slot::ip_part_elist));
    }
    // The first call, with an empty view, only finds the number of groups per class. The table can
    // be sized once the largest of these is known, and the second call fills it.
    init_solid_6_({}, 1);
    int32_t most = 0;
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      most = std::max(most, ig(kSolidGroupFirst + c - 1));
    // Ten columns per row, and one row more than the largest group count for the end entries: two
    // groups give 30 words.
    db_expand(slot::ip_solid_group, 10LL * (most + 1));
    init_solid_6_(ispan(slot::ip_solid_group), 2);
  }
  void build_all() {
    build_parts_first();
    build_part_info();
    build_nodes();
    build_registration();
    build_tables();
  }

  std::string read_file(const std::string& name) const {
    // A file that cannot be opened yields an empty string, so a missing file shows up as text not
    // found.
    std::ifstream in(folder_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path folder_;
  int32_t file_ = 0;
  // History totals by solid class, at class number minus one.
  std::array<int64_t, 9> history_{};
  int32_t largest_part_ = 0;
};

using TablesDeathTest = TablesTest;
