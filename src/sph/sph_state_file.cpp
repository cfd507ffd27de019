// SPH state files: every active particle of the 3-D model in length-marked
// records (4-byte little-endian byte counts before and after each record),
// in ascending particle number, written whole under a temporary name in the
// output folder.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <cerrno>

#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"
#include "sph/sph_records.h"
#include "sph/sph_step.h"
#include "units.h"
#include "util.h"

int32_t command_integer(int32_t keyword_id, int64_t k);

namespace {

static_assert(std::endian::native == std::endian::little, "state files are little-endian");

constexpr int32_t kStateFileMark = 1000000;
constexpr int32_t kEndOfRows = -14378;

void put_marker(std::string& out, int32_t bytes) {
  out.append(reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

// One record of `count` values of T produced by value(j) for j = 0 .. count-1.
template <class T, class F>
void put_values(std::string& out, int64_t count, F value) {
  const int32_t bytes = static_cast<int32_t>(count * static_cast<int64_t>(sizeof(T)));
  put_marker(out, bytes);
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(bytes));
  char* dst = out.data() + start;
  // One thread: the gather is bound by memory and the file write, and 29
  // parallel regions per file cost more than they save on a busy machine.
  for (int64_t j = 0; j < count; ++j) {
    const T v = value(j);
    std::memcpy(dst + j * static_cast<int64_t>(sizeof(T)), &v, sizeof(T));
  }
  put_marker(out, bytes);
}

// The user part ID of every fill row of "SPH", by row number from 1.
std::vector<int32_t> row_parts() {
  std::vector<int32_t> parts{0};
  for (int64_t k = 0;; ++k) {
    const int32_t part = command_integer(kKeywordSph, 2 * k + 4);
    // The list ends at its marker; past the stored data the store gives 0.
    if (part == kEndOfRows || part == 0) break;
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

std::string sph_state_file_name_(int32_t k) {
  return "kestrom_state_sph" + std::to_string(k) + ".bin";
}

void sph_dump_1_(const int32_t* geo, const float* coord, const float* velo, const float* density,
                 const float* pres, const float* eint, const int32_t* fail, const float* history,
                 const float* stress, int32_t written, const int32_t* id, int64_t n,
                 int32_t history_count, std::string& out) {
  // Particle at each number (scatter by "ip_sph_id"), then the active ones
  // in ascending number.
  std::vector<int64_t> at(static_cast<size_t>(n), -1);
  for (int64_t i = 0; i < n; ++i)
    if (id[i] >= 1 && id[i] <= n) at[static_cast<size_t>(id[i] - 1)] = i;
  std::vector<int64_t> order;
  order.reserve(static_cast<size_t>(written));
  for (int64_t p = 0; p < n; ++p)
    if (at[p] >= 0 && fail[at[p]] == 0) order.push_back(at[p]);
  const int64_t m = static_cast<int64_t>(order.size());
  const int64_t* o = order.data();
  const std::vector<int32_t> parts = row_parts();
  const int64_t rows = static_cast<int64_t>(parts.size());
  put_values<int32_t>(out, m, [&](int64_t j) {
    const int32_t g = geo[o[j]];
    return g >= 1 && g < rows ? parts[static_cast<size_t>(g)] : 0;
  });
  for (int c = 0; c < 4; ++c)
    put_values<float>(out, m, [&](int64_t j) { return coord[4 * o[j] + c]; });
  for (int c = 0; c < 4; ++c)
    put_values<float>(out, m, [&](int64_t j) { return velo[4 * o[j] + c]; });
  for (const float* a : {density, pres, eint})
    put_values<float>(out, m, [&](int64_t j) { return a[o[j]]; });
  put_values<int32_t>(out, m, [&](int64_t j) { return fail[o[j]]; });
  for (int32_t s = 1; s <= history_count; ++s)
    put_values<float>(out, m, [&](int64_t j) { return history[(s - 1) * n + o[j]]; });
  for (int c = 1; c <= 6; ++c)
    put_values<float>(out, m, [&](int64_t j) { return stress[(c - 1) * n + o[j]]; });
}

void sph_dump_(double, double, double, double sph_time_step) {
  const int64_t n = ig(kSphPresent);
  const int32_t* fail = db_view(slot::ip_sph_fail).data();
  int32_t written = 0;
  for (int64_t i = 0; i < n; ++i) written += fail[i] == 0 ? 1 : 0;
  const int32_t number = ++sph_ig(kSphStateFilesWritten);
  const std::string name = output_folder_prefix() + sph_state_file_name_(number);
  const int32_t history_count = sph_ig(kSphHistoryCount);
  std::string out;
  out.reserve(static_cast<size_t>(48 + (21 + history_count) * (8 + 4LL * written)));
  put_marker(out, 4);
  out.append(reinterpret_cast<const char*>(&kStateFileMark), 4);
  put_marker(out, 4);
  put_marker(out, 32);
  auto put = [&out](const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
  put(written);
  put(sph_time_step);
  put(sph_ig(kSphDimension));
  put(history_count);
  put(sph_rg(kSphSmoothingFactor));
  put(sph_ig(kSphStateSlot));
  put_marker(out, 32);
  sph_dump_1_(db_view(slot::ip_sph_geo).data(), db_view(slot::ip_sph_coord).data(),
              db_view(slot::ip_sph_velo).data(), db_view(slot::ip_sph_density).data(),
              db_view(slot::ip_sph_pres).data(), db_view(slot::ip_sph_eint).data(), fail,
              db_view(slot::ip_sph_history).data(), db_view(slot::ip_sph_stress).data(), written,
              db_view(slot::ip_sph_id).data(), n, history_count, out);
  if (!write_file_whole(name, out)) {
    const int error = errno;
    list_write(kUnitScreen, "Cannot create sph state file: " + name);
    report_write_fault_(name, error);
  }
}
