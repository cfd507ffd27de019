// The fragment measurement kernels: the keys of the fluid module (bins
// along a direction, eroded-aware bins, their caps), the maximum selection,
// the fragment and surface keys, the chord searches over cell 0 (empty
// cell, ties, negative projections), the launches against the bodies in
// plain loops, and a stream-only launcher given no stream array.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "device/device_test_support.h"
#include "fragment_geometry_bodies.h"
#include "fragment_measure_bodies.h"
#include "gpu/gpu_error.h"
#include "support/test_folder.h"
#include "vesk_fragments.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

class FragmentKernels : public GpuLaunchFixture {
 protected:
  void SetUp() override {
    GpuLaunchFixture::SetUp();
    ASSERT_EQ(cudaStreamCreate(&stream_), cudaSuccess);
  }
  void TearDown() override {
    cudaStreamDestroy(stream_);
    GpuLaunchFixture::TearDown();
  }
  cudaStream_t stream_ = nullptr;
};

// Keys of both key kernels: an active particle of the fragment at the
// projection s (direction x through the origin, length 1), B = 10.
TEST_F(FragmentKernels, BinKeysAlongADirection) {
  const struct {
    const char* name;
    double s;
    uint32_t state, fragment;
    uint32_t centre, eroded;
  } cases[] = {
      {"at the centre", 0.0, 0, 1, 0, 0},
      {"in front", 0.42, 0, 1, 0, 0},
      {"behind", -0.35, 0, 1, 4, 4},
      {"far behind: caps", -100.0, 0, 1, 20, 8},
      {"other fragment", -0.35, 0, 2, 0, 4},
      {"eroded, this fragment", -0.35, 1, 1, 0, 9},
      {"eroded, other fragment", -0.35, 1, 2, 0, 10},
  };
  const uint32_t n = sizeof cases / sizeof cases[0];
  std::vector<float4> x;
  std::vector<uint32_t> state, label;
  for (const auto& c : cases) {
    x.push_back(float4{float(c.s), 0.5f, -0.25f, 0.01f});
    state.push_back(c.state);
    label.push_back(c.fragment);
  }
  DeviceArray<float4> positions(x);
  std::vector<double4> xd;
  for (const auto& p : x) xd.push_back(double4{p.x, p.y, p.z, p.w});
  DeviceArray<double4> positionsD(xd);
  DeviceArray<uint32_t> status(state), fragments(label), keys(n), index(n);
  cudaStream_t streams[1] = {stream_};
  const auto check = [&](const std::vector<uint32_t>& expected, const char* kernel) {
    ASSERT_EQ(cudaStreamSynchronize(stream_), cudaSuccess);
    const auto k = keys.read();
    const auto i = index.read();
    for (uint32_t j = 0; j < n; ++j) {
      EXPECT_EQ(k[j], expected[j]) << kernel << " " << cases[j].name;
      EXPECT_EQ(i[j], j);
    }
  };
  std::vector<uint32_t> centre, eroded;
  for (const auto& c : cases) {
    centre.push_back(c.centre);
    eroded.push_back(c.eroded);
  }
  kernelSPHCalculateCgDistanceHash(status.get(), fragments.get(), keys.get(), index.get(),
                                   positions.get(), 10, 0, 0, 0, 1, 0, 0, 1, SPHParams{}, 1, n,
                                   streams);
  check(centre, "centre");
  kernelSPHCalculateCgDistanceHash_d(status.get(), fragments.get(), keys.get(), index.get(),
                                     positionsD.get(), 10, 0, 0, 0, 1, 0, 0, 1, SPHParams_d{}, 1, n,
                                     streams);
  check(centre, "centre, double");
  kernelSPHCalculateErodedHash(status.get(), fragments.get(), keys.get(), index.get(),
                               positions.get(), 10, 0, 0, 0, 1, 0, 0, 1, SPHParams{}, 1, n,
                               streams);
  check(eroded, "eroded");
  kernelSPHCalculateErodedHash_d(status.get(), fragments.get(), keys.get(), index.get(),
                                 positionsD.get(), 10, 0, 0, 0, 1, 0, 0, 1, SPHParams_d{}, 1, n,
                                 streams);
  check(eroded, "eroded, double");
}

