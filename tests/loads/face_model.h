// Models of the face-load tests: meshes read and built as the start-up
// does, the arrays of the cycle's load stage, and face-load records written
// as the set-ups leave them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "loads.h"
#include "loads/face_loads.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"

// One face-load record, 1-based words as the set-ups write them.
struct FaceRecord {
  int32_t face = 0, curve = 0, kind = 0, merge = 0, output = 0;
  int32_t flow[3] = {0, 0, 0};
  double scale = 1.0, start = 0.0, end = 1e20;
};

class FaceModel : public BuildTest {
 protected:
  void TearDown() override {
    ig(kModelBuildPhase) = 0;
    BuildTest::TearDown();
  }

  // Reads and builds the deck up to the topology; the arrays of the load
  // stage exist afterwards.
  void build(const std::string& deck) {
    build_deck(deck);
    const int64_t n = ig(kNodeCount), f = ig(kFaceCount);
    for (slot::R s :
         {slot::ip_node_eforce, slot::ip_node_velo, slot::ip_node_ini_coord, slot::ip_node_pforce})
      ensure_array(s, 3 * n);
    for (slot::I s : {slot::ip_node_merge, slot::ip_merge_n2f}) ensure_array(s, n);
    ensure_s(slot::ip_cont_pressure, n);
    ensure_s(slot::ip_cont_friction, n);
    ensure_s(slot::ip_face_pressure, f);
    for (int64_t k = 1; k <= 3 * n; ++k)
      db_at(slot::ip_node_ini_coord, k) = db_at(slot::ip_node_coord, k);
    ig(kContactCount) = 0;
    ig(kLoadForceCount) = 0;
    ig(kLoadPressureCount) = 0;
    ig(kFaceLoadCount) = 0;
    ig(kModelBuildPhase) = 0;
    rg(kCurrentTime) = 0.0;
    rg(kTimeStep) = 1e-6;
  }
  static void ensure_s(slot::S s, int64_t n) {
    const int64_t have = db_view(s).size();
    if (have < n) db_expand(s, n - have);
  }

