// The VAA form's start of run and trajectory analysis against known answers:
// plates of uniform armour (normal, oblique, angle curves), air gaps, edges,
// projected areas of a cube, the view angles, the view table's format and
// the thread-count independence of every output.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/vulnerability/vulnerability.h"
#include "analyses_entry.h"
#include "database.h"
#include "file_names.h"
#include "class_arrays.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "vulnerability_test_support.h"

namespace {

// A ball of radius r0 about c: the lattice of a cube of (2m)^3 hexahedra
// stretched along its rays onto the ball (x |x|_inf / |x|_2), part `part`,
// node and element IDs from `base`.
std::string ball(double r0, std::array<double, 3> c, int m, int part, int base) {
  std::ostringstream nodes, elements;
  nodes.precision(17);
  const int n = 2 * m;
  auto id = [&](int i, int j, int k) { return base + 1 + i + (n + 1) * (j + (n + 1) * k); };
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double x = double(i - m) / m, y = double(j - m) / m, z = double(k - m) / m;
        const double inf = std::max({std::abs(x), std::abs(y), std::abs(z)});
        const double two = std::sqrt(x * x + y * y + z * z);
        const double f = two > 0.0 ? r0 * inf / two : 0.0;
        nodes << id(i, j, k) << ", " << c[0] + f * x << ", " << c[1] + f * y << ", " << c[2] + f * z
              << "\n";
      }
  int e = base;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        elements << ++e << ", " << part << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
                 << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1)
                 << ", " << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", "
                 << id(i, j + 1, k + 1) << "\n";
  return "*NODE\n" + nodes.str() + "*ELEMENT_SOLID\n" + elements.str();
}

// Armour part 1, protected part 2 (material 1), the material table 7.
struct Model {
  double capacity = 1.0, grid = 0.25;
  int table_id = 7;
  std::string angles = "0.0, 0.0, 1, 90.0, 90.0, 1";
  std::string card4 = "0";
  std::string table = "1, 1.55";
  int table_columns = 2;
  std::string extra;  // curves
  std::vector<Brick> armour{{0, 10, 0, 10, 0, 1, 10, 10, 4, 1}};
  Brick target{4, 6, 4, 6, -3, -2, 2, 2, 2, 2};
  double sphere = 0.0;  // > 0: the protected volume is a ball of this radius at the origin
  std::string deck() const {
    std::ostringstream d;
    d << "*KEYWORD\n*VAA\n1, 0\n6, 1, 6, 2, " << table_id << ", " << capacity << ", " << grid << "\n"
      << angles << "\n" << card4 << "\n*TIME\n0.001, 0.0, 0.0, 0.001\n"
      << "*PART\n\"armour\"\n1, 1\n*PART\n\"target\"\n2, 1\n*TABLE\n\"materials\"\n7, "
      << table_columns << "\n" << table << "\n" << extra;
    std::vector<Brick> all = armour;
    if (sphere <= 0.0) all.push_back(target);
    d << bricks(all);
    if (sphere > 0.0) d << ball(sphere, {0.0, 0.0, 0.0}, 8, 2, 100000);
    d << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*END\n";
    return d.str();
  }
};

class Trajectories : public AssessmentRun {
 protected:
  void run(const Model& s) {
    build(s.deck());
    init_vaa_(4);
  }
  static float damage(int64_t t) { return ratio(t); }
  static double ds() { return vaa_steps_().length; }
  // Field k (1 .. 20) of a row: the fraction with D >= k / 10.
  static double fraction(const std::string& row, int k) { return row_field(row, k, 8); }
  static double area(const std::string& row) { return row_field(row, 0, 8); }
  static double psi(const std::string& row) { return std::stod(row.substr(8, 8)); }
  static double theta(const std::string& row) { return std::stod(row.substr(16, 8)); }
};

