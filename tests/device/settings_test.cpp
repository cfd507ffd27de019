// Settings of the host device: per-device properties, the peer matrix,
// delayed call and launch faults, and the same settings taken from the
// environment by a fresh process.
#if !defined(KESTROM_DEVICE_CUDA)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/device_test_support.h"
#include "device/kernels/test_kernels.h"

namespace {

using HostDeviceSettings = HostDeviceTest;

// Memory is held in whole units of 2^20 bytes. The defaulted comparison covers all members, so one
// EXPECT_EQ checks a complete device.
struct Properties {
  std::size_t memory_mb;
  int major, minor, watchdog, clock_khz, sms;
  std::size_t alignment;
  bool operator==(const Properties&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, which is why
// it sits in the same namespace as the struct.
std::ostream& operator<<(std::ostream& out, const Properties& p) {
  return out << p.memory_mb << " MB, " << p.major << "." << p.minor << ", watchdog " << p.watchdog
             << ", " << p.clock_khz << " kHz, " << p.sms << " SMs, alignment " << p.alignment;
}

// What a device reports through its properties and attributes (the two
// must agree).
Properties reported(int device) {
  cudaDeviceProp prop;
  EXPECT_EQ(cudaGetDeviceProperties(&prop, device), cudaSuccess);
  int major = -1, minor = -1, watchdog = -1, clock = -1, sms = -1, alignment = -1;
  // The 0 in these checks is the value of cudaSuccess. All the variables start at -1, so an
  // attribute that was not written stands out.
  EXPECT_EQ(cudaDeviceGetAttribute(&major, cudaDevAttrComputeCapabilityMajor, device), 0);
  EXPECT_EQ(cudaDeviceGetAttribute(&minor, cudaDevAttrComputeCapabilityMinor, device), 0);
  EXPECT_EQ(cudaDeviceGetAttribute(&watchdog, cudaDevAttrKernelExecTimeout, device), 0);
  EXPECT_EQ(cudaDeviceGetAttribute(&clock, cudaDevAttrClockRate, device), 0);
  EXPECT_EQ(cudaDeviceGetAttribute(&sms, cudaDevAttrMultiProcessorCount, device), 0);
  EXPECT_EQ(cudaDeviceGetAttribute(&alignment, cudaDevAttrTextureAlignment, device), 0);
  EXPECT_EQ(major, prop.major);
  EXPECT_EQ(minor, prop.minor);
  EXPECT_EQ(sms, prop.multiProcessorCount);
  EXPECT_EQ(static_cast<std::size_t>(alignment), prop.textureAlignment);
  EXPECT_EQ(std::string(prop.name), "Host device " + std::to_string(device) + " (CPU emulation)");
  // The shift turns bytes into the unit of memory_mb and drops any remainder. Watchdog and clock
  // rate come from the attribute queries, the rest from the property struct.
  return {prop.totalGlobalMem >> 20, prop.major, prop.minor, watchdog, clock, sms,
          prop.textureAlignment};
}

// Discards all host device settings and leaves one device, so a test has to call this before it
// makes settings of its own.
Properties defaults() {
  hostdev::reset_all(1);
  return reported(0);
}

TEST_F(HostDeviceSettings, EachDeviceReportsItsOwnSettings) {
  const Properties standard = defaults();
  EXPECT_EQ(standard.major, 8);
  EXPECT_EQ(standard.minor, 0);
  EXPECT_EQ(standard.watchdog, 0);
  EXPECT_EQ(standard.clock_khz, 1000000);
  EXPECT_EQ(standard.alignment, 512u);
  EXPECT_GE(standard.sms, 1);
  struct Case {
    int device;
    Properties set;
  };
  // The two rows differ in each field, so a setting stored for the wrong device shows up in one of
  // them, and device 2 shows whether anything spilled over.
  const Case cases[] = {
      {0, {1000, 3, 5, 1, 1500000, 7, 1024}}, {1, {2000, 9999, 9999, 0, 705000, 80, 256}},
      // Device 2 is left alone.
  };
  hostdev::reset_all(3);
  for (const Case& c : cases) {
    // The quota is given in bytes: 1000 becomes 1048576000, which reported() shifts back to 1000.
    hostdev::set_memory_quota(c.device, c.set.memory_mb << 20);
    hostdev::set_compute_capability(c.device, c.set.major, c.set.minor);
    hostdev::set_watchdog(c.device, c.set.watchdog != 0);
    hostdev::set_clock_rate(c.device, c.set.clock_khz);
    hostdev::set_multiprocessor_count(c.device, c.set.sms);
    hostdev::set_texture_alignment(c.device, c.set.alignment);
  }
  // Device 0 must go on reporting 1024, the last valid alignment.
  hostdev::set_texture_alignment(0, 1000);  // not a power of two: ignored
  hostdev::set_watchdog(5, true);           // no such device: ignored
  // The first pass checks the settings and then resets each device; the second pass shows that
  // they outlived the reset.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) EXPECT_EQ(reported(c.device), c.set) << c.device;
    EXPECT_EQ(reported(2), standard);
    // A device reset frees the device's work, not what it is.
    for (int device = 0; device < 3; ++device) {
      ASSERT_EQ(cudaSetDevice(device), cudaSuccess);
      ASSERT_EQ(cudaDeviceReset(), cudaSuccess);
    }
  }
  std::size_t free_bytes = 0;
  std::size_t total = 0;
  ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
  EXPECT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  // The memory info describes the current device, so its total must be the quota of device 1
  // rather than that of device 0.
  EXPECT_EQ(total, std::size_t{2000} << 20);
  // Unlike cudaDeviceReset, this drops the settings, so devices 0 and 1 must look like the
  // untouched one again.
  hostdev::reset_all(3);
  for (int device = 0; device < 3; ++device) EXPECT_EQ(reported(device), standard) << device;
}

TEST_F(HostDeviceSettings, AllocationsAreCountedInUnitsOfTheTextureAlignment) {
  struct Case {
    std::size_t alignment;
    std::size_t bytes;
    std::size_t counted;
  };
  // Sizes round up to whole units: 513 bytes need two units of 512 and count as 1024, and 300
  // bytes need two of 256 and count as 512.
  const Case cases[] = {{512, 1, 512}, {512, 513, 1024}, {4096, 1, 4096}, {256, 300, 512}};
  for (const Case& c : cases) {
    hostdev::reset_all(1);
    hostdev::set_texture_alignment(0, c.alignment);
    void* p = nullptr;
    ASSERT_EQ(cudaMalloc(&p, c.bytes), cudaSuccess);
    EXPECT_EQ(hostdev::used_memory(0), c.counted) << c.alignment << " " << c.bytes;
    // A later change of the unit does not change what the block gives back.
    hostdev::set_texture_alignment(0, 8192);
    EXPECT_EQ(cudaFree(p), cudaSuccess);
    EXPECT_EQ(hostdev::used_memory(0), 0u);
  }
}

TEST_F(HostDeviceSettings, PeerAccessFollowsTheMatrix) {
  hostdev::reset_all(3);
  // The arguments are device, peer and whether access is allowed. Blocking 0 to 1 must leave 1 to
  // 0 open, as the first two rows check.
  hostdev::set_peer_access(0, 1, false);  // one direction only
  hostdev::set_peer_access(2, 0, false);
  hostdev::set_peer_access(2, 0, true);  // and back
  struct Case {
    int device, peer, can;
    cudaError_t enable;
  };
  // In the last row the query for a device's own id succeeds with 0, but enabling it is an error,
  // and not the one for a blocked pair.
  const Case cases[] = {
      {0, 1, 0, cudaErrorPeerAccessUnsupported},
      {1, 0, 1, cudaSuccess},
      {0, 2, 1, cudaSuccess},
      {2, 0, 1, cudaSuccess},
      {1, 1, 0, cudaErrorInvalidDevice},
  };
  for (const Case& c : cases) {
    int can = -1;
    EXPECT_EQ(cudaDeviceCanAccessPeer(&can, c.device, c.peer), cudaSuccess);
    EXPECT_EQ(can, c.can) << c.device << "->" << c.peer;
    // Enabling works from the current device, so the row's device has to be selected first; the
    // query above names both ends itself.
    ASSERT_EQ(cudaSetDevice(c.device), cudaSuccess);
    EXPECT_EQ(cudaDeviceEnablePeerAccess(c.peer, 0), c.enable) << c.device << "->" << c.peer;
  }
  hostdev::reset_all(3);
  int can = -1;
  // The pair blocked at the start is open again, because reset_all also restores the matrix.
  EXPECT_EQ(cudaDeviceCanAccessPeer(&can, 0, 1), cudaSuccess);
  EXPECT_EQ(can, 1);
}

TEST_F(HostDeviceSettings, CallFaultsStartAfterTheCallsLetThrough) {
  struct Case {
    int count, after;
    std::vector<cudaError_t> results;  // of successive calls
  };
  const cudaError_t ok = cudaSuccess;
  const cudaError_t oom = cudaErrorMemoryAllocation;
  // Count is how many calls fail and after is how many pass first. With {2, 3}, calls one to three
  // succeed, four and five fail, and six succeeds. A count of 0 injects nothing.
  const Case cases[] = {
      {1, 0, {oom, ok, ok}},
      {2, 3, {ok, ok, ok, oom, oom, ok}},
      {1, 1, {ok, oom, ok}},
      {0, 0, {ok, ok}},
  };
  for (const Case& c : cases) {
    hostdev::reset_all(1);
    hostdev::fail_next_calls(oom, c.count, c.after);
    std::vector<cudaError_t> results;
    // No other runtime call may come between setting the fault and this loop, since it would use
    // up one of the counted calls.
    for (std::size_t i = 0; i < c.results.size(); ++i) results.push_back(cudaDeviceSynchronize());
    EXPECT_EQ(results, c.results) << c.count << " " << c.after;
  }
}

TEST_F(HostDeviceSettings, LaunchFaultsStartAfterTheCleanLaunches) {
  struct Case {
    cudaError_t code;
    int after;
    int failing_launch;  // 0-based
  };
  const Case cases[] = {{cudaErrorInvalidConfiguration, 0, 0},
                        {cudaErrorInvalidConfiguration, 2, 2},
                        {cudaErrorMemoryAllocation, 1, 1}};
  for (const Case& c : cases) {
    hostdev::reset_all(1);
    DeviceArray<double> x(std::vector<double>(64, 1.0));
    DeviceArray<double> y(std::vector<double>(64, 0.0));
    // Set after the arrays are filled, and counted in launches: an after of 2 lets launches 0 and
    // 1 through and fails launch 2.
    hostdev::fail_next_launch(c.code, c.after);
    for (int launch = 0; launch < 4; ++launch) {
      const cudaError_t expected = launch == c.failing_launch ? c.code : cudaSuccess;
      EXPECT_EQ(launch_saxpy(64, 1.0, x.get(), y.get(), 32, nullptr), expected) << launch;
    }
    // Each launch that runs adds 1.0 * 1.0 to y, which starts at 0. Three of the four run, giving
    // 3.0; a failing launch that still did its work would give 4.0.
    EXPECT_EQ(y.read()[0], 3.0);  // the failing launch did not run
  }
}

// ---- from the environment

// Run in a child process only: prints what the runtime took from the
// environment, the faults first, before any other call uses them up.
TEST(HostDeviceEnvironment, ChildPrintsItsSettings) {
  // In an ordinary run of the whole program the variable is unset and the test is skipped;
  // run_child sets it.
  if (std::getenv("KESTROM_HOST_ENV_CHILD") == nullptr) GTEST_SKIP() << "child process only";
  std::printf("hostenv calls");
  // Five calls are enough to show the longest fault in the table: one passes, two fail and two
  // pass.
  for (int i = 0; i < 5; ++i) std::printf(" %d", static_cast<int>(cudaDeviceSynchronize()));
  std::printf("\n");
  cudaGetLastError();  // the launches report their own errors only
  int count = 0;
  cudaGetDeviceCount(&count);
  // Launches need a device, so without one the launch line is left out of the report.
  if (count > 0) {
    DeviceArray<double> x(std::vector<double>(8, 1.0));
    DeviceArray<double> y(std::vector<double>(8, 0.0));
    std::printf("hostenv launches");
    for (int i = 0; i < 3; ++i) {
      std::printf(" %d", static_cast<int>(launch_saxpy(8, 1.0, x.get(), y.get(), 8, nullptr)));
    }
    std::printf("\n");
  }
  std::printf("hostenv devices %d\n", count);
  // Each device gives two lines, its properties and then its row of the peer matrix, in the order
  // that the expected reports spell out.
  for (int d = 0; d < count; ++d) {
    const Properties p = reported(d);
    std::printf("hostenv device %d: %zu MB %d.%d watchdog %d clock %d sms %d alignment %zu\n", d,
                p.memory_mb, p.major, p.minor, p.watchdog, p.clock_khz, p.sms, p.alignment);
    std::printf("hostenv peers %d:", d);
    for (int peer = 0; peer < count; ++peer) {
      int can = -1;
      cudaDeviceCanAccessPeer(&can, d, peer);
      std::printf(" %d", can);
    }
    std::printf("\n");
  }
  int driver = 0;
  int runtime = 0;
  cudaDriverGetVersion(&driver);
  cudaRuntimeGetVersion(&runtime);
  std::printf("hostenv versions %d %d\n", driver, runtime);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ChildRun {
  std::string report;  // the child's "hostenv" lines
  std::string errors;  // its standard error
};

// Runs this test program again with `variables` set, on the child test only.
ChildRun run_child(const std::string& variables) {
  char self[4096] = {};
  // readlink does not terminate the string. The zeroed buffer and the one byte held back from the
  // size keep a zero at the end.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  EXPECT_GT(n, 0);
  // The process id keeps test programs running at the same time in one directory from sharing this
  // file. Runs within one process follow each other and delete it in between.
  const std::string errors = "child_errors_" + std::to_string(::getpid()) + ".txt";
  // Assignments placed before the command reach the child alone, so this process keeps its own
  // environment. The quotes allow spaces in the program's path, and the filter limits the child to
  // the one printing test.
  const std::string command = "KESTROM_HOST_ENV_CHILD=1 " + variables + " '" + self +
                              "' --gtest_filter=HostDeviceEnvironment.ChildPrintsItsSettings 2>" +
                              errors;
  ChildRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return run;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // The child also prints GoogleTest's own output, which is dropped here. The 8 skips the prefix
    // "hostenv ", and the line break stays in the report.
    if (std::string_view(line).starts_with("hostenv ")) run.report += line + 8;
  }
  // Closing the pipe waits for the child to end, so its error file is complete before it is read.
  // A non-zero status means that the child's own checks failed.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  run.errors = read_text(errors);
  std::remove(errors.c_str());
  return run;
}

TEST_F(HostDeviceSettings, EnvironmentSetsAFreshProcess) {
  const Properties standard = defaults();
  // Memory and multiprocessor count are taken from this process rather than written out, while the
  // other defaults are fixed in the text.
  const std::string default_device = std::to_string(standard.memory_mb) +
                                     " MB 8.0 watchdog 0 clock 1000000 sms " +
                                     std::to_string(standard.sms) + " alignment 512\n";
  struct Case {
    std::string variables;
    std::string report;
    std::string errors;
  };
  // In the second row, 2,2,1 means code 2 on two calls after one good call, giving 0 2 2 0 0, and
  // 9,1 fails the second launch. Lists fill devices from 0 upwards and leave the rest at their
  // defaults. The peer entry 0-2 blocks both directions. In the third row each bad value is named
  // on standard error, in a fixed order, and changes nothing.
  const Case cases[] = {
      {"",
       "calls 0 0 0 0 0\nlaunches 0 0 0\ndevices 1\ndevice 0: " + default_device +
           "peers 0: 0\nversions 13000 13000\n",
       ""},
      {"KESTROM_HOST_DEVICES=3 KESTROM_HOST_DEVICE_MEMORY=1000,2000 "
       "KESTROM_HOST_DEVICE_CAPABILITY=3.5,9999.9999 KESTROM_HOST_DEVICE_WATCHDOG=1 "
       "KESTROM_HOST_DEVICE_CLOCK=1500000,705000 KESTROM_HOST_DEVICE_SMS=7,80 "
       "KESTROM_HOST_DEVICE_ALIGNMENT=1024 KESTROM_HOST_DEVICE_PEERS=0-2 "
       "KESTROM_HOST_VERSIONS=11020,11040 KESTROM_HOST_FAIL_CALL=2,2,1 "
       "KESTROM_HOST_FAIL_LAUNCH=9,1",
       "calls 0 2 2 0 0\nlaunches 0 9 0\ndevices 3\n"
       "device 0: 1000 MB 3.5 watchdog 1 clock 1500000 sms 7 alignment 1024\n"
       "peers 0: 0 1 0\n"
       "device 1: 2000 MB 9999.9999 watchdog 0 clock 705000 sms 80 alignment 512\n"
       "peers 1: 1 0 1\n"
       "device 2: " +
           default_device + "peers 2: 0 1 0\nversions 11020 11040\n",
       ""},
      {"KESTROM_HOST_DEVICES=two KESTROM_HOST_DEVICE_CAPABILITY=8 "
       "KESTROM_HOST_DEVICE_ALIGNMENT=300 KESTROM_HOST_DEVICE_PEERS=1-1 "
       "KESTROM_HOST_VERSIONS=11020 KESTROM_HOST_FAIL_CALL=0,1",
       "calls 0 0 0 0 0\nlaunches 0 0 0\ndevices 1\ndevice 0: " + default_device +
           "peers 0: 0\nversions 13000 13000\n",
       " Host device: KESTROM_HOST_DEVICES=\"two\" is not valid and is ignored.\n"
       " Host device: KESTROM_HOST_DEVICE_CAPABILITY=\"8\" is not valid and is ignored.\n"
       " Host device: KESTROM_HOST_DEVICE_ALIGNMENT=\"300\" is not valid and is ignored.\n"
       " Host device: KESTROM_HOST_DEVICE_PEERS=\"1-1\" is not valid and is ignored.\n"
       " Host device: KESTROM_HOST_VERSIONS=\"11020\" is not valid and is ignored.\n"
       " Host device: KESTROM_HOST_FAIL_CALL=\"0,1\" is not valid and is ignored.\n"},
  };
  for (const Case& c : cases) {
    // Each row needs a new process, so that no row sees settings or used-up faults from the one
    // before.
    const ChildRun run = run_child(c.variables);
    EXPECT_EQ(run.report, c.report) << c.variables;
    // Rows with valid values expect an empty string, so an unexpected message fails the test as
    // well.
    EXPECT_EQ(run.errors, c.errors) << c.variables;
  }
}

}  // namespace

#endif  // !KESTROM_DEVICE_CUDA
