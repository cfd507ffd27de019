// SPH sensors, evaluated at every ASCII output time: the mean pressure and
// the water level in a geometry, the mass flowed through a disc, the mean
// state of the particles of a geometry and the profile of a shaped-charge
// jet. Per-particle tests run in parallel; sums are folded in fixed chunks
// in particle order, so rows are the same for any thread count.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "loads.h"
#include "model_sets.h"
#include "sph/output/sph_output.h"
#include "sph/output/sph_output_internal.h"
#include "sph/sph_records.h"
#include "units.h"

// Reduces the particle arrays to one value per sensor and writes it as a row of time, sensor ID
// and value. A dispatcher fetches the arrays from the database and calls a collector for each
// sensor keyword that has commands; the collectors here walk their commands in order and stop at
// the first ID of 0. Coordinates and velocities take four words per particle, the mass being the
// fourth velocity word. The flow sensors carry state between outputs: a flag per particle and
// sensor, and a running total in the real globals.
int32_t command_integer(int32_t keyword_id, int64_t k);
double command_real(int32_t keyword_id, int64_t k);

namespace {

using sph_output::kChunk;
using sph_output::kParallelMin;

constexpr int kUnitPressure = 115, kUnitWaterLevel = 116, kUnitFlow = 127;
constexpr const char* kRowFormat = "(e13.5,i10,e13.5)";

// Commands and fields count from 1 and lie one after another: with 3 integers per command, field 2
// of command 4 is word 3 * 3 + 2 = 11.
int32_t ikey(int32_t kw, int ints, int32_t k, int j) {
  return command_integer(kw, int64_t{ints} * (k - 1) + j);
}
double rkey(int32_t kw, int reals, int32_t k, int j) {
  return command_real(kw, int64_t{reals} * (k - 1) + j);
}

double now() {
  return rg(kCurrentTime);
}
// The comparison is exact, so a run continued at a later time does not count as a start and its
// flow totals are not reset.
bool at_start() {
  return rg(kCurrentTime) == 0.0;
}
int64_t particle_count() {
  return ig(kSphPresent);
}

// Inside flags of every particle for one geometry (positions widened to 64
// bits, tolerance 0).
void inside_flags(const GeoQuery& shape, const float* coord, int64_t n, std::vector<char>& in) {
  // One char per flag, because the threads write neighbouring elements and the packed bits of a
  // std::vector<bool> would race.
  in.assign(static_cast<size_t>(n), 0);
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
  for (int64_t i = 0; i < n; ++i) {
    const double p[3] = {coord[4 * i], coord[4 * i + 1], coord[4 * i + 2]};
    in[static_cast<size_t>(i)] = shape.inside(p, 0.0) ? 1 : 0;
  }
}

// If the unit is not open the row is dropped without a message.
void write_row(int unit, int32_t id, double value) {
  if (unit_is_open(unit)) fwrite_unit(unit, kRowFormat, {now(), id, value});
}

}  // namespace

// With a limit of 4, sensors 1 to 3 use words 11201 to 11203 and sensor 4 uses 11205; word 11204
// is skipped. Any number from the limit upwards maps to 11205, so callers must keep to the limit
// or totals would mix.
int sph_flow_total_word(int32_t c) {
  return c < kSphFlowSensorLimit ? 11200 + c : 11205;
}

