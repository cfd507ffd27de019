// Restart states given with the deck: binary state files of "INCLUDE_BINARY"
// (written here by the test, record by record, in the file layout) and
// "INITIAL_STATE" records, read into a model built in-process; the gatherer
// of the element state file; the polar decomposition of a restored F.
#include "output/restart/restart_state_read.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "fortbin.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "numerics.h"
#include "output/restart/check_value.h"
#include "output_entry.h"
#include "support/scratch_run.h"
#include "units_system.h"

namespace {

// ---- State files as the layout describes them ---------------------------------------

// Length-marked records; a saved file ends with the end record (1999 and
// the check value of the data of every record before it) unless cut.
class RecordFile {
 public:
  template <class T>
  RecordFile& record(const std::vector<T>& values) {
    const int32_t n = static_cast<int32_t>(values.size() * sizeof(T));
    put(&n, 4);
    put(values.data(), static_cast<size_t>(n));
    put(&n, 4);
    check_.add(values.data(), static_cast<size_t>(n));
    return *this;
  }
  RecordFile& cut() {
    ended_ = false;
    return *this;
  }
  void save(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    if (!ended_) return;
    const int32_t end[4] = {8, kEndRecordMark, check_.word(), 8};
    out.write(reinterpret_cast<const char*>(end), sizeof end);
  }

 private:
  void put(const void* data, size_t n) { bytes_.append(static_cast<const char*>(data), n); }
  std::string bytes_;
  CheckValue check_;
  bool ended_ = true;
};

// One element entry: F given row by row, h history values.
struct Entry {
  int32_t id = 5, cls = 2, ip = 1, type = 1;
  double volume = 0.125;
  std::array<double, 9> f_rows = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 6> stress{}, strain{};
  std::vector<double> history;
  double energy = 0.0;
};

int32_t history_of(int32_t kind) {
  return kind == 1000 ? 23 : kind == 1001 ? 31 : 60;
}

// Type record, then one block per (kind, entries).
struct Block {
  int32_t kind;
  std::vector<Entry> entries;
};

RecordFile element_file(const std::vector<Block>& blocks) {
  RecordFile file;
  file.record(std::vector<int32_t>{1});
  for (const Block& b : blocks) {
    std::vector<int32_t> ints;
    std::vector<double> reals;
    for (const Entry& e : b.entries) {
      ints.insert(ints.end(), {e.id, e.cls, e.ip, e.type});
      reals.push_back(e.volume);
      reals.insert(reals.end(), e.f_rows.begin(), e.f_rows.end());
      reals.insert(reals.end(), e.stress.begin(), e.stress.end());
      reals.insert(reals.end(), e.strain.begin(), e.strain.end());
      for (int32_t h = 0; h < history_of(b.kind); ++h)
        reals.push_back(h < static_cast<int32_t>(e.history.size()) ? e.history[h] : 0.0);
      reals.push_back(e.energy);
    }
    file.record(std::vector<int32_t>{b.kind, static_cast<int32_t>(b.entries.size())});
    file.record(ints).record(reals);
  }
  return file;
}

RecordFile velocity_file(const std::vector<int32_t>& ids, const std::vector<double>& v) {
  RecordFile file;
  file.record(std::vector<int32_t>{1})
      .record(std::vector<int32_t>{1002, static_cast<int32_t>(ids.size())})
      .record(ids)
      .record(v);
  return file;
}

// ---- The model -----------------------------------------------------------------------

// Two unit hexahedra in x (IDs 5 and 1005) and a linear tetrahedron (ID 7) on
// nodes of the first, of one part of elastic steel; extra commands before
// the end.
std::string model_deck(const std::string& extra = "", const std::string& material = "") {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"block\"\n1, 1\n*NODE\n";
  int32_t id = 1;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) d << id++ << ", " << i << ".0, " << j << ".0, " << k << ".0\n";
  // Node (i, j, k) has ID 1 + i + 3 j + 6 k.
  d << "*ELEMENT_SOLID\n5, 1, 1, 2, 5, 4, 7, 8, 11, 10\n1005, 1, 2, 3, 6, 5, 8, 9, 12, 11\n";
  d << "*ELEMENT_LTET\n7, 1, 1, 2, 4, 7\n";
  d << (material.empty() ? "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n" : material);
  d << extra << "*END\n";
  return d.str();
}

std::string include_binary(const std::string& name) {
  return "*INCLUDE_BINARY\n" + name + "\n";
}

// A run that writes state files of every part: it keeps the points' F,
// which the state files read and write.
const std::string kStateFilesOutput = "*OUTPUT\n1.0e20, 1.0e20, 1.0e20\n0, 0, 100\n";

int32_t index_of(int32_t id) {
  int32_t e = 0, cls = 0;
  element_u2i_(id, e, cls);
  return e;
}