// Every reached trajectory through a plate of thickness T has D = p / T
// (K = C / p); at obliquity alpha the path grows to T / cos(alpha); the
// command's angle curve of 1 restores p / T, a column-7 curve p(alpha) gives
// p(alpha) / T.
TEST_F(Trajectories, PlateOfUniformArmour) {
  struct Case {
    const char* name;
    double theta;  // view elevation: obliquity 90 - theta
    std::string card4, table, extra;
    int columns;
    double expected;  // D
  };
  const double cos30 = std::cos(30.0 * M_PI / 180.0);
  const std::string one = "*CURVE\n5\n0.0, 1.0\n90.0, 1.0\n";
  const std::string ramp = "*CURVE\n6\n0.0, 1.0\n90.0, 2.95\n";
  for (const Case& c : {Case{"normal", 90.0, "0", "1, 1.55", "", 2, 1.55},
                        Case{"oblique", 60.0, "0", "1, 1.55", "", 2, 1.55 * cos30},
                        Case{"command curve 1", 60.0, "0, 5", "1, 1.55", one, 2, 1.55},
                        Case{"column-7 curve", 60.0, "0", "1, 1.55, 0, 0, 0, 0, 6", ramp, 7, 1.65}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Model s;
    s.angles = "0.0, 0.0, 1, " + std::to_string(c.theta) + ", " + std::to_string(c.theta) + ", 1";
    s.card4 = c.card4;
    s.table = c.table;
    s.table_columns = c.columns;
    s.extra = c.extra;
    run(s);
    const double T = 1.0, tol = 2.0 * ds() / (T / std::sin(c.theta * M_PI / 180.0));
    int64_t reached = 0;
    std::vector<int64_t> counts(21, 0);
    for (int64_t t = 1; t <= trajectories(); ++t) {
      const float D = damage(t);
      if (D == 0.0f) {
        EXPECT_TRUE(std::isnan(hit(t, 1)));
        continue;
      }
      ++reached;
      EXPECT_NEAR(D, c.expected, c.expected * tol) << t;
      // The entry point lies on the plate's top face.
      EXPECT_NEAR(hit(t, 3), 1.0, 2.0 * ds());
      for (int k = 1; k <= 20; ++k) counts[static_cast<size_t>(k)] += k * 0.1 <= D;
    }
    ASSERT_GT(reached, 0);
    // One layer per reached trajectory: resistance K T, path T / sin(theta).
    EXPECT_EQ(iw(kVaLayerTotal), reached);
    const double K = 1.0 / 1.55, path = T / std::sin(c.theta * M_PI / 180.0);
    EXPECT_EQ(db_at(slot::ip_va_layer_mat, 1), 1);
    EXPECT_EQ(db_at(slot::ip_va_layer_pid, 1), 1);
    EXPECT_NEAR(db_at(slot::ip_va_layer_lof, 1), path, 2.0 * ds());
    EXPECT_NEAR(db_at(slot::ip_va_layer_ang, 1), 90.0 - c.theta, 1e-3);
    if (c.card4 == "0" && c.columns == 2)
      EXPECT_NEAR(db_at(slot::ip_va_layer_thick, 1), K * path, 2.0 * ds());
    const std::vector<std::string> rows = view_table();
    ASSERT_EQ(rows.size(), 25u);
    for (int k = 1; k <= 20; ++k)
      EXPECT_NEAR(fraction(rows[24], k), static_cast<double>(counts[static_cast<size_t>(k)]) / reached,
                  5e-4)
          << k;
    // The fraction steps at the threshold of D.
    const int last = static_cast<int>(std::floor(c.expected * 10.0 + 1e-9));
    EXPECT_EQ(fraction(rows[24], last), 1.0);
    EXPECT_EQ(fraction(rows[24], last + 1), 0.0);
  }
}

// Without armour in the way D is capped at 1e6 and counts in every fraction,
// the hit point where the protected volume is entered; trajectories past the
// box have D = 0, NaN hit points and no layers.
TEST_F(Trajectories, NoArmourAndMissedTarget) {
  Model s;
  s.angles = "0.0, 0.0, 1, -90.0, -90.0, 1";  // from below: the target comes first
  run(s);
  int64_t reached = 0, missed = 0;
  for (int64_t t = 1; t <= trajectories(); ++t) {
    if (damage(t) == 0.0f) {
      ++missed;
      for (int a = 1; a <= 3; ++a) EXPECT_TRUE(std::isnan(hit(t, a)));
      EXPECT_EQ(db_at(slot::ip_va_layer_ptr, t), 0);
      continue;
    }
    ++reached;
    EXPECT_EQ(damage(t), 1e6f);
    EXPECT_NEAR(hit(t, 3), -3.0, 2.0 * ds());
  }
  EXPECT_GT(reached, 0);
  EXPECT_GT(missed, 0);  // the corners of the square lie beyond the box
  EXPECT_EQ(iw(kVaLayerTotal), 0);
  const std::vector<std::string> rows = view_table();
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(fraction(rows[24], k), 1.0);
}

// Two plates with air between: two layers; a constant air-gap distance curve
// a weighs the second plate (a + 1) times; without gap curves G = 1.
TEST_F(Trajectories, AirGapFactorOnTwoPlates) {
  for (const double a : {0.0, 1.5}) {
    SCOPED_TRACE(a);
    TearDown();
    SetUp();
    Model s;
    s.armour = {{0, 10, 0, 10, 2, 3, 10, 10, 4, 1}, {0, 10, 0, 10, 0, 0.5, 10, 10, 2, 1}};
    if (a > 0.0) {
      s.card4 = "0, 0, 0, 0, 8";
      s.extra = "*CURVE\n8\n0.0, " + std::to_string(a) + "\n100.0, " + std::to_string(a) + "\n";
    }
    run(s);
    const double K = 1.0 / 1.55, expected = 1.0 / (K * 1.0 + (a + 1.0) * K * 0.5);
    int64_t reached = 0;
    for (int64_t t = 1; t <= trajectories(); ++t) {
      if (damage(t) == 0.0f) continue;
      ++reached;
      EXPECT_NEAR(damage(t), expected, expected * 2.0 * ds() / 0.5) << t;
      const int32_t first = t == 1 ? 0 : db_at(slot::ip_va_layer_ptr, t - 1);
      EXPECT_EQ(db_at(slot::ip_va_layer_ptr, t) - first, 2);
    }
    EXPECT_GT(reached, 0);
  }
}

// Near the plate's rim the edge factor lambda = (1 - s) w / l + s lowers the
// resistance: D = p / (lambda T) for a trajectory at distance w < l.
TEST_F(Trajectories, EdgeFactorNearTheRim) {
  Model s;
  s.table = "1, 1.55, 0.8, 0.25";
  s.table_columns = 4;
  s.target = {9, 11, 4, 6, -3, -2, 2, 2, 2, 2};
  run(s);
  const double l = 0.8, sf = 0.25;
  int64_t near = 0;
  for (int64_t t = 1; t <= trajectories(); ++t) {
    const float D = damage(t);
    if (D == 0.0f || D == 1e6f) continue;
    const double w = 10.0 - hit(t, 1);
    const double lambda = w < l ? (1.0 - sf) * w / l + sf : 1.0;
    if (w < 2.0 * ds()) continue;  // a step may fall either side of the rim
    near += w < l;
    EXPECT_NEAR(D, 1.55 / lambda, 1.55 / lambda * 4.0 * ds()) << "w " << w;
  }
  EXPECT_GT(near, 0);
}

// Damage weight w: an element at damage level Dl adds (1 - Dl w) of its
// resistance; weight 1 at damage 1 adds nothing (D at the cap).
TEST_F(Trajectories, DamagedArmourAddsLess) {
  for (const double level : {0.5, 1.0}) {
    SCOPED_TRACE(level);
    TearDown();
    SetUp();
    Model s;
    s.table = "1, 1.55, 0, 0, 0, 1.0";
    s.table_columns = 6;
    build(s.deck());
    for (int32_t e = 1; e <= solid_element_count(kHexl); ++e)
      if (element_pid_(e, kHexl) == part_u2i_(1, 0))
        for (int32_t q = 1; q <= kClassPoints[kHexl]; ++q) set_damage_level_(e, kHexl, q, level);
    init_vaa_(4);
    const double expected = level == 1.0 ? 1e6 : 1.55 / (1.0 - level);
    int64_t reached = 0;
    for (int64_t t = 1; t <= trajectories(); ++t) {
      if (damage(t) == 0.0f) continue;
      ++reached;
      EXPECT_NEAR(damage(t), expected, expected * 2.0 * ds()) << t;
    }
    EXPECT_GT(reached, 0);
  }
}

// Projected area of a unit cube without armour in the way: 1 face-on,
// sqrt 2 at psi = 45, sqrt 3 along the diagonal; views psi and psi + 180
// give the same area.
TEST_F(Trajectories, ProjectedAreaOfACube) {
  Model s;
  s.capacity = 5.0;  // steps of 0.0125: slivers of the silhouette's wedges are few
  s.grid = std::sqrt(3.0) / 99.5;  // n = 100
  s.armour = {{-1, -0.5, -1, -0.5, -1, -0.5, 1, 1, 1, 1}};  // behind the cube, out of the way
  s.target = {0, 1, 0, 1, 0, 1, 2, 2, 2, 2};
  s.angles = "45.0, 225.0, 2, 0.0, 35.26439, 2";
  run(s);
  ASSERT_EQ(iw(kVaTrajectoriesPerSide), 100);
  const std::vector<std::string> rows = view_table();
  ASSERT_EQ(rows.size(), 28u);
  // Views: (45, 0), (45, 35.26), (225, 0), (225, 35.26). Trajectories
  // stand 2r / (n - 1) apart and count that spacing squared each.
  EXPECT_NEAR(area(rows[24]), std::sqrt(2.0), 0.02 * std::sqrt(2.0));
  EXPECT_NEAR(area(rows[25]), std::sqrt(3.0), 0.02 * std::sqrt(3.0));
  EXPECT_EQ(area(rows[24]), area(rows[26]));
  EXPECT_NEAR(area(rows[25]), area(rows[27]), 0.01 * std::sqrt(3.0));
}

TEST_F(Trajectories, CubeFaceOn) {
  Model s;
  s.capacity = 5.0;
  s.grid = std::sqrt(3.0) / 99.5;
  s.armour = {{-1, -0.5, -1, -0.5, -1, -0.5, 1, 1, 1, 1}};
  s.target = {0, 1, 0, 1, 0, 1, 2, 2, 2, 2};
  s.angles = "0.0, 0.0, 1, 90.0, 90.0, 1";
  run(s);
  const std::vector<std::string> rows = view_table();
  // The lattice of spacing sqrt 3 / 99 resolves each of the square's sides
  // to within half a spacing: 2 spacings of the unit area.
  EXPECT_NEAR(area(rows[24]), 1.0, 2.0 * std::sqrt(3.0) / 99.0);
}

// A protected ball of radius r0 shows pi r0^2 in every view (faceted by
// 16 faces per great circle).
TEST_F(Trajectories, ProjectedAreaOfABall) {
  Model s;
  s.capacity = 1.0;  // cells of 0.2: a few elements of the ball per cell
  s.sphere = 1.0;
  s.grid = 2.0 * std::sqrt(3.0) / 99.5;  // n = 100 over the box's diagonal
  s.armour = {{-1.5, -1.2, -1.5, -1.2, -1.5, -1.2, 1, 1, 1, 1}};  // behind, out of the way
  s.angles = "45.0, 135.0, 2, 0.0, 60.0, 2";
  run(s);
  ASSERT_EQ(iw(kVaTrajectoriesPerSide), 100);
  const std::vector<std::string> rows = view_table();
  ASSERT_EQ(rows.size(), 28u);
  for (size_t v = 24; v < 28; ++v)
    EXPECT_NEAR(area(rows[v]), M_PI, 0.03 * M_PI) << rows[v];
}

// The view angles: a range of 360 degrees with 4 frames does not repeat the
// first; 180 degrees with 4 frames step 60 to the end; one vertical frame
// stands at its start angle.
TEST_F(Trajectories, ViewAngles) {
  struct Case {
    std::string angles;
    std::vector<double> psi;
  };
  for (const Case& c : {Case{"10.0, 370.0, 4, 30.0, 80.0, 1", {10, 100, 190, 280}},
                        Case{"0.0, 180.0, 4, 30.0, 80.0, 1", {0, 60, 120, 180}}}) {
    SCOPED_TRACE(c.angles);
    TearDown();
    SetUp();
    Model s;
    s.grid = 2.0;
    s.angles = c.angles;
    run(s);
    const std::vector<std::string> rows = view_table();
    ASSERT_EQ(rows.size(), 24u + c.psi.size());
    for (size_t v = 0; v < c.psi.size(); ++v) {
      EXPECT_EQ(std::stoi(rows[24 + v].substr(0, 8)), static_cast<int>(v) + 1);
      EXPECT_NEAR(psi(rows[24 + v]), c.psi[v], 0.006);
      EXPECT_NEAR(theta(rows[24 + v]), 30.0, 0.006);
    }
  }
}

// The header's 24 lines and a 154-character row; a value too wide for its
// field is written as asterisks; a view that no trajectory reached shows
// fractions of 0.
TEST(VaaViewTable, HeaderAndRows) {
  const std::string h = vaa_view_table_header_();
  std::vector<std::string> lines;
  std::istringstream in(h);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "#.Frame ID");
  EXPECT_EQ(lines[1], "#*psi");
  EXPECT_EQ(lines[2], "#$theta");
  EXPECT_EQ(lines[3], "#!Projected target area");
  EXPECT_EQ(lines[4], "#!D > 10%");
  EXPECT_EQ(lines[12], "#!D > 90%");
  EXPECT_EQ(lines[13], "#!D > 100%");
  EXPECT_EQ(lines[23], "#!D > 200%");
  std::array<double, 21> sums{};
  sums[0] = 4.0;
  for (size_t k = 1; k <= 20; ++k) sums[k] = k <= 15 ? 4.0 : (k == 16 ? 1.0 : 0.0);
  const std::string row = vaa_view_row_(7, 0.5 * M_PI, M_PI / 6.0, sums);
  EXPECT_EQ(row.size(), 155u);
  EXPECT_EQ(row.substr(0, 34), "       7   90.00   30.00 0.400E+01");
  EXPECT_EQ(row.substr(34 + 6 * 14, 18), " 1.000 0.250 0.000");
  const std::string wide = vaa_view_row_(123456789, 1e4, 0.0, std::array<double, 21>{});
  EXPECT_EQ(wide.substr(0, 24), "****************    0.00");
  EXPECT_EQ(wide.substr(24, 16), " 0.000E+00 0.000");
}

