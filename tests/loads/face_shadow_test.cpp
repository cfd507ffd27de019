// The ray-triangle test and the shadowing of faces from a point source, on
// hand-made faces: which faces a source sees, the grazing shift, the mirror
// image, faces near the source and the air-blast sensor slots.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "loads/shadowing.h"
#include "numerics.h"
#include "shadow_test.h"

namespace {

using Vec = std::array<double, 3>;

// ---- Ray-triangle test ---------------------------------------------------------------
// The triangle (0,0,0), (1,0,0), (0,1,0): a point (x, y) has the area
// coordinates (1 - x - y, x, y).
struct RayCase {
  const char* name;
  Vec point, direction;
  int32_t mode;
  int32_t hit;        // hit afterwards (starting from 0)
  bool distance_set;  // mode != 0: the distance was written
  double distance;
};

TEST(ShadowRayTriangle, CasesOfTheTest) {
  const double s = 1.0 / std::sqrt(2.0);
  const RayCase cases[] = {
      {"inside, mode 0", {0.2, 0.2, -1.0}, {0, 0, 1}, 0, 1, false, 0.0},
      {"inside, mode 1, ahead", {0.2, 0.2, -1.0}, {0, 0, 1}, 1, 1, true, 1.0},
      {"inside, mode 1, behind", {0.2, 0.2, 1.0}, {0, 0, 1}, 1, 0, true, -1.0},
      {"inside, mode 0, behind", {0.2, 0.2, 1.0}, {0, 0, 1}, 0, 1, false, 0.0},
      {"oblique ray", {0.25 - 2.0 * s, 0.25, -2.0 * s}, {s, 0, s}, 1, 1, true, 2.0},
      {"parallel ray", {0.2, 0.2, 0.0}, {1, 0, 0}, 0, 0, false, 0.0},
      {"within 0.001 of parallel", {0.2, 0.2, 0.0}, {0.9999995, 0, 0.0009}, 0, 0, false, 0.0},
      {"just past 0.001 of parallel", {0.2, 0.2, 0.0}, {0.9999993, 0, 0.0011}, 0, 1, false, 0.0},
      {"mode 0, 0.0009 outside an edge", {-0.0009, 0.5, -1.0}, {0, 0, 1}, 0, 1, false, 0.0},
      {"mode 0, 0.0011 outside an edge", {-0.0011, 0.5, -1.0}, {0, 0, 1}, 0, 0, false, 0.0},
      {"mode 1, 0.0011 outside an edge", {-0.0011, 0.5, -1.0}, {0, 0, 1}, 1, 1, true, 1.0},
      {"mode 1, 0.009 outside an edge", {-0.009, 0.5, -1.0}, {0, 0, 1}, 1, 1, true, 1.0},
      {"mode 1, 0.011 outside an edge", {-0.011, 0.5, -1.0}, {0, 0, 1}, 1, 0, false, 0.0},
      {"mode 0, beyond the far edge", {0.5006, 0.5006, -1.0}, {0, 0, 1}, 0, 0, false, 0.0},
      {"mode 0, beyond a corner", {1.0011, -0.0005, -1.0}, {0, 0, 1}, 0, 0, false, 0.0},
  };
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  for (const RayCase& k : cases) {
    int32_t hit = 0;
    double t = -99.0;
    shadow_parloc_tri_(a, b, c, k.point.data(), k.direction.data(), hit, k.mode, t);
    EXPECT_EQ(hit, k.hit) << k.name;
    if (k.distance_set)
      EXPECT_NEAR(t, k.distance, 1e-12) << k.name;
    else
      EXPECT_EQ(t, -99.0) << k.name;
  }
}

// A hit is never cleared, and a triangle of collinear corners never hits.
TEST(ShadowRayTriangle, KeepsAHitAndIgnoresDegenerateTriangles) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, far[3] = {5, 5, -1};
  const double d[3] = {0, 0, 1};
  int32_t hit = 1;
  double t = 0.0;
  shadow_parloc_tri_(a, b, c, far, d, hit, 0, t);
  EXPECT_EQ(hit, 1);
  const double p[3] = {0.5, 0.0, -1.0}, line[3] = {2, 0, 0};
  hit = 0;
  shadow_parloc_tri_(a, b, line, p, d, hit, 0, t);
  shadow_parloc_tri_(a, b, line, p, d, hit, 1, t);
  EXPECT_EQ(hit, 0);
}

