// Cohesive softening across an opened split-face pair of two linear
// hexahedra: the law against its closed form (stiff branch to 0.9 sigma_c at
// 0.1 delta_c, linear softening to delta_c, unloading through the origin),
// the nodal shares, the pair handled once from its lower face, the work in
// the fracture-energy total and the same forces for any thread count.
#include "mesh/splitting/csoft.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_placeholders.h"
#include "model/build/build_test_support.h"
#include "split_mesh_deck.h"

void compute_face_area_(int32_t flag);

namespace {

class Cohesive : public BuildTest {
 protected:
  int32_t k = 0, b = 0;  // the lower and the higher face of the pair
  double area = 0.0;

  // Two unit hexahedra side by side of a cohesive material of strength sc and
  // energy g; the faces of their split pair opened (exterior).
  void build(double sc, double g) {
    SplitDeck deck;
    deck.block(2, 1, 1, 1.0);
    read_deck_text(deck.str());
    run_build_to_initial_states();
    const int32_t m = element_mat_id_(1, 2);
    db_at(slot::ip_mat_type, m) = 21;
    db_at(slot::ip_mat_parm, 200LL * (m - 1) + 12) = sc;
    db_at(slot::ip_mat_parm, 200LL * (m - 1) + 83) = g;
    init_node_splitting_csoft_();
    ASSERT_EQ(ig(kCohesiveSoftening), 1);
    for (int32_t f = 1; f <= ig(kFaceCount) && k == 0; ++f)
      if (db_at(slot::ip_split_face_neigh, f) > f) k = f, b = db_at(slot::ip_split_face_neigh, f);
    ASSERT_NE(k, 0);
    open_pair(k, b);
    compute_face_area_(0);
    rg(kFractureEnergyTotal) = 0.0;
    area = db_at(slot::ip_face_area, k);
  }
  // Marks the faces of a pair opened: exterior, their geometry updated.
  static void open_pair(int32_t f, int32_t p) {
    db_at(slot::ip_face_ext, f) = db_at(slot::ip_face_ext, p) = 1;
    db_at(slot::ip_face_static, f) = db_at(slot::ip_face_static, p) = 0;
  }
  double largest(int32_t f) { return db_at(slot::ip_split_csoft, 5LL * (f - 1) + 3); }
  std::array<double, 3> normal(int32_t f) {
    return {db_at(slot::ip_face_norm, 3LL * f - 2), db_at(slot::ip_face_norm, 3LL * f - 1),
            db_at(slot::ip_face_norm, 3LL * f)};
  }
  std::vector<int32_t> nodes(int32_t f) {
    std::array<int32_t, 16> list{};
    get_face_nodes_(f, std::span<int32_t, 16>(list));
    return {list.begin(), list.begin() + 4};
  }
  // Places face b at opening u along the normal of face k (centres only).
  void place(double u) {
    const auto n = normal(k);
    for (int c = 0; c < 3; ++c)
      db_at(slot::ip_face_center, 3LL * (b - 1) + c + 1) =
          db_at(slot::ip_face_center, 3LL * (k - 1) + c + 1) + u * n[c];
  }
  void clear_forces() {
    for (int64_t i = 1; i <= 3LL * ig(kNodeCount); ++i) db_at(slot::ip_node_force, i) = 0.0;
  }
  // Force on node i along the normal of face k.
  double along(int32_t i) {
    const auto n = normal(k);
    double s = 0.0;
    for (int c = 0; c < 3; ++c) s += db_at(slot::ip_node_force, 3LL * (i - 1) + c + 1) * n[c];
    return s;
  }
  // Sum of the forces along n_k on the nodes of face f.
  double face_force(int32_t f) {
    double s = 0.0;
    for (int32_t i : nodes(f)) s += along(i);
    return s;
  }
};

TEST_F(Cohesive, LawInProcess) {
  build(10.0, 4.5);  // delta_c = G / (0.45 sigma_c) = 1, sigma_c = 10
  area = 2.0;
  db_at(slot::ip_face_area, k) = area;
  struct Step {
    double u, traction, largest, work;
    bool parted;
  } steps[] = {
      {0.05, 4.5, 0.1, 0.0, false},  // stiff branch; the largest opening rises to its end
      {0.5, 5.0, 0.5, 3.25, false},  // softening: 2.8 under the line, 0.45 of the stiff branch
      {0.25, 2.5, 0.5, 0.0, false},  // unloading through the origin
      {-0.1, 0.0, 0.5, 0.0, false},  // closing: no force, record kept
      {1.2, 0.0, 0.5, 0.0, true},    // beyond delta_c: no force, largest kept, parted
      {0.25, 2.5, 0.5, 0.0, true},   // back below delta_c: force again, still parted
      {0.0, 0.0, 0.5, 0.0, true},    // closed: no force, still parted
  };
  double total = 0.0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "u = " << s.u);
    clear_forces();
    place(s.u);
    node_splitting_csoft_();
    total += s.work * area;
    EXPECT_NEAR(face_force(k), s.traction * area, 1e-12 * s.traction * area + 1e-300);
    EXPECT_NEAR(face_force(b), -s.traction * area, 1e-12 * s.traction * area + 1e-300);
    for (int32_t i : nodes(k)) EXPECT_NEAR(along(i), 0.25 * s.traction * area, 1e-12);
    EXPECT_DOUBLE_EQ(largest(k), s.largest);
    EXPECT_EQ(largest(b), 0.0) << "the higher face keeps its record";
    EXPECT_EQ(csoft::parted(&db_at(slot::ip_split_csoft, 5LL * (k - 1) + 1)), s.parted);
    EXPECT_NEAR(rg(kFractureEnergyTotal), total, 1e-12);
  }
}

