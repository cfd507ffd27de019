// Result frames of hexl blocks (element output level 0: every contour the
// material keeps), plain and compressed: the frame file bytes per second,
// beside the disk's own sequential rate for the same bytes (one write and
// an fsync). Counters: frame_MBps of the result writer, disk_MBps of the
// plain write, frame_MB the bytes of one frame file, s_per_Melem the
// seconds of one frame per million elements.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "db_put.h"
#include "globals.h"
#include "material_layout.h"
#include "output/resultdb/zek_output.h"
#include "scratch_folder.h"

namespace {

constexpr int32_t kType = 2;  // Johnson-Cook: plastic strain, temperature, damage
constexpr int32_t kHistoryPerPoint = 8;

// A block of n hexl elements (n = nx * nx * nz), one part, in a fresh
// database.
void hexl_block(int32_t n) {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1000, pool);
  number_of_state_variables_[kType - 1] = kHistoryPerPoint;
  const int32_t nodes = 8 * n;  // unshared corners: the writer reads them per element
  std::vector<double> x(3LL * nodes);
  for (int64_t k = 0; k < 3LL * nodes; ++k) x[k] = 1e-3 * static_cast<double>(k % 977);
  put(slot::ip_node_coord, x);
  put(slot::ip_node_ini_coord, x);
  put(slot::ip_node_velo, x);
  put(slot::ip_node_free, std::vector<int32_t>(nodes, 0));
  std::vector<int32_t> ids(nodes);
  for (int32_t k = 0; k < nodes; ++k) ids[k] = k + 1;
  put(slot::ip_node_i2u, ids);
  ig(kNodeCount) = nodes;
  put(slot::ip_mat_type, std::vector<int32_t>{kType});
  put(slot::ip_mat_parm, std::vector<double>(200, 0.0));
  ig(kMaterialCount) = 1;
  put(slot::ip_part_i2u, std::vector<int32_t>{1});
  put(slot::ip_part_matid, std::vector<int32_t>{1});
  ig(kPartCount) = 1;
  const ClassArrays& s = class_arrays(kHexl);
  std::vector<int32_t> eid(n), conn(8LL * n), pid(n, 1), fail(n, 0), lochis(n);
  for (int32_t e = 0; e < n; ++e) {
    eid[e] = e + 1;
    lochis[e] = 1 + 8 * kHistoryPerPoint * e;
    for (int k = 0; k < 8; ++k) conn[8LL * e + k] = 8 * e + k + 1;
  }
  put(s.i2u, eid);
  put(s.node, conn);
  put(s.pid, pid);
  put(s.fail, fail);
  put(s.lochis, lochis);
  std::vector<double> history(8LL * kHistoryPerPoint * n), six(48LL * n), nine(72LL * n);
  for (size_t k = 0; k < history.size(); ++k) history[k] = 1e-3 * static_cast<double>(k % 101);
  for (size_t k = 0; k < six.size(); ++k) six[k] = 1e6 * static_cast<double>(k % 13);
  for (size_t k = 0; k < nine.size(); ++k) nine[k] = k % 9 % 4 == 0 ? 1.0 : 0.0;
  put(s.history, history);
  put(s.stress, six);
  put(s.strain, six);
  put(slot::ip_hexl_deps, six);
  put(s.rmat, nine);
  put(s.mass, std::vector<double>(n, 1.0));
  put(s.volume, std::vector<double>(8LL * n, 0.125));
  ig(kSolidCountFirst + kHexl - 1) = n;
}

double disk_rate(const std::filesystem::path& file, size_t bytes) {
  std::vector<char> data(bytes, 'x');
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  size_t done = 0;
  while (fd >= 0 && done < bytes) {
    const ssize_t n = ::write(fd, data.data() + done, bytes - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(bytes) / 1e6 / seconds;
}

void BM_Frame(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const bool compressed = state.range(1) != 0;
  ScratchFolder folder("kestrom_zek_bench");
  hexl_block(n);
  FlagsObject flags;
  flags.compression = compressed ? 1 : 0;
  const std::string main = (folder.path() / "kestrom.zek").string();
  KestromOutput out(MaterialObject{}, NodeObject{}, NumObject::current(), MergeObject{}, flags,
                    MetaObject{}, SphObject{}, main);
  out.writeInit(0, true);
  int frame = 0;
  size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    out.writeOutput(1.0f, 1e-6f, frame);
    out.writer().settle();  // the frame on disk, as a run's last one
    bytes = std::filesystem::file_size(out.getNumericFilename(frame));
    std::filesystem::remove(out.getNumericFilename(frame));
    ++frame;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["s_per_Melem"] =
      seconds / static_cast<double>(state.iterations()) / (static_cast<double>(n) / 1e6);
  state.counters["frame_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["frame_MBps"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["disk_MBps"] = disk_rate(folder.path() / "plain.bin", bytes);
}

}  // namespace

BENCHMARK(BM_Frame)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

BENCHMARK_MAIN();