// ---- Shadowing ---------------------------------------------------------------------------

// Faces of a test: quadrilaterals and triangles over their own nodes, with
// centre, outward normal (from the corner order) and area.
struct Faces {
  std::vector<double> coord, centre, normal, area, csys;
  std::vector<int32_t> face1, sensor_i;
  std::vector<double> sensor_r;

  int32_t node(const Vec& x) {
    coord.insert(coord.end(), x.begin(), x.end());
    return static_cast<int32_t>(coord.size() / 3);
  }
  int32_t add(std::vector<Vec> corners) {
    const int n = static_cast<int>(corners.size());
    int32_t ids[4] = {0, 0, 0, 0};
    Vec c{0, 0, 0};
    for (int k = 0; k < n; ++k) {
      ids[k] = node(corners[k]);
      for (int i = 0; i < 3; ++i) c[i] += corners[k][i] / n;
    }
    double d1[3], d2[3], m[3], length;
    for (int i = 0; i < 3; ++i) {
      d1[i] = corners[2][i] - corners[0][i];
      d2[i] = (n == 4 ? corners[3][i] : corners[2][i]) - corners[1][i];
    }
    cross_(d1, d2, m);
    normalize_(m, length);
    face1.insert(face1.end(), {ids[0], ids[1], ids[2], ids[3], n == 4 ? 2 : 1, 0});
    centre.insert(centre.end(), c.begin(), c.end());
    normal.insert(normal.end(), m, m + 3);
    area.push_back(0.5 * length);
    return static_cast<int32_t>(area.size());
  }
  // An axis-parallel square of side h centred at c, normal +-axis k.
  int32_t square(const Vec& c, double h, int k, double sign) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    std::vector<Vec> q(4, c);
    const double di[4] = {-1, 1, 1, -1}, dj[4] = {-1, -1, 1, 1};
    for (int p = 0; p < 4; ++p) {
      q[p][i] += 0.5 * h * di[p];
      q[p][j] += 0.5 * h * (sign > 0 ? dj[p] : -dj[p]);
    }
    return add(q);
  }
  int32_t sensor(const Vec& x, int32_t kind = 5) {
    std::vector<int32_t> ri(20, 0);
    ri[19] = kind;
    sensor_i.insert(sensor_i.end(), ri.begin(), ri.end());
    std::vector<double> rr(100, 0.0);
    std::copy(x.begin(), x.end(), rr.begin());
    sensor_r.insert(sensor_r.end(), rr.begin(), rr.end());
    return static_cast<int32_t>(sensor_i.size() / 20);
  }
  double& slot_distance(int32_t s, int32_t k) { return sensor_r[100 * (s - 1) + 49 + k]; }
  double& slot_weight(int32_t s, int32_t k) { return sensor_r[100 * (s - 1) + 61 + k]; }

  ShadowModel model() {
    ShadowModel m;
    m.face_center = centre.data();
    m.face_norm = normal.data();
    m.face_area = area.data();
    m.face1 = face1.data();
    m.node_coord = coord.data();
    m.csys_rdat = csys.data();
    m.sensor_idata = sensor_i.data();
    m.sensor_rdata = sensor_r.data();
    m.sensor_count = static_cast<int32_t>(sensor_i.size() / 20);
    return m;
  }
  // Shadowing of the faces listed (all when empty); returns the signed list.
  std::vector<int32_t> shade(Vec source, const ShadowOptions& o, double& dmin,
                             std::vector<int32_t> list = {}) {
    if (list.empty())
      for (int32_t f = 1; f <= static_cast<int32_t>(area.size()); ++f) list.push_back(f);
    shadowing_1_(source.data(), list, static_cast<int32_t>(list.size()), dmin, o, model());
    last_source = source;
    return list;
  }
  Vec last_source{};
};

// A plate behind a larger plate is hidden; the front plate is seen at its
// distance.
TEST(Shadowing, PlateBehindALargerPlateIsHidden) {
  Faces f;
  const int32_t front = f.square({0, 0, 1}, 2.0, 2, -1.0);
  const int32_t back = f.square({0.1, -0.2, 2}, 0.5, 2, -1.0);
  double dmin = 0.0;
  const auto list = f.shade({0, 0, 0}, ShadowOptions{}, dmin);
  EXPECT_EQ(list[0], front);
  EXPECT_EQ(list[1], -back);
  EXPECT_DOUBLE_EQ(dmin, 1.0);
}

