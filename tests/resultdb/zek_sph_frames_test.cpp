// The SPH part of a frame on hand-filled SPH arrays: the records in ID
// order, and the fragments of the particles checked against rigid motions
// and lattices of known inertia.
#include <gtest/gtest.h>

#include <cmath>

#include "output/resultdb/zek_output.h"
#include "resultdb_fixture.h"

namespace {

constexpr double kTol = 1e-5;

// Every test first calls particles(), which fills the SPH arrays, sets n_ and builds out_. Only
// then may fragments() run or a frame be written, since both go through out_ and fragments() takes
// its particle count from n_.
class SphFrames : public ResultDbTest {
 protected:
  struct Particle {
    float x[3];
    float v[3];
    float mass;
    float fragment;
    int32_t id;
  };
  // Particles of part 1 (user ID 9), density rho, history variable 0 named
  // "Fragment Id".
  KestromOutput& particles(const std::vector<Particle>& list, float rho = 1000.0f,
                           int32_t formulation = 1000) {
    layout(1, 10);
    materials({{1}});
    parts({{9, 1}});
    const int32_t n = static_cast<int32_t>(list.size());
    n_ = n;
    std::vector<float> coord, velo, history, density(n, rho), zeros(n, 0.0f);
    std::vector<int32_t> ids, part(n, 1), fail(n, 0);
    for (const Particle& p : list) {
      // Coordinates and velocities take four floats per particle. The fourth of the coordinates is
      // the same 0.01 for all, while the fourth of the velocities carries the particle's mass, so
      // a test sets masses through the velocity array.
      coord.insert(coord.end(), {p.x[0], p.x[1], p.x[2], 0.01f});
      velo.insert(velo.end(), {p.v[0], p.v[1], p.v[2], p.mass});
      history.push_back(p.fragment);
      ids.push_back(p.id);
    }
    put(slot::ip_sph_coord, coord);
    put(slot::ip_sph_velo, velo);
    put(slot::ip_sph_history, history);
    put(slot::ip_sph_density, density);
    put(slot::ip_sph_pres, zeros);
    put(slot::ip_sph_free_surface, zeros);
    put(slot::ip_sph_id, ids);
    put(slot::ip_sph_part, part);
    put(slot::ip_sph_fail, fail);
    put(slot::ip_sph_ghost, fail);
    // The field is zeroed first because the copy below takes just the 11 letters of the name,
    // without a terminator.
    std::fill(std::begin(names_), std::end(names_), 0);
    std::memcpy(names_, "Fragment Id", 11);
    // flag_ and names_ are members, not locals, so the addresses handed over here stay valid after
    // this function returns.
    SphObject sph{n, formulation, 1, &flag_, names_};
    out_ = std::make_unique<KestromOutput>(MaterialObject{}, NodeObject{}, NumObject::current(),
                                           MergeObject{}, FlagsObject{}, MetaObject{}, sph,
                                           (folder_ / "kestrom.zek").string());
    return *out_;
  }
  SphFragments fragments() {
    std::vector<int32_t> order;
    // The order is built from the stored IDs, and getSPHFragments needs it as input, so this call
    // has to come first.
    KestromOutput::createSPHReverseID(&db_at(slot::ip_sph_id, 1), n_, order);
    SphFragments f;
    out_->getSPHFragments(order, f);
    return f;
  }
  std::unique_ptr<KestromOutput> out_;
  char names_[40] = {};
  int32_t flag_ = 1;
  int32_t n_ = 0;
};

TEST(InvertTensor, IdentityAndSingular) {
  const double identity[6] = {1, 1, 1, 0, 0, 0};
  // Filled with nines so that an entry the inversion leaves unwritten shows up, the zeros off the
  // diagonal included.
  double out[6] = {9, 9, 9, 9, 9, 9};
  invert_tensor(identity, out);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], k < 3 ? 1.0 : 0.0);
  // The three off-diagonal values differ, so a mix-up of xy, yz and zx would spoil the product
  // below.
  const double t[6] = {2, 3, 4, 0.5, 0.25, -0.5};
  invert_tensor(t, out);
  // t * out is the identity (symmetric storage xx yy zz xy yz zx).
  const double m[3][3] = {{t[0], t[3], t[5]}, {t[3], t[1], t[4]}, {t[5], t[4], t[2]}};
  const double j[3][3] = {
      {out[0], out[3], out[5]}, {out[3], out[1], out[4]}, {out[5], out[4], out[2]}};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      double s = 0.0;
      for (int c = 0; c < 3; ++c) s += m[a][c] * j[c][b];
      EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-12);
    }
  // A zero tensor has no inverse. The call must then leave its output alone, which the sevens
  // prove.
  const double singular[6] = {0, 0, 0, 0, 0, 0};
  double kept[6] = {7, 7, 7, 7, 7, 7};
  invert_tensor(singular, kept);
  for (double v : kept) EXPECT_EQ(v, 7.0);
}

