// Solid meshes with the part, material and element state arrays the material
// stage and the energy balance read, the result units of "energy.out" and
// "part.out" opened on scratch files, and fixed-width readers of their rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "element_state.h"
#include "energy_balance.h"
#include "material_layout.h"
#include "materials/material_record.h"
#include "mesh_access.h"
#include "model_tables.h"
#include "solid_mesh.h"
#include "support/scratch_run.h"
#include "units.h"

namespace energy_test {

using solid_test::Vec3;

inline constexpr int kEnergyUnit = 100;
inline constexpr int kPartUnit = 106;

// Columns of a row of fixed widths.
inline std::vector<double> fixed_columns(const std::string& line, const std::vector<int>& widths) {
  // Reading by position rather than by blanks keeps columns apart when a value fills its whole
  // field. A column that starts past the end of the line reads as 0.0, so a short row looks like
  // one with trailing zeros, while a blank field inside the line makes std::stod throw.
  std::vector<double> values;
  size_t at = 0;
  for (int w : widths) {
    values.push_back(at < line.size() ? std::stod(line.substr(at, w)) : 0.0);
    at += w;
  }
  return values;
}
inline std::vector<int> part_widths() {
  // Gives 31 columns over 397 characters: the second and the last are 10 wide, the others 13.
  std::vector<int> w = {13, 10, 13, 13, 13, 13};
  w.insert(w.end(), 24, 13);
  w.push_back(10);
  return w;
}
inline std::vector<int> energy_widths() {
  std::vector<int> w = {13};
  w.insert(w.end(), 29, 13);
  return w;
}

// An isotropic elastic material card (type 1 unless set) as the card
// processing leaves its record.
struct Card {
  int32_t type = 1;
  double density = 7850.0, young = 210e9, poisson = 0.3;
  // The defaults give about 80.8e9 here and 175e9 for bulk(), whose divisor reaches zero at a
  // Poisson's ratio of 0.5.
  double shear() const { return young / (2.0 * (1.0 + poisson)); }
  double bulk() const { return young / (3.0 * (1.0 - 2.0 * poisson)); }
};

// A test sets cards_ and eos_data_ and adds its elements first, since build_model() turns them
// into the database arrays. Velocities, part words and rows come after that.
class EnergyModel : public solid_test::SolidMesh {
 protected:
  void SetUp() override {
    SolidMesh::SetUp();
    folder_ = make_test_folder("energy");
    set_history_layout_();
    ig(kLogFilesFlag) = 0;
  }
  void TearDown() override {
    // Both units are closed before the folder goes, so that neither still holds a file in it.
    unit_close(kEnergyUnit);
    unit_close(kPartUnit);
    std::filesystem::remove_all(folder_);
    SolidMesh::TearDown();
  }

  // Part p (1-based) has user ID 100 + p and material p.
  std::vector<Card> cards_ = {Card{}};
  // The classes hold equation-of-state data (a model with an equation of state).
  bool eos_data_ = true;

  // A block of nx x ny x nz hexl cells of size h at the origin in part `part`.
  void hexl_block(int nx, int ny, int nz, double h, int32_t part = 1, const Vec3& origin = {}) {
    // Neighbouring cells compute the same position for a shared corner: with h = 0.5, cell i = 2
    // at u[0] = 1 and cell i = 3 at u[0] = 0 both lie 1.5 from the origin.
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
          element(
              kHexl,
              [&](const Vec3& u) {
                return Vec3{origin[0] + h * (i + u[0]), origin[1] + h * (j + u[1]),
                            origin[2] + h * (k + u[2])};
              },
              part);
  }

  // The mesh, then parts, materials, element masses and state, nodal masses.
  void build_model() {
    part_types_.clear();
    for (const Card& c : cards_) part_types_.push_back(c.type);
    build();
    const int32_t np = static_cast<int32_t>(cards_.size());
    ig(kPartCount) = np;
    ig(kMaterialCount) = np;
    std::vector<int32_t> i2u;
    for (int32_t p = 1; p <= np; ++p) i2u.push_back(100 + p);
    put(slot::ip_part_i2u, i2u);
    put(slot::ip_part_eosid, std::vector<int32_t>(np, 0));
    std::vector<double> rdata(1000 * np, 0.0);
    // This index counts from 0, so the limit is what word(p + 1, 91) returns.
    for (int32_t p = 0; p < np; ++p) rdata[1000 * p + 90] = 100.0;  // strain increment limit
    put(slot::ip_part_rdata, rdata);
    // Each material takes 200 slots, and one zeroed block follows the last.
    std::vector<double> parm(200 * (np + 1), 0.0);
    for (int32_t p = 0; p < np; ++p) {
      double* r = parm.data() + 200 * p;
      r[mat_slot::kDensity] = cards_[p].density;
      r[mat_slot::kYoungsModulus] = cards_[p].young;
      r[mat_slot::kPoissonsRatio] = cards_[p].poisson;
      r[mat_slot::kShearModulusCard] = r[mat_slot::kShearModulus] = cards_[p].shear();
      r[mat_slot::kBulkModulus] = cards_[p].bulk();
    }
    put(slot::ip_mat_parm, parm);
    put(slot::ip_eos_parm, std::vector<double>(50, 0.0));
    put(slot::ip_scratch_2, std::vector<double>(6 * node_count() + 1, 0.0));
    // Ten entries per run, one column per class. A class needs one row more than it has runs, for
    // its closing entry. All classes must be written before the array is stored below.
    group_.assign(10 * (node_count() + 2), 0);
    for (int32_t c = 1; c <= 9; ++c) write_state(c);
    put(slot::ip_solid_group, group_);
    std::vector<double> node_mass(node_count(), 0.0);
    for (int32_t c = 1; c <= 9; ++c)
      for (int32_t e = 1; e <= solid_element_count(c); ++e) {
        double m1[kMaxElementNodes], m2[kMaxElementNodes];
        element_node_mass_(e, c, m1, m2);
        // Node lists are packed and count from 1: with 8 nodes per element, element 3 starts at
        // entry 17. The node numbers count from 1 too, hence the - 1 when the shares are summed.
        const int32_t* nodes = &db_at(class_arrays(c).node, int64_t{kClassNodes[c]} * (e - 1) + 1);
        for (int j = 0; j < kClassNodes[c]; ++j) node_mass[nodes[j] - 1] += m1[j];
      }
    put(slot::ip_node_mass, node_mass);
  }