// On a convex body exactly the faces turned towards the source are seen,
// from sources all round it.
TEST(Shadowing, ConvexBodyShowsTheFacesTurnedToTheSource) {
  // A 2 x 2 x 2 box of 3 x 3 squares per side, outward normals.
  Faces f;
  for (int k = 0; k < 3; ++k)
    for (double sign : {-1.0, 1.0})
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          Vec c{0, 0, 0};
          c[k] = sign;
          c[(k + 1) % 3] = -2.0 / 3.0 + a * 2.0 / 3.0;
          c[(k + 2) % 3] = -2.0 / 3.0 + b * 2.0 / 3.0;
          f.square(c, 2.0 / 3.0, k, sign);
        }
  const Vec sources[] = {{5, 1, 0.5}, {-3, -4, 2}, {0.3, 0.2, -6}, {3, 3, 3}, {-2.5, 0.1, 2.2}};
  for (const Vec& s : sources) {
    double dmin = 0.0, nearest = 1e20;
    const auto list = f.shade(s, ShadowOptions{}, dmin);
    for (size_t k = 0; k < list.size(); ++k) {
      double e[3];
      for (int i = 0; i < 3; ++i) e[i] = f.centre[3 * k + i] - s[i];
      const bool lit = dot_(e, &f.normal[3 * k]) < 0.0;
      EXPECT_EQ(list[k] > 0, lit) << "face " << k + 1 << " from " << s[0] << "," << s[1];
      if (lit) nearest = std::min(nearest, std::sqrt(dot_(e, e)));
    }
    EXPECT_DOUBLE_EQ(dmin, nearest);
  }
}

// Edge cases of the blocker search and of the options, each on a target
// square of side 0.4 at (0, 0, 2) facing the source at the origin.
struct ShadowCase {
  const char* name;
  std::vector<std::vector<Vec>> blockers;
  double graze;
  bool target_seen;
};

TEST(Shadowing, EdgeCases) {
  const double c15 = 1.5;
  const ShadowCase cases[] = {
      {"nothing in the way", {}, 0.0, true},
      {"a blocker nearer on the ray",
       {{{-0.5, -0.5, c15}, {-0.5, 0.5, c15}, {0.5, 0.5, c15}, {0.5, -0.5, c15}}},
       0.0,
       false},
      {"a blocker beside the ray",
       {{{0.6, -0.5, c15}, {0.6, 0.5, c15}, {1.6, 0.5, c15}, {1.6, -0.5, c15}}},
       0.0,
       true},
      // Crosses the ray at z = 1.5 but its centre lies farther than the target's.
      {"a blocker whose centre is farther",
       {{{-0.5, -0.5, c15}, {-0.5, 0.5, c15}, {5.5, 0.5, c15}, {5.5, -0.5, c15}}},
       0.0,
       true},
      {"a blocker whose centre is nearer",
       {{{-0.5, -0.5, c15}, {-0.5, 0.5, c15}, {2.5, 0.5, c15}, {2.5, -0.5, c15}}},
       0.0,
       false},
      // Behind the source: its projection along the ray covers the ray point.
      {"a blocker behind the source",
       {{{-0.5, -0.5, -c15}, {-0.5, 0.5, -c15}, {0.5, 0.5, -c15}, {0.5, -0.5, -c15}}},
       0.0,
       true},
      {"a blocker triangle nearer on the ray",
       {{{-0.5, -0.5, c15}, {-0.5, 1.0, c15}, {1.0, -0.5, c15}}},
       0.0,
       false},
      // Edge on along the ray (|n . d| < 0.001): never a hit.
      {"a blocker parallel to the ray",
       {{{0.0, -0.5, 1.0}, {0.0, 0.5, 1.0}, {0.0, 0.5, 1.9}, {0.0, -0.5, 1.9}}},
       0.0,
       true},
  };
  for (const ShadowCase& k : cases) {
    Faces f;
    const int32_t target = f.square({0, 0, 2}, 0.4, 2, -1.0);
    for (const auto& b : k.blockers) f.add(b);
    ShadowOptions o;
    o.graze = k.graze;
    double dmin = 0.0;
    const auto list = f.shade({0, 0, 0}, o, dmin);
    EXPECT_EQ(list[0] == target, k.target_seen) << k.name;
  }
}

