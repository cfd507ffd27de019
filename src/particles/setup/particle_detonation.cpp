// Detonation times of the explosive particles (PARTICLE_DETONATION): the
// cell grid, the echo, the tagging of time-triggered points, the seeding of
// each point and the propagation sweeps at build, and the front of a
// time-triggered point when its function fires during the run.
//
// A sweep only reads the particles already on the front (fixed during the
// sweep) and writes the entries of the particle it visits, so the sweeps run
// in parallel over the particles and give the same times at any thread
// count. Velocity functions are evaluated on the main thread, the function
// evaluator keeping global state.
#include "particles/setup/particle_detonation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "curves.h"
#include "database.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "numerics.h"
#include "particles/particle_records.h"

namespace pdomain {
namespace {

constexpr int32_t kw = kKeywordParticleDetonation;
constexpr int32_t kIntegers = 5, kReals = 5, kTitleWidth = 80;
// kUnreached marks a tdet that no front has set, kPreset is the starting value of the path and
// tmin minima, and kTriggerMarker in tdet singles out the start particle of a run-time front.
constexpr double kUnreached = 1e20, kPreset = 1e10, kTriggerMarker = -1e20;
// Floor under the speeds that divide a distance, so a zero or negative speed gives a very late
// time instead of a division by zero or a time that runs backwards.
constexpr double kSlowest = 1e-6;

// Start points of time-triggered points with constant coordinates, per
// trigger group (the td function's internal index).
std::map<int32_t, std::array<double, 3>>& start_points() {
  // Filled by the build and consumed by the run-time front, so it has to outlive both calls. Two
  // commands with the same td function share one entry and the later one replaces the point.
  static std::map<int32_t, std::array<double, 3>> points;
  return points;
}

// Reset by each build and raised by propagate; the run-time fronts do not count here.
int64_t sweeps_done = 0;

const float* position(const DetonationArrays& a, int64_t i) {
  return a.coord + kCoordWords * i;
}
// The floats are widened before the subtraction, so the difference is formed in double precision.
// unit may be null when only the length is wanted; otherwise it points from q to p, which is the
// travel direction when q is the source.
double distance(const float* p, const double* q, double* unit) {
  double e[3] = {double{p[0]} - q[0], double{p[1]} - q[1], double{p[2]} - q[2]};
  double d = 0.0;
  normalize_(e, d);
  if (unit != nullptr)
    for (int a = 0; a < 3; ++a) unit[a] = e[a];
  return d;
}
double distance(const float* p, const float* q, double* unit) {
  const double qd[3] = {q[0], q[1], q[2]};
  return distance(p, qd, unit);
}
double curve_value(int32_t index, double x) {
  double v = 0.0;
  load_curve_(index, x, v);
  return v;
}
// A sweep marks joining particles (-1) while other threads read the states
// of their neighbours: those accesses are atomic (a joining particle is never
// on the front during the sweep, so the value read does not matter).
int32_t state_of(const std::vector<int32_t>& state, int64_t j) {
  // atomic_ref needs a non-const object, hence the cast; nothing is written through it.
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(state[static_cast<size_t>(j)]))
      .load(std::memory_order_relaxed);
}
void mark_joining(std::vector<int32_t>& state, int64_t i) {
  std::atomic_ref<int32_t>(state[static_cast<size_t>(i)]).store(-1, std::memory_order_relaxed);
}

bool has_velocity_function(const DetonationArrays& a) {
  for (int64_t i = 0; i < a.n; ++i)
    if (a.vdet[i] < 0.0f) return true;
  return false;
}
// Without a site array all particles count as one site, so the site test in the sweep lets every
// pair through.
int32_t site_of(const DetonationArrays& a, int64_t i) {
  return a.site == nullptr ? 0 : a.site[i];
}

// One PARTICLE_DETONATION command with its functions resolved.
struct Command {
  int32_t number = 0;
  int32_t point_id = 0, transform = 0, initiation = 0, geometry_id = 0, subdomain = 0;
  double p[3] = {0, 0, 0};
  double td = 0.0, radius = 0.0;
  std::array<int32_t, 4> function_id{};  // user IDs of xd, yd, zd, td (0: number)
  std::array<int32_t, 4> function{};     // internal indices
  std::string title;
  bool passes(int32_t type) const { return subdomain == 0 || subdomain == type; }
};

int32_t card_line(const Command& c, int32_t card) {
  return card + (c.title == "-no title-" ? 0 : 1);
}

Command read_command(int32_t k) {
  Command c;
  c.number = k;
  // Positions are 1-based and run on from command to command: integer 3 of command 2 is at 5 * 1 +
  // 3 = 8.
  auto integer = [&](int32_t j) { return command_integer(kw, int64_t{kIntegers} * (k - 1) + j); };
  auto real = [&](int32_t j) { return command_real(kw, int64_t{kReals} * (k - 1) + j); };
  auto function = [&](int32_t j) {
    // A function ID shares its position with the plain number it replaces and comes back as a
    // real, so it is rounded rather than truncated.
    return static_cast<int32_t>(std::lround(command_function(kw, int64_t{kReals} * (k - 1) + j)));
  };
  c.point_id = integer(1);
  c.transform = integer(2);
  c.initiation = integer(3);
  c.geometry_id = integer(4);
  c.subdomain = integer(5);
  for (int a = 0; a < 3; ++a) c.p[a] = real(a + 1);
  c.td = real(4);
  c.radius = real(5);
  // The stride follows the stored record length when that is longer than 80 characters, but only
  // the first 80 are read. With a stride of 80, the title of command 2 starts at character 81.
  const int64_t chars = std::max<int64_t>(keyword_record_length(kPoolC, kw), kTitleWidth);
  std::string t(command_text(kw, chars * (k - 1) + 1, kTitleWidth));
  const size_t end = t.find_last_not_of(' ');
  c.title = end == std::string::npos ? "-no title-" : t.substr(0, end + 1);
  // td first, then xd, yd, zd; a function cannot go with a geometry.
  for (int32_t j : {4, 1, 2, 3}) {
    const int32_t id = function(j);
    if (id == 0) continue;
    // With a function there is no fixed time yet; zero is what the start of the time window then
    // sees for this command.
    if (j == 4) c.td = 0.0;
    const int32_t index = curve_u2i_(id, 0);
    if (c.geometry_id != 0)
      error1_(kw, k, card_line(c, 2), j, kMsgFunctionWithGeometry, 1, id, 0, 0);
    if (index == 0) error1_(kw, k, card_line(c, 2), j, kMsgInvalidFunctionId, 1, id, 0, 0);
    c.function_id[static_cast<size_t>(j - 1)] = id;
    c.function[static_cast<size_t>(j - 1)] = index;
  }
  return c;
}

void echo(const Command& c) {
  auto label = [](std::string_view text) { return info_label("  " + std::string(text)); };
  write_cinfo_(label("TITLE"), c.title, kInfoLabelWidth, static_cast<int32_t>(c.title.size()));
  write_iinfo_(label("Point ID"), c.point_id, kInfoLabelWidth, 1);
  static constexpr std::array<std::string_view, 4> names = {"xd", "yd", "zd", "td"};
  for (size_t j = 0; j < 4; ++j) {
    if (c.function_id[j] != 0) {
      write_iinfo_(label(std::string(names[j]) + " - function ID"), c.function_id[j],
                   kInfoLabelWidth, 1);
    } else {
      write_rinfo_(label(names[j]), j < 3 ? c.p[j] : c.td, kInfoLabelWidth);
    }
  }
  write_rinfo_(label("R"), c.radius, kInfoLabelWidth);
  write_iinfo_(label("Geometry ID"), c.geometry_id, kInfoLabelWidth, 1);
  write_iinfo_(label("Sub-domain ID"), c.subdomain, kInfoLabelWidth, 1);
  write_blank_();
}

// Work data of one build-time propagation.
struct Front {
  // Per particle: 0 not on a front so far, -1 joining in the current sweep, otherwise the number
  // of the command that claimed it last. A later command can therefore take over particles of an
  // earlier one and lower their times.
  std::vector<int32_t> state;
  // path is the travelled length along the front and the argument of velocity functions; dir holds
  // three components per particle, the unit direction in which the front arrived.
  std::vector<double> path, dir;
  std::vector<unsigned char> closed;         // per cell: 1 closed, 0 open
  std::vector<std::array<int32_t, 3>> cell;  // cell of every particle
  // Several threads may open the same cell in one sweep, and they all store 0, so their order is
  // irrelevant. Seeing the flag early changes no result either: the particles that join in this
  // sweep are still marked -1 and are skipped as sources.
  void open(int64_t cell) {
    std::atomic_ref<unsigned char>(closed[cell]).store(0, std::memory_order_relaxed);
  }
  bool is_closed(int64_t cell) const {
    return std::atomic_ref<unsigned char>(const_cast<unsigned char&>(closed[cell]))
               .load(std::memory_order_relaxed) != 0;
  }
};

// A particle reached by a front with a known time drops its function tags, so a trigger that fires
// later no longer counts it as a member of its group.
void reach(DetonationArrays& a, int64_t i) {
  for (int w = 0; w < 3; ++w) a.xdet[3 * i + w] = 0;
  a.fdet[i] = 0;
}

void seed(DetonationArrays& a, const DetonationGrid& g, Front& f, const Command& c) {
  const double r0 = a.rad[0];
  auto eligible = [&](int64_t i) { return a.leak[i] != 1 && c.passes(a.type[i]); };
  if (c.geometry_id != 0) {
    const GeoQuery geo(c.geometry_id, 0);
    int64_t inside = 0;
    for (int64_t i = 0; i < a.n; ++i) {
      if (!eligible(i)) continue;
      const float* x = position(a, i);
      const double xd[3] = {x[0], x[1], x[2]};
      if (!geo.inside(xd, 0.0)) continue;
      ++inside;
      // The whole geometry fires at once at td, without a travel time. The time is assigned rather
      // than minimised, so it replaces one left by an earlier command.
      a.tdet[i] = static_cast<float>(c.td);
      f.path[i] = 0.0;
      f.state[i] = c.number;
      distance(x, c.p, &f.dir[3 * i]);
      reach(a, i);
      f.open(g.number(g.cell_of(x)));
    }
    if (inside == 0)
      error1_(kw, c.number, card_line(c, 2), 7, kMsgNoParticlesInsideGeometry, 1, c.geometry_id, 0,
              0);
    return;
  }
  // The radius of the first particle sets the length scale for the whole range. With r0 = 0.5 the
  // first pass seeds within 4; if the nearest eligible particle lies at 10, the second pass uses
  // 10.0001 and seeds it along with others almost as near.
  double s = 8.0 * r0;
  for (int pass = 0; pass < 2; ++pass) {
    double dmin = std::numeric_limits<double>::infinity();
    int64_t seeded = 0;
    for (int64_t i = 0; i < a.n; ++i) {
      if (!eligible(i)) continue;
      const float* x = position(a, i);
      double e[3];
      const double d = distance(x, c.p, e);
      dmin = std::min(dmin, d);
      // Initiation 1 gives every eligible particle within R its straight-line time here; otherwise
      // only the neighbourhood of the point is seeded and the sweeps carry the front on.
      if (!(d <= s || (c.initiation == 1 && d <= c.radius))) continue;
      double v = a.vdet[i];
      // A negative vdet is a function index with its sign flipped: -3 means curve 3, evaluated
      // here at the distance from the point.
      if (v < 0.0) v = curve_value(static_cast<int32_t>(std::lround(-v)), d);
      // With td = 1, a distance of 2 and a speed of 4 the particle fires at 1.5. The minimum below
      // keeps an earlier time from another command.
      const double t = c.td + d / std::max(v, kSlowest);
      a.tdet[i] = static_cast<float>(std::min<double>(a.tdet[i], t));
      f.path[i] = std::min(f.path[i], d);
      f.state[i] = c.number;
      for (int w = 0; w < 3; ++w) f.dir[3 * i + w] = e[w];
      reach(a, i);
      f.open(g.number(g.cell_of(x)));
      ++seeded;
    }
    // Nobody within s: widen to the nearest particles (none eligible: no seed).
    if (seeded > 0 || !std::isfinite(dmin)) return;
    s = 1.00001 * dmin;
  }
}

// One sweep of command c over particle i; returns nothing, writes only the
// entries of i and the open flag of its cell.
void sweep_particle(DetonationArrays& a, const DetonationGrid& g, Front& f, const Command& c,
                    int64_t i, bool later_sweep) {
  const double r0 = a.rad[0];
  const double reach_radius = 8.0 * r0, join_radius = 0.5 * reach_radius;
  const double reach2 = reach_radius * reach_radius;
  // Particles already on this front are final and serve only as sources. That keeps their time,
  // path and direction constant while other threads read them.
  if (a.leak[i] == 1 || !c.passes(a.type[i]) || f.state[i] == c.number) return;
  const std::array<int32_t, 3>& ci = f.cell[i];
  std::array<int32_t, 3> lo{}, hi{};
  for (int w = 0; w < 3; ++w) {
    lo[w] = std::max(0, ci[w] - 1);
    hi[w] = std::min(g.count[w] - 1, ci[w] + 1);
  }
  // Far from the front every cell around is closed.
  bool any_open = false;
  for (int32_t iz = lo[2]; iz <= hi[2] && !any_open; ++iz)
    for (int32_t iy = lo[1]; iy <= hi[1] && !any_open; ++iy)
      for (int32_t ix = lo[0]; ix <= hi[0] && !any_open; ++ix)
        any_open = !f.is_closed(g.number({ix, iy, iz}));
  if (!any_open) return;
  const float* xi = position(a, i);
  // R bounds the whole propagation, not just the seeding: a particle farther than R from the point
  // never joins this front.
  if (distance(xi, c.p, nullptr) > c.radius) return;
  const float v = a.vdet[i];
  const double x[3] = {xi[0], xi[1], xi[2]};
  bool touched = false;
  for (int32_t iz = lo[2]; iz <= hi[2]; ++iz)
    for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
      for (int32_t ix = lo[0]; ix <= hi[0]; ++ix) {
        const int64_t cell = g.number({ix, iy, iz});
        if (f.is_closed(cell)) continue;
        for (int64_t q = g.start[cell]; q < g.start[cell + 1]; ++q) {
          const int64_t j = g.list[q];
          if (state_of(f.state, j) != c.number) continue;
          // Only the first sweep may carry the front from one site to another; from the second
          // sweep on it stays within the site it has reached.
          if (later_sweep && site_of(a, j) != site_of(a, i)) continue;
          const float* xj = position(a, j);
          double e[3] = {x[0] - xj[0], x[1] - xj[1], x[2] - xj[2]};
          const double d2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
          if (d2 >= reach2) continue;
          const double d = std::sqrt(d2);
          if (d > 0.0)
            for (double& component : e) component /= d;
          // The cosine between this step and the direction in which the front reached j lengthens
          // the step when the front has to turn. The clamp limits the penalty to a factor of two
          // and keeps the divisor positive: a distance of 2 at speed 4 takes 0.5 straight ahead
          // and 1.0 for a turn of 60 degrees or more.
          const double w = std::clamp(dot_(e, &f.dir[3 * j]), 0.5, 1.0);
          // The path has to be updated before the speed is looked up, because a velocity function
          // is evaluated at the shortest path found so far.
          f.path[i] = std::min(f.path[i], d / w + f.path[j]);
          double velocity = v;
          if (v < 0.0f) velocity = curve_value(static_cast<int32_t>(std::lround(-v)), f.path[i]);
          const double t = a.tdet[j] + d / (std::max(velocity, kSlowest) * w);
          if (a.tdet[i] > t) {
            a.tdet[i] = static_cast<float>(t);
            for (int k = 0; k < 3; ++k) f.dir[3 * i + k] = e[k];
          }
          reach(a, i);
          // Times are gathered from the full reach of 8 r0, but a particle joins only with a
          // source closer than 4 r0. With r0 = 0.5 a source at 3 offers a time and only one closer
          // than 2 lets the particle join; until then it is tried again in later sweeps.
          if (d < join_radius) mark_joining(f.state, i);
          touched = true;
        }
      }
  // The cell opens even if the particle was only touched, so the neighbourhood of the front is
  // searched in the next sweep.
  if (touched) f.open(g.number(ci));
}

void propagate(DetonationArrays& a, const DetonationGrid& g, Front& f, const Command& c,
               int64_t active, bool serial) {
  int64_t prev = 0;
  for (;;) {
    ++sweeps_done;
    const bool later = prev > 0;
    // Velocity functions depend on the path, which is known only inside the sweep, so they cannot
    // be evaluated beforehand and the whole sweep stays on one thread.
    if (serial) {
      for (int64_t i = 0; i < a.n; ++i) sweep_particle(a, g, f, c, i, later);
    } else {
#pragma omp parallel for schedule(dynamic, 1024)
      for (int64_t i = 0; i < a.n; ++i) sweep_particle(a, g, f, c, i, later);
    }
    int64_t count = 0;
    for (int64_t i = 0; i < a.n; ++i) {
      // A particle touched but not joined drops its provisional time, so the next sweep computes
      // it afresh from the larger front. One that an earlier command claimed has a nonzero state
      // and keeps its time.
      if (f.state[i] == 0) a.tdet[i] = static_cast<float>(kUnreached);
      // Joining particles become sources only now, between sweeps; promoting them earlier would
      // make the times depend on the visiting order.
      if (f.state[i] == -1) f.state[i] = c.number;
      count += f.state[i] == c.number;
    }
    // The front has stalled when a sweep adds nobody. With 5 seeds and 7 joining, the first count
    // is 12; a second count of 12 ends the loop. Without seeds the first count is 0 and equals the
    // initial prev.
    if (count == prev || count >= active) return;
    prev = count;
  }
}

}  // namespace