// vaa_tri_dist_ against the exact point-triangle distance over the face,
// edge and corner regions.
double exact_distance(const std::array<double, 3>& a, const std::array<double, 3>& b,
                      const std::array<double, 3>& c, const std::array<double, 3>& p) {
  auto sub = [](auto x, auto y) { return std::array<double, 3>{x[0] - y[0], x[1] - y[1], x[2] - y[2]}; };
  auto dot = [](auto x, auto y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  // Closest point by regions (Voronoi regions of the corners and edges).
  const auto ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  auto dist = [&](const std::array<double, 3>& q) { const auto d = sub(p, q); return std::sqrt(dot(d, d)); };
  auto at = [&](double v, double w) {
    return std::array<double, 3>{a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w,
                                 a[2] + ab[2] * v + ac[2] * w};
  };
  if (d1 <= 0 && d2 <= 0) return dist(a);
  const auto bp = sub(p, b);
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return dist(b);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return dist(at(d1 / (d1 - d3), 0));
  const auto cp = sub(p, c);
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return dist(c);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return dist(at(0, d2 / (d2 - d6)));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return dist({b[0] + (c[0] - b[0]) * w, b[1] + (c[1] - b[1]) * w, b[2] + (c[2] - b[2]) * w});
  }
  const double den = 1.0 / (va + vb + vc);
  return dist(at(vb * den, vc * den));
}