TEST_F(SphFrames, FragmentNumbersGroupThePositions) {
  particles({{{0, 0, 0}, {0, 0, 0}, 1, 0, 1},
             {{1, 0, 0}, {0, 0, 0}, 1, 3.7f, 2},
             {{2, 0, 0}, {0, 0, 0}, 1, 3, 3},
             {{3, 0, 0}, {0, 0, 0}, 1, 7, 4}});
  const SphFragments f = fragments();
  // The fragment value loses its fraction: 3.7 becomes 3, not 4, and joins the particle that holds
  // 3 exactly. The members are positions counted from 0, so the second fragment holds 1 and 2, and
  // with equal masses its centre is x = (1 + 2) / 2 = 1.5.
  EXPECT_EQ(f.numbers, (std::vector<int32_t>{0, 3, 7}));
  EXPECT_EQ(f.members[1], (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(f.members[2], (std::vector<int32_t>{3}));
  // A fragment of one particle: no spin, a shape of zeros.
  for (float s : f.spins[2]) EXPECT_EQ(s, 0.0f);
  for (float s : f.shapes[2]) EXPECT_EQ(s, 0.0f);
  EXPECT_NEAR(f.centres[1][0], 1.5f, kTol);
}

// Each particle moves with v0 + w x r about the centre c. The offsets r sum to zero over the
// lattice, so the mean velocity has to come out as v0 and the centre as c, and the spin must
// return w.
TEST_F(SphFrames, RigidRotationGivesItsSpinMeanVelocityAndCentre) {
  const double w[3] = {0.3, -0.2, 0.5}, v0[3] = {1.0, 2.0, -1.0}, c[3] = {0.5, 0.25, -0.5};
  std::vector<Particle> list;
  int32_t id = 1;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k) {
        // The small shear terms give the lattice nonzero xy and zx products of inertia, so the
        // spin comes out right only if the full tensor is inverted, not just its diagonal.
        const double r[3] = {0.1 * i + 0.02 * j, 0.1 * j, 0.1 * k + 0.01 * i};
        Particle p{};
        for (int a = 0; a < 3; ++a) p.x[a] = static_cast<float>(c[a] + r[a]);
        const double wr[3] = {w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2],
                              w[0] * r[1] - w[1] * r[0]};
        for (int a = 0; a < 3; ++a) p.v[a] = static_cast<float>(v0[a] + wr[a]);
        p.mass = 2.0f;
        p.fragment = 1;
        p.id = id++;
        list.push_back(p);
      }
  particles(list);
  const SphFragments f = fragments();
  ASSERT_EQ(f.numbers, std::vector<int32_t>{1});
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(f.spins[0][a], w[a], kTol);
    EXPECT_NEAR(f.velocities[0][a], v0[a], kTol);
    EXPECT_NEAR(f.centres[0][a], c[a], kTol);
  }
  // 27 particles of mass 2 make 54.
  EXPECT_NEAR(f.masses[0], 54.0f, kTol);
}

// Semi-axis k of a shape: the length of its k-th vector.
double axis(const std::array<float, 9>& s, int k) {
  return std::sqrt(double{s[3 * k]} * s[3 * k] + double{s[3 * k + 1]} * s[3 * k + 1] +
                   double{s[3 * k + 2]} * s[3 * k + 2]);
}