// A pair whose faces still coincide, its normal pointing into the negative
// octant, has an opening of -0 (every product of a zero distance with a
// negative component is -0): it is closed and holds no force, and that -0
// neither parts it (at the start of the stiff branch, on the line through
// the origin) nor clears the mark once an opening beyond delta_c has parted
// it.
TEST_F(Cohesive, CoincidentFacesWithANegativeNormalHaveNotParted) {
  build(10.0, 4.5);  // delta_c = G / (0.45 sigma_c) = 1, sigma_c = 10
  const double* record = &db_at(slot::ip_split_csoft, 5LL * (k - 1) + 1);
  const double c = -1.0 / std::sqrt(3.0);
  for (int i = 1; i <= 3; ++i) db_at(slot::ip_face_norm, 3LL * (k - 1) + i) = c;
  struct Step {
    double u;
    bool parted;
  } steps[] = {
      {0.0, false},  // just opened: stiff branch, no force yet
      {0.5, false},  // softening
      {0.0, false},  // closed again on the line through the origin
      {1.5, true},   // apart beyond delta_c
      {0.0, true},   // closed again: parted for good
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "u = " << s.u);
    place(s.u);
    clear_forces();
    node_splitting_csoft_();
    EXPECT_EQ(csoft::parted(record), s.parted);
    if (s.u == 0.0) EXPECT_EQ(std::fabs(record[4]), 0.0);
    EXPECT_GE(csoft::stored_energy(), 0.0);
  }
}

TEST_F(Cohesive, ALargestOpeningNotANumberIsTheEndOfTheStiffBranch) {
  build(10.0, 4.5);
  db_at(slot::ip_split_csoft, 5LL * (k - 1) + 3) = std::nan("");
  place(0.05);
  clear_forces();
  node_splitting_csoft_();
  EXPECT_NEAR(face_force(k), 4.5 * area, 1e-12);
  EXPECT_DOUBLE_EQ(largest(k), 0.1);
}