TEST(VaaTriDist, MatchesTheExactDistanceInEveryRegion) {
  const std::array<double, 3> p1{0.1, -0.2, 0.3}, p2{2.0, 0.1, 0.5}, p3{0.4, 1.7, -0.2};
  int64_t checked = 0;
  for (double x = -1.5; x <= 3.5; x += 0.37)
    for (double y = -1.5; y <= 3.0; y += 0.41)
      for (double z : {-1.3, 0.0, 0.2, 1.1}) {
        const std::array<double, 3> q{x, y, z};
        EXPECT_NEAR(vaa_tri_dist_(p1, p2, p3, q), exact_distance(p1, p2, p3, q), 1e-12)
            << x << " " << y << " " << z;
        ++checked;
      }
  EXPECT_GT(checked, 400);
}

// Views run in parallel: the view table and every array are the same for
// one thread and for eight.
TEST_F(Trajectories, SameResultForAnyThreadCount) {
  auto snapshot = [&](int threads) {
    TearDown();
    SetUp();
    omp_set_num_threads(threads);
    Model s;
    s.armour = {{0, 10, 0, 10, 2, 3, 10, 10, 4, 1}, {0, 10, 0, 10, 0, 0.5, 10, 10, 2, 1}};
    s.table = "1, 1.55, 0.8, 0.25";
    s.table_columns = 4;
    s.grid = 0.5;
    s.angles = "0.0, 360.0, 6, 40.0, 90.0, 3";
    run(s);
    return outputs();
  };
  const std::string one = snapshot(1), eight = snapshot(8);
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_EQ(one, eight);
}