void sph_collect_sensor_data_() {
  const int32_t* idata = db_view(slot::ip_sph_idata).data();
  const float* coord = db_view(slot::ip_sph_coord).data();
  const float* velo = db_view(slot::ip_sph_velo).data();
  const float* pres = db_view(slot::ip_sph_pres).data();
  if (keyword_command_count(kKeywordSphSensorPressure) > 0) sph_collect_pressure_1_(coord, pres);
  if (keyword_command_count(kKeywordSphSensorWaterLevel) > 0) sph_collect_water_level_1_(coord);
  if (keyword_command_count(kKeywordSphSensorFlow) > 0)
    sph_collect_flow_1_(coord, velo, db_view(slot::ip_sph_fail).data(),
                        db_view(slot::ip_sph_flow).data());
  if (keyword_command_count(kKeywordSphSensorState) > 0)
    sph_collect_state_1_(coord, pres, velo, db_view(sph_output::state_member_slot()).data(),
                         db_view(slot::ip_sph_history).data(), db_view(slot::ip_sph_eint).data(),
                         db_view(slot::ip_sph_density).data(), idata);
  if (keyword_command_count(kKeywordSphSensorShapedCharge) > 0)
    sph_collect_shaped_charge_(coord, velo, db_view(slot::ip_sph_part).data(),
                               db_view(slot::ip_part_i2u).data());
}

// The mean is a plain average over the particles inside, not weighted by mass. A geometry that
// holds no particle reports 0.
void sph_collect_pressure_1_(const float* coord, const float* pres) {
  constexpr int32_t kw = kKeywordSphSensorPressure;
  const int64_t n = particle_count();
  std::vector<char> in;
  for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
    const int32_t id = ikey(kw, kSphPressureInts, k, 1);
    if (id == 0) break;
    const GeoQuery shape(ikey(kw, kSphPressureInts, k, 2), kw);
    inside_flags(shape, coord, n, in);
    // 32-bit sums per chunk, folded in chunk order.
    const int64_t chunks = (n + kChunk - 1) / kChunk;
    // The chunk count is rounded up, so kChunk + 1 particles give two chunks, the second holding a
    // single particle.
    std::vector<float> sums(static_cast<size_t>(chunks), 0.0f);
    std::vector<int64_t> counts(static_cast<size_t>(chunks), 0);
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (int64_t c = 0; c < chunks; ++c) {
      float sum = 0.0f;
      int64_t count = 0;
      for (int64_t i = c * kChunk; i < std::min(n, (c + 1) * kChunk); ++i)
        if (in[static_cast<size_t>(i)] != 0) sum += pres[i], ++count;
      sums[static_cast<size_t>(c)] = sum;
      counts[static_cast<size_t>(c)] = count;
    }
    float sum = 0.0f;
    int64_t count = 0;
    for (int64_t c = 0; c < chunks; ++c) sum += sums[c], count += counts[c];
    const float mean = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    write_row(kUnitPressure, id, mean);
  }
}

// A maximum does not depend on the order of its operands, so a reduction is enough here and no
// chunks are needed. The search starts from 0, which is also the result for an empty geometry.
void sph_collect_water_level_1_(const float* coord) {
  constexpr int32_t kw = kKeywordSphSensorWaterLevel;
  const int64_t n = particle_count();
  // The set-up refuses the sensor without a gravity load.
  const int32_t axis = gravity_direction(1);
  // The axis counts from 1 and is used as an offset into the four words of a particle: axis 3
  // reads word 2, the z coordinate, while axis 4 would read past the coordinates.
  if (axis < 1 || axis > 3) return;
  for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
    const int32_t id = ikey(kw, kSphWaterLevelInts, k, 1);
    if (id == 0) break;
    const GeoQuery shape(ikey(kw, kSphWaterLevelInts, k, 2), kw);
    float level = 0.0f;
#pragma omp parallel for schedule(static) reduction(max : level) if (n >= kParallelMin)
    for (int64_t i = 0; i < n; ++i) {
      const double p[3] = {coord[4 * i], coord[4 * i + 1], coord[4 * i + 2]};
      if (shape.inside(p, 0.0)) level = std::max(level, coord[4 * i + axis - 1]);
    }
    write_row(kUnitWaterLevel, id, level);
  }
}