  void write_state(int32_t c) {
    const int32_t ne = solid_element_count(c);
    // An empty class leaves its arrays, its column of group_ and its run count untouched.
    if (ne == 0) return;
    const ClassArrays& s = class_arrays(c);
    const int32_t nip = kClassPoints[c];
    std::vector<int32_t> ids, lochis;
    std::vector<double> mass;
    int32_t next = 1;
    for (int32_t e = 1; e <= ne; ++e) {
      ids.push_back(1000 * c + e);
      lochis.push_back(next);
      const int32_t part = db_at(s.pid, e);
      // Reserving at least one variable per point gives each element a history range of its own.
      // With 8 points and 3 variables the starts are 1, 25, 49.
      const int32_t nsv = std::max(1, number_of_state_variables_[cards_[part - 1].type - 1]);
      next += nip * nsv;
      mass.push_back(cards_[part - 1].density * element_volume_(e, c));
    }
    put(s.i2u, ids);
    put(s.lochis, lochis);
    // As next starts at 1, this is one entry more than the elements use.
    put(s.history, std::vector<double>(next, 0.0));
    put(s.mass, mass);
    put(s.mscale, std::vector<double>(2 * ne, 1.0));
    put(s.stiffness, std::vector<double>(6 * ne, 0.0));
    put(s.eint, std::vector<float>(nip * ne, 0.0f));
    put(s.gpu_dmg, std::vector<float>(nip * ne, 0.0f));
    if (eos_data_) put(s.eosdata, std::vector<double>(2 * nip * ne, 0.0));
    put(s.field, std::vector<double>(nip * ne, 0.0));
    put(s.sms, std::vector<float>(2 * ne, 0.0f));
    // Runs of equal parts for the material stage: entry c of run g.
    int32_t runs = 0;
    // Parts 1 1 2 2 2 give the entries 1 and 3, closed by 6 below, so a run ends just before the
    // next entry. Only adjacent elements are joined: parts 1 2 1 make three runs.
    for (int32_t e = 1; e <= ne; ++e)
      if (e == 1 || db_at(s.pid, e) != db_at(s.pid, e - 1)) group_[10 * runs++ + c - 1] = e;
    group_[10 * runs + c - 1] = ne + 1;
    ig(kSolidGroupFirst + c - 1) = runs;
  }

  // ---- Access --------------------------------------------------------------------------------
  static double& word(int32_t part, int32_t k) {
    // k counts from 1 within the part's 1000 words: word(2, 91) is entry 1091.
    return db_at(slot::ip_part_rdata, 1000LL * (part - 1) + k);
  }
  double* velocity() { return db_view(slot::ip_node_velo).data(); }
  // Every node moves with v(x) of its current position.
  void set_velocity(const std::function<Vec3(const Vec3&)>& v) {
    double* vel = velocity();
    const double* x = coord();
    for (int64_t n = 0; n < node_count(); ++n) {
      // The field is sampled once, at the coordinates of this moment; call again after the nodes
      // have moved if the velocities should follow.
      const Vec3 u = v({x[3 * n], x[3 * n + 1], x[3 * n + 2]});
      for (int d = 0; d < 3; ++d) vel[3 * n + d] = u[d];
    }
  }
  static double element_mass(int32_t c, int32_t e) { return db_at(class_arrays(c).mass, e); }
  double part_mass(int32_t part) const {
    // Sums the stored element masses, so it follows later changes to them; a part without elements
    // gives 0.
    double m = 0.0;
    for (int32_t c = 1; c <= 9; ++c)
      for (int32_t e = 1; e <= solid_element_count(c); ++e)
        if (db_at(class_arrays(c).pid, e) == part) m += element_mass(c, e);
    return m;
  }

  // ---- Rows ------------------------------------------------------------------------------------
  void open_rows() {
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(unit_open(kEnergyUnit, (folder_ / "energy.out").string(), UnitMode::kWrite));
    ASSERT_TRUE(unit_open(kPartUnit, (folder_ / "part.out").string(), UnitMode::kWrite));
  }
  std::vector<std::string> lines(const char* name) {
    // Without the flush, rows still buffered in the units would be absent from the file read here.
    // A file that can't be opened yields no lines.
    unit_flush(kEnergyUnit);
    unit_flush(kPartUnit);
    std::ifstream in(folder_ / name);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::vector<std::vector<double>> part_rows() {
    std::vector<std::vector<double>> rows;
    // Each call reads the file again from its start, so rows come in the order written and the
    // newest is last.
    for (const std::string& l : lines("part.out")) rows.push_back(fixed_columns(l, part_widths()));
    return rows;
  }
  std::vector<std::vector<double>> energy_rows() {
    // Each row has 30 values, with the balance in the last.
    std::vector<std::vector<double>> rows;
    for (const std::string& l : lines("energy.out"))
      rows.push_back(fixed_columns(l, energy_widths()));
    return rows;
  }

  std::filesystem::path folder_;
  // Filled one class at a time by write_state(), which is why it outlives a single call.
  std::vector<int32_t> group_;
};

}  // namespace energy_test