TEST_F(Cohesive, AQuadrilateralAgainstATriangleSharesQuartersAndThirds) {
  build(10.0, 4.5);
  db_at(slot::ip_face_1, 6LL * (b - 1) + 5) = 1;  // face b taken as a 3-node triangle
  place(0.5);
  clear_forces();
  node_splitting_csoft_();
  const double f = 5.0 * area;
  for (int32_t i : nodes(k)) EXPECT_NEAR(along(i), 0.25 * f, 1e-12);
  const std::vector<int32_t> other = nodes(b);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(along(other[j]), -f / 3.0, 1e-12);
  EXPECT_EQ(along(other[3]), 0.0);
}

TEST_F(Cohesive, PairsNotBothExteriorOrWithoutEnergyAreSkipped) {
  build(10.0, 4.5);
  place(0.5);
  db_at(slot::ip_face_ext, b) = 0;
  clear_forces();
  node_splitting_csoft_();
  EXPECT_EQ(face_force(k), 0.0);
  db_at(slot::ip_face_ext, b) = 1;
  db_at(slot::ip_split_csoft, 5LL * (k - 1) + 1) = 0.0;
  node_splitting_csoft_();
  EXPECT_EQ(face_force(k), 0.0);
  EXPECT_EQ(largest(k), 0.0);
  EXPECT_EQ(rg(kFractureEnergyTotal), 0.0);
}