// The clamp puts a position outside the box into a border cell. The build relies on this, since it
// asks for the cell of every particle, including the inactive ones left out of the box.
std::array<int32_t, 3> DetonationGrid::cell_of(const float* x) const {
  std::array<int32_t, 3> c{};
  for (int w = 0; w < 3; ++w) {
    // A zero cell size (every particle at one point) leaves one cell.
    const int32_t k = cell[w] > 0.0 ? static_cast<int32_t>((double{x[w]} - lo[w]) / cell[w]) : 0;
    c[w] = std::clamp(k, 0, count[w] - 1);
  }
  return c;
}

DetonationGrid build_detonation_grid(const DetonationArrays& a, double floor) {
  DetonationGrid g;
  std::array<double, 3> lo{}, hi{};
  lo.fill(std::numeric_limits<double>::infinity());
  hi.fill(-std::numeric_limits<double>::infinity());
  int64_t active = 0;
  for (int64_t i = 0; i < a.n; ++i) {
    if (a.leak[i] == 1) continue;
    ++active;
    for (int w = 0; w < 3; ++w) {
      lo[w] = std::min(lo[w], double{position(a, i)[w]});
      hi[w] = std::max(hi[w], double{position(a, i)[w]});
    }
  }
  // Without an active particle the bounds are still infinite and would spoil the sizes.
  if (active == 0) lo = hi = {0.0, 0.0, 0.0};
  const double largest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  // The margin gives a flat set of particles some thickness, so the volume below is not zero: a 10
  // x 10 x 0 layer gets a margin of 0.01 and a height of 0.02.
  const double margin = 0.001 * largest;
  for (int w = 0; w < 3; ++w) {
    g.lo[w] = lo[w] - margin;
    g.size[w] = hi[w] - lo[w] + 2.0 * margin;
  }
  const int64_t n = std::max<int64_t>(a.n, 1);
  double h = std::cbrt(g.size[0] * g.size[1] * g.size[2] / static_cast<double>(n));
  // Written as a negation so that a NaN also falls back to the floor.
  if (!(h >= floor)) h = floor;
  for (int w = 0; w < 3; ++w) {
    const double c = h > 0.0 ? g.size[w] / h : 0.0;
    // The cap keeps the conversion within the int32 range when an axis is huge compared with h.
    g.count[w] = c < 2e9 ? static_cast<int32_t>(c) + 1 : 2000000000;
  }
  // The longest axes shrink first, and equal ones together: 5 x 5 x 2 cells for 40 particles
  // become 4 x 4 x 2, which is 32. An axis cannot drop below 1, because n is at least 1 and a
  // single cell ends the loop.
  while (g.cells() > n) {
    const int32_t top = std::max({g.count[0], g.count[1], g.count[2]});
    for (int w = 0; w < 3; ++w)
      if (g.count[w] == top) --g.count[w];
  }
  for (int w = 0; w < 3; ++w) g.cell[w] = g.size[w] / g.count[w];
  // Counting sort; within a cell the particles run in decreasing index.
  const int64_t cells = g.cells();
  g.start.assign(static_cast<size_t>(cells) + 1, 0);
  g.list.assign(static_cast<size_t>(active), 0);
  // Remembers the cell for the fill pass; -1 marks inactive particles, which stay out of the list.
  std::vector<int64_t> cell_of(static_cast<size_t>(a.n), -1);
  for (int64_t i = 0; i < a.n; ++i) {
    if (a.leak[i] == 1) continue;
    cell_of[i] = g.number(g.cell_of(position(a, i)));
    // Counting one entry further on makes the running sum below yield the first list position of
    // each cell.
    ++g.start[cell_of[i] + 1];
  }
  for (int64_t c = 1; c <= cells; ++c) g.start[c] += g.start[c - 1];
  // One past the last position of each cell, moved down before each store. A cell spanning
  // positions 4 to 6 with particles 2, 5 and 9 receives 2 at position 6, 5 at 5 and 9 at 4.
  std::vector<int64_t> end(g.start.begin() + 1, g.start.end());
  for (int64_t i = 0; i < a.n; ++i)
    if (cell_of[i] >= 0) g.list[--end[cell_of[i]]] = i;
  return g;
}