TEST_F(SphFrames, LatticeShapesFollowTheirInertia) {
  struct Case {
    int nx, ny, nz;
  };
  // The cube has three equal axes, the 4 x 2 x 3 block three different ones. Each pass calls
  // particles() again, which replaces the arrays and out_.
  for (const Case c : {Case{3, 3, 3}, Case{4, 2, 3}}) {
    // The trace number spells the case: 333 for the cube, 423 for the block.
    SCOPED_TRACE(c.nx * 100 + c.ny * 10 + c.nz);
    std::vector<Particle> list;
    const float h = 0.1f, m = 0.5f, rho = 2000.0f;
    double sx = 0, sy = 0, sz = 0;
    int32_t id = 1;
    for (int i = 0; i < c.nx; ++i)
      for (int j = 0; j < c.ny; ++j)
        for (int k = 0; k < c.nz; ++k) {
          list.push_back({{h * i, h * j, h * k}, {0, 0, 0}, m, 1, id++});
          // Offsets are taken from the middle of the lattice, h (n - 1) / 2 along each axis; four
          // particles 0.1 apart lie at -0.15, -0.05, 0.05 and 0.15.
          const double dx = h * i - h * (c.nx - 1) / 2.0, dy = h * j - h * (c.ny - 1) / 2.0,
                       dz = h * k - h * (c.nz - 1) / 2.0;
          sx += m * dx * dx;
          sy += m * dy * dy;
          sz += m * dz * dz;
        }
    particles(list, rho);
    const SphFragments f = fragments();
    ASSERT_EQ(f.shapes.size(), 1u);
    const double a[3] = {axis(f.shapes[0], 0), axis(f.shapes[0], 1), axis(f.shapes[0], 2)};
    const double mass = m * list.size();
    // The product of the semi-axes is the fragment's volume itself, with no factor of 4/3 pi: the
    // block has 24 x 0.5 / 2000 = 0.006. The tolerance is relative to that volume.
    EXPECT_NEAR(a[0] * a[1] * a[2], mass / rho, kTol * mass / rho);
    // A thousandth of the largest diagonal moment of inertia. For the block sx, sy and sz are
    // 0.15, 0.03 and 0.08, so delta is 0.001 x 0.23 = 0.00023 and the wanted values are 0.30023,
    // 0.06023 and 0.16023.
    const double delta = 0.001 * std::max({sy + sz, sz + sx, sx + sy});
    // Squared semi-axes stand as 2 sum m d^2 + delta, in some order.
    std::vector<double> want = {2 * sx + delta, 2 * sy + delta, 2 * sz + delta};
    std::vector<double> got = {a[0] * a[0], a[1] * a[1], a[2] * a[2]};
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    // Only ratios to the smallest axis are compared, because the volume check above already fixes
    // the common scale. Both lists are sorted since the order of the vectors is left open.
    for (int k = 1; k < 3; ++k) EXPECT_NEAR(got[k] / got[0], want[k] / want[0], kTol);
  }
}

TEST_F(SphFrames, SphRecordsOfAFrameAreInIdOrder) {
  particles({{{0, 0, 0}, {1, 0, 0}, 1, 0, 30},
             {{1, 0, 0}, {2, 0, 0}, 1, 0, 10},
             {{2, 0, 0}, {3, 0, 0}, 1, 0, 20}},
            1000.0f, 4);
  out_->writeOutput(0.0f, 0.0f, 0);
  out_->writer().settle();
  const zek_test::File f =
      zek_test::parse(zek_test::read_file((folder_ / "kestrom_0000.zek").string()), false);
  ASSERT_TRUE(f.ok);
  std::vector<int32_t> kinds;
  for (const auto& r : f.records) kinds.push_back(r.kind());
  // Coordinates, velocities, pressure, density, smoothing length.
  EXPECT_EQ(kinds, (std::vector<int32_t>{1013, 1013, 1014, 1014, 1014}));
  // The particle with ID 10 (stored second, x = 1) comes first.
  EXPECT_EQ(f.records[0].real(13), 1.0f);
  // Positions follow each other three words apart, so the fourth coordinate component is not among
  // them. ID 20 (x = 2) comes next and ID 30, stored first with x = 0, comes last.
  EXPECT_EQ(f.records[0].real(16), 2.0f);
  EXPECT_EQ(f.records[0].real(19), 0.0f);
  const zek_test::File main =
      zek_test::parse(zek_test::read_file((folder_ / "kestrom.zek").string()), false);
  ASSERT_EQ(main.records.size(), 2u);
  EXPECT_EQ(main.records[1].kind(), 1021);
}

}  // namespace
