// Model queries of the expression built-ins on built blocks of unit
// hexahedra: the edge cases of the part scans, volumes, nearest face,
// buried charge and waves as one table, the distance above a face centre,
// the ends of the nearest-face search, and the part-ID rules.
#include "model_queries.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>

#include "model/build/build_test_support.h"
#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "surface_geometry.h"
#include "units_system.h"

namespace {

// An n x n x n block of unit hexahedra (part 1, MAT_JC), an empty part 2 and
// extra commands. Node (i, j, k) sits at (i, j, k).
std::string jc_block(int32_t n, const std::string& extra = "") {
  std::string deck = hexl_block_deck(n);
  deck.replace(deck.find("1, 0\n*NODE"), 4, "1, 1");
  deck.insert(deck.find("*NODE"), "*PART\n\"empty\"\n2, 1\n");
  deck.insert(deck.rfind("*END"),
              "*MAT_JC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
              "4.0e8, 1.0e8, 1.0, 0.0, 1.0, 293.0, 0.0, 1.0\n" +
                  extra);
  return deck;
}

class ModelQueries : public BuildTest {
 protected:
  void build(int32_t n, const std::string& extra = "") {
    read_deck_text(jc_block(n, extra));
    run_build_to_initial_states();
    compute_face_area_1_(face_area_arrays(), ig(kFaceCount), 0);
    ig(kModelBuildPhase) = 0;
    ig(kPartDataReady) = 0;
    rg(kCurrentTime) = 0.0;
    function_reset_();
    reset_time_history_data_();
  }
  static double* node(int32_t id) {
    return &db_at(slot::ip_node_coord, 3LL * node_u2i_(id, 0) - 2);
  }
  static double* velocity(int32_t id) {
    return &db_at(slot::ip_node_velo, 3LL * node_u2i_(id, 0) - 2);
  }
  static int32_t hexl_count() { return solid_element_count(kHexl); }
  // History slot of the block's material.
  static int32_t damage_variable() { return damage_slot(element_mat_type_(1, kHexl), 1); }
  static int32_t plastic_variable() {
    return material_type_entry(location_of_plastic_strain_level_, element_mat_type_(1, kHexl));
  }
  static void set_all_history(int32_t k, double value) {
    for (int32_t e = 1; e <= hexl_count(); ++e)
      for (int32_t p = 1; p <= kClassPoints[kHexl]; ++p)
        store_history_variable_(e, kHexl, p, k, value);
  }
  // The last and first points a part scan visits.
  static std::array<double, 3> point_of(int64_t entry, int32_t point) {
    std::array<double, 3> x{};
    ip_coord_(db_at(slot::ip_part_elist, 2 * entry - 1), db_at(slot::ip_part_elist, 2 * entry),
              point, x);
    return x;
  }
  // The unit cube (a one-element block) stretched to a x b x c.
  static void stretch(double a, double b, double c) {
    for (int32_t id = 1; id <= 8; ++id) {
      const int32_t k = id - 1;
      node(id)[0] = (k % 2) * a;
      node(id)[1] = ((k / 2) % 2) * b;
      node(id)[2] = (k / 4) * c;
    }
  }
  // The exterior face whose centre has coordinate `axis` equal to x.
  static int32_t face_at(int axis, double x) {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      if (db_at(slot::ip_face_ext, f) != 0 &&
          std::abs(db_at(slot::ip_face_center, 3LL * f - 2 + axis) - x) < 1e-12)
        return f;
    return 0;
  }
  // Stored initial and current volume of geometry command g.
  struct GeoStore {
    int32_t g;
    GeoStore& operator=(std::array<double, 2> v) {
      db_at(slot::ip_geo_rdata, 10LL * (g - 1) + 1) = v[0];
      db_at(slot::ip_geo_rdata, 10LL * (g - 1) + 2) = v[1];
      return *this;
    }
  };
  static GeoStore geo_store(int32_t /*id*/) { return {1}; }
  // Exterior faces in a face set, as the model has them.
  void exterior_face_set() {
    std::vector<int32_t> faces;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      if (db_at(slot::ip_face_ext, f) != 0) faces.push_back(f);
    db_expand(slot::ip_face_set_ptr, 3);
    db_expand(slot::ip_face_set_list, static_cast<int64_t>(faces.size()) + 1);
    ig(kFaceSetCount) = 2;
    db_at(slot::ip_face_set_ptr, 1) = 1;
    db_at(slot::ip_face_set_ptr, 2) = static_cast<int32_t>(faces.size()) + 1;
    db_at(slot::ip_face_set_ptr, 3) = static_cast<int32_t>(faces.size()) + 1;  // set 2 empty
    for (size_t k = 0; k < faces.size(); ++k)
      db_at(slot::ip_face_set_list, static_cast<int64_t>(k) + 1) = faces[k];
  }
};
using ModelQueriesDeathTest = ModelQueries;

// The buried-charge pressure of 5 kg at (0, 0, -0.5) under ground level 0
// (SI units), at a point with a face normal at time t.
double mine(std::array<double, 3> x, std::array<double, 3> n, double t) {
  ig(kModelUnitSystem) = 1;
  for (int q = 1; q <= 100; ++q) rg(kModelScaleFactorFirst + q - 1) = 1.0;
  for (int i = 0; i < 3; ++i)
    expression_variable(kVarX + i) = x[static_cast<size_t>(i)],
                                expression_variable(kVarXnorm + i) = n[static_cast<size_t>(i)];
  expression_variable(kVarDistance) = 0.0;
  const double saved = rg(kCurrentTime);
  rg(kCurrentTime) = t;
  double p = -1.0;
  mine_dry_(std::array<double, 5>{5.0, 0.0, 0.0, -0.5, 0.0}, p, 5);
  rg(kCurrentTime) = saved;
  return p;
}
// The same straight above the charge at 1.5 m, 1 ms: the pulse of impulse
// I with S = 0.8725 (no horizontal distance), decay rate max(0.2 c / R, T0).
double above_charge_pressure() {
  const double a = 4.5e6 * 5.0, t0 = 60000.0 / std::cbrt(a);
  const double b = std::pow(0.0002984199963975698 * 5.0, 2.0 / 3.0);
  const double r = 1.5, c = 2000.0, h = 1.5, depth = 0.5;
  const double decay = std::max(0.2 / (r / c), t0);
  const double g = depth / (std::pow(h, 1.25) * std::pow(std::numbers::pi * b, 0.375) *
                            std::tanh(std::pow(2.2 * depth / h, 1.5)));
  (void)g;  // S does not depend on G straight above the charge
  const double impulse =
      0.1352 * (1.0 + 0.778 * depth / h) * 0.8725000023841858 * std::sqrt(1600.0 * a / h);
  return decay * impulse * std::exp(-decay * (1e-3 - r / c));
}

double distance_at(std::array<double, 3> p, int32_t mode = 0, std::array<double, 3> d = {0, 0, 0},
                   int32_t* face = nullptr) {
  double distance = 0.0;
  int32_t f = -1;
  dist_surf_(p, distance, mode, d, f);
  if (face) *face = f;
  return distance;
}

// The edge cases of the model queries, one row each: what is computed and
// the known answer.
TEST_F(ModelQueries, EdgeCases) {
  build(1, "*GEOMETRY_PART\n\"skin\"\n7\n1\n");
  exterior_face_set();
  const int32_t v = 4000;
  auto truth = [](std::vector<int32_t> codes, std::vector<double> values) {
    return static_cast<double>(if_clause_(codes, values, static_cast<int32_t>(codes.size())));
  };
  const int64_t first = db_at(slot::ip_part_eptr, 1);
  const std::array<double, 3> last_point = point_of(first, 8), first_point = point_of(first, 1);
  struct Case {
    const char* what;
    std::function<double()> actual;
    double expected;
    double tolerance = 0.0;
  };
  const Case cases[] = {
      {"if: 2 > 1",
       [&] {
         return truth({v, 903, v}, {2, 0, 1});
       },
       1},
      {"if: a > b || c < d, first true",
       [&] {
         return truth({v, 903, v, 901, v, 904, v}, {2, 0, 1, 0, 5, 0, 4});
       },
       1},
      {"if: (a > b) && (c < d), second false",
       [&] {
         return truth({1000, v, 903, v, 1001, 900, 1000, v, 904, v, 1001},
                      {0, 2, 0, 1, 0, 0, 0, 5, 0, 4, 0});
       },
       0},
      {"if: a lone 0.5", [&] { return truth({v}, {0.5}); }, 1},
      {"if: 1.0 then 0.0",
       [&] {
         return truth({v, v}, {1.0, 0.0});
       },
       0},
      {"xmax_p along (0, 0, 2)",
       [&] {
         return part_xmax_(1, std::array<double, 3>{0, 0, 2});
       },
       2.0},
      {"vmax_p of a part without nodes",
       [&] {
         return part_vmax_(2, std::array<double, 3>{1, 0, 0});
       },
       -1e20},
      {"mass of the unit cube",
       [&] {
         double m = 0, a = 0;
         get_part_mass_(1, m, a);
         return m;
       },
       7850.0, 1e-9},
      {"damage all 0: value", [&] { return dmg_part_(1, 0); }, 0.0},
      {"damage all 0: x of the last point", [&] { return dmg_part_(1, 1); }, last_point[0]},
      {"damage all 0: z of the last point", [&] { return dmg_part_(1, 3); }, last_point[2]},
      {"equal pressures: value",
       [&] {
         std::array<double, 6> s{-3, -3, -3, 0, 0, 0};
         for (int32_t p = 1; p <= 8; ++p) set_stress_tensor_(1, kHexl, p, s);
         return pres_part_(1, 0);
       },
       3.0},
      {"equal pressures: y of the first point", [&] { return pres_part_(1, 2); }, first_point[1]},
      {"unknown part, component 0",
       [&] {
         return epsp_part_(99, 0) + dmg_part_(99, 0) + pres_part_(99, 0) + crr_part_(99, 0, 0);
       },
       0.0},
      {"empty part answers its stored damage",
       [&] {
         db_at(slot::ip_part_rdata, 1000LL + kPartQueryDamageMax) = 0.25;
         db_at(slot::ip_part_rdata, 1000LL + kPartQueryDamageMax + 2) = 4.0;
         return dmg_part_(2, 0) + dmg_part_(2, 2);
       },
       4.25},
      {"empty part answers its stored plastic strain",
       [&] {
         db_at(slot::ip_part_rdata, 1000LL + kPartQueryPlastic) = 0.5;
         return epsp_part_(2, 0);
       },
       0.5},
      {"vol_geo of the closed cube", [&] { return geo_volume_(7, 0, 0.0, 0); }, 1.0, 1e-12},
      {"vol_geo0 of the closed cube", [&] { return geo_volume_(7, 1, 0.0, 0); }, 1.0, 1e-12},
      {"vol_geo again: the stored value",
       [&] {
         node(8)[2] = 5.0;  // moved, but the cycle's volume is kept
         const double kept = geo_volume_(7, 0, 0.0, 0);
         node(8)[2] = 1.0;
         return kept;
       },
       1.0, 1e-12},
      {"volfs of the closed cube", [&] { return face_set_volume_(1); }, 1.0, 1e-12},
      {"volfs of an empty set", [&] { return face_set_volume_(2); }, 0.0},
      {"volfs outside the face sets", [&] { return face_set_volume_(3) + face_set_volume_(0); },
       0.0},
      {"dist_surf 0.25 above the top centre",
       [&] {
         return distance_at({0.5, 0.5, 1.25});
       },
       0.999 * 0.25, 1e-12},
      {"dist_surf inside, 0.2 below the top",
       [&] {
         return distance_at({0.5, 0.5, 0.8}, 0);
       },
       0.999 * 0.2, 1e-12},
      {"dist_surf along a direction that no face faces",
       [&] {
         return distance_at({0.5, 0.5, 2.0}, 1, {0, 0, 0});
       },
       1e20},
      {"bounding box: centre x (a 1 x 2 x 3 box)",
       [&] {
         stretch(1.0, 2.0, 3.0);
         std::array<double, 3> c{}, e{};
         std::array<double, 9> a{};
         part_bounding_box_(1, c, e, a);
         return c[0] + 10 * c[1] + 100 * c[2];
       },
       0.5 + 10 * 1.0 + 100 * 1.5, 1e-9},
      {"bounding box: extents, sorted",
       [&] {
         std::array<double, 3> c{}, e{};
         std::array<double, 9> a{};
         part_bounding_box_(1, c, e, a);
         std::sort(e.begin(), e.end());
         return e[0] + 10 * e[1] + 100 * e[2];
       },
       1.0 + 20.0 + 300.0, 1e-9},
      {"bounding box: axes along the coordinate axes",
       [&] {
         std::array<double, 3> c{}, e{};
         std::array<double, 9> a{};
         part_bounding_box_(1, c, e, a);
         double off = 0.0;  // every component 0 or +-1
         for (double x : a) off += std::min(std::abs(x), std::abs(std::abs(x) - 1.0));
         return off;
       },
       0.0, 1e-9},
      {"bounding box: the same time keeps the box",
       [&] {
         stretch(2.0, 2.0, 2.0);
         std::array<double, 3> c{}, e{};
         std::array<double, 9> a{};
         part_bounding_box_(1, c, e, a);
         return c[2];
       },
       1.5, 1e-9},
      {"bounding box: a later time rescans",
       [&] {
         rg(kCurrentTime) = 1e-3;
         std::array<double, 3> c{}, e{};
         std::array<double, 9> a{};
         part_bounding_box_(1, c, e, a);
         stretch(1.0, 1.0, 1.0);
         rg(kCurrentTime) = 0.0;
         return c[2];
       },
       1.0, 1e-9},
      {"open box: the volume along x",
       [&] {
         const int32_t top = face_at(2, 1.0);
         db_at(slot::ip_face_ext, top) = 0;
         geo_store(7) = {0.0, 0.0};
         const double volume = geo_volume_(7, 0, 0.0, 0);
         db_at(slot::ip_face_ext, top) = 1;
         return volume;
       },
       1.0, 1e-12},
      {"open box: more open than r = 0.1",
       [&] {
         const int32_t top = face_at(2, 1.0);
         db_at(slot::ip_face_ext, top) = 0;
         geo_store(7) = {0.0, 0.0};
         const double volume = geo_volume_(7, 0, 0.1, 0);
         db_at(slot::ip_face_ext, top) = 1;
         return volume;
       },
       -1e20},
      {"open box: a failed volume answers its magnitude", [&] { return geo_volume_(7, 0, 0.1, 0); },
       1e20},
      {"open box: z judged against r (mode 3)",
       [&] {
         const int32_t top = face_at(2, 1.0);
         db_at(slot::ip_face_ext, top) = 0;
         geo_store(7) = {0.0, 0.0};
         const double volume = geo_volume_(7, 0, 0.1, 3);
         db_at(slot::ip_face_ext, top) = 1;
         return volume;
       },
       1.0, 1e-12},
      {"dvol_geo: faces moving out at unit speed",
       [&] {
         for (int32_t id = 1; id <= 8; ++id)
           for (int i = 0; i < 3; ++i) velocity(id)[i] = 2.0 * node(id)[i] - 1.0;
         double outward = 0.0;  // +1 when the stored normals point out of the cube
         const int32_t top = face_at(2, 1.0);
         outward = db_at(slot::ip_face_norm, 3LL * top) > 0 ? 1.0 : -1.0;
         const double rate = geo_volume_rate_(7);
         for (int32_t id = 1; id <= 8; ++id)
           for (int i = 0; i < 3; ++i) velocity(id)[i] = 0.0;
         return rate * outward;
       },
       -6.0, 1e-12},
      {"crr, tau = 0: the raw total",
       [&] {
         set_all_history(9, 2.0);
         set_all_history(10, 0.5);
         set_all_history(6, 4.0);
         return crr_part_(1, 0, 0.0);
       },
       8 * 0.5},
      {"crr: ratio sum(a w) / sum(w b)", [&] { return crr_part_(1, 4, 0.0); }, 0.5, 1e-15},
      {"crr: weighted centroid z", [&] { return crr_part_(1, 3, 0.0); }, 0.5, 1e-15},
      {"crr, tau = 1e-3: one time constant later",
       [&] {
         db_at(slot::ip_part_rdata, int64_t{kPartQueryWeightStamp} + 1) = 0.0;  // smoothed total 0
         rg(kCurrentTime) = 1e-3;
         const double smoothed = crr_part_(1, 0, 1e-3);
         rg(kCurrentTime) = 0.0;
         return smoothed;
       },
       4.0 * (1.0 - std::exp(-1.0)), 1e-12},
      {"mine_dry: a face looking up",
       [&] {
         return mine({0, 0, 1}, {0, 0, 1}, 1e-3);
       },
       0.0},
      {"mine_dry: a point below the charge",
       [&] {
         return mine({0, 0, -1}, {0, 0, -1}, 1e-3);
       },
       0.0},
      {"mine_dry: before the arrival time",
       [&] {
         return mine({0, 0, 1}, {0, 0, -1}, 7e-4);
       },
       0.0},
      {"mine_dry: a face turned away from the charge",
       [&] {
         return mine({1, 0, 1}, {0.9, 0, -0.1}, 1e-3);
       },
       0.0},
      {"mine_dry: straight above the charge",
       [&] {
         return mine({0, 0, 1}, {0, 0, -1}, 1e-3);
       },
       above_charge_pressure(), 1e-9 * above_charge_pressure()},
      {"airy_vp above the surface",
       [&] {
         double u = 0;
         expression_variable(kVarTime) = 0.0;
         airy_particle_velocity_(std::array<double, 5>{4.0, 2.0, 1.0, 1.5, 9.81}, u);
         return u;
       },
       0.0},
      {"airy_vp under the crest at z = 0",
       [&] {
         double u = 1;
         airy_particle_velocity_(std::array<double, 5>{4.0, 2.0, 1.0, 0.0, 9.81}, u);
         return u;
       },
       0.0, 1e-15},
      {"airy at the crest",
       [&] {
         double eta = 0;
         airy_wave_(std::array<double, 4>{4.0, 2.0, 1.0, 9.81}, eta);
         return eta;
       },
       1.0, 1e-15},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.actual(), c.expected, c.tolerance) << c.what;
}

// dist_surf at height h above the centre of a face of the unit cube: the
// nearest point is the face centre, which lies on the diagonal shared by
// the face's two triangles, so the distance is the triangle rule's 0.999 h.
TEST_F(ModelQueries, DistanceAboveAFaceCentre) {
  build(1);
  for (double h : {1e-3, 0.1, 0.5, 2.0, 10.0, 250.0}) {
    int32_t face = 0;
    EXPECT_NEAR(distance_at({0.5, 0.5, 1.0 + h}, 0, {0, 0, 0}, &face), 0.999 * h, 1e-12 * h) << h;
    EXPECT_NEAR(db_at(slot::ip_face_center, 3LL * face), 1.0, 1e-12) << h;  // the top face
    EXPECT_NEAR(distance_at({0.5, -h, 0.5}), 0.999 * h, 1e-12 * h) << h;
  }
}

// Directional mode from inside a 3 x 3 x 3 block: only faces ahead of the
// point whose normal is within about 73 degrees of the direction count, so
// the distance is to the side the direction points at.
TEST_F(ModelQueries, DirectionalDistanceFromInside) {
  build(3);
  const std::array<double, 3> p{1.5, 1.5, 2.5};
  struct Case {
    std::array<double, 3> direction;
    double distance;
    int axis;
    double side;
  };
  const Case cases[] = {
      {{0, 0, 1}, 0.5, 2, 3.0},
      {{1, 0, 0}, 1.5, 0, 3.0},
      {{0, -2, 0}, 1.5, 1, 0.0},
      {{0, 0, -1}, 2.5, 2, 0.0},
  };
  for (const Case& c : cases) {
    int32_t face = 0;
    EXPECT_NEAR(distance_at(p, 1, c.direction, &face), 0.999 * c.distance, 1e-12)
        << c.direction[0] << c.direction[1] << c.direction[2];
    ASSERT_GT(face, 0);
    EXPECT_NEAR(db_at(slot::ip_face_center, 3LL * face - 2 + c.axis), c.side, 1e-12);
  }
  EXPECT_NEAR(distance_at(p), 0.999 * 0.5, 1e-12);  // plain: the nearest side
}

// The search ends without a face: no exterior face in any cell, a direction
// that filters every face, a point not a number. Distance 1e20, face 0.
TEST_F(ModelQueries, NearestFaceSearchEndsWithoutAFace) {
  build(3);
  int32_t face = -1;
  // The directional test keeps only faces in front of the point whose
  // normal is within about 73 degrees of the direction; the cube's faces
  // have normals along the axes, so a diagonal direction keeps none of them
  // from a point on the diagonal outside the corner.
  EXPECT_EQ(distance_at({4, 4, 4}, 1, {0, 0, 0}, &face), 1e20);
  EXPECT_EQ(face, 0);
  EXPECT_EQ(distance_at({std::nan(""), 1, 1}, 0, {0, 0, 0}, &face), 1e20);
  EXPECT_EQ(face, 0);
  const int64_t cells = int64_t{db_at(slot::ip_face_ext_nbuk, 1)} *
                        db_at(slot::ip_face_ext_nbuk, 2) * db_at(slot::ip_face_ext_nbuk, 3);
  for (int64_t c = 1; c <= cells + 1; ++c) db_at(slot::ip_face_ext_ptr, c) = 1;
  for (std::array<double, 3> p : {std::array<double, 3>{1.5, 1.5, 1.5}, {50, -20, 3}, {0, 0, 0}}) {
    EXPECT_EQ(distance_at(p, 0, {0, 0, 0}, &face), 1e20);
    EXPECT_EQ(face, 0);
  }
}

// Part queries with a part ID that is not in the model: 0 for the value,
// a stop for a position; the failing surface integrals and the buried
// charge without a unit system stop with their messages.
TEST_F(ModelQueriesDeathTest, FaultsStopWithTheirMessages) {
  build(1);
  EXPECT_EQ(dmg_part_(42, 0), 0.0);
  EXPECT_STOP_SAYING(dmg_part_(42, 1), "Invalid part ID");
  EXPECT_STOP_SAYING(pres_part_(42, 3), "Invalid part ID");
  // A face set whose directional volumes disagree.
  exterior_face_set();
  db_at(slot::ip_face_area, face_at(0, 1.0)) = 2.0;
  db_at(slot::ip_face_area, face_at(1, 1.0)) = 0.5;
  EXPECT_STOP_SAYING(face_set_volume_(1), "Surface integral \\(volfs\\) yields invalid numbers");
  ig(kModelUnitSystem) = 0;
  double p = 0.0;
  EXPECT_STOP_SAYING(mine_dry_(std::array<double, 5>{1, 0, 0, 0, 0}, p, 5),
                     "mine_dry requires a unit system");
}

// A geometry open along every axis stops both volumes. Each child builds the
// model: the geometry set-up starts threads that no later fork of this test
// process may inherit.
TEST_F(ModelQueriesDeathTest, OpenGeometryStops) {
  auto open_geometry = [this] {
    build(1, "*GEOMETRY_PART\n\"skin\"\n7\n1\n");
    for (int axis = 0; axis < 3; ++axis) db_at(slot::ip_face_ext, face_at(axis, 0.0)) = 0;
  };
  EXPECT_STOP_SAYING(
      {
        open_geometry();
        geo_volume_(7, 0, 0.0, 0);
      },
      "Surface integral \\(vol_geo\\) yields invalid numbers");
  EXPECT_STOP_SAYING(
      {
        open_geometry();
        geo_volume_(7, 1, 0.0, 0);
      },
      "Surface integral \\(vol_geo0\\) yields invalid numbers");
  // No exterior face at all: the ratios are not 0/0, the surface is open.
  EXPECT_STOP_SAYING(
      {
        build(1, "*GEOMETRY_PART\n\"skin\"\n7\n1\n");
        for (int32_t f = 1; f <= ig(kFaceCount); ++f) db_at(slot::ip_face_ext, f) = 0;
        geo_volume_(7, 0, 0.0, 0);
      },
      "Surface integral \\(vol_geo\\) yields invalid numbers");
}

// The part scans of a block larger than one scan block give the same
// values and places at one and at four threads, with the tie rules of a
// plain scan in list order: the last of equal greatest damages, the first of
// equal greatest pressures. The threads run in a process of their own, so
// that no thread team outlives the test into the forks of later death tests.
TEST_F(ModelQueries, PartScansKeepTheirTiesAtAnyThreadCount) {
  auto scans = [this]() -> std::string {
    build(14);
    const int32_t h = damage_variable();
    const int64_t first = db_at(slot::ip_part_eptr, 1), end = db_at(slot::ip_part_eptr, 2);
    if (h == 0 || end - first <= 2048) return "no damage variable or a single scan block";
    // Damage 0.75 at three places far apart in the list, pressure 7 at three.
    for (int64_t k = first; k < end; ++k) {
      const int32_t e = db_at(slot::ip_part_elist, 2 * k - 1);
      const int64_t at = k - first;
      for (int32_t p = 1; p <= 8; ++p) {
        const bool peak = (at == 100 || at == 2100 || at == 2500) && p == 3;
        store_history_variable_(e, kHexl, p, h, peak ? 0.75 : 0.01 * (p % 3));
        const double s = peak ? -7.0 : -1.0;
        set_stress_tensor_(e, kHexl, p, std::array<double, 6>{s, s, s, 0, 0, 0});
      }
    }
    const std::array<double, 3> last = point_of(first + 2500, 3),
                                earliest = point_of(first + 100, 3);
    double mass[2] = {0, 0};
    std::ostringstream faults;
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      function_reset_();
      reset_time_history_data_();
      if (dmg_part_(1, 0) != 0.75) faults << "damage at " << threads << " threads; ";
      for (int i = 0; i < 3; ++i)
        if (dmg_part_(1, i + 1) != last[static_cast<size_t>(i)])
          faults << "damage place " << i << " at " << threads << " threads; ";
      if (pres_part_(1, 0) != 7.0) faults << "pressure at " << threads << " threads; ";
      for (int i = 0; i < 3; ++i)
        if (pres_part_(1, i + 1) != earliest[static_cast<size_t>(i)])
          faults << "pressure place " << i << " at " << threads << " threads; ";
      double added = 0.0;
      get_part_mass_(1, mass[threads == 1 ? 0 : 1], added);
    }
    if (mass[0] != mass[1]) faults << "mass differs; ";
    if (std::abs(mass[0] - 7850.0 * 14 * 14 * 14) > 1e-6) faults << "mass " << mass[0] << "; ";
    return faults.str();
  };
  // A fresh process of this test binary runs the scans: a forked child would
  // inherit the thread pool of earlier tests without its threads.
  if (const char* child = std::getenv("KESTROM_PART_SCAN_CHILD"); child != nullptr) {
    const std::string faults = scans();
    std::fprintf(stderr, "scans: %s\n", faults.empty() ? "same" : faults.c_str());
    EXPECT_TRUE(faults.empty()) << faults;
    return;
  }
  const std::string command =
      "KESTROM_PART_SCAN_CHILD=1 /proc/" + std::to_string(::getpid()) +
      "/exe --gtest_filter=ModelQueries.PartScansKeepTheirTiesAtAnyThreadCount > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// The built-ins reach the queries through the evaluator in the run phase.
TEST_F(ModelQueriesDeathTest, BuiltinsAnswerThroughTheEvaluator) {
  build(2);
  exterior_face_set();
  auto value_of = [](std::string text) {
    const int32_t n = static_cast<int32_t>(text.size());
    text.resize(160, ' ');
    int32_t level = 0;
    std::array<int32_t, kStateArgumentFlags> flags{};
    init_function_stack_(1, std::span<char>(text.data(), text.size()), 1, n, level, flags, 0, 0, 0);
    std::array<double, kSlotPositions> result{};
    function_evaluate_(1, result, 0, 0, 2, 1);
    return result[0];
  };
  for (int i = 0; i < 3; ++i) expression_variable(kVarX + i) = i < 2 ? 1.0 : 2.5;
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"slabz(1, 0, 0, 1)", 2.0},
      {"slabx(1, -1, 0.2, 0)", 0.0},
      {"mpp(1)", 7850.0 * 8},
      {"mpa(1)", 0.0},
      {"xmax_p(1, 1, 1, 0)", 4.0},
      {"vmax_p(1, 0, 0, 1)", 0.0},
      {"dmgp(1)", 0.0},
      {"epsp_part(1, 0)", 0.0},
      {"pres_part(1, 0)", 0.0},
      {"dmg_part(7, 0)", 0.0},
      {"volfs(1)", 8.0},
      {"dist_surf()", 0.999 * 0.5},
      {"zn(27) + vn(27)", 2.0},
      {"airy(4, 2, 1, 9.81)", 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(value_of(c.text), c.expected, 1e-9) << c.text;
  // Outside a *FUNCTION the messages name the command being evaluated.
  error_code_(kMessageKeywordParameter, 0, 0, 0);
  EXPECT_STOP_SAYING(value_of("mpp(99)"), "Invalid part ID");
  EXPECT_STOP_SAYING(value_of("dmg_part(99, 2)"), "Invalid part ID");
  EXPECT_STOP_SAYING(value_of("xn(999)"), "Invalid node ID");
}

}  // namespace
