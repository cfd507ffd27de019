// Small solid meshes written straight into the named arrays the way the model
// build lays them out (node tables, the per-class element tables, one part
// and material per class set), the reference set-up call of the element
// stages, an elastic stand-in for the stress update, and the nodal arrays of
// the acceleration and integration steps.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_directory.h"
#include "shape_functions.h"
#include "solid_elements.h"
#include "solid_traits.h"
#include "time_integration.h"

namespace solid_test {

using Vec3 = std::array<double, 3>;

// Position of a parametric point of a straight-sided unit element of class
// cls: hexahedra the cube [0, 1]^3, tetrahedra the corners 0, e1, e2, e3,
// prisms the triangle (0,0), (1,0), (0,1) times [0, 1] with the corners
// numbered so that the volume is positive.
inline Vec3 unit_position(int32_t cls, const double* pt) {
  if (is_hexahedron(cls)) return {0.5 * (pt[0] + 1.0), 0.5 * (pt[1] + 1.0), 0.5 * (pt[2] + 1.0)};
  if (is_tetrahedron(cls)) return {pt[1], pt[2], pt[3]};
  const double z = 0.5 * (pt[3] + 1.0);
  // pril: node 5 (L1 = 1) at (1, 0), node 2 (L2 = 1) at (0, 1); priq and
  // pric: node 5 (L3 = 1) at (1, 0), node 2 (L2 = 1) at (0, 1).
  if (cls == kPril) return {pt[0], pt[1], z};
  return {pt[2], pt[1], z};
}

// Parametric point of a position of the unit element (inverse of the above).
inline void unit_parametric(int32_t cls, const Vec3& x, double* pt) {
  if (is_hexahedron(cls)) {
    for (int d = 0; d < 3; ++d) pt[d] = 2.0 * x[d] - 1.0;
    pt[3] = 0.0;
  } else if (is_tetrahedron(cls)) {
    pt[1] = x[0], pt[2] = x[1], pt[3] = x[2], pt[0] = 1.0 - x[0] - x[1] - x[2];
  } else if (cls == kPril) {
    pt[0] = x[0], pt[1] = x[1], pt[2] = 1.0 - x[0] - x[1], pt[3] = 2.0 * x[2] - 1.0;
  } else {
    pt[2] = x[0], pt[1] = x[1], pt[0] = 1.0 - x[0] - x[1], pt[3] = 2.0 * x[2] - 1.0;
  }
}

// Elastic stand-in of the material stage: hypoelastic isotropic update of the
// rotated-frame stress from the strain increment (engineering shears).
struct Elastic {
  double young = 210e9, poisson = 0.0;
  void update(const double* deps, double* stress) const {
    const double g = young / (2.0 * (1.0 + poisson));
    const double lambda = young * poisson / ((1.0 + poisson) * (1.0 - 2.0 * poisson));
    const double tr = deps[0] + deps[1] + deps[2];
    for (int i = 0; i < 3; ++i) stress[i] += lambda * tr + 2.0 * g * deps[i];
    for (int i = 3; i < 6; ++i) stress[i] += g * deps[i];
  }
};

class SolidMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(64, pool);
    for (auto fill : {tetl_dn_dxi_, hexl_dn_dxi_, tetq_dn_dxi_, hexq_dn_dxi_, tetc_dn_dxi_,
                      hexc_dn_dxi_, pril_dn_dxi_, priq_dn_dxi_, pric_dn_dxi_})
      fill();
    reset_solid_force_gather();
    for (int c = 1; c <= 9; ++c) ig(kSolidCountFirst + c - 1) = 0;
    ig(kNodeCount) = 0;
    rg(kCurrentTime) = 0.0;
    rg(kStartTime) = 0.0;
  }
  // The arrays go, and with them the counts and switches that describe
  // them: a later test must not find element counts without their arrays.
  void TearDown() override {
    reset_solid_force_gather();
    db_reset_();
    set_global_defaults_();
  }

  // A node at x; nodes closer than 1e-9 to an existing one are the same node.
  int32_t node(const Vec3& x) {
    const auto key = std::make_tuple(std::llround(x[0] * 1e9), std::llround(x[1] * 1e9),
                                     std::llround(x[2] * 1e9));
    const auto found = node_index_.find(key);
    if (found != node_index_.end()) return found->second;
    coords_.push_back(x);
    const int32_t n = static_cast<int32_t>(coords_.size());
    node_index_[key] = n;
    return n;
  }

  // An element of class cls whose nodes sit at map(unit position of the node).
  int32_t element(int32_t cls, const std::function<Vec3(const Vec3&)>& map, int32_t part = 1) {
    std::vector<int32_t> nodes;
    for (int k = 1; k <= kClassNodes[cls]; ++k) {
      double pt[4];
      solid_node_point_(cls, k, pt);
      nodes.push_back(node(map(unit_position(cls, pt))));
    }
    elements_[cls].push_back(nodes);
    parts_[cls].push_back(part);
    return static_cast<int32_t>(elements_[cls].size());
  }

  // A straight-sided element: the unit element scaled by L and shifted to o.
  int32_t box_element(int32_t cls, double length, const Vec3& origin = {0, 0, 0}) {
    return element(cls, [&](const Vec3& u) {
      return Vec3{origin[0] + length * u[0], origin[1] + length * u[1], origin[2] + length * u[2]};
    });
  }

  // Material types of parts 1.. (type 1 elastic unless set).
  std::vector<int32_t> part_types_ = {1, 4};
  // hexl's inverse Jacobians stored (as for the device path) or not (as the
  // model build leaves them for the CPU stages).
  bool store_hexl_inverse_ = true;
  // hexl's reference inverse Jacobians stored, or not (as the model build
  // leaves them from four threads on: the stages form them).
  bool store_hexl_reference_ = true;
  // hexl elements (1-based) failed before the reference set-up call.
  std::vector<int32_t> failed_hexl_;
  // F and the strain increments stored, or not (as the model build leaves
  // them where nothing but the element stages of the cycle reads them).
  bool store_point_results_ = true;

  // Writes every array and makes the reference set-up call.
  void build() {
    const int64_t n = static_cast<int64_t>(coords_.size());
    ig(kNodeCount) = static_cast<int32_t>(n);
    std::vector<double> coord;
    for (const Vec3& x : coords_) coord.insert(coord.end(), x.begin(), x.end());
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_ini_coord, coord);
    for (slot::R s : {slot::ip_node_force, slot::ip_node_velo, slot::ip_node_acc,
                      slot::ip_node_eforce, slot::ip_node_old_coord, slot::ip_node_disp})
      put(s, std::vector<double>(3 * n, 0.0));
    for (slot::R s : {slot::ip_node_mass, slot::ip_node_addmass, slot::ip_node_vabs})
      put(s, std::vector<double>(n, 0.0));
    for (slot::I s :
         {slot::ip_node_free, slot::ip_node_bc, slot::ip_node_rigid, slot::ip_symm_plane_node})
      put(s, std::vector<int32_t>(n, 0));
    // One merge level listing every node; each node moves with itself.
    ig(kMergeLevelCount) = 1;
    std::vector<int32_t> all(n), icon1(n + 1);
    for (int64_t k = 0; k < n; ++k) all[k] = static_cast<int32_t>(k + 1);
    for (int64_t k = 0; k <= n; ++k) icon1[k] = static_cast<int32_t>(k + 1);
    put(slot::ip_jcon_ptr_free, std::vector<int32_t>{1, static_cast<int32_t>(n + 1)});
    put(slot::ip_jcon_free, all);
    put(slot::ip_jcon_ptr_node, std::vector<int32_t>{1, 1});
    put(slot::ip_icon1, icon1);
    put(slot::ip_icon2, all);
    put(slot::ip_rcon2, std::vector<double>(n, 1.0));
    // Parts: part p has material p of the given type.
    std::vector<int32_t> matid, types;
    for (size_t p = 0; p < part_types_.size(); ++p) {
      matid.push_back(static_cast<int32_t>(p + 1));
      types.push_back(part_types_[p]);
    }
    put(slot::ip_part_matid, matid);
    put(slot::ip_mat_type, types);
    // Material records of plain card values: every slot 0.
    put(slot::ip_mat_parm, std::vector<double>(200 * part_types_.size(), 0.0));
    for (int32_t c = 1; c <= 9; ++c) write_class(c);
    for (int32_t e : failed_hexl_) db_at(slot::ip_hexl_fail, e) = 1;
    set_up_solid_references();
  }

  void write_class(int32_t c) {
    const int64_t ne = static_cast<int64_t>(elements_[c].size());
    ig(kSolidCountFirst + c - 1) = static_cast<int32_t>(ne);
    if (ne == 0) return;
    const int64_t nq = kClassPoints[c], ni = kSolidInverseEntries[c];
    const int64_t size_sf = is_hexahedron(c) ? 4 : (is_tetrahedron(c) ? 2 : 3);
    std::vector<int32_t> nodes;
    for (const auto& e : elements_[c]) nodes.insert(nodes.end(), e.begin(), e.end());
    const SolidArrays s = solid_arrays_(c);
    (void)s;
    const auto slots = class_slots(c);
    put(slots.node, nodes);
    put(slots.pid, parts_[c]);
    put(slots.fail, std::vector<int32_t>(ne, 0));
    put(slots.inifmat_flg, std::vector<int32_t>(ne, 0));
    if (c != kHexl || store_hexl_inverse_)
      put(slots.dxi_dx, std::vector<double>(ni * nq * ne, 0.0));
    if (c != kHexl || store_hexl_reference_)
      put(slots.dxi_dy, std::vector<double>(ni * nq * ne, 0.0));
    else if (db_capacity(kPoolR, slots.dxi_dy) > 0)
      db_expand(slots.dxi_dy, -db_capacity(kPoolR, slots.dxi_dy));
    put(slots.volume, std::vector<double>(nq * ne, 0.0));
    put(slots.inivol, std::vector<double>(nq * ne, 0.0));
    if (store_point_results_) put(slots.fmat, std::vector<double>(9 * nq * ne, 0.0));
    put(slots.ini_fmat, std::vector<double>(9 * nq * ne, 0.0));
    put(slots.rmat, identity(9, nq * ne));
    put(slots.umat, identity(6, nq * ne));
    put(slots.stress, std::vector<double>(6 * nq * ne, 0.0));
    put(slots.strain, std::vector<double>(6 * nq * ne, 0.0));
    if (store_point_results_) put(slots.deps, std::vector<double>(6 * nq * ne, 0.0));
    put(slots.esize, std::vector<double>(ne, 0.0));
    std::vector<double> sf(size_sf * ne, 0.0);
    for (int64_t e = 0; e < ne; ++e) sf[size_sf * e + size_sf - 1] = 1.0;
    put(slots.size_sf, sf);
  }

  struct Slots {
    slot::I node, pid, fail, inifmat_flg;
    slot::R dxi_dx, dxi_dy, volume, inivol, fmat, ini_fmat, rmat, umat, stress, strain, deps, esize,
        size_sf;
  };
  static Slots class_slots(int32_t c) {
#define KESTROM_TEST_SLOTS(n)                                                                     \
  Slots {                                                                                         \
    slot::ip_##n##_node, slot::ip_##n##_pid, slot::ip_##n##_fail, slot::ip_##n##_inifmat_flg,     \
        slot::ip_##n##_dxi_dx, slot::ip_##n##_dxi_dy, slot::ip_##n##_volume,                      \
        slot::ip_##n##_inivol, slot::ip_##n##_fmat, slot::ip_##n##_ini_fmat, slot::ip_##n##_rmat, \
        slot::ip_##n##_umat, slot::ip_##n##_stress, slot::ip_##n##_strain,   \
        slot::ip_##n##_deps, slot::ip_##n##_esize, slot::ip_##n##_size_sf                         \
  }
    static const Slots table[10] = {KESTROM_TEST_SLOTS(tetl), KESTROM_TEST_SLOTS(tetl),
                                    KESTROM_TEST_SLOTS(hexl), KESTROM_TEST_SLOTS(tetq),
                                    KESTROM_TEST_SLOTS(hexq), KESTROM_TEST_SLOTS(tetc),
                                    KESTROM_TEST_SLOTS(hexc), KESTROM_TEST_SLOTS(pril),
                                    KESTROM_TEST_SLOTS(priq), KESTROM_TEST_SLOTS(pric)};
#undef KESTROM_TEST_SLOTS
    return table[c];
  }

  // ---- Access ----------------------------------------------------------------------
  double* coord() {
    return db_view(slot::ip_node_coord).data();
  }
  double* force() {
    return db_view(slot::ip_node_force).data();
  }
  int64_t node_count() const {
    return static_cast<int64_t>(coords_.size());
  }

  // Moves every node to map(reference position).
  void move_nodes(const std::function<Vec3(const Vec3&)>& map) {
    double* x = coord();
    for (int64_t n = 0; n < node_count(); ++n) {
      const Vec3 y = map(coords_[n]);
      for (int d = 0; d < 3; ++d) x[3 * n + d] = y[d];
    }
  }

  // One cycle of the element stages with the stand-in stress update.
  void element_cycle(const Elastic& material) {
    compute_dxi_dx_();
    compute_strain_();
    for (int32_t c = 1; c <= 9; ++c) {
      const SolidArrays a = solid_arrays_(c);
      const int64_t np = a.count * kClassPoints[c];
      for (int64_t k = 0; k < np; ++k) {
        const int64_t e = k / kClassPoints[c];
        if (a.fail[e] != 0) continue;
        material.update(a.deps + 6 * k, a.stress + 6 * k);
      }
    }
    compute_internal_forces_();
  }

  // Uniform rotated-frame stress s at every point of every element.
  void set_stress(const std::array<double, 6>& s) {
    for (int32_t c = 1; c <= 9; ++c) {
      const SolidArrays a = solid_arrays_(c);
      for (int64_t k = 0; k < a.count * kClassPoints[c]; ++k)
        for (int i = 0; i < 6; ++i) a.stress[6 * k + i] = s[i];
    }
  }

  // Lumped nodal masses: each element's rho V shared equally by its nodes.
  void lump_masses(double density) {
    double* mass = db_view(slot::ip_node_mass).data();
    for (int32_t c = 1; c <= 9; ++c) {
      const SolidArrays a = solid_arrays_(c);
      const int nn = kClassNodes[c], nq = kClassPoints[c];
      for (int64_t e = 0; e < a.count; ++e) {
        double v = 0.0;
        for (int q = 0; q < nq; ++q) v += a.volume[nq * e + q];
        for (int k = 0; k < nn; ++k) mass[a.node[nn * e + k] - 1] += density * v / nn;
      }
    }
  }

  std::vector<Vec3> coords_;
  std::map<std::tuple<long long, long long, long long>, int32_t> node_index_;
  std::vector<std::vector<int32_t>> elements_[10];
  std::vector<int32_t> parts_[10];

 private:
  static std::vector<double> identity(int width, int64_t count) {
    std::vector<double> v(width * count, 0.0);
    for (int64_t k = 0; k < count; ++k) {
      if (width == 9) {
        v[9 * k] = v[9 * k + 4] = v[9 * k + 8] = 1.0;
      } else {
        v[6 * k] = v[6 * k + 1] = v[6 * k + 2] = 1.0;
      }
    }
    return v;
  }

 protected:
  template <class Slot, class T>
  static void put(Slot s, const std::vector<T>& values) {
    const int64_t have = db_capacity(DbView<T>::kPool, s);
    const int64_t need = static_cast<int64_t>(values.size()) + 1;
    if (have < need) db_expand(s, need - have);
    for (size_t k = 0; k < values.size(); ++k) db_at(s, static_cast<int64_t>(k) + 1) = values[k];
  }
};

}  // namespace solid_test