void detonation_times_at_build(DetonationArrays& a, double& t1, double& t2) {
  // Points kept by a previous build would otherwise still serve as start points for groups of this
  // one.
  clear_detonation_start_points();
  sweeps_done = 0;
  if (a.n == 0) return;
  const int32_t commands = command_count(kw);
  if (commands == 0) {
    for (int64_t i = 0; i < a.n; ++i)
      if (a.vdet[i] == 0.0f) a.tdet[i] = -1.0f;
    return;
  }
  int64_t active = 0;
  for (int64_t i = 0; i < a.n; ++i) active += a.leak[i] == 0;
  if (active == 0) return;
  const double r0 = a.rad[0];
  const DetonationGrid g = build_detonation_grid(a, 8.0 * r0);
  Front f;
  f.state.assign(static_cast<size_t>(a.n), 0);
  f.path.assign(static_cast<size_t>(a.n), kPreset);
  f.dir.assign(static_cast<size_t>(3 * a.n), 0.0);
  f.closed.assign(static_cast<size_t>(g.cells()), 1);
  f.cell.resize(static_cast<size_t>(a.n));
  for (int64_t i = 0; i < a.n; ++i) f.cell[i] = g.cell_of(position(a, i));
  for (int64_t i = 0; i < a.n; ++i) a.tdet[i] = static_cast<float>(kUnreached);
  double tmin = kPreset;
  const bool serial = has_velocity_function(a);
  write_iinfo_("[ PARTICLE DETONATION ]", 0, 23, 0);
  write_blank_();
  for (int32_t k = 1; k <= commands; ++k) {
    // Open cells belong to the front of one command, so they are closed again each time, while
    // states and times carry over.
    std::fill(f.closed.begin(), f.closed.end(), 1);
    Command c = read_command(k);
    if (c.geometry_id != 0 && !GeoQuery(c.geometry_id, 0).ok())
      error1_(kw, k, card_line(c, 2), 7, kMsgInvalidGeometryId, 1, c.geometry_id, 0, 0);
    // A sub-domain that holds no explosive particle (none of that ID, or an
    // air or soil one) would leave the charge unfired.
    if (c.subdomain != 0 && std::none_of(a.type, a.type + a.n,
                                         [&](int32_t t) { return t == c.subdomain; }))
      error1_(kw, k, card_line(c, 2), 8, kMsgInvalidSubDomainId, 1, c.subdomain, 0, 0);
    tmin = std::min(tmin, c.td);
    // Zero means no limit. The default is set before the transform and the echo, so both work on
    // the replaced value.
    if (c.radius == 0.0) c.radius = 1e10;
    if (c.transform != 0) {
      include_transform_coordinate_(c.p, c.transform);
      include_transform_radius_(c.radius, c.transform);
    }
    echo(c);
    const int32_t ft = c.function[3];
    // Particles not reached so far take over the function indices wherever their slots are empty,
    // so an earlier command keeps its tags. This has to come before the seeding, whose front
    // clears the tags of the particles it reaches.
    for (int64_t i = 0; i < a.n; ++i) {
      if (!c.passes(a.type[i]) || !(a.tdet[i] > 1e19f)) continue;
      for (int w = 0; w < 3; ++w)
        if (a.xdet[3 * i + w] == 0) a.xdet[3 * i + w] = c.function[static_cast<size_t>(w)];
      if (a.fdet[i] == 0) a.fdet[i] = ft;
    }
    if (ft != 0) {
      // Constant coordinates: the run-time front starts at the group
      // particle nearest the point.
      if (c.function[0] == 0 || c.function[1] == 0 || c.function[2] == 0)
        start_points()[ft] = {c.p[0], c.p[1], c.p[2]};
      continue;
    }
    seed(a, g, f, c);
    propagate(a, g, f, c, active, serial);
  }
  double tmax = 0.0;
  for (int64_t i = 0; i < a.n; ++i) {
    // Particles without a detonation speed get -1 before the maximum is taken; the very late times
    // computed with the speed floor would otherwise stretch the window.
    if (a.vdet[i] == 0.0f) a.tdet[i] = -1.0f;
    if (a.leak[i] != 1) tmax = std::max(tmax, double{a.tdet[i]});
  }
  // With tmin = 1 and tmax = 4 the window is t1 = 7 and t2 = 13.
  t1 = 2.0 * tmax - tmin;
  t2 = t1 + 2.0 * (tmax - tmin);
}