TEST_F(Cohesive, TheNodalWeightsAreTheTabledShares) {
  struct Row {
    int32_t type;
    std::vector<double> w;
  } rows[] = {
      {1, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      {2, {0.25, 0.25, 0.25, 0.25}},
      {3, {1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0, 0}},
      {4,
       {0.027778, 0.027778, 0.027778, 0.027778, 0.111111, 0.111111, 0.111111, 0.111111, 0.444444}},
      {5, {0.032, 0.032, 0.032, 0.07533, 0.07533, 0.07533, 0.07533, 0.07533, 0.07533, 0.452}},
      {6,
       {1.0 / 64, 1.0 / 64, 1.0 / 64, 1.0 / 64, 3.0 / 64, 3.0 / 64, 3.0 / 64, 3.0 / 64, 3.0 / 64,
        3.0 / 64, 3.0 / 64, 3.0 / 64, 9.0 / 64, 9.0 / 64, 9.0 / 64, 9.0 / 64}},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(csoft::face_node_count(r.type), static_cast<int32_t>(r.w.size()));
    for (size_t i = 0; i < r.w.size(); ++i)
      EXPECT_EQ(csoft::node_weight(r.type, static_cast<int32_t>(i) + 1), r.w[i])
          << "type " << r.type << " node " << i + 1;
  }
}

// The second element driven away from the first along n_k at a constant
// rate, the face geometry updated from the nodes at every step.
TEST_F(Cohesive, ADrivenPairTakesTheWorkUnderTheWholeCurve) {
  const double sc = 3.0e6, g = 150.0, dc = g / (0.45 * sc);
  build(sc, g);
  const auto n = normal(k);
  // The element that owns face b.
  const int32_t j = db_at(slot::ip_face_2, b);
  const int32_t e = db_at(slot::ip_face_3, 2LL * j - 1), cls = db_at(slot::ip_face_3, 2LL * j);
  std::array<int32_t, 64> en{};
  const int32_t count = element_nodes_(e, cls, std::span<int32_t>(en));
  // The mesh shifted so that the pair lies in the plane x = 0, where the
  // openings of the path are exact in the face centres.
  std::vector<double> x0(3LL * ig(kNodeCount));
  for (size_t i = 0; i < x0.size(); ++i)
    x0[i] = db_at(slot::ip_node_coord, i + 1) - (i % 3 == 0 ? 1.0 : 0.0);
  auto open = [&](double u) {
    for (size_t i = 0; i < x0.size(); ++i) db_at(slot::ip_node_coord, i + 1) = x0[i];
    for (int32_t a = 0; a < count; ++a)
      for (int c = 0; c < 3; ++c)
        db_at(slot::ip_node_coord, 3LL * (en[a] - 1) + c + 1) =
            x0[3LL * (en[a] - 1) + c] + u * n[c];
    compute_face_area_(0);
  };
  // Closed form of the loading envelope and of the unloading line.
  auto envelope = [&](double u) {
    if (u > dc) return 0.0;
    return u <= 0.1 * dc ? 9.0 * sc * u / dc : sc * (1.0 - u / dc);
  };
  // Openings 0 .. 1.2 dc in steps of dc / 40 (landing on 0.1 dc and dc),
  // with an unload-reload cycle 0.5 dc -> 0.3 dc -> 0.5 dc inside the
  // softening range.
  std::vector<double> path;
  for (int i = 0; i <= 20; ++i) path.push_back(i * dc / 40);
  for (int i = 19; i >= 12; --i) path.push_back(i * dc / 40);
  for (int i = 13; i <= 48; ++i) path.push_back(i * dc / 40);
  double integral = 0.0, previous_u = 0.0, previous_f = 0.0, dm = 0.0, work_at_half = 0.0;
  for (double u : path) {
    SCOPED_TRACE(testing::Message() << "u / dc = " << u / dc);
    open(u);
    clear_forces();
    node_splitting_csoft_();
    const double a = db_at(slot::ip_face_area, k);
    double expected = 0.0;
    if (u >= dm - 1e-18 * dc) {
      expected = envelope(u);
      dm = std::max(dm, u);
    } else {
      const double d = std::max(dm, 0.1 * dc);
      expected = (1.0 - d / dc) * sc * u / d;
    }
    const double f = face_force(k);
    EXPECT_NEAR(f, expected * a, 1e-12 * sc * a);
    EXPECT_NEAR(face_force(b), -f, 1e-12 * sc * a) << "the two faces are opposite";
    integral += 0.5 * (f + previous_f) * (u - previous_u);
    previous_u = u, previous_f = f;
    if (std::abs(u - 0.5 * dc) < 1e-3 * dc) {
      if (work_at_half == 0.0)
        work_at_half = rg(kFractureEnergyTotal);
      else
        EXPECT_EQ(rg(kFractureEnergyTotal), work_at_half) << "the cycle adds nothing";
    }
  }
  EXPECT_NEAR(rg(kFractureEnergyTotal), 0.45 * sc * dc * area, 1e-6 * sc * dc * area);
  EXPECT_NEAR(rg(kFractureEnergyTotal), g * area, 1e-6 * g * area) << "G per unit area";
  // The unloading cycle is closed: the work done is the area under the envelope.
  EXPECT_NEAR(integral, 0.45 * sc * dc * area, 1e-6 * sc * dc * area);
  EXPECT_GE(largest(k), dc);
}

// A pair driven open and closed again by prescribed motion of the second
// element: the energy it stores (half force times opening), the fracture
// energy the balance shows (the work of the pair forces less that) and the
// work of the nodal forces, against the closed forms of the law in units of
// sigma_c delta_c A. Openings in steps of delta_c / 40 land on every kink, so
// the trapezoidal work of the step is exact.
TEST_F(Cohesive, TheBalanceCountsTheWorkOfThePairForces) {
  const double sc = 3.0e6, g = 150.0, dc = g / (0.45 * sc);
  build(sc, g);
  const auto n = normal(k);
  const int32_t j = db_at(slot::ip_face_2, b);
  const int32_t e = db_at(slot::ip_face_3, 2LL * j - 1), cls = db_at(slot::ip_face_3, 2LL * j);
  std::array<int32_t, 64> en{};
  const int32_t count = element_nodes_(e, cls, std::span<int32_t>(en));
  std::vector<double> x0(3LL * ig(kNodeCount));
  for (size_t i = 0; i < x0.size(); ++i)
    x0[i] = db_at(slot::ip_node_coord, i + 1) - (i % 3 == 0 ? 1.0 : 0.0);
  auto open = [&](double u) {
    for (size_t i = 0; i < x0.size(); ++i) db_at(slot::ip_node_coord, i + 1) = x0[i];
    for (int32_t a = 0; a < count; ++a)
      for (int c = 0; c < 3; ++c)
        db_at(slot::ip_node_coord, 3LL * (en[a] - 1) + c + 1) =
            x0[3LL * (en[a] - 1) + c] + u * n[c];
    compute_face_area_(0);
  };
  rg(kCohesiveWorkExcess) = 0.0;
  // Stages: opening reached (in delta_c), stored energy and fracture energy
  // there (in sigma_c delta_c A).
  struct Stage {
    double u, stored, fracture;
  } stages[] = {
      {0.05, 0.5 * 0.45 * 0.05, 0.0},    // stiff branch: all stored
      {0.1, 0.5 * 0.9 * 0.1, 0.0},       // end of the stiff branch
      {0.5, 0.5 * 0.5 * 0.5, 0.2},       // softened: 0.045 + 0.28 taken, 0.125 kept
      {0.25, 0.5 * 0.25 * 0.25, 0.2},    // unloading gives back what it stored
      {0.0, 0.0, 0.2},                   // closed
      {-0.1, 0.0, 0.2},                  // overlapping: no force
      {0.5, 0.125, 0.2},                 // reloaded along the origin line
      {0.75, 0.5 * 0.25 * 0.75, 0.325},  // softened further: 0.41875 taken
  };
  const double unit = sc * dc * area;
  double u = 0.0, nodal_work = 0.0;
  std::vector<double> last_force(3LL * ig(kNodeCount), 0.0);
  auto step_to = [&](double next) {
    open(next);
    clear_forces();
    node_splitting_csoft_();
    // Work the structure did against the nodal forces over the step, by the
    // same trapezoidal rule: the nodes of the second element moved.
    for (int32_t a = 0; a < count; ++a)
      for (int c = 0; c < 3; ++c) {
        const int64_t i = 3LL * (en[a] - 1) + c;
        nodal_work -= 0.5 * (last_force[i] + db_at(slot::ip_node_force, i + 1)) * (next - u) * n[c];
      }
    for (size_t i = 0; i < last_force.size(); ++i)
      last_force[i] = db_at(slot::ip_node_force, i + 1);
    u = next;
  };
  for (const Stage& s : stages) {
    SCOPED_TRACE(testing::Message() << "u / dc = " << s.u);
    const double target = s.u * dc;
    const int steps = static_cast<int>(std::lround(std::abs(target - u) / (dc / 40)));
    const double from = u;
    for (int i = 1; i <= steps; ++i) step_to(from + (target - from) * i / steps);
    if (steps == 0) step_to(target);
    const double stored = csoft::stored_energy();
    const double work = rg(kFractureEnergyTotal) + rg(kCohesiveWorkExcess);
    EXPECT_NEAR(stored, s.stored * unit, 1e-9 * unit);
    EXPECT_NEAR(work - stored, s.fracture * unit, 1e-9 * unit);
    EXPECT_NEAR(work, nodal_work, 1e-6 * std::abs(nodal_work) + 1e-12 * unit)
        << "the balance counts the work the pair forces did";
  }
  // Pulled past delta_c in one step: the stored energy goes to the fracture
  // energy, and the step's work is the trapezoid from the force before
  // (0.25 sigma_c A at 0.75 delta_c) to none.
  const double before = rg(kFractureEnergyTotal) + rg(kCohesiveWorkExcess);
  step_to(1.2 * dc);
  EXPECT_EQ(csoft::stored_energy(), 0.0);
  const double work = rg(kFractureEnergyTotal) + rg(kCohesiveWorkExcess);
  EXPECT_NEAR(work - before, 0.5 * 0.25 * 0.45 * unit, 1e-9 * unit);
  EXPECT_NEAR(work, nodal_work, 1e-6 * nodal_work);
  // The fracture energy of the law itself stays the area under the envelope
  // up to the largest opening.
  EXPECT_NEAR(work - csoft::stored_energy(), 0.475 * unit, 1e-9 * unit);
  EXPECT_NEAR(rg(kFractureEnergyTotal), (0.045 + 0.5 * (0.81 - 0.0625)) * unit, 1e-9 * unit);
  // Parted, then closed in one step to 0.5 delta_c on the line through the
  // origin (largest 0.75): it stores half its force, sigma_c A / 6, times
  // the opening, and the balance still counts the work its forces did.
  step_to(0.5 * dc);
  EXPECT_TRUE(csoft::parted(&db_at(slot::ip_split_csoft, 5LL * (k - 1) + 1)));
  EXPECT_NEAR(csoft::stored_energy(), unit / 24.0, 1e-9 * unit);
  EXPECT_NEAR(rg(kFractureEnergyTotal) + rg(kCohesiveWorkExcess), nodal_work,
              1e-6 * nodal_work);
}

// The cohesive forces of many pairs come out bitwise equal for 1 and 4 threads.
TEST_F(Cohesive, TheForcesDoNotDependOnTheThreadCount) {
  SplitDeck deck;
  deck.block(6, 5, 4, 1.0);
  read_deck_text(deck.str());
  run_build_to_initial_states();
  const int32_t m = element_mat_id_(1, 2);
  db_at(slot::ip_mat_type, m) = 21;
  db_at(slot::ip_mat_parm, 200LL * (m - 1) + 12) = 10.0;
  db_at(slot::ip_mat_parm, 200LL * (m - 1) + 83) = 10.0;
  init_node_splitting_csoft_();
  // Every pair opened by an irregular amount below delta_c.
  int32_t pairs = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    const int32_t p = db_at(slot::ip_split_face_neigh, f);
    if (p <= f) continue;
    open_pair(f, p);
    ++pairs;
  }
  compute_face_area_(0);
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    const int32_t p = db_at(slot::ip_split_face_neigh, f);
    if (p <= f) continue;
    const double u = 0.9 * std::fmod(0.6180339887 * f, 1.0);
    for (int c = 1; c <= 3; ++c)
      db_at(slot::ip_face_center, 3LL * (p - 1) + c) =
          db_at(slot::ip_face_center, 3LL * (f - 1) + c) +
          u * db_at(slot::ip_face_norm, 3LL * (f - 1) + c);
    ++pairs;
  }
  ASSERT_GT(pairs, 100);
  const std::vector<double> records = [] {
    std::vector<double> r(5LL * ig(kFaceCount));
    for (size_t i = 0; i < r.size(); ++i) r[i] = db_at(slot::ip_split_csoft, i + 1);
    return r;
  }();
  auto run = [&](int threads) {
    for (size_t i = 0; i < records.size(); ++i) db_at(slot::ip_split_csoft, i + 1) = records[i];
    for (int64_t i = 1; i <= 3LL * ig(kNodeCount); ++i) db_at(slot::ip_node_force, i) = 0.25 * i;
    rg(kFractureEnergyTotal) = 1.0;
    rg(kCohesiveWorkExcess) = 0.5;
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    node_splitting_csoft_();
    omp_set_num_threads(before);
    std::vector<double> out(3LL * ig(kNodeCount) + 1);
    for (int64_t i = 1; i <= 3LL * ig(kNodeCount); ++i) out[i - 1] = db_at(slot::ip_node_force, i);
    out.back() = rg(kFractureEnergyTotal);
    out.push_back(rg(kCohesiveWorkExcess));
    out.push_back(csoft::stored_energy());
    for (size_t i = 0; i < records.size(); ++i) out.push_back(db_at(slot::ip_split_csoft, i + 1));
    return out;
  };
  const std::vector<double> one = run(1), four = run(4);
  ASSERT_EQ(one.size(), four.size());
  for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], four[i]) << "entry " << i;
  EXPECT_GT(one[3LL * ig(kNodeCount)], 1.0);
  EXPECT_GT(one[3LL * ig(kNodeCount) + 2], 0.0) << "the pairs store energy";
}

}  // namespace