// A face turned slightly away from the source is hidden without a grazing
// tolerance and seen with one, from a source moved to just in front of its
// plane; a back face beyond the tolerance stays hidden.
TEST(Shadowing, GrazingShiftShowsFacesTurnedSlightlyAway) {
  for (double cosine : {0.05, 0.3}) {
    for (double graze : {0.0, 0.2}) {
      Faces f;
      // Normal (sin a, 0, cos a) at (0, 0, 2): e . n = cos a.
      const double s = std::sqrt(1.0 - cosine * cosine);
      const Vec n{s, 0.0, cosine}, t{cosine, 0.0, -s};
      std::vector<Vec> q;
      const double di[4] = {-1, 1, 1, -1}, dj[4] = {-1, -1, 1, 1};
      for (int p = 0; p < 4; ++p)
        q.push_back({0.2 * di[p] * t[0], 0.2 * dj[p], 2.0 + 0.2 * di[p] * t[2]});
      f.add(q);
      ASSERT_NEAR(f.normal[0] * n[0] + f.normal[2] * n[2], 1.0, 1e-12);
      ShadowOptions o;
      o.graze = graze;
      double dmin = 0.0;
      const auto list = f.shade({0, 0, 0}, o, dmin);
      const bool seen = cosine < graze;
      EXPECT_EQ(list[0] > 0, seen) << "cos " << cosine << " graze " << graze;
      // From the shifted source S + 1.01 ((C - S) . n) n.
      const double shift = 1.01 * 2.0 * cosine;
      const double expected = std::hypot(shift * n[0], 2.0 - shift * n[2]);
      if (seen) EXPECT_NEAR(dmin, expected, 1e-12);
      if (!seen) EXPECT_EQ(dmin, 1e20);
    }
  }
}

// With the mirror the source comes back as its image; faces below the plane
// are hidden, a face above the plane is seen from the image, and a face at
// the plane blocks the image only when its centre lies between the plane
// and the target's height.
TEST(Shadowing, MirrorReturnsTheImageAndHidesFacesBelowThePlane) {
  Faces f;
  const int32_t high = f.square({3, 0, 2}, 0.5, 2, -1.0);  // seen from below
  const int32_t below = f.square({0, 0, -0.5}, 0.5, 2, -1.0);
  ShadowOptions o;
  o.mirror = 1;
  o.axis[2] = 1.0;
  double dmin = 0.0;
  Vec source{1, 0, 1};
  std::vector<int32_t> list = {high, below};
  shadowing_1_(source.data(), list, 2, dmin, o, f.model());
  EXPECT_EQ(source[0], 1.0);
  EXPECT_EQ(source[2], -1.0);
  EXPECT_EQ(list[0], high);
  EXPECT_EQ(list[1], -below);
  EXPECT_DOUBLE_EQ(dmin, std::hypot(2.0, 3.0));
}

// A face close to the source (its size larger than the distance of a
// corner) lies in every bucket, so it hides a face in a direction its
// corners do not span.
TEST(Shadowing, FaceCloseToTheSourceBlocksEveryDirection) {
  Faces f;
  const int32_t plate = f.square({0, 0, 0}, 4.0, 2, 1.0);
  const int32_t target = f.square({1.5, 0, -1}, 0.2, 2, 1.0);
  double dmin = 0.0;
  const auto list = f.shade({0, 0, 0.1}, ShadowOptions{}, dmin);
  EXPECT_EQ(list[0], plate);
  EXPECT_EQ(list[1], -target);
  EXPECT_DOUBLE_EQ(dmin, 0.1);
}