void detonation_times_at_run(DetonationArrays& a, int32_t group, double time) {
  if (a.n == 0 || group == 0) return;
  const double r0 = a.rad[0];
  auto member = [&](int64_t i) { return a.fdet[i] == group && a.leak[i] != 1; };
  int64_t members = 0;
  for (int64_t i = 0; i < a.n; ++i) members += member(i);
  if (members == 0) return;
  const DetonationGrid g = build_detonation_grid(a, 7.0 * r0);
  std::vector<int32_t> state(static_cast<size_t>(a.n), 0);
  // Start point: the particle the caller marked, else the one nearest the
  // kept point, else the first with the smallest time below 1e20.
  int64_t start = -1;
  std::array<double, 3> kept{};
  const bool has_kept = detonation_start_point(group, kept);
  double best = kUnreached, nearest = std::numeric_limits<double>::infinity();
  bool marked = false;
  // The marker is compared as a float because tdet stores floats: 1e20 has no exact float value,
  // so a comparison with the double constant would never match.
  for (int64_t i = 0; i < a.n; ++i)
    if (member(i) && a.tdet[i] == static_cast<float>(kTriggerMarker)) marked = true;
  for (int64_t i = 0; i < a.n; ++i) {
    if (!member(i)) continue;
    // A marked particle takes precedence over the kept point. It then wins the smallest-time
    // branch, its marker lying far below an ordinary time.
    if (has_kept && !marked) {
      const double d = distance(position(a, i), kept.data(), nullptr);
      if (d < nearest) {
        nearest = d;
        start = i;
      }
    } else if (a.tdet[i] < best) {
      best = a.tdet[i];
      start = i;
    }
    // The old time is cleared in the same pass, after it has been compared, so the front starts
    // with every member unreached.
    a.tdet[i] = static_cast<float>(kUnreached);
  }
  double p[3] = {0.0, 0.0, 0.0};
  if (start >= 0)
    for (int w = 0; w < 3; ++w) p[w] = position(a, start)[w];
  // Stored velocity when positive; a velocity function at the distance from
  // the start point; never below the build's floor.
  auto speed = [&](int64_t i) {
    double v = a.vdet[i];
    if (v < 0.0)
      v = curve_value(static_cast<int32_t>(std::lround(-v)), distance(position(a, i), p, nullptr));
    return std::max(v, kSlowest);
  };
  // The speeds depend only on the fixed distance from the start point, so they are evaluated once
  // here on the main thread. That lets the sweeps below run in parallel even with velocity
  // functions.
  std::vector<double> velocity(static_cast<size_t>(a.n), 0.0);
  for (int64_t i = 0; i < a.n; ++i)
    if (member(i)) velocity[i] = speed(i);
  double s = 7.0 * r0;
  for (int pass = 0; pass < 2; ++pass) {
    double dmin = std::numeric_limits<double>::infinity();
    int64_t seeded = 0;
    for (int64_t i = 0; i < a.n; ++i) {
      if (!member(i)) continue;
      const double d = distance(position(a, i), p, nullptr);
      dmin = std::min(dmin, d);
      if (d > s) continue;
      a.tdet[i] = static_cast<float>(time + d / velocity[i]);
      state[i] = 1;
      ++seeded;
    }
    if (seeded > 0) break;
    // The second pass finds at least the nearest member, since an empty group has already
    // returned.
    s = 1.00001 * dmin;
  }
  const double reach_radius = 7.0 * r0, join_radius = 3.5 * r0;
  int64_t prev = 0;
  for (;;) {
#pragma omp parallel for schedule(dynamic, 1024)
    for (int64_t i = 0; i < a.n; ++i) {
      if (!member(i) || state[i] == 1) continue;
      const float* xi = position(a, i);
      const std::array<int32_t, 3> ci = g.cell_of(xi);
      double dmin = std::numeric_limits<double>::infinity(), t_best = kUnreached;
      for (int32_t iz = std::max(0, ci[2] - 1); iz <= std::min(g.count[2] - 1, ci[2] + 1); ++iz)
        for (int32_t iy = std::max(0, ci[1] - 1); iy <= std::min(g.count[1] - 1, ci[1] + 1); ++iy) {
          // The cells of one row are contiguous in the list.
          const int64_t first = g.start[g.number({std::max(0, ci[0] - 1), iy, iz})];
          const int64_t last = g.start[g.number({std::min(g.count[0] - 1, ci[0] + 1), iy, iz}) + 1];
          for (int64_t q = first; q < last; ++q) {
            const int64_t j = g.list[q];
            if (state_of(state, j) != 1) continue;
            const double d = distance(xi, position(a, j), nullptr);
            if (d >= reach_radius) continue;
            dmin = std::min(dmin, d);
            // The earliest arrival counts, not the nearest source. With r0 = 1 and speed 2, a
            // source at distance 3 with time 2.0 offers 3.5, while one at 6 with time 0.2 offers
            // 3.2 and wins; the nearer one is still needed for joining.
            t_best = std::min(t_best, a.tdet[j] + d / velocity[i]);
          }
        }
      if (dmin < join_radius) {
        mark_joining(state, i);
        a.tdet[i] = static_cast<float>(t_best);
      }
    }
    int64_t count = 0;
    for (int64_t i = 0; i < a.n; ++i) {
      // As in the build, new particles become sources only after the sweep, and a sweep that adds
      // none ends the front.
      if (state[i] == -1) state[i] = 1;
      count += state[i] == 1;
    }
    if (count == prev) break;
    prev = count;
  }
  // The group is spent: with the tags cleared, a second call for it finds no members and returns
  // without touching the times.
  for (int64_t i = 0; i < a.n; ++i)
    if (a.fdet[i] == group) a.fdet[i] = 0;
  start_points().erase(group);
}

