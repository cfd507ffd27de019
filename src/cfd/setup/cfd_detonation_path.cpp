// Path lighting from one detonation point: the detonation front spreads in
// rounds from the cells around the point through the explosive, each cell lit
// at the earliest time any lit cell within four cells reaches it along a
// straight line that no blocked cell cuts.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "cfd/cfd_blocking.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd_entry.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"
#include "text.h"
#include "units.h"

namespace cfd {
namespace {

constexpr uint8_t kNotLit = 0, kLit = 1, kLitThisRound = 2;
constexpr int kSourceReach = 4;
constexpr float kNotSet = -1e10f;

struct PathRun {
  Grid g;
  float* tdet;
  const float* eta;
  const float* vdet;
  int32_t* block;
  int32_t mode;
  float velocity;
  std::vector<uint8_t> status;
  std::vector<float> time;  // this point's lighting times
  float latest = -std::numeric_limits<float>::infinity();
  int64_t lit = 0;

  bool may_light(int64_t c) const {
    return mode == 1 ? block[c] != kCodeBlocked : block[c] == kCodeReleased;
  }
  float speed_of(int64_t c) const { return mode == 1 ? vdet[c] : velocity; }
  std::array<double, 3> centre(int64_t i, int64_t j, int64_t k) const {
    return {g.centre_single(0, i), g.centre_single(1, j), g.centre_single(2, k)};
  }
  // Lights cell c at t. Where another point lit the cell earlier, that time
  // stays. At run time a released cell opens.
  void light(int64_t c, double t) {
    status[c] = kLitThisRound;
    time[c] = static_cast<float>(t);
    if (tdet[c] < kNotSet || time[c] < tdet[c]) tdet[c] = time[c];
    if (mode == 2) block[c] = kCodeOpen;
    latest = std::max(latest, time[c]);
    ++lit;
  }
  // The five points at 1/6 ... 5/6 of the way from a to b lie outside
  // blocked cells.
  bool in_sight(const std::array<double, 3>& a, const std::array<double, 3>& b) const {
    for (int m = 1; m <= 5; ++m) {
      int64_t index[3];
      for (int ax = 0; ax < 3; ++ax) {
        const double p = a[ax] + (b[ax] - a[ax]) * double(m) / 6.0;
        const double q = (p - double(g.lower[ax])) / double(g.size[ax]);
        index[ax] = std::clamp<int64_t>(static_cast<int64_t>(q) + 1, 1, g.count(ax));
      }
      if (block[g.at(index[0], index[1], index[2])] == kCodeBlocked) return false;
    }
    return true;
  }
};

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

int64_t cell_of(const Grid& g, int a, double x) {
  const double q = (x - double(g.lower[a])) / double(g.size[a]);
  if (!(q > -1.0)) return 1;
  if (!(q < double(g.count(a)))) return g.count(a);
  return static_cast<int64_t>(q) + 1;
}

// The cells around the point that lie closer to it than dx + dy + dz.
std::vector<int64_t> seed(PathRun& r, const double* point, double t0) {
  const Grid& g = r.g;
  const double reach = double(g.size[0]) + double(g.size[1]) + double(g.size[2]);
  const std::array<double, 3> p = {point[0], point[1], point[2]};
  const int64_t ci = cell_of(g, 0, p[0]), cj = cell_of(g, 1, p[1]), ck = cell_of(g, 2, p[2]);
  std::vector<int64_t> front;
  for (int64_t k = std::max<int64_t>(ck - 1, 1); k <= std::min<int64_t>(ck + 1, g.nz); ++k)
    for (int64_t j = std::max<int64_t>(cj - 1, 1); j <= std::min<int64_t>(cj + 1, g.ny); ++j)
      for (int64_t i = std::max<int64_t>(ci - 1, 1); i <= std::min<int64_t>(ci + 1, g.nx); ++i) {
        const int64_t c = g.at(i, j, k);
        // At set-up only explosive lights: it carries the velocity.
        if (!r.may_light(c) || (r.mode == 1 && !(r.eta[c] > 0.0f))) continue;
        const double d = distance(r.centre(i, j, k), p);
        const float v = r.speed_of(c);
        if (!(d < reach) || !(v > 0.0f)) continue;
        r.light(c, d / double(v) + t0);
        front.push_back(c);
      }
  return front;
}

// The earliest time a cell lit in an earlier round reaches cell (i, j, k);
// infinity when none sees it.
double arrival(const PathRun& r, int64_t i, int64_t j, int64_t k) {
  const Grid& g = r.g;
  const std::array<double, 3> to = r.centre(i, j, k);
  double best = std::numeric_limits<double>::infinity();
  for (int64_t c = std::max<int64_t>(k - kSourceReach, 1);
       c <= std::min<int64_t>(k + kSourceReach, g.nz); ++c)
    for (int64_t b = std::max<int64_t>(j - kSourceReach, 1);
         b <= std::min<int64_t>(j + kSourceReach, g.ny); ++b)
      for (int64_t a = std::max<int64_t>(i - kSourceReach, 1);
           a <= std::min<int64_t>(i + kSourceReach, g.nx); ++a) {
        const int64_t l = g.at(a, b, c);
        if (r.status[l] != kLit) continue;
        const float v = r.speed_of(l);
        if (!(v > 0.0f)) continue;
        const std::array<double, 3> from = r.centre(a, b, c);
        const double t = double(r.time[l]) + distance(from, to) / double(v);
        if (t < best && r.in_sight(from, to)) best = t;
      }
  return best;
}

// One round: the unlit explosive around the front, each cell timed from the
// cells of earlier rounds only, so the round is free of order.
std::vector<int64_t> round(PathRun& r, const std::vector<int64_t>& front) {
  const Grid& g = r.g;
  std::vector<int64_t> candidates;
  for (int64_t f : front) {
    const int64_t fi = f % g.nx + 1, fj = (f / g.nx) % g.ny + 1,
                  fk = f / (int64_t{g.nx} * g.ny) + 1;
    for (int64_t k = std::max<int64_t>(fk - 1, 1); k <= std::min<int64_t>(fk + 1, g.nz); ++k)
      for (int64_t j = std::max<int64_t>(fj - 1, 1); j <= std::min<int64_t>(fj + 1, g.ny); ++j)
        for (int64_t i = std::max<int64_t>(fi - 1, 1); i <= std::min<int64_t>(fi + 1, g.nx); ++i) {
          const int64_t c = g.at(i, j, k);
          if (r.status[c] == kNotLit && r.eta[c] > 0.0f && r.may_light(c)) candidates.push_back(c);
        }
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  const int64_t n = static_cast<int64_t>(candidates.size());
  std::vector<double> times(candidates.size());
#pragma omp parallel for schedule(dynamic, 64) if (n > 256)
  for (int64_t m = 0; m < n; ++m) {
    const int64_t c = candidates[m];
    times[m] = arrival(r, c % g.nx + 1, (c / g.nx) % g.ny + 1, c / (int64_t{g.nx} * g.ny) + 1);
  }
  std::vector<int64_t> next;
  for (int64_t m = 0; m < n; ++m) {
    if (!std::isfinite(times[m])) continue;
    r.light(candidates[m], times[m]);
    next.push_back(candidates[m]);
  }
  for (int64_t c : next) r.status[c] = kLit;
  return next;
}

// " Detonating N CFD cells between time T0 and T1" in 80 characters.
void report(int64_t lit, double now, double latest) {
  auto left = [](const std::string& s) { return std::string(trim_blanks(s)); };
  std::string e = fortran_format("(e12.5)", {std::max(latest, now)});
  const size_t lead = e.find_first_not_of(' ');
  e = lead == std::string::npos ? std::string() : e.substr(lead) + std::string(lead, ' ');
  std::string text = " Detonating " + left(fortran_format("(i8)", {lit})) +
                     " CFD cells between time " + left(fortran_format("(e12.5)", {now})) + " and " +
                     e;
  text.resize(80, ' ');
  for (int unit : {kUnitScreen, kUnitInfo}) {
    unit_write_line(unit, text);
    unit_write_line(unit, "");
  }
}

}  // namespace
}  // namespace cfd

void init_cfd_detonation_path_(float* tdet, const float* eta, const float* vdet, int32_t* block,
                               int32_t command, const double* point, double start_time,
                               float velocity, const float* domain_min, const float* cell_size,
                               int32_t nx, int32_t ny, int32_t nz, int32_t mode) {
  using namespace cfd;
  PathRun r;
  for (int a = 0; a < 3; ++a) r.g.lower[a] = domain_min[a], r.g.size[a] = cell_size[a];
  r.g.nx = nx, r.g.ny = ny, r.g.nz = nz;
  r.g.n = int64_t{nx} * ny * nz;
  r.tdet = tdet, r.eta = eta, r.vdet = vdet, r.block = block;
  r.mode = mode, r.velocity = velocity;
  r.status.assign(static_cast<size_t>(r.g.n), kNotLit);
  r.time.assign(static_cast<size_t>(r.g.n), 0.0f);
  std::vector<int64_t> front = seed(r, point, start_time);
  const double now = rg(kCurrentTime);
  if (front.empty()) {
    if (now == 0.0)
      stop_at(kKeywordCfdDetonation, command, 1, 0, kMsgDetonationPointOutsideExplosive);
    return;
  }
  for (int64_t c : front) r.status[c] = kLit;
  while (!front.empty()) front = round(r, front);
  if (now > 0.0) report(r.lit, now, r.latest);
}
