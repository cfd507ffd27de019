// Maps: regular grids of values over the unit cube, built from the *MAP
// commands, looked up by cell or interpolated between the grid nodes.
#include <algorithm>
#include <cmath>

#include "keyword_ids.h"
#include "database.h"
#include "globals.h"
#include "input/curves/curve_store_internal.h"
#include "keyword_directory.h"
#include "messages.h"
#include "tables.h"
#include "util.h"

using curves::KeywordStore;

namespace {

constexpr int32_t kValuesPerCard = 8;  // a value card holds eight values

struct Map {
  int32_t nx = 0, ny = 0, nz = 0;
  int64_t first = 0;
  double g(int32_t i, int32_t j, int32_t k) const {
    return db_at(slot::ip_map_val,
                 first + (static_cast<int64_t>(k - 1) * ny + (j - 1)) * nx + (i - 1));
  }
};

int32_t record_word(int32_t m, int w) {
  return db_at(slot::ip_map_idata, static_cast<int64_t>(kMapRecordWords) * (m - 1) + w);
}

[[noreturn]] void invalid_map(int32_t ordinal, int32_t id) {
  error1_(kKeywordMap, ordinal, 0, 0, kMsgInvalidInputFormat, 1, id, 0, 0);
  stop_code_(1);
}

// Cell of a normalised coordinate among n cells: 1..n, a coordinate outside
// [0, 1] in the first or last cell.
int32_t cell(int32_t n, double u) {
  const double q = std::trunc(n * u) + 1.0;
  if (!(q >= 1.0)) return 1;
  return q >= n ? n : static_cast<int32_t>(q);
}

// Lower node of the interval that holds U among the nodes 1..n (n >= 2) and
// the weight of that node; outside the grid the end interval extrapolates.
int32_t lower_node(int32_t n, double position, double& weight) {
  const double q = std::floor(position) + 1.0;
  const int32_t i = !(q >= 1.0) ? 1 : q >= n - 1 ? n - 1 : static_cast<int32_t>(q);
  weight = i - position;
  return i;
}

double node_value(const Map& m, double u, double v, double w) {
  double a = 0.0, b = 0.0, c = 0.0;
  const int32_t i = lower_node(m.nx, (m.nx - 1) * u, a);
  const int32_t j = lower_node(m.ny, (m.ny - 1) * v, b);
  if (m.nz == 1)
    return a * b * m.g(i, j, 1) + (1 - a) * b * m.g(i + 1, j, 1) +
           (1 - a) * (1 - b) * m.g(i + 1, j + 1, 1) + a * (1 - b) * m.g(i, j + 1, 1);
  const int32_t k = lower_node(m.nz, (m.nz - 1) * w, c);
  double sum = 0.0;
  for (int di = 0; di < 2; ++di)
    for (int dj = 0; dj < 2; ++dj)
      for (int dk = 0; dk < 2; ++dk)
        sum += (di ? 1 - a : a) * (dj ? 1 - b : b) * (dk ? 1 - c : c) * m.g(i + di, j + dj, k + dk);
  return sum;
}

}  // namespace

void init_map_(int32_t& total, int32_t pass) {
  const KeywordStore s(kKeywordMap);
  int64_t ik = 1, rk = 1;
  int64_t running = 0;
  for (int32_t m = 1; m <= s.commands; ++m) {
    const int32_t id = s.integer(ik);
    const int32_t dims[3] = {s.integer(ik + 1), s.integer(ik + 2), s.integer(ik + 3)};
    while (ik <= s.integers && s.integer(ik) != curves::kEndInteger) ++ik;
    ++ik;
    const int32_t nx = dims[0], ny = dims[1];
    const int32_t nz = dims[2] == curves::kEndInteger ? 1 : std::max(1, dims[2]);
    const int64_t first = rk;
    int64_t given = 0;
    while (rk <= s.reals && s.value(rk) != curves::kEndReal) ++rk, ++given;
    ++rk;
    const int64_t count = static_cast<int64_t>(nx) * ny * nz;
    if (pass == 1) {
      // Every grid value given, and no more than the padding of the last card.
      if (nx < 1 || ny < 1 || count > INT32_MAX - running) invalid_map(m, id);
      if (given < count || given - count >= kValuesPerCard) invalid_map(m, id);
      const int64_t w = static_cast<int64_t>(kMapRecordWords) * (m - 1);
      db_at(slot::ip_map_idata, w + kMapUserId) = id;
      db_at(slot::ip_map_idata, w + kMapNx) = nx;
      db_at(slot::ip_map_idata, w + kMapNy) = ny;
      db_at(slot::ip_map_idata, w + kMapNz) = nz;
      db_at(slot::ip_map_idata, w + kMapFirstValue) = static_cast<int32_t>(running + 1);
    } else {
      for (int64_t k = 0; k < count; ++k)
        db_at(slot::ip_map_val, running + 1 + k) = db_at(s.rkey, first + k);
    }
    running += count;
  }
  total = static_cast<int32_t>(running);
}

void init_map_store_() {
  const int32_t count = keyword_command_count(kKeywordMap);
  ig(kMapCount) = count;
  if (count == 0) return;
  db_expand(slot::ip_map_idata, static_cast<int64_t>(kMapRecordWords) * count);
  int32_t total = 0;
  init_map_(total, 1);
  db_expand(slot::ip_map_val, total);
  init_map_(total, 2);
}

void get_map_value_(std::span<const double> arguments, std::span<double> result, int32_t mode) {
  auto arg = [&](size_t k) { return k < arguments.size() ? arguments[k] : 0.0; };
  const double wanted = std::round(arg(0));
  const double u = arg(1), v = arg(2), w = arg(3);
  for (int32_t r = 1; r <= ig(kMapCount); ++r) {
    if (record_word(r, kMapUserId) != wanted) continue;
    Map m;
    m.nx = record_word(r, kMapNx);
    m.ny = record_word(r, kMapNy);
    m.nz = record_word(r, kMapNz);
    m.first = record_word(r, kMapFirstValue);
    if (result.empty()) continue;
    if (mode != 1) {
      result[0] = m.g(cell(m.nx, u), cell(m.ny, v), cell(m.nz, w));
      continue;
    }
    // Node interpolation needs two nodes in x and y.
    if (m.nx < 2 || m.ny < 2) invalid_map(r, record_word(r, kMapUserId));
    result[0] = node_value(m, u, v, w);
  }
}