int64_t detonation_sweeps() {
  return sweeps_done;
}

bool detonation_start_point(int32_t group, std::array<double, 3>& point) {
  const auto it = start_points().find(group);
  if (it == start_points().end()) return false;
  point = it->second;
  return true;
}
void clear_detonation_start_points() {
  start_points().clear();
}

namespace {
DetonationArrays database_arrays(int64_t first, int64_t last, const int32_t* sites) {
  // The pointers lead straight into the model database, so results need no copying back. Slots are
  // 1-based and the arrays 0-based: for slots 11 to 20, n is 10 and entry 0 is slot 11.
  DetonationArrays a;
  a.n = last - first + 1;
  a.coord = &db_at(slot::ip_pdomain_coord, kCoordWords * (first - 1) + 1);
  a.tdet = &db_at(slot::ip_pdomain_tdet, first);
  a.leak = &db_at(slot::ip_pdomain_leak, first);
  a.rad = &db_at(slot::ip_pdomain_rad, first);
  a.xdet = &db_at(slot::ip_pdomain_xdet, kXdetWords * (first - 1) + 1);
  a.fdet = &db_at(slot::ip_pdomain_fdet, first);
  a.vdet = &db_at(slot::ip_pdomain_vdet, first);
  a.type = &db_at(slot::ip_pdomain_type, first);
  a.site = sites;
  return a;
}
}  // namespace

void init_particle_domain_det_time_(int64_t first, int64_t last, double& t1, double& t2,
                                    const int32_t* site_numbers) {
  // An empty range returns before database addresses are formed from it, leaving t1 and t2 as they
  // were.
  if (last < first) return;
  DetonationArrays a = database_arrays(first, last, site_numbers);
  detonation_times_at_build(a, t1, t2);
}

void init_particle_domain_det_time_2_(int32_t group, double time, int64_t first, int64_t last) {
  if (last < first) return;
  // No site numbers are passed because the run-time front does not separate sites.
  DetonationArrays a = database_arrays(first, last, nullptr);
  detonation_times_at_run(a, group, time);
}

}  // namespace pdomain
