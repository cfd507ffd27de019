// The four-wide hexl bodies exist in two builds, AVX2 and AVX-512VL, the
// second taken where the processor has it: both must give the same bits, so
// that a run on a processor without AVX-512 ends where it ends here. The
// bodies are run through the dispatch both ways (keep_to_avx2_bodies) on
// sound and odd elements (collapsed, slivers, far corners, inverted points,
// NaN), with stored and formed reference inverses, with and without F0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "lanes.h"
#include "solid_lanes_host.h"
#include "solid_mesh.h"

namespace {

using namespace solid_kernels;
using solid_test::SolidMesh;

// The choice of build from what the processor runs and the setting.
struct RegistersCase {
  bool avx2, avx512f, avx512vl;
  const char* setting;
  bool many;
};

TEST(HexlWideBuilds, ProcessorAndSettingChooseTheBuild) {
  const RegistersCase cases[] = {
      {true, true, true, nullptr, true},    {true, true, true, "", true},
      {true, true, true, "avx2", false},    {true, true, true, "avx512", true},
      {true, false, true, nullptr, false},  // VL reported without the foundation
      {true, true, false, nullptr, false},  {false, true, true, nullptr, false},
      {false, false, false, nullptr, false}};
  for (const RegistersCase& c : cases)
    EXPECT_EQ(lanes::many_registers_for(c.avx2, c.avx512f, c.avx512vl, c.setting), c.many)
        << c.avx2 << c.avx512f << c.avx512vl << " " << (c.setting ? c.setting : "(unset)");
  EXPECT_TRUE(lanes::wide_lanes_for(true, nullptr));
  EXPECT_TRUE(lanes::wide_lanes_for(true, "avx2"));
  EXPECT_FALSE(lanes::wide_lanes_for(true, "sse2"));
  EXPECT_FALSE(lanes::wide_lanes_for(false, nullptr));
  lanes::keep_to_avx2_bodies(true);
  EXPECT_FALSE(lanes::many_registers());
  lanes::keep_to_avx2_bodies(false);
  __builtin_cpu_init();
  const char* setting = std::getenv("KESTROM_HOST_LANES");
  EXPECT_EQ(
      lanes::many_registers(),
      lanes::many_registers_for(lanes::wide_lanes_for(__builtin_cpu_supports("avx2") != 0, setting),
                                __builtin_cpu_supports("avx512f") != 0,
                                __builtin_cpu_supports("avx512vl") != 0, setting));
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Corners of a distorted unit hexahedron (size 0.01) of the given kind.
enum class Kind {
  kSound,
  kCollapsedFace,
  kCornerOnNeighbour,
  kSliver,
  kFarCorner,
  kFarStretched,
  kInverted,
  kNotANumber
};
const char* kind_name(Kind k) {
  const char* names[] = {"sound",
                         "collapsed face",
                         "corner on neighbour",
                         "sliver",
                         "far corner",
                         "far stretched",
                         "inverted",
                         "NaN"};
  return names[static_cast<int>(k)];
}

void PrintTo(Kind k, std::ostream* out) {
  *out << kind_name(k);
}

std::vector<double> element_corners(Kind kind, double twist) {
  const int c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  std::vector<double> x;
  for (int k = 0; k < 8; ++k)
    for (int d = 0; d < 3; ++d)
      x.push_back(0.01 * (c[k][d] + 0.13 * std::sin(1.7 * k + 2.3 * d + twist)));
  switch (kind) {
    case Kind::kSound:
      break;
    case Kind::kCollapsedFace:  // zeta = +1 onto its edge 4-5
      for (int d = 0; d < 3; ++d) {
        x[18 + d] = x[15 + d];
        x[21 + d] = x[12 + d];
      }
      break;
    case Kind::kCornerOnNeighbour:
      for (int d = 0; d < 3; ++d) x[18 + d] = x[15 + d];
      break;
    case Kind::kSliver:  // the top layer a millionth of the size above the bottom one
      for (int k = 4; k < 8; ++k) x[3 * k + 2] = x[3 * (k - 4) + 2] + 1e-8;
      break;
    case Kind::kFarCorner:  // a corner 1e6 element sizes out
      x[18] = 1e4;
      break;
    case Kind::kFarStretched:  // the element stretched 1e5 times along y
      for (int k = 0; k < 8; ++k) x[3 * k + 1] *= 1e5;
      break;
    case Kind::kInverted:  // corner 6 through the opposite face
      for (int d = 0; d < 3; ++d) x[18 + d] = -0.006;
      break;
    case Kind::kNotANumber:
      x[10] = std::nan("");
      break;
  }
  return x;
}

// What the four bodies give for one element: its Jacobian stage (reference
// inverses stored or formed, F0 or not), strain and force stages.
struct Results {
  std::vector<std::vector<double>> values;
  std::vector<int> erode;
};

Results run_bodies(Kind kind, bool avx2_build) {
  lanes::keep_to_avx2_bodies(avx2_build);
  HexlLaneTables<4> t;
  hexl_lane_tables(solid_dn_block_(kHexl), t);
  const std::vector<double> x0 =
      element_corners(kind == Kind::kNotANumber ? kind : Kind::kSound, 0.4);
  std::vector<double> x = element_corners(kind, 1.1);
  for (double& v : x) v *= 1.03;
  Results r;
  std::vector<double> reference(72, 0.0);
  hexl_reference_inverses_wide(x0.data(), t, reference.data());
  r.values.push_back(reference);
  std::vector<double> f0(72, 0.0), inivol(8);
  for (int q = 0; q < 8; ++q) {
    inivol[q] = 1.25e-7 * (1.0 + 0.01 * q);
    const double a = 0.2 + 0.3 * q, c = std::cos(a), s = std::sin(a);
    const double g[9] = {1.01 * c, s, 0.002, -s, c, 0, 0.001, 0, 0.99};
    std::copy(g, g + 9, f0.begin() + 9 * q);
  }
  std::vector<double> dxi(72), volume(8), fmat(72);
  for (int from_x0 = 0; from_x0 < 2; ++from_x0)
    for (int with_f0 = 0; with_f0 < 2; ++with_f0)
      for (int at_start = 0; at_start < 2; ++at_start) {
        std::fill(dxi.begin(), dxi.end(), 0.0);
        std::fill(volume.begin(), volume.end(), 0.0);
        std::fill(fmat.begin(), fmat.end(), 0.0);
        JacobianElement e{x.data(),
                          from_x0 ? nullptr : reference.data(),
                          dxi.data(),
                          volume.data(),
                          inivol.data(),
                          fmat.data(),
                          with_f0 ? f0.data() : nullptr,
                          nullptr,
                          nullptr,
                          at_start != 0};
        r.erode.push_back(hexl_jacobian_wide(e, t, from_x0 ? x0.data() : nullptr).erode);
        r.values.push_back(dxi);
        r.values.push_back(volume);
        r.values.push_back(fmat);
      }
  // The strain stage from the last F, the stretches of the cycle before a
  // slightly smaller deformation; then the force stage from its rotations.
  std::vector<double> rmat(72, 0.0), umat(48), strain(48), deps(48, 0.0);
  for (int q = 0; q < 8; ++q) {
    double previous[9], rot[9], uinv[6];
    for (int i = 0; i < 9; ++i) previous[i] = 0.999 * fmat[9 * q + i] + (i % 4 == 0 ? 0.001 : 0.0);
    polar_decomposition_(previous, rot, umat.data() + 6 * q, uinv);
    for (int i = 0; i < 6; ++i) strain[6 * q + i] = 0.001 * (q - 3) * (i + 1);
  }
  hexl_strain_wide({fmat.data(), rmat.data(), umat.data(), strain.data(), deps.data(),
                    volume.data(), inivol.data()});
  for (auto* v : {&rmat, &umat, &strain, &deps}) r.values.push_back(*v);
  std::vector<double> stress(48);
  for (int q = 0; q < 8; ++q)
    for (int i = 0; i < 6; ++i) stress[6 * q + i] = 1e8 * std::sin(0.7 * q + 1.3 * i);
  for (int i = 0; i < 6; ++i) stress[12 + i] = -0.0;
  const ForceElement fe{volume.data(), stress.data(), dxi.data(), rmat.data()};
  for (const double* from :
       {static_cast<const double*>(nullptr), static_cast<const double*>(x.data())}) {
    std::vector<double> f(24, 0.0);
    hexl_force_wide(fe, t, f.data(), from);
    r.values.push_back(f);
  }
  lanes::keep_to_avx2_bodies(false);
  return r;
}

class HexlWideBuildsBits : public SolidMesh, public ::testing::WithParamInterface<Kind> {};

TEST_P(HexlWideBuildsBits, BothBuildsGiveTheSameBits) {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") == 0) GTEST_SKIP() << "no four-wide bodies without AVX2";
  lanes::keep_to_avx2_bodies(false);
  if (!lanes::many_registers())
    GTEST_SKIP() << "the processor (or KESTROM_HOST_LANES) keeps to the AVX2 build";
  const Kind kind = GetParam();
  const Results wide = run_bodies(kind, false), avx2 = run_bodies(kind, true);
  ASSERT_EQ(wide.values.size(), avx2.values.size());
  EXPECT_EQ(wide.erode, avx2.erode) << kind_name(kind);
  for (std::size_t i = 0; i < wide.values.size(); ++i)
    EXPECT_TRUE(same_bits(wide.values[i], avx2.values[i])) << kind_name(kind) << " result " << i;
  // The odd elements take their odd routes: inverted points erode, NaN stays NaN.
  if (kind == Kind::kInverted || kind == Kind::kNotANumber)
    EXPECT_TRUE(wide.erode[0]) << kind_name(kind);
  if (kind == Kind::kSound) EXPECT_FALSE(wide.erode[0]);
}

INSTANTIATE_TEST_SUITE_P(Elements, HexlWideBuildsBits,
                         ::testing::Values(Kind::kSound, Kind::kCollapsedFace,
                                           Kind::kCornerOnNeighbour, Kind::kSliver,
                                           Kind::kFarCorner, Kind::kFarStretched, Kind::kInverted,
                                           Kind::kNotANumber),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           std::string name = kind_name(info.param);
                           std::string out;
                           bool upper = true;
                           for (char ch : name) {
                             if (ch == ' ') {
                               upper = true;
                               continue;
                             }
                             out += upper ? static_cast<char>(std::toupper(ch)) : ch;
                             upper = false;
                           }
                           return out;
                         });

}  // namespace