// The flags of one fragment, or of all particles, and of the active ones.
TEST_F(FragmentKernels, MarkNonEroded) {
  DeviceArray<uint32_t> status(std::vector<uint32_t>{0, 1, 0, 3}), label({2, 2, 5, 2});
  DeviceArray<uint32_t> active(4), selected(4);
  cudaStream_t streams[1] = {stream_};
  kernelMarkNonEroded(status.get(), label.get(), active.get(), selected.get(), 2, 0, 4, streams);
  ASSERT_EQ(cudaStreamSynchronize(stream_), cudaSuccess);
  EXPECT_EQ(selected.read(), (std::vector<uint32_t>{1, 1, 0, 1}));
  EXPECT_EQ(active.read(), (std::vector<uint32_t>{1, 0, 0, 0}));
  kernelMarkNonEroded(status.get(), label.get(), active.get(), selected.get(), 2, 1, 4, streams);
  ASSERT_EQ(cudaStreamSynchronize(stream_), cudaSuccess);
  EXPECT_EQ(selected.read(), (std::vector<uint32_t>{1, 1, 1, 1}));
  EXPECT_EQ(active.read(), (std::vector<uint32_t>{1, 0, 1, 0}));
}

// Both entries equal to the maximum are flagged, in both precisions.
TEST_F(FragmentKernels, SelectMaximumFlagsEveryEntryThatReachesIt) {
  const std::vector<float> values{1.0f, 3.5f, 2.0f, 3.5f, -1.0f};
  DeviceArray<float> v(values);
  DeviceArray<double> vd(std::vector<double>(values.begin(), values.end()));
  DeviceArray<uint32_t> flag(5), index(5);
  kernelSPHSelectFloatMax(v.get(), flag.get(), index.get(), 5, nullptr, 3.5f);
  EXPECT_EQ(flag.read(), (std::vector<uint32_t>{0, 1, 0, 1, 0}));
  EXPECT_EQ(index.read(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  kernelSPHSelectDoubleMax(vd.get(), flag.get(), index.get(), 5, nullptr, 3.5);
  EXPECT_EQ(flag.read(), (std::vector<uint32_t>{0, 1, 0, 1, 0}));
}

// Key 0 for the fragment's particles; for its surface particles only below
// 0.8 (other fragments key 1 whatever their surface value).
TEST_F(FragmentKernels, FragmentAndSurfaceKeys) {
  DeviceArray<uint32_t> label(std::vector<uint32_t>{3, 1, 3, 3, 2});
  DeviceArray<float> surface(std::vector<float>{0.5f, 0.1f, 0.8f, 0.79f, 0.0f});
  DeviceArray<double> surfaceD(std::vector<double>{0.5, 0.1, 0.8, 0.79, 0.0});
  DeviceArray<uint32_t> keys(5), index(5);
  kernelSPHCalculateHashFragment(keys.get(), index.get(), label.get(), 3, 5, nullptr);
  EXPECT_EQ(keys.read(), (std::vector<uint32_t>{0, 1, 0, 0, 1}));
  EXPECT_EQ(index.read(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  kernelSPHCalculateHashFragmentSurface(keys.get(), index.get(), label.get(), surface.get(), 3, 5,
                                        nullptr);
  EXPECT_EQ(keys.read(), (std::vector<uint32_t>{0, 1, 1, 0, 1}));
  kernelSPHCalculateHashFragmentSurface_d(keys.get(), index.get(), label.get(), surfaceD.get(), 3,
                                          5, nullptr);
  EXPECT_EQ(keys.read(), (std::vector<uint32_t>{0, 1, 1, 0, 1}));
}

// Cell 0 holds places 0 ... 3 of five points: the longest chord of each
// with the first partner at a tie, the distance from the x axis, the
// projection on x (0 where every other point lies ahead); place 4 and an
// empty cell 0 only clear the distances.
TEST_F(FragmentKernels, ChordSearchesOverCellZero) {
  const std::vector<float4> x{
      {0, 0, 0, 1}, {2, 0, 0, 1}, {1, 1, 0, 1}, {1, -1, 0, 1}, {9, 9, 9, 1}};
  DeviceArray<float4> positions(x);
  DeviceArray<uint32_t> start(std::vector<uint32_t>{0, 4}), end(std::vector<uint32_t>{4, 5});
  DeviceArray<uint32_t> empty(std::vector<uint32_t>{0, 0});
  DeviceArray<float> distance(std::vector<float>(5, 7.0f));
  DeviceArray<uint32_t> partner(std::vector<uint32_t>(5, 99));
  kernelSPHComputeFragmentRawDistanceX(start.get(), end.get(), positions.get(), distance.get(),
                                       partner.get(), 5, nullptr);
  // 0: to 1 at 2; 1: to 0 at 2; 2: to 3 at 2; 3: to 2 at 2 (the others at sqrt 2).
  EXPECT_EQ(distance.read(), (std::vector<float>{2, 2, 2, 2, 0}));
  EXPECT_EQ(partner.read(), (std::vector<uint32_t>{1, 0, 3, 2, 99}));
  // Ties: point 0 at (0, 0) has 2 and 3 both at distance 1 from the x axis.
  kernelSPHComputeFragmentRawDistanceY(start.get(), end.get(), positions.get(), distance.get(),
                                       partner.get(), 5, 1, 0, 0, nullptr);
  EXPECT_EQ(distance.read(), (std::vector<float>{1, 1, 2, 2, 0}));
  EXPECT_EQ(partner.read(), (std::vector<uint32_t>{2, 2, 3, 2, 99}));
  kernelSPHComputeFragmentRawDistanceZ(start.get(), end.get(), positions.get(), distance.get(),
                                       partner.get(), 5, 1, 0, 0, nullptr);
  // Point 0 lies behind all others: it keeps 0 and its partner.
  EXPECT_EQ(distance.read(), (std::vector<float>{0, 2, 1, 1, 0}));
  EXPECT_EQ(partner.read(), (std::vector<uint32_t>{2, 0, 0, 0, 99}));
  DeviceArray<float> cleared(std::vector<float>(5, 7.0f));
  kernelSPHComputeFragmentRawDistanceX(empty.get(), empty.get(), positions.get(), cleared.get(),
                                       partner.get(), 5, nullptr);
  EXPECT_EQ(cleared.read(), (std::vector<float>(5, 0.0f)));
}

// The multi-GPU chord search carries on from what distance and partner
// hold and offsets its partners.
TEST_F(FragmentKernels, ChordSearchAgainstAnotherDevice) {
  DeviceArray<float4> own(std::vector<float4>{{0, 0, 0, 1}, {5, 0, 0, 1}});
  DeviceArray<float4> other(std::vector<float4>{{3, 0, 0, 1}, {0, 4, 0, 1}});
  DeviceArray<float> distance(std::vector<float>{4.5f, 0.0f});
  DeviceArray<uint32_t> partner(std::vector<uint32_t>{7, 7});
  kernelSPHComputeFragmentRawDistanceX_MGPU(own.get(), distance.get(), partner.get(), other.get(),
                                            2, 100, 2, stream_);
  ASSERT_EQ(cudaStreamSynchronize(stream_), cudaSuccess);
  EXPECT_EQ(distance.read(), (std::vector<float>{4.5f, std::sqrt(41.0f)}));
  EXPECT_EQ(partner.read(), (std::vector<uint32_t>{7, 101}));
}

// The launches equal the bodies run in plain loops, bit for bit.
template <class Real>
void launches_equal_bodies() {
  using R4 = vesk::Real4<Real>;
  const uint32_t n = 300;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<R4> x(n), v(n);
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = R4{Real(u(random)), Real(u(random)), Real(u(random)), Real(0.1)};
    v[i] = R4{Real(u(random)), Real(u(random)), Real(u(random)), Real(1.5 + u(random))};
  }
  const R4 c{Real(0.1), Real(-0.2), Real(0.05), Real(0)};
  const R4 w{Real(0.3), Real(0.1), Real(-0.4), Real(0)};
  const R4 id{Real(2), Real(3), Real(4), Real(0)}, io{Real(0.5), Real(-0.25), Real(0.125), Real(0)};
  DeviceArray<R4> dx(x), dv(v), d1(n), d2(n), out(n), weighted(x);
  const std::vector<uint32_t> start{0}, end{n};
  DeviceArray<uint32_t> ds(start), de(end), partner(std::vector<uint32_t>(n, 0));
  DeviceArray<Real> distance(n);
  std::vector<R4> e1(n), e2(n), eo(n), ew(x);
  std::vector<Real> ed(n);
  std::vector<uint32_t> ep(n, 0);
  const vesk::fragment::ChordOffLine<Real> line{Real(0.6), Real(0.8), Real(0)};
  for (uint32_t i = 0; i < n; ++i) {
    vesk::fragment::fragment_spin_body<Real>(i, x.data(), v.data(), e1.data(), e2.data(), c);
    vesk::fragment::fragment_spin2_body<Real>(i, x.data(), v.data(), eo.data(), c, w, id, io);
    vesk::fragment::fragment_cog_body<Real>(i, ew.data(), v.data());
    vesk::fragment::raw_distance_body<Real>(i, start.data(), end.data(), x.data(), ed.data(),
                                            ep.data(), line);
  }
  if constexpr (std::is_same_v<Real, float>) {
    kernelSPHFragmentSpin(dx.get(), dv.get(), d1.get(), d2.get(), n, c, nullptr);
    kernelSPHFragmentSpin2(dx.get(), dv.get(), out.get(), n, c, w, id, io, nullptr);
    kernelSPHFragmentCoG(weighted.get(), dv.get(), n, nullptr);
    kernelSPHComputeFragmentRawDistanceY(ds.get(), de.get(), dx.get(), distance.get(),
                                         partner.get(), n, line.ax, line.ay, line.az, nullptr);
  } else {
    kernelSPHFragmentSpin_d(dx.get(), dv.get(), d1.get(), d2.get(), n, c, nullptr);
    kernelSPHFragmentSpin2_d(dx.get(), dv.get(), out.get(), n, c, w, id, io, nullptr);
    kernelSPHFragmentCoG_d(weighted.get(), dv.get(), n, nullptr);
    kernelSPHComputeFragmentRawDistanceY_d(ds.get(), de.get(), dx.get(), distance.get(),
                                           partner.get(), n, line.ax, line.ay, line.az, nullptr);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const auto same = [](const std::vector<R4>& a, const std::vector<R4>& b, bool fourth) {
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].x, b[i].x) << i;
      EXPECT_EQ(a[i].y, b[i].y) << i;
      EXPECT_EQ(a[i].z, b[i].z) << i;
      if (fourth) EXPECT_EQ(a[i].w, b[i].w) << i;
    }
  };
  same(d1.read(), e1, false);
  same(d2.read(), e2, false);
  same(out.read(), eo, true);
  same(weighted.read(), ew, true);
  EXPECT_EQ(distance.read(), ed);
  EXPECT_EQ(partner.read(), ep);
}
TEST_F(FragmentKernels, LaunchesEqualTheBodiesFloat) {
  launches_equal_bodies<float>();
}
TEST_F(FragmentKernels, LaunchesEqualTheBodiesDouble) {
  launches_equal_bodies<double>();
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A stream-only launcher without a stream array: nothing runs, the device
// error report (invalid value) names the module in "gpu.info", and the run ends with exit
// code 1 at the next check.
TEST_F(FragmentKernels, StreamOnlyLauncherWithoutStreamsIsAnError) {
  const auto folder = make_test_folder("vesk_fragment_streams");
  setGPUFilePath((folder / "gpu.info").string());
  DeviceArray<uint32_t> status(std::vector<uint32_t>{0}), label(std::vector<uint32_t>{1});
  DeviceArray<uint32_t> keys(std::vector<uint32_t>{7}), index(std::vector<uint32_t>{7});
  DeviceArray<float4> positions(std::vector<float4>{{0, 0, 0, 1}});
  (void)stderr_of([&] {
    kernelSPHCalculateCgDistanceHash(status.get(), label.get(), keys.get(), index.get(),
                                     positions.get(), 10, 0, 0, 0, 1, 0, 0, 1, SPHParams{}, 1, 1,
                                     nullptr);
  });
  EXPECT_EQ(keys.read(), (std::vector<uint32_t>{7}));
  EXPECT_TRUE(getPendingTermination());
  const std::string log = read_text(folder / "gpu.info");
  EXPECT_NE(log.find("[ CUDA FUNCTION ERROR ]"), std::string::npos) << log;
  EXPECT_NE(log.find("[src/kernel_sph_fluid.cu]"), std::string::npos) << log;
  EXPECT_NE(log.find("[1]."), std::string::npos) << log;  // invalid value
  std::filesystem::remove_all(folder);
  setPendingTermination(false);
  EXPECT_EXIT(
      {
        gpu_report::set_last_output([] {});
        kernelMarkNonEroded(status.get(), label.get(), keys.get(), index.get(), 1, 0, 1, nullptr);
        checkCUDAError();
        std::_Exit(7);
      },
      testing::ExitedWithCode(1), "src/kernel_sph_fluid.cu");
}

}  // namespace

namespace {

using namespace vesk_test;

// One labelling sweep against another GPU's particles: an own particle
// bonded to a lower label takes it and clears its flag; one whose label is
// already lower keeps label and flag (the single-GPU sweep would clear it);
// a neighbour of another part number or out of reach does nothing. Labels
// and flags sit at the own index map.
TEST_F(FragmentKernels, LabellingSweepAgainstAnotherGpu) {
  const double origin[3] = {-1, -1, -1}, size[3] = {20, 20, 20};
  const uint32_t counts[3] = {1, 1, 1};
  const SPHParams p = grid<float>(origin, size, counts, 1);
  // Own: 0 at x = 9.5 (label 7), 1 at x = 12.5 (label 2), 2 at x = 0 (label 6).
  DeviceArray<uint32_t> status(std::vector<uint32_t>{0, 0, 0}), parts({1, 1, 1});
  DeviceArray<float4> x(std::vector<float4>{{9.5f, 0, 0, 1}, {12.5f, 0, 0, 1}, {0, 0, 0, 1}});
  DeviceArray<uint32_t> index(std::vector<uint32_t>{2, 0, 1});
  // Other: x = 10, 11, 12 of part 1 with label 4, x = 9 of part 2 with label 1.
  DeviceArray<uint32_t> otherStatus(std::vector<uint32_t>{0, 0, 0, 0}), otherParts({1, 1, 1, 2});
  DeviceArray<float4> otherX(
      std::vector<float4>{{10, 0, 0, 1}, {11, 0, 0, 1}, {12, 0, 0, 1}, {9, 0, 0, 1}});
  DeviceArray<uint32_t> otherLabel(std::vector<uint32_t>{4, 4, 4, 1});
  DeviceArray<uint32_t> start(std::vector<uint32_t>{0, 0}), end(std::vector<uint32_t>{4, 0});
  std::vector<float> records(61 * 2, 0.0f);
  records[58] = 1.0f;
  records[61 + 58] = 2.0f;
  DeviceArray<float> properties(records);
  DeviceArray<uint32_t> label(3), flag(std::vector<uint32_t>{1, 1, 1});
  kernelInitializeFragmentId(label.get(), 3, p, nullptr);  // copies the grid
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(label.get(), std::vector<uint32_t>{2, 6, 7}.data(), 12,
                       cudaMemcpyHostToDevice),
            cudaSuccess);
  kernelFragmentIdMGPU(status.get(), x.get(), parts.get(), properties.get(), nullptr, index.get(),
                       start.get(), end.get(), otherStatus.get(), otherX.get(), otherParts.get(),
                       nullptr, otherLabel.get(), label.get(), flag.get(), 3, 0, 100, stream_);
  ASSERT_EQ(cudaStreamSynchronize(stream_), cudaSuccess);
  EXPECT_EQ(label.read(), (std::vector<uint32_t>{2, 6, 4}));
  EXPECT_EQ(flag.read(), (std::vector<uint32_t>{1, 1, 0}));
}

}  // namespace
