// How the SPH device library meets the executable: one device runtime and
// one error route, the exported names, per-module constant blocks, the
// synchronous launch, the empty launch, the per-GPU slices and the choice of
// the dimension instance.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "module_frame.h"
#include "support/test_folder.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

class VeskLinkage : public GpuLaunchFixture {};

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Particles {
  DeviceArray<float4> pos{std::vector<float4>(10, float4{0.5f, 0.5f, 0.5f, 0.1f})};
  DeviceArray<float4> vel{std::vector<float4>(10, float4{1, 2, 3, 2})};
  DeviceArray<uint32_t> status{std::vector<uint32_t>(10, 0u)};
  DeviceArray<float> x{10}, y{10}, z{10}, work{10};
};

void split(Particles& p, cudaStream_t* streams = nullptr) {
  kernelSPHSplitPos(p.status.get(), p.pos.get(), p.x.get(), p.y.get(), p.z.get(), 10, 0, 0, 0,
                    streams);
}

void erosion(Particles& p, cudaStream_t* streams = nullptr, uint32_t n = 10) {
  kernelSPHErosion(p.status.get(), p.pos.get(), n, streams);
}

TEST_F(VeskLinkage, ALaunchErrorIsReportedByTheNextLauncherUnderItsKernelName) {
  const auto folder = make_test_folder("vesk_linkage");
  setGPUFilePath((folder / "gpu.info").string());
  Particles p;
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string quiet = stderr_of([&] { split(p); });
  EXPECT_EQ(quiet, "");
  const std::string report = stderr_of([&] { erosion(p); });
  EXPECT_NE(report.find(" CUDA error [device 0]: kernel_sph_erosion in file "
                        "<src/kernel_sph_fluid.cu>, line "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("[701]."), std::string::npos) << report;
  EXPECT_TRUE(getPendingTermination());
  const std::string log = read_text(folder / "gpu.info");
  EXPECT_NE(log.find("[ CUDA KERNEL ERROR ]"), std::string::npos) << log;
  EXPECT_NE(log.find("kernel_sph_erosion in file <src/kernel_sph_fluid.cu>"), std::string::npos);
  std::filesystem::remove_all(folder);
}

TEST_F(VeskLinkage, TheRunEndsWithExitCodeOneAtTheSolversCheck) {
  EXPECT_EXIT(
      {
        gpu_report::set_last_output([] {});
        Particles p;
        hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
        split(p);
        erosion(p);
        checkCUDAError();
        std::_Exit(7);
      },
      testing::ExitedWithCode(1), "kernel_sph_erosion");
}

// Every launcher the header declares is exported under its plain name.
TEST_F(VeskLinkage, TheLibraryExportsEveryDeclaredLauncher) {
  const std::string header = read_text(KESTROM_VESK_HEADER);
  std::set<std::string> declared;
  const std::regex name(R"(void (kernel\w+)\()");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), name);
       it != std::sregex_iterator(); ++it) {
    declared.insert((*it)[1]);
  }
  EXPECT_GE(declared.size(), 30u);
  const std::string command = std::string("nm -D --defined-only ") + KESTROM_VESK_LIBRARY;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, symbol;
    if (fields >> address >> kind >> symbol && kind == "T") exported.insert(symbol);
  }
  EXPECT_EQ(pclose(pipe), 0);
  for (const std::string& launcher : declared) EXPECT_TRUE(exported.count(launcher)) << launcher;
}