// One trajectory per side runs on the centre line instead of dividing by
// n - 1 = 0.
TEST_F(Trajectories, OneTrajectoryPerSideRunsOnTheCentreLine) {
  Model s;
  s.grid = 50.0;
  run(s);
  ASSERT_EQ(iw(kVaTrajectoriesPerSide), 1);
  EXPECT_NEAR(damage(1), 1.55, 1.55 * 2.0 * ds());
  EXPECT_NEAR(hit(1, 1), 5.0, 1e-4);
  EXPECT_NEAR(hit(1, 2), 5.0, 1e-4);
  const double r = sw(kVaProtectedRadius);
  EXPECT_NEAR(area(view_table()[24]), 4.0 * r * r, 1e-3 * r * r);
}

// Input errors at the start of the run, each naming its card or table row
// and field; the per-view work array that cannot be allocated is message 286.
TEST_F(Trajectories, InputErrorsNameTheirField) {
  struct Case {
    const char* name;
    std::string card4, table, extra;
    int columns;
    const char* pattern;
  };
  for (const Case& c :
       {Case{"gap curve", "0, 0, 0, 0, 0, 0, 44", "1, 1.55", "", 2,
             "VULNERABLE_AREA_ASSESSMENT at line 6,7 (.|\n)*Invalid curve/function ID \\(44\\)"},
        Case{"angle curve", "0, 45", "1, 1.55", "", 2,
             "VULNERABLE_AREA_ASSESSMENT at line 6,2 (.|\n)*Invalid curve/function ID \\(45\\)"},
        Case{"material", "0", "3, 1.55", "", 2, "TABLE at line 18,1 (.|\n)*Invalid material ID \\(3\\)"},
        Case{"capacity", "0", "1, 0.0", "", 2,
             "TABLE at line 18,2 (.|\n)*Penetration capacity must be larger than 0\n"},
        Case{"column 7", "0", "1, 1.55, 0, 0, 0, 0, 46", "", 7,
             "TABLE at line 18,7 (.|\n)*Invalid curve/function ID \\(46\\)"},
        Case{"face table", "9", "1, 1.55", "", 2,
             "VULNERABLE_AREA_ASSESSMENT at line 6,1 (.|\n)*Invalid table ID \\(9\\)"}}) {
    SCOPED_TRACE(c.name);
    Model s;
    s.card4 = c.card4;
    s.table = c.table;
    s.table_columns = c.columns;
    EXPECT_STOP_SAYING(run(s), c.pattern);
  }
}

// A material table ID that names no table is reported like the other IDs.
TEST_F(Trajectories, MaterialTableNamingNoTable) {
  Model s;
  s.table_id = 8;
  EXPECT_STOP_SAYING(run(s), "at line 4,5 (.|\n)*Invalid table ID \\(8\\)");
}

TEST_F(Trajectories, UnallocatableViewArrayIsMessage286) {
  Model s;
  build(s.deck());
  EXPECT_STOP_SAYING(
      {
        VaaWork w;
        int64_t count = 0;
        init_vaa_2_(w, count, 1);
        w.edge_faces.assign(static_cast<size_t>(count), 0);
        init_vaa_2_(w, count, 2);
        db_at(slot::ip_va_idata, kVaTrajectoriesPerSide) = 2000000000;
        vaa_compute_(w);
      },
      "Failed to allocate CPU memory");
}

}  // namespace