  // The exterior face whose corners are these node IDs (in any order).
  static int32_t face_with(std::vector<int32_t> ids) {
    std::set<int32_t> want;
    for (int32_t id : ids) want.insert(node_u2i_(id, 0));
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      std::set<int32_t> have;
      for (int k = 1; k <= 4; ++k)
        if (const int32_t node = db_at(slot::ip_face_1, 6LL * (f - 1) + k); node != 0)
          have.insert(node);
      if (have == want) return f;
    }
    ADD_FAILURE() << "no face with those corners";
    return 0;
  }
  static std::vector<int32_t> exterior_faces() {
    std::vector<int32_t> list;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      if (db_at(slot::ip_face_ext, f) != 0) list.push_back(f);
    return list;
  }

  // Appends a record; output records are created as needed.
  static void add(const FaceRecord& r) {
    const int64_t k = ig(kFaceLoadCount);
    ensure_array(slot::ip_load_iface, 10 * (k + 1));
    ensure_array(slot::ip_load_rface, 10 * (k + 1));
    const int32_t iw[10] = {r.face,    r.curve,   r.kind,   r.merge, r.flow[0],
                            r.flow[1], r.flow[2], r.output, 0,       0};
    const double rw[10] = {r.scale, r.start, r.end, 0, 0, 0, 0, 0, 0, 0};
    for (int w = 0; w < 10; ++w) {
      db_at(slot::ip_load_iface, 10 * k + w + 1) = iw[w];
      db_at(slot::ip_load_rface, 10 * k + w + 1) = rw[w];
    }
    ig(kFaceLoadCount) = static_cast<int32_t>(k + 1);
    if (r.output > 0) {
      ensure_array(slot::ip_load_ioutput, 10LL * r.output);
      ensure_array(slot::ip_load_routput, 10LL * r.output);
      db_at(slot::ip_load_ioutput, 10LL * (r.output - 1) + 1) = 100 + r.output;
      ig(kLoadPressureCount) = std::max(ig(kLoadPressureCount), r.output);
    }
  }

  // A tabulated curve of (x, y) pairs after the records of the store;
  // returns its internal index.
  static int32_t curve(const std::vector<std::pair<double, double>>& pairs) {
    const int32_t index =
        static_cast<int32_t>(db_filled_length(kPoolI, slot::ip_lc_idat) / kCurveRecordWords) + 1;
    const int64_t first_pair = db_filled_length(kPoolR, slot::ip_lc_val) / 2 + 1;
    std::vector<double> values;
    for (auto [x, y] : pairs) values.insert(values.end(), {x, y});
    db_append(slot::ip_lc_val, values);
    std::vector<int32_t> record(kCurveRecordWords, 0);
    record[kCurveUserId - 1] = 900 + index;
    record[kCurveFirstPair - 1] = static_cast<int32_t>(first_pair);
    record[kCurveLastPair - 1] = static_cast<int32_t>(first_pair + pairs.size() - 1);
    record[kCurveKind - 1] = kCurveTabulated;
    db_append(slot::ip_lc_idat, record);
    db_expand(slot::ip_lc_rdat, kCurveRecordWords);
    if (ig(kFunctionCount) == 0) ig(kCurveCount) = index;
    return index;
  }
  static int32_t constant(double y) { return curve({{0.0, y}, {1e6, y}}); }

  static double& x(int32_t node, int d) {
    return db_at(slot::ip_node_coord, 3LL * (node - 1) + d + 1);
  }
  static double& v(int32_t node, int d) {
    return db_at(slot::ip_node_velo, 3LL * (node - 1) + d + 1);
  }
  static double force(int32_t node, int d) {
    return db_at(slot::ip_node_eforce, 3LL * (node - 1) + d + 1);
  }
  static double normal(int32_t f, int d) {
    return db_at(slot::ip_face_norm, 3LL * (f - 1) + d + 1);
  }
  static double area(int32_t f) { return db_at(slot::ip_face_area, f); }
  static float column(slot::S s, int32_t node) { return db_at(s, node); }
  static double output(int32_t o, int w) {
    return db_at(slot::ip_load_routput, 10LL * (o - 1) + w);
  }
  static std::vector<int32_t> corners(int32_t f) {
    std::vector<int32_t> c;
    for (int k = 1; k <= 4; ++k)
      if (const int32_t node = db_at(slot::ip_face_1, 6LL * (f - 1) + k); node != 0)
        c.push_back(node);
    return c;
  }
  static std::array<double, 3> total_force() {
    std::array<double, 3> t{0, 0, 0};
    for (int32_t k = 1; k <= ig(kNodeCount); ++k)
      for (int d = 0; d < 3; ++d) t[d] += force(k, d);
    return t;
  }
  static void clear_forces() {
    for (int64_t k = 1; k <= 3LL * ig(kNodeCount); ++k) db_at(slot::ip_node_eforce, k) = 0.0;
  }
  // One run of the stage as the driver runs it.
  static void stage() {
    clear_load_columns();
    apply_load_face_();
  }
};

// The sum of the 16 quadrilateral weights over 4 and of the six triangle
// weights: the share of p A that the rules give a flat face.
inline double quad_rule_sum() {
  return (4.0 * static_cast<double>(0.12069f) + 4.0 * static_cast<double>(0.42598f) +
          8.0 * static_cast<double>(0.22666f)) /
         4.0;
}
inline double tri_rule_sum() {
  return 3.0 * 0.2233815 + 3.0 * 0.1099517;
}

// A deck of one linear tetrahedron (0,0,0), (a,0,0), (0,b,0), (0,0,c).
inline std::string tetl_deck(double a, double b, double c) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"tet\"\n1, 0\n*NODE\n"
    << "1, 0.0, 0.0, 0.0\n2, " << a << ", 0.0, 0.0\n3, 0.0, " << b << ", 0.0\n4, 0.0, 0.0, " << c
    << "\n*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n*END\n";
  return d.str();
}