// Before any copy the module's block is zero (no gravity); a block copied
// into another module does not reach it, and its own copy does not reach
// the other module.
TEST_F(VeskLinkage, ConstantBlocksBelongToTheirModule) {
  Particles p;
  kernelSPHGravityWork(p.status.get(), p.vel.get(), p.work.get(), 10, nullptr, 1.0);
  for (float w : p.work.read()) EXPECT_EQ(w, 0.0f);
  SPHParams other{};
  other.gravity_z = -10.0f;
  probe_module_copy(other);
  kernelSPHGravityWork(p.status.get(), p.vel.get(), p.work.get(), 10, nullptr, 1.0);
  for (float w : p.work.read()) EXPECT_EQ(w, 0.0f);
  SPHParams own{};
  own.cell_count_x = own.cell_count_y = own.cell_count_z = 1;
  own.gravity_y = -2.0f;
  kernelSPHCalculateHash(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, own, 0, 0, 3, 0,
                         nullptr);
  kernelSPHGravityWork(p.status.get(), p.vel.get(), p.work.get(), 10, nullptr, 1.0);
  for (float w : p.work.read()) EXPECT_EQ(w, 8.0f);  // -1 * 2 * (-2 * 2)
  DeviceArray<SPHParams> seen(1);
  probe_module_read(seen.get());
  EXPECT_EQ(seen.read()[0].gravity_z, -10.0f);
  EXPECT_EQ(seen.read()[0].gravity_y, 0.0f);
}

// Each device holds its own copy of a module's blocks.
TEST_F(VeskLinkage, ConstantBlocksBelongToTheirDevice) {
  hostdev::reset_all(2);
  SPHParams own{};
  own.cell_count_x = own.cell_count_y = own.cell_count_z = 1;
  own.gravity_x = -1.0f;
  ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
  kernelSPHCalculateHash(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, own, 0, 0, 3, 0,
                         nullptr);
  ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
  Particles on_one;
  kernelSPHGravityWork(on_one.status.get(), on_one.vel.get(), on_one.work.get(), 10, nullptr, 1.0);
  for (float w : on_one.work.read()) EXPECT_EQ(w, 0.0f);
  ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
  Particles on_zero;
  kernelSPHGravityWork(on_zero.status.get(), on_zero.vel.get(), on_zero.work.get(), 10, nullptr,
                       1.0);
  for (float w : on_zero.work.read()) EXPECT_EQ(w, 2.0f);  // -1 * 2 * (-1 * 1)
}

// A launcher without a stream array waits for the device first, so a fault
// of earlier work surfaces at its wait; with a stream it does not wait.
TEST_F(VeskLinkage, ALauncherWithoutStreamsWaitsForEarlierWork) {
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  Particles p;
  hostdev::fail_next_launch(cudaErrorIllegalAddress);
  split(p, &stream);
  const std::string queued = stderr_of([&] { erosion(p, &stream, 0); });
  EXPECT_EQ(queued, "");
  EXPECT_FALSE(getPendingTermination());
  const std::string waited = stderr_of([&] { erosion(p); });
  EXPECT_NE(waited.find(" CUDA error in file [src/kernel_sph_fluid.cu], line "), std::string::npos)
      << waited;
  EXPECT_NE(waited.find("[700]."), std::string::npos) << waited;
  EXPECT_TRUE(getPendingTermination());
  hostdev::reset_all(1);
}

// The launch-first order returns with its kernel done and reports its own
// launch error and its own kernel's fault under its own name.
TEST_F(VeskLinkage, LaunchFirstLaunchersReportTheirOwnErrors) {
  DeviceArray<int> out(std::vector<int>(300, 0));
  const std::string clean = stderr_of([&] { probe_launch_first(out.get(), 300); });
  EXPECT_EQ(clean, "");
  for (int v : out.read()) EXPECT_EQ(v, 1);
  int line = 0;
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string refused = stderr_of([&] { line = probe_launch_first(out.get(), 300); });
  EXPECT_NE(refused.find("kernel_probe_launch_first in file <src/vesk_probe>, line " +
                         std::to_string(line)),
            std::string::npos)
      << refused;
  setPendingTermination(false);
  hostdev::reset_all(1);
  hostdev::fail_next_launch(cudaErrorIllegalAddress);
  const std::string fault = stderr_of([&] { probe_launch_first(out.get(), 300); });
  EXPECT_NE(fault.find(" CUDA error in file [src/vesk_probe], line "), std::string::npos) << fault;
  EXPECT_NE(fault.find("[700]."), std::string::npos) << fault;
}