// Adds a particle's mass once per sensor, at the first output that finds it behind the disc plane
// and within the radius. Position is tested rather than a crossing, so the flag is what prevents a
// second count.
void sph_collect_flow_1_(const float* coord, const float* velo, const int32_t* fail,
                         int32_t* flow_flags) {
  constexpr int32_t kw = kKeywordSphSensorFlow;
  const int64_t n = particle_count();
  // The cap matters because a particle has four flag words, one per sensor, and sensor c uses word
  // c - 1.
  for (int32_t c = 1; c <= std::min(keyword_command_count(kw), kSphFlowSensorLimit); ++c) {
    const int32_t id = ikey(kw, kSphFlowInts, c, 1);
    if (id == 0) break;
    float p0[3], nv[3];
    for (int a = 0; a < 3; ++a) {
      p0[a] = static_cast<float>(rkey(kw, kSphFlowReals, c, 1 + a));
      nv[a] = static_cast<float>(rkey(kw, kSphFlowReals, c, 5 + a));
    }
    const float radius = static_cast<float>(rkey(kw, kSphFlowReals, c, 4));
    const float length = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
    if (length > 0.0f)
      for (float& v : nv) v /= length;
    const float nn = nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2];
    const int64_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<double> added(static_cast<size_t>(chunks), 0.0);
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (int64_t ch = 0; ch < chunks; ++ch) {
      double sum = 0.0;
      for (int64_t j = ch * kChunk; j < std::min(n, (ch + 1) * kChunk); ++j) {
        int32_t& flag = flow_flags[4 * j + c - 1];
        // Failed particles are passed over without being marked.
        if (flag != 0 || fail[j] != 0) continue;
        const float* x = coord + 4 * j;
        const float d[3] = {x[0] - p0[0], x[1] - p0[1], x[2] - p0[2]};
        // Projects the particle onto the disc plane. With the centre at the origin, normal (0,0,1)
        // and x = (0.3, 0.4, -0.1), s is 0.1, the foot point q is (0.3, 0.4, 0), r is 0.5 and side
        // is -0.1, so a disc of radius 1 counts it.
        const float s = -(nv[0] * d[0] + nv[1] * d[1] + nv[2] * d[2]) / nn;
        const float q[3] = {x[0] + s * nv[0] - p0[0], x[1] + s * nv[1] - p0[1],
                            x[2] + s * nv[2] - p0[2]};
        const float r = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        // X - X' = -s n, so the side test is -s (n.n) < 0.
        const float side = -s * nn;
        if (r < radius && side < 0.0f) {
          flag = 1;
          sum += static_cast<double>(velo[4 * j + 3]);
        }
      }
      added[static_cast<size_t>(ch)] = sum;
    }
    // A reference into the globals, so the sum goes on from the previous output.
    double& total = rg(sph_flow_total_word(c));
    for (double a : added) total += a;
    // Particles behind the disc at the start are marked, never counted.
    if (at_start()) total = 0.0;
    write_row(kUnitFlow, id, total);
  }
}

void sph_collect_sphvelocity_1_(const float* coord, const float* velo) {
  constexpr int32_t kw = kKeywordSphSensorPressure;
  static int64_t kept = -1;
  const int64_t n = particle_count();
  for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
    const int32_t id = ikey(kw, kSphPressureInts, k, 1);
    if (id == 0) break;
    if (at_start()) {
      const GeoQuery shape(ikey(kw, kSphPressureInts, k, 2), kw);
      // Starts above any expected height; the strict comparison below keeps the first of several
      // equally low particles.
      float lowest = 1e20f;
      for (int64_t i = 0; i < n; ++i) {
        const double p[3] = {coord[4 * i], coord[4 * i + 1], coord[4 * i + 2]};
        if (coord[4 * i + 2] < lowest && shape.inside(p, 0.0)) lowest = coord[4 * i + 2], kept = i;
      }
    }
    // The sign is turned, so a falling particle gives a positive value. The range test covers the
    // case where no particle was found.
    write_row(kUnitPressure, id, kept >= 0 && kept < n ? -velo[4 * kept + 2] : 0.0f);
  }
}