std::array<double, 9> fmat(int32_t id, int32_t cls, int32_t ip) {
  std::array<double, 9> f{};
  get_deformation_gradient_(index_of(id), cls, ip, f);
  return f;
}

float point_energy(int32_t id, int32_t cls, int32_t ip) {
  return db_at(class_arrays(cls).eint, int64_t{kClassPoints[cls]} * (index_of(id) - 1) + ip);
}

double part_energy() {
  return db_at(slot::ip_part_rdata, 12);
}

std::vector<double> history(int32_t id, int32_t cls, int32_t ip, int32_t n) {
  std::vector<double> v(static_cast<size_t>(n));
  get_history_variable_range_(index_of(id), cls, ip, 1, n, v);
  return v;
}

std::array<double, 3> velocity(int32_t node_id) {
  const double* v = node_velo_ptr(node_u2i_(node_id, 0));
  return {v[0], v[1], v[2]};
}

class RestartStateRead : public BuildTest {
 protected:
  void build(const std::string& deck) {
    read_deck_text(deck);
    run_build_to_initial_states();
  }
  void save(const RecordFile& file, const std::string& name) const { file.save(folder_ / name); }
};

using RestartStateReadDeathTest = RestartStateRead;

// ---- Binary state files ------------------------------------------------------------------