// A launch over no particles starts nothing and leaves no error behind: an
// empty boundary set, or every particle waiting, must not end the run.
TEST_F(VeskLinkage, ALaunchOverNoParticlesStartsNothing) {
  Particles p;
  DeviceArray<uint32_t> start(std::vector<uint32_t>{5u}), end(std::vector<uint32_t>{5u});
  const uint64_t before = hostdev::last_launch().count;
  const std::string errors = stderr_of([&] {
    erosion(p, nullptr, 0);
    kernelSPHSplitPos(p.status.get(), p.pos.get(), p.x.get(), p.y.get(), p.z.get(), -3, 0, 0, 0,
                      nullptr);
    kernelSPHFindCellStart(start.get(), end.get(), nullptr, 0, 0, nullptr);
    erosion(p);
  });
  EXPECT_EQ(errors, "");
  EXPECT_EQ(start.read()[0], 0u);  // the tables are still cleared
  EXPECT_EQ(end.read()[0], 0u);
  EXPECT_FALSE(getPendingTermination());
  EXPECT_EQ(hostdev::last_launch().count, before + 1);  // the last erosion only
}

TEST_F(VeskLinkage, SlicesCoverEveryParticleOnce) {
  struct Case {
    uint32_t n, gpus;
    std::vector<std::pair<uint32_t, uint32_t>> want;  // count, first
  };
  const Case cases[] = {
      {1000, 3, {{333, 0}, {333, 333}, {334, 666}}},
      {11, 3, {{3, 0}, {3, 3}, {5, 6}}},
      {7, 1, {{7, 0}}},
  };
  for (const Case& c : cases) {
    for (uint32_t g = 0; g < c.gpus; ++g) {
      const vesk::Slice s = vesk::gpu_slice(c.n, g, c.gpus);
      EXPECT_EQ(s.count, c.want[g].first) << c.n << " gpu " << g;
      EXPECT_EQ(s.first, c.want[g].second) << c.n << " gpu " << g;
    }
  }
}

// Dimensions 1 and 2 have their own instances; 0, 3 and 7 run the
// three-dimensional one (seen in the launched kernel and in the boundary
// list, whose z test only the 2-D instance skips).
TEST_F(VeskLinkage, DimensionChoosesTheInstance) {
  const double origin[3] = {0, 0, 0}, size[3] = {1, 1, 1};
  const uint32_t counts[3] = {4, 4, 4};
  const SPHParams params = grid<float>(origin, size, counts, 64);
  DeviceArray<float4> pos(std::vector<float4>{{1.5f, 1.5f, 0.5f, 0.1f}});
  DeviceArray<uint32_t> status(std::vector<uint32_t>{0u}), keys(1), index(1), bkeys(1), bindex(1);
  struct Case {
    int dimension, instance;
    uint32_t boundary_key;
  };
  const Case cases[] = {{0, 3, 5}, {1, 1, 5}, {2, 2, 64}, {3, 3, 5}, {7, 3, 5}};
  std::map<int, const void*> kernels;
  for (const Case& c : cases) {
    EXPECT_EQ(vesk::instance_dimension(c.dimension), c.instance);
    kernelSPHCalculateHash(status.get(), keys.get(), index.get(), bkeys.get(), bindex.get(),
                           pos.get(), params, 1, 1, c.dimension, 0, nullptr);
    EXPECT_EQ(bkeys.read()[0], c.boundary_key) << c.dimension;
    const void* launched = hostdev::last_launch().kernel;
    if (kernels.count(c.instance)) {
      EXPECT_EQ(kernels[c.instance], launched) << c.dimension;
    }
    kernels[c.instance] = launched;
  }
  EXPECT_EQ(kernels.size(), 3u);
  EXPECT_NE(kernels[1], kernels[2]);
  EXPECT_NE(kernels[2], kernels[3]);
  EXPECT_NE(kernels[1], kernels[3]);
}

}  // namespace