// The buckets of a face cover every direction it spans, not only those of
// its corners: a strip whose corners lie far from the grid axis but whose
// edge passes near it, and a plate across the half-plane at which the
// azimuth bands fold, both hide the face behind them.
TEST(Shadowing, BlockersCoverTheDirectionsBetweenTheirCorners) {
  struct Case {
    const char* name;
    std::vector<Vec> blocker;
    Vec target;
  };
  // Grid axis +z: u = -x, v = -y.
  const Case cases[] = {
      {"strip across the axis side",
       {{0.15, -2.0, 0.5}, {0.15, 2.0, 0.5}, {0.22, 2.0, 0.5}, {0.22, -2.0, 0.5}},
       {std::tan(20.0 * M_PI / 180.0), 0.0, 1.0}},
      {"plate across the fold at +u",
       {{-0.55, -0.3, 0.45}, {-0.55, 0.3, 0.45}, {-0.45, 0.3, 0.55}, {-0.45, -0.3, 0.55}},
       {-1.0, 0.05, 1.0}},
  };
  for (const Case& k : cases) {
    Faces f;
    const int32_t blocker = f.add(k.blocker);
    const int32_t target = f.square(k.target, 0.05, 2, -1.0);
    ShadowOptions o;
    o.axis[2] = 1.0;
    double dmin = 0.0;
    const auto list = f.shade({0, 0, 0}, o, dmin);
    EXPECT_EQ(list[0], blocker) << k.name;
    EXPECT_EQ(list[1], -target) << k.name;
  }
}

// The source of a coordinate system is its origin; an empty list leaves the
// distance at 1e20.
TEST(Shadowing, CoordinateSystemOriginAndEmptyList) {
  Faces f;
  f.square({0, 0, 5}, 1.0, 2, -1.0);
  f.csys.assign(200, 0.0);
  f.csys[100] = 0.0, f.csys[101] = 0.0, f.csys[102] = 3.0;
  ShadowOptions o;
  o.csys = 2;
  double dmin = 0.0;
  const auto list = f.shade({9, 9, 9}, o, dmin);
  EXPECT_EQ(list[0], 1);
  EXPECT_DOUBLE_EQ(dmin, 2.0);
  EXPECT_EQ(f.last_source[2], 3.0);
  std::vector<int32_t> none;
  Vec s{0, 0, 0};
  dmin = 0.0;
  shadowing_1_(s.data(), none, 0, dmin, ShadowOptions{}, f.model());
  EXPECT_EQ(dmin, 1e20);
}

// Sensor slots: distance offset + r and weight 0.5 factor k (k = 2, or
// 1 + cos of the turn from the incoming direction); a hidden sensor, a
// sensor of another kind, a turn past 90 degrees and a slot above 12 leave
// the slot; a slot holding a shorter path keeps it.
TEST(Shadowing, SensorSlots) {
  Faces f;
  f.square({0, 0, 2}, 1.0, 2, -1.0);
  const int32_t open = f.sensor({3, 0, 0});
  const int32_t hidden = f.sensor({0, 0, 4});
  const int32_t other = f.sensor({0, 3, 0}, 4);
  const int32_t kept = f.sensor({0, -3, 0});
  f.slot_distance(kept, 2) = 1.0;
  f.slot_weight(kept, 2) = 0.7;
  ShadowOptions o;
  o.sensors = 1;
  o.offset = 0.5;
  o.factor = 0.8;
  o.slot = 2;
  double dmin = 0.0;
  f.shade({0, 0, 0}, o, dmin);
  EXPECT_DOUBLE_EQ(f.slot_distance(open, 2), 3.5);
  EXPECT_DOUBLE_EQ(f.slot_weight(open, 2), 0.8);
  EXPECT_EQ(f.slot_distance(hidden, 2), 0.0);
  EXPECT_EQ(f.slot_distance(other, 2), 0.0);
  EXPECT_EQ(f.slot_distance(kept, 2), 1.0);
  EXPECT_EQ(f.slot_weight(kept, 2), 0.7);
  // Incoming along +x: the sensor ahead at 60 degrees gets 1 + cos 60; one
  // behind gets nothing.
  const int32_t ahead = f.sensor({1, std::sqrt(3.0), 0});
  const int32_t back = f.sensor({-2, 0.5, 0});
  o.slot = 3;
  o.incoming[0] = 2.0;
  f.shade({0, 0, 0}, o, dmin);
  EXPECT_DOUBLE_EQ(f.slot_distance(ahead, 3), 2.5);
  EXPECT_NEAR(f.slot_weight(ahead, 3), 0.5 * 0.8 * 1.5, 1e-15);
  EXPECT_EQ(f.slot_distance(back, 3), 0.0);
  o.slot = 13;
  f.shade({0, 0, 0}, o, dmin);
  for (int32_t s = 1; s <= back; ++s)
    for (int32_t k = 1; k <= 12; ++k)
      if (!(k == 2 || k == 3)) EXPECT_EQ(f.slot_distance(s, k), 0.0);
}

}  // namespace