// Every value of an entry reaches its point: F from the row order back to
// its column-by-column place, and the history up to the type's own count.
TEST_F(RestartStateRead, EntryRestoresEveryValueOfItsPoint) {
  Entry e;
  e.ip = 3;
  e.f_rows = {1, 2, 3, 4, 5, 6, 7, 8, -9};  // distinct values, det F = 54
  e.stress = {1e6, 2e6, 3e6, 4e6, 5e6, 6e6};
  e.strain = {1e-3, 2e-3, 3e-3, 4e-3, 5e-3, 6e-3};
  for (int h = 1; h <= 60; ++h) e.history.push_back(100.0 + h);
  e.energy = 2.5;
  save(element_file({{1003, {e}}}), "state.bin");
  build(model_deck(include_binary("state.bin")));

  EXPECT_EQ(fmat(5, 2, 3), (std::array<double, 9>{1, 4, 7, 2, 5, 8, 3, 6, -9}));
  std::array<double, 9> f0{};
  get_init_deformation_gradient_(index_of(5), 2, 3, f0);
  EXPECT_EQ(f0, (std::array<double, 9>{1, 4, 7, 2, 5, 8, 3, 6, -9}));
  EXPECT_EQ(ip_initial_volume_(index_of(5), 2, 3), 0.125);
  std::array<double, 6> s{}, eps{};
  get_stress_tensor_(index_of(5), 2, 3, s);
  get_strain_tensor_(index_of(5), 2, 3, eps);
  EXPECT_EQ(s, e.stress);
  EXPECT_EQ(eps, e.strain);
  const int32_t n = number_of_state_variables_[0];  // elastic
  EXPECT_EQ(history(5, 2, 3, n), std::vector<double>(e.history.begin(), e.history.begin() + n));
  EXPECT_EQ(point_energy(5, 2, 3), 2.5f);
  // The states are read twice in the build; the part total counts the energy once.
  EXPECT_EQ(part_energy(), 2.5);
  EXPECT_EQ(get_element_restart_(index_of(5), 2), 1);
  EXPECT_EQ(get_element_restart_(index_of(1005), 2), 0);
  // The neighbouring point keeps the state of the build.
  EXPECT_EQ(fmat(5, 2, 2), (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(db_at(slot::ip_restart_idata, 1), 1);
}

// The element ID offset of the include transformation applies to the entries.
TEST_F(RestartStateRead, IncludeElementOffsetMovesTheEntry) {
  Entry e;
  e.stress = {7, 7, 7, 0, 0, 0};
  save(element_file({{1003, {e}}}), "state.bin");
  write_file("sub.k", include_binary("state.bin"));
  build(model_deck("*INCLUDE\nsub.k\n0, 0, 0, 0, 1000\n"));
  std::array<double, 6> s{};
  get_stress_tensor_(index_of(1005), 2, 1, s);
  EXPECT_EQ(s, e.stress);
  get_stress_tensor_(index_of(5), 2, 1, s);
  EXPECT_EQ(s, (std::array<double, 6>{}));
}

// Blocks of the three element kinds in one file are applied in file order:
// the later block's entry for a point replaces the earlier one.
TEST_F(RestartStateRead, BlocksOfAllKindsApplyInFileOrder) {
  Entry first, second, last;
  first.ip = 1;
  first.stress = {1, 0, 0, 0, 0, 0};
  first.history = {11, 12};
  second.ip = 2;
  second.stress = {2, 0, 0, 0, 0, 0};
  second.history = {21, 22};
  last.ip = 1;
  last.stress = {3, 0, 0, 0, 0, 0};
  last.history = {31, 32};
  save(element_file({{1000, {first}}, {1001, {second}}, {1003, {last}}}), "state.bin");
  build(model_deck(include_binary("state.bin")));
  std::array<double, 6> s{};
  get_stress_tensor_(index_of(5), 2, 1, s);
  EXPECT_EQ(s[0], 3.0);
  EXPECT_EQ(history(5, 2, 1, 2), (std::vector<double>{31, 32}));
  get_stress_tensor_(index_of(5), 2, 2, s);
  EXPECT_EQ(s[0], 2.0);
  EXPECT_EQ(history(5, 2, 2, 2), (std::vector<double>{21, 22}));
}

// Velocity entries are restored by node ID; the other nodes keep theirs. A
// velocity file named by a second command is used too.
TEST_F(RestartStateRead, VelocitiesRestoredByNodeId) {
  save(element_file({{1003, {Entry{}}}}), "state.bin");
  save(velocity_file({1, 12}, {1, 2, 3, 7, 8, 9}), "velo.bin");
  build(model_deck(include_binary("state.bin") + include_binary("velo.bin")));
  EXPECT_EQ(velocity(1), (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(velocity(12), (std::array<double, 3>{7, 8, 9}));
  EXPECT_EQ(velocity(2), (std::array<double, 3>{0, 0, 0}));
  restart_bin_usage_();  // both files used: returns
}

// With node splitting active, a velocity entry for a node with a split group
// sets the same velocity on every node of the group.
TEST_F(RestartStateRead, SplitGroupTakesTheVelocityOfItsNode) {
  save(velocity_file({1}, {4, 5, 6}), "velo.bin");
  build(model_deck(include_binary("velo.bin")));
  const int32_t n1 = node_u2i_(1, 0), n12 = node_u2i_(12, 0);
  // One group of nodes 1 and 12: node 1 names it, its entries list both.
  ensure_array(slot::ip_split_n2g, 2LL * ig(kNodeCount));
  ensure_array(slot::ip_split_ptr, 2);
  ensure_array(slot::ip_split_list, 24);
  db_at(slot::ip_split_n2g, 2LL * n1) = 1;
  db_at(slot::ip_split_ptr, 1) = 1;
  db_at(slot::ip_split_ptr, 2) = 3;
  db_at(slot::ip_split_list, 1) = n1;
  db_at(slot::ip_split_list, 13) = n12;
  ig(kNodeSplitting) = 1;
  int32_t p = 0;
  read_restart_bin_1_(1, p);
  EXPECT_EQ(velocity(1), (std::array<double, 3>{4, 5, 6}));
  EXPECT_EQ(velocity(12), (std::array<double, 3>{4, 5, 6}));
  EXPECT_EQ(velocity(2), (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(p, 0);
}

// Values written in SI are read into a model in MMTONS: stress by 1e-6,
// volume by 1e9, energy by 1e3 and velocity by 1e3; strain and F as written.
TEST_F(RestartStateRead, ValuesConvertFromTheCommandsUnitSystem) {
  Entry e;
  e.volume = 2e-9;
  e.stress = {3e6, 0, 0, 0, 0, -4e6};
  e.strain = {0.01, 0, 0, 0, 0, 0};
  e.f_rows = {1.01, 0, 0, 0, 1, 0, 0, 0, 1};
  e.energy = 5.0;
  save(element_file({{1003, {e}}}), "state.bin");
  save(velocity_file({1}, {1.5, -2.0, 0.25}), "velo.bin");
  build(model_deck("~CONVERT_FROM_SI\n" + include_binary("state.bin") + include_binary("velo.bin") +
                       "~END_CONVERT\n",
                   "*UNIT_SYSTEM\nMMTONS\n*MAT_ELASTIC\n\"steel\"\n1, 7.85e-9, 2.1e5, 0.3\n"));
  const int32_t e5 = index_of(5);
  std::array<double, 6> s{}, eps{};
  get_stress_tensor_(e5, 2, 1, s);
  get_strain_tensor_(e5, 2, 1, eps);
  EXPECT_NEAR(s[0], 3.0, 1e-12);
  EXPECT_NEAR(s[5], -4.0, 1e-12);
  EXPECT_EQ(eps[0], 0.01);
  EXPECT_NEAR(ip_initial_volume_(e5, 2, 1), 2.0, 1e-12);
  EXPECT_FLOAT_EQ(point_energy(5, 2, 1), 5000.0f);
  EXPECT_EQ(fmat(5, 2, 1)[0], 1.01);
  const std::array<double, 3> v = velocity(1);
  EXPECT_NEAR(v[0], 1500.0, 1e-9);
  EXPECT_NEAR(v[1], -2000.0, 1e-9);
  EXPECT_NEAR(v[2], 250.0, 1e-9);
}

TEST_F(RestartStateRead, DeckWithoutBinaryIncludesPassesTheUsageCheck) {
  build(model_deck());
  restart_bin_usage_();
  SUCCEED();
}

// Files that cannot be applied stop the run naming what is wrong; nothing
// is written outside the element named by an entry.
TEST_F(RestartStateReadDeathTest, FaultyFilesStopTheBuild) {
  struct Case {
    const char* what;
    RecordFile file;
    const char* message;
  };
  const auto entry = [](int32_t id, int32_t cls, int32_t ip) {
    Entry e;
    e.id = id;
    e.cls = cls;
    e.ip = ip;
    return element_file({{1003, {e}}});
  };
  RecordFile unknown_kind;
  unknown_kind.record(std::vector<int32_t>{1}).record(std::vector<int32_t>{1234, 1});
  RecordFile short_ints;
  short_ints.record(std::vector<int32_t>{1})
      .record(std::vector<int32_t>{1003, 2})
      .record(std::vector<int32_t>{5, 2, 1, 1})
      .record(std::vector<double>(166, 0.0));
  RecordFile long_reals;
  long_reals.record(std::vector<int32_t>{1})
      .record(std::vector<int32_t>{1002, 1})
      .record(std::vector<int32_t>{1})
      .record(std::vector<double>(4, 0.0));
  RecordFile cut = element_file({{1003, {Entry{}}}});
  cut.cut();
  Entry negative;
  negative.volume = -0.125;
  Entry folded;
  folded.f_rows = {1, 0, 0, 0, -1, 0, 0, 0, 1};
  const Case cases[] = {
      // A velocity for a node the model does not have: the file belongs to
      // another model.
      {"velocity of a missing node", velocity_file({1, 999}, {1, 2, 3, 4, 5, 6}),
       "Invalid node ID \\(999\\)"},
      {"cut at a block", cut, "state\\.bin: it ends after record 4 without its end record"},
      {"negative volume", element_file({{1003, {negative}}}),
       "entry 1 \\(element 5, point 1\\): the point's initial volume -0.125 is not positive"},
      {"folded F", element_file({{1003, {folded}}}),
       "the deformation gradient has the determinant -1"},
      {"tetrahedron named as hexahedron", entry(7, 2, 1), "Wrong element type specified"},
      {"unused element ID", entry(3, 2, 1), "Wrong element type specified"},
      {"ID beyond the largest", entry(5000, 2, 1), "Wrong element type specified"},
      {"point 0", entry(5, 2, 0), "Wrong element type specified"},
      {"point beyond the class", entry(5, 2, 9), "Wrong element type specified"},
      {"unknown block kind", unknown_kind, "state\\.bin: block kind 1234 is not a state block"},
      {"short integer record", short_ints, "state\\.bin: block kind 1003 needs 8 integers"},
      {"long real record", long_reals, "state\\.bin: block kind 1002 needs 3 reals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    save(c.file, "state.bin");
    EXPECT_STOP_SAYING(build(model_deck(include_binary("state.bin"))), c.message);
  }
}

TEST_F(RestartStateReadDeathTest, MissingFileStopsNamingIt) {
  EXPECT_STOP_SAYING(build(model_deck(include_binary("gone.bin"))),
                     "Can not find file(.|\n)*gone\\.bin");
}

// A file of another type (here a particle state of type 10) is never used,
// and the usage check stops the run with the file's name.
TEST_F(RestartStateReadDeathTest, FileOfAnotherTypeStopsAtTheUsageCheck) {
  RecordFile particles;
  particles.record(std::vector<int32_t>{10}).record(std::vector<int32_t>{0, 0, 0});
  save(particles, "blast.bin");
  const std::string path = (folder_ / "blast.bin").string();
  EXPECT_STOP_SAYING(
      {
        build(model_deck(include_binary("blast.bin")));
        restart_bin_usage_();
      },
      "\n Error: \\*INCLUDE_BINARY file '" + path + "' is not used");
}

// ---- Round trip ---------------------------------------------------------------------------

// A made-up state of value k of a point, distinct everywhere and not short in
// binary (so that any rounding on the way shows).
double made_up(int32_t id, int32_t ip, int32_t k) {
  return std::sqrt(2.0 + id) * (1.0 + 0.1 * ip) + 1.0 / (3.0 + k);
}

struct ModelPoint {
  int32_t id, cls;
};
constexpr ModelPoint kPoints[] = {{5, 2}, {1005, 2}, {7, 1}};

// Sets the made-up state at every point of the model and every node's velocity.
void set_made_up_state() {
  for (const ModelPoint& m : kPoints) {
    const int32_t e = index_of(m.id);
    const int32_t nsv = number_of_state_variables_[element_mat_type_(e, m.cls) - 1];
    for (int32_t ip = 1; ip <= kClassPoints[m.cls]; ++ip) {
      std::array<double, 9> f{};
      std::array<double, 6> s{}, eps{};
      for (int k = 0; k < 9; ++k) f[k] = (k % 4 == 0 ? 1.0 : 0.0) + 1e-3 * made_up(m.id, ip, k);
      for (int k = 0; k < 6; ++k) {
        s[k] = 1e8 * made_up(m.id, ip, 10 + k);
        eps[k] = 1e-3 * made_up(m.id, ip, 20 + k);
      }
      set_deformation_gradient_(e, m.cls, ip, f);
      set_stress_tensor_(e, m.cls, ip, s);
      set_strain_tensor_(e, m.cls, ip, eps);
      set_ip_initial_volume_(e, m.cls, ip, made_up(m.id, ip, 30));
      for (int32_t h = 1; h <= nsv; ++h)
        store_history_variable_(e, m.cls, ip, h, made_up(m.id, ip, 40 + h));
      db_at(class_arrays(m.cls).eint, int64_t{kClassPoints[m.cls]} * (e - 1) + ip) =
          static_cast<float>(made_up(m.id, ip, 99));
    }
  }
  for (int32_t n = 1; n <= ig(kNodeCount); ++n)
    for (int k = 0; k < 3; ++k)
      db_at(slot::ip_node_velo, 3LL * (n - 1) + 1 + k) = made_up(node_i2u_(n), 0, k);
}

// Gathers the element block of the whole model and writes it, with the
// velocities of every node, as state files.
void gather_state_files(const std::filesystem::path& folder) {
  std::vector<int32_t> ints;
  std::vector<double> reals;
  int64_t count = 0;
  for (const ModelPoint& m : kPoints) {
    ints.resize(ints.size() + 4 * kClassPoints[m.cls]);
    reals.resize(reals.size() + 83 * kClassPoints[m.cls]);
    const int32_t e = index_of(m.id);
    collect_restart_bin_(e, m.id, m.cls, kClassPoints[m.cls], element_pid_(e, m.cls), count, ints,
                         reals);
  }
  RecordFile file;
  file.record(std::vector<int32_t>{1})
      .record(std::vector<int32_t>{1003, static_cast<int32_t>(count)})
      .record(ints)
      .record(reals);
  file.save(folder / "state.bin");
  std::vector<int32_t> ids;
  std::vector<double> v;
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
    ids.push_back(node_i2u_(n));
    for (int k = 0; k < 3; ++k) v.push_back(node_velo_ptr(n)[k]);
  }
  velocity_file(ids, v).save(folder / "velo.bin");
}

// Every point and node of the model holds the made-up state, bit for bit.
void expect_made_up_state() {
  for (const ModelPoint& m : kPoints) {
    SCOPED_TRACE(m.id);
    const int32_t e = index_of(m.id);
    const int32_t nsv = number_of_state_variables_[element_mat_type_(e, m.cls) - 1];
    for (int32_t ip = 1; ip <= kClassPoints[m.cls]; ++ip) {
      std::array<double, 9> f{}, f0{};
      std::array<double, 6> s{}, eps{};
      get_deformation_gradient_(e, m.cls, ip, f);
      get_init_deformation_gradient_(e, m.cls, ip, f0);
      get_stress_tensor_(e, m.cls, ip, s);
      get_strain_tensor_(e, m.cls, ip, eps);
      for (int k = 0; k < 9; ++k) {
        const double expected = (k % 4 == 0 ? 1.0 : 0.0) + 1e-3 * made_up(m.id, ip, k);
        EXPECT_EQ(f[k], expected);
        EXPECT_EQ(f0[k], expected);
      }
      for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s[k], 1e8 * made_up(m.id, ip, 10 + k));
        EXPECT_EQ(eps[k], 1e-3 * made_up(m.id, ip, 20 + k));
      }
      EXPECT_EQ(ip_initial_volume_(e, m.cls, ip), made_up(m.id, ip, 30));
      const std::vector<double> h = history(m.id, m.cls, ip, nsv);
      for (int32_t k = 1; k <= nsv; ++k) EXPECT_EQ(h[k - 1], made_up(m.id, ip, 40 + k));
      EXPECT_EQ(point_energy(m.id, m.cls, ip), static_cast<float>(made_up(m.id, ip, 99)));
    }
  }
  for (int32_t n = 1; n <= ig(kNodeCount); ++n)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(node_velo_ptr(n)[k], made_up(node_i2u_(n), 0, k));
}

// A model's state gathered into a state file and read into the same model
// comes back bitwise at every point, and every node's velocity with it.
TEST_F(RestartStateReadDeathTest, GatheredStateReadBackIsBitwiseEqual) {
  EXPECT_EXIT(
      {
        build(model_deck(kStateFilesOutput));
        set_made_up_state();
        gather_state_files(folder_);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  build(model_deck(include_binary("state.bin") + include_binary("velo.bin")));
  expect_made_up_state();
  restart_bin_usage_();
}

// The same through the restart write of a dump: the state file and the
// velocity file written for a model read into the same model give back
// every point and every node velocity bitwise.
TEST_F(RestartStateReadDeathTest, WrittenRestartStateReadBackIsBitwiseEqual) {
  EXPECT_EXIT(
      {
        read_deck_text(model_deck("*OUTPUT_STATE\n       100\n"));
        int32_t work_size = 0;
        process_input_data_(work_size);
        set_made_up_state();
        ig(kDumpCounter) = 1;
        write_restart_ascii_();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  ASSERT_TRUE(std::filesystem::exists(folder_ / "kestrom_state1.bin"));
  build(
      model_deck(include_binary("kestrom_state1.bin") + include_binary("kestrom_state_velo1.bin")));
  expect_made_up_state();
}

// ---- INITIAL_STATE records ----------------------------------------------------------------

std::string initial_state(int32_t id, int32_t cls, int32_t ip, int32_t type, double volume,
                          const std::array<double, 9>& rows, const std::array<double, 6>& stress,
                          const std::array<double, 6>& strain, const std::vector<double>& values,
                          int32_t transform = 0) {
  std::ostringstream d;
  d.precision(17);
  d << "*INITIAL_STATE\n"
    << id << ", " << cls << ", " << ip << ", " << type << ", " << volume << ", " << transform
    << "\n";
  for (int r = 0; r < 3; ++r)
    d << rows[3 * r] << ", " << rows[3 * r + 1] << ", " << rows[3 * r + 2] << "\n";
  for (const auto* six : {&stress, &strain}) {
    for (int k = 0; k < 6; ++k) d << (*six)[k] << (k < 5 ? ", " : "\n");
  }
  for (int k = 0; k < 24; ++k) {
    d << (k < static_cast<int>(values.size()) ? values[k] : 0.0);
    d << ((k % 8 == 7) ? "\n" : ", ");
  }
  return d.str();
}

constexpr std::array<double, 9> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A record sets volume, F (initial and current), stress, strain, U and R of
// the polar decomposition, history and energy of its point.
TEST_F(RestartStateRead, InitialStateStoresItsPoint) {
  std::vector<double> values(24, 0.0);
  for (int k = 0; k < 10; ++k) values[k] = 1.0 + k;
  values[23] = 4.0;  // energy
  const std::array<double, 9> stretch = {1.1, 0, 0, 0, 1, 0, 0, 0, 0.9};
  // Without a volume change in stress and strain, the elastic start-up after
  // the record leaves the stress as stored.
  build(model_deck(initial_state(1005, 2, 8, 1, 0.5, stretch, {1, 2, -3, 4, 5, 6},
                                 {0.1, -0.1, 0, 0, 0, 0}, values)));
  const int32_t e = index_of(1005);
  EXPECT_EQ(fmat(1005, 2, 8), (std::array<double, 9>{1.1, 0, 0, 0, 1, 0, 0, 0, 0.9}));
  EXPECT_EQ(ip_initial_volume_(e, 2, 8), 0.5);
  std::array<double, 6> s{}, u{};
  get_stress_tensor_(e, 2, 8, s);
  EXPECT_EQ(s, (std::array<double, 6>{1, 2, -3, 4, 5, 6}));
  get_umat_tensor_(e, 2, 8, u);
  EXPECT_NEAR(u[0], 1.1, 1e-14);
  EXPECT_NEAR(u[2], 0.9, 1e-14);
  EXPECT_EQ(history(1005, 2, 8, 10), std::vector<double>(values.begin(), values.begin() + 10));
  EXPECT_EQ(point_energy(1005, 2, 8), 4.0f);
  EXPECT_EQ(part_energy(), 4.0);
}

// Two records for one point: the later one wins for everything but the
// energy, which keeps the first nonzero value and is counted once; a zero
// energy leaves the point open for a later record.
TEST_F(RestartStateRead, LaterRecordWinsButEnergyIsTakenOnce) {
  const std::vector<double> zero_energy(24, 0.0);
  std::vector<double> first(24, 0.0), second(24, 0.0);
  first[0] = 1.0;
  first[23] = 3.0;
  second[0] = 2.0;
  second[23] = 7.0;
  build(model_deck(initial_state(5, 2, 1, 1, 0.1, kIdentity, {1, -1, 0, 0, 0, 0}, {}, zero_energy) +
                   initial_state(5, 2, 1, 1, 0.2, kIdentity, {2, -2, 0, 0, 0, 0}, {}, first) +
                   initial_state(5, 2, 1, 1, 0.3, kIdentity, {3, -3, 0, 0, 0, 0}, {}, second)));
  std::array<double, 6> s{};
  get_stress_tensor_(index_of(5), 2, 1, s);
  EXPECT_EQ(s[0], 3.0);
  EXPECT_EQ(ip_initial_volume_(index_of(5), 2, 1), 0.3);
  EXPECT_EQ(history(5, 2, 1, 1)[0], 2.0);
  EXPECT_EQ(point_energy(5, 2, 1), 3.0f);
  EXPECT_EQ(part_energy(), 3.0);
}

// History values of another material type are ignored as a whole; a class
// code 0 for an ID no element bears is skipped without a message.
TEST_F(RestartStateRead, OtherTypesHistoryIgnoredAndClassZeroSkipped) {
  std::vector<double> values(24, 9.0);
  build(model_deck(initial_state(5, 2, 1, 2, 0.1, kIdentity, {}, {}, values) +
                   initial_state(4000, 0, 1, 1, 0.1, kIdentity, {}, {}, values)));
  EXPECT_EQ(history(5, 2, 1, 2), (std::vector<double>{0, 0}));
}

// A material type with more than 23 variables gets its first 23 from a
// record; the rest keep their values.
TEST_F(RestartStateRead, FirstTwentyThreeOfALongerHistory) {
  const std::string metal =
      "*CURVE\n7\n0.0, 300.0e6\n1.0, 500.0e6\n*MAT_METAL\n1, 7850.0, 2.0e11, 0.3, 0, 0, 0\n"
      "7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n";
  build(model_deck("", metal));
  const int32_t n = number_of_state_variables_[2];
  ASSERT_GT(n, 23);
  const int32_t e = index_of(5);
  for (int32_t k = 1; k <= n; ++k) store_history_variable_(e, 2, 4, k, -1.0);
  std::vector<double> values(23);
  for (int k = 0; k < 23; ++k) values[k] = 50.0 + k;
  const std::array<double, 6> zero{};
  read_restart_ascii_2_(e, 2, 4, 8, 23, 3, 0.1, kIdentity, zero, zero, values, 0.0);
  std::vector<double> expected = values;
  expected.resize(static_cast<size_t>(n), -1.0);
  EXPECT_EQ(history(5, 2, 4, n), expected);
}

// Rigid (4) and powder-burn (39) points keep stress, U and R; volume, F and
// strain are set.
TEST_F(RestartStateRead, RigidAndPowderBurnPointsKeepTheirStress) {
  build(model_deck(kStateFilesOutput));
  const int32_t e = index_of(5);
  for (int32_t type : {4, 39}) {
    SCOPED_TRACE(type);
    db_at(slot::ip_mat_type, 1) = type;
    const std::array<double, 6> before_stress = {9, 9, 9, 0, 0, 0};
    set_stress_tensor_(e, 2, 1, before_stress);
    std::array<double, 6> u0{};
    get_umat_tensor_(e, 2, 1, u0);
    const std::array<double, 9> f = {1.2, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::array<double, 6> stress = {1, 1, 1, 1, 1, 1}, strain = {0.2, 0, 0, 0, 0, 0};
    read_restart_ascii_2_(e, 2, 1, 8, 0, type, 0.7, f, stress, strain, {}, 0.0);
    std::array<double, 6> s{}, eps{}, u{};
    get_stress_tensor_(e, 2, 1, s);
    get_strain_tensor_(e, 2, 1, eps);
    get_umat_tensor_(e, 2, 1, u);
    EXPECT_EQ(s, before_stress);
    EXPECT_EQ(u, u0);
    EXPECT_EQ(eps, strain);
    EXPECT_EQ(fmat(5, 2, 1), f);
    EXPECT_EQ(ip_initial_volume_(e, 2, 1), 0.7);
  }
}

// Records with a transformation get F rotated; stress and strain are stored
// as given.
TEST_F(RestartStateRead, TransformedRecordRotatesF) {
  const std::string record =
      initial_state(5, 2, 1, 1, 0.1, {1.1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, -5, 0, 0, 0, 0}, {}, {});
  // A rotation of 90 degrees about z: the first axis to y, the second to -x.
  write_file("sub.k", record);
  build(model_deck("*INCLUDE\nsub.k\n1, 1, 1\n0, 0, 0, 0, 0, 0\n0, 1, 0, -1, 0, 0, 0\n"));
  const std::array<double, 9> f = fmat(5, 2, 1);
  // R F with R = [[0, -1, 0], [1, 0, 0], [0, 0, 1]]: column 1 (1.1, 0, 0) -> (0, 1.1, 0).
  EXPECT_NEAR(f[0], 0.0, 1e-15);
  EXPECT_NEAR(f[1], 1.1, 1e-15);
  EXPECT_NEAR(f[3], -1.0, 1e-15);
  std::array<double, 6> s{};
  get_stress_tensor_(index_of(5), 2, 1, s);
  EXPECT_EQ(s[0], 5.0);
}

TEST_F(RestartStateReadDeathTest, InitialStateOutsideTheTablesStops) {
  struct Case {
    int32_t id, cls, ip;
  };
  // Another class, an unused ID, an ID past the table, points 0 and 9.
  for (const Case c :
       {Case{7, 2, 1}, Case{3, 2, 1}, Case{5000, 2, 1}, Case{5, 2, 0}, Case{5, 2, 9}}) {
    SCOPED_TRACE(c.id);
    EXPECT_STOP_SAYING(
        build(model_deck(initial_state(c.id, c.cls, c.ip, 1, 0.1, kIdentity, {}, {}, {}))),
        "Error in command \\*INITIAL_STATE(.|\n)*Wrong element type specified for "
        "element \\(" +
            std::to_string(c.id) + "\\)");
  }
}

// ---- Gatherer ----------------------------------------------------------------------------------

// Entries of two points: F row by row, the point's own history start, zeros
// past the type's count; a type with more than 60 variables keeps 60 and is
// named once in the attention file.
TEST_F(RestartStateRead, GathererStagesTheTypesOwnHistory) {
  ig(kLogFilesFlag) = 1;
  set_history_layout_();
  for (int32_t type : {1, 28}) {
    SCOPED_TRACE(type);
    const int32_t nsv = number_of_state_variables_[type - 1];
    const int32_t nip = 2;
    std::vector<int32_t> part_matid = {1}, mat_type = {type}, lochis = {1};
    std::vector<double> inivol = {0.5, 0.25}, fmat(18), stress(12), strain(12);
    std::vector<double> hist(static_cast<size_t>(nip * nsv));
    for (int k = 0; k < 18; ++k) fmat[k] = k + 1;
    for (size_t k = 0; k < hist.size(); ++k) hist[k] = 1000.0 + static_cast<double>(k);
    std::vector<float> eint = {1.5f, 2.5f};
    std::vector<int32_t> ibuf(4 * nip);
    std::vector<double> rbuf(83 * nip, -1.0);
    for (int pass = 0; pass < 2; ++pass) {
      int64_t count = 0;
      collect_restart_bin_(1, 42, 2, nip, 1, count, ibuf, rbuf, part_matid, mat_type, inivol, fmat,
                           stress, strain, lochis, hist, eint);
      EXPECT_EQ(count, nip);
    }
    EXPECT_EQ(ibuf, (std::vector<int32_t>{42, 2, 1, type, 42, 2, 2, type}));
    const double* second = rbuf.data() + 83;
    EXPECT_EQ(second[0], 0.25);
    EXPECT_EQ(std::vector<double>(second + 1, second + 10),
              (std::vector<double>{10, 13, 16, 11, 14, 17, 12, 15, 18}));
    const int32_t kept = std::min(nsv, 60);
    EXPECT_EQ(second[22], 1000.0 + nsv);  // history 1 of point 2
    EXPECT_EQ(second[22 + kept - 1], 1000.0 + nsv + kept - 1);
    for (int h = kept; h < 60; ++h) EXPECT_EQ(second[22 + h], 0.0);
    EXPECT_EQ(second[82], 2.5);
  }
  unit_close(kUnitAttention);
  std::ifstream in(folder_ / "kestrom.att");
  std::stringstream text;
  text << in.rdbuf();
  const std::string att = text.str();
  const std::string line = "history variables 1 to 60 only, for material type";
  ASSERT_NE(att.find(line), std::string::npos) << att;
  EXPECT_EQ(att.find(line, att.find(line) + 1), std::string::npos);  // once
  EXPECT_NE(att.find("28"), std::string::npos);
}

// ---- Polar decomposition -------------------------------------------------------------------

// F = R(30 degrees about z) diag(1.1, 1, 0.9) gives back R and U.
TEST(RestartPolar, RotatedStretchComesApart) {
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const double r_rows[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  const double d[3] = {1.1, 1.0, 0.9};
  double f[9];  // column by column
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) f[i + 3 * j] = r_rows[3 * i + j] * d[j];
  double r[9], u[6], u_inv[6];
  polar_decomposition_(f, r, u, u_inv);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i + 3 * j], r_rows[3 * i + j], 1e-12);
  const double expected_u[6] = {1.1, 1.0, 0.9, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(u[k], expected_u[k], 1e-12);
  EXPECT_NEAR(determinant_(r), 1.0, 1e-12);
}

}  // namespace
