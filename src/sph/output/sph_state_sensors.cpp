// The state sensors (mean state of up to 1000 member particles of a
// geometry, members kept across outputs and restarts) and the shaped-charge
// sensor (extent, velocity and accumulated mass of a jet, bin by bin from its
// tip).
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
#include "model_sets.h"
#include "output_entry.h"
#include "sph/output/sph_output.h"
#include "sph/output/sph_output_internal.h"
#include "sph/sph_records.h"
#include "units.h"

// Averages particle state over stored member lists and cuts a shaped-charge jet into bins, then
// hands the formatted rows with a matching header to the history writer. The state collector keeps
// its lists in caller-owned storage, one fixed block per sensor, and fills them at time zero or,
// in mode 0, at every call. The jet collector keeps nothing between calls: it gathers the
// particles of one part, projects them on the jet direction, finds tip and tail, and derives each
// bin from these. Its mode decides when it writes and to which files.
int32_t command_integer(int32_t keyword_id, int64_t k);
double command_real(int32_t keyword_id, int64_t k);

namespace {

using sph_output::kParallelMin;

constexpr int32_t kSolidFormulations = 999;

bool at_start() {
  return rg(kCurrentTime) == 0.0;
}

// Ends each text with a newline; the list-directed form puts a blank in front, as Fortran
// list-directed output does.
std::string lines(std::initializer_list<std::string_view> texts, bool list_directed) {
  std::string out;
  for (std::string_view t : texts) {
    if (list_directed) out += ' ';
    out += t;
    out += '\n';
  }
  return out;
}

std::string format_row(std::string_view format, std::initializer_list<FortItem> items) {
  return fortran_format(format, items) + "\n";
}

// ---- State sensors ---------------------------------------------------------------------

std::string state_header(bool solid) {
  std::string h =
      lines({"#. Time", "#$ Sensor id", "#! SPH Number", "#! Position X", "#! Position Y",
             "#! Position Z", "#! Velocity X", "#! Velocity Y", "#! Velocity Z", "#! Pressure"},
            false);
  // The short header has 10 columns and the long one 16. Both must stay in step with the two row
  // formats in the state collector, which write the same columns in the same order.
  if (!solid) {
    const char* ruler =
        "#------------|-----------|------------|--------------|--------------|--------------|"
        "--------------|--------------|--------------|--------------|";
    return h + lines({ruler,
                      "#    Time    | Sensor id | SPH Number |  Position X  |  Position Y  |  "
                      "Position Z  |  Velocity X  |  Velocity Y  |  Velocity Z  |   Pressure   |",
                      ruler},
                     false);
  }
  h += lines({"#! Plastic Strain", "#! Von Mises Stress", "#! Temperature",
              "#! Total Internal Energy", "#! Artificial Energy", "#! Density"},
             false);
  const char* ruler =
      "#------------|-----------|------------|--------------|--------------|--------------|"
      "--------------|--------------|--------------|--------------|------------------|-------"
      "-----------|------------------|";
  return h + lines({ruler,
                    "#    Time    | Sensor id | SPH Number |  Position X  |  Position Y  |  "
                    "Position Z  |  Velocity X  |  Velocity Y  |  Velocity Z  |   Pressure   |  "
                    "Plastic Strain  | Von Mises Stress |   Temperature   |  Total Int Energy | "
                    "Artificial Energy |     Density     |",
                    ruler},
                   false);
}

// The members of a geometry: every particle inside, ascending, the first
// `limit`; the count of all inside.
int64_t choose_members(const GeoQuery& shape, const float* coord, int64_t n, int32_t* list) {
  std::vector<char> in(static_cast<size_t>(n), 0);
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
  for (int64_t i = 0; i < n; ++i) {
    const double p[3] = {coord[4 * i], coord[4 * i + 1], coord[4 * i + 2]};
    in[static_cast<size_t>(i)] = shape.inside(p, 0.0) ? 1 : 0;
  }
  // Clearing the whole block first matters because the first 0 ends the list when it is read;
  // leftovers of a longer, earlier list would otherwise count as members.
  std::fill_n(list, kSphStateMemberLimit, 0);
  int64_t count = 0;
  // This pass runs on one thread so that the numbers come out ascending. They are stored from 1,
  // particle index 0 as 1, which leaves 0 free as the end mark. The scan stops when the list is
  // full, so the returned count is at most the limit.
  for (int64_t i = 0; i < n && count < kSphStateMemberLimit; ++i)
    if (in[static_cast<size_t>(i)] != 0) list[count++] = static_cast<int32_t>(i + 1);
  return count;
}

// ---- Shaped charge ---------------------------------------------------------------------

struct JetParticle {
  // Kept in double, although the source coordinates are 32-bit, so that the projection and the
  // distances to the bin points are formed in double.
  double x[3];
  double s;  // position along the jet direction
  float v[3], h, m;
};

std::string bin_header(bool list_directed) {
  const char* ruler = "#------------|-----------|--------------|--------------|------------------|";
  return lines(
      {"#. Time", "#$ Part id", "#! Jet Position", "#! Jet Velocity", "#! Jet Accumulated Mass",
       ruler, "#    Time    |  Part id  | Jet Position | Jet Velocity | Accumulated Mass |", ruler},
      list_directed);
}

}  // namespace

// The number is padded to four digits: frame 7 gives sph_sensor_shaped_charge_0007.out. The buffer
// also holds the longest 32-bit number.
std::string sph_output::shaped_charge_frame_name(int32_t frame) {
  char name[48];
  std::snprintf(name, sizeof name, "sph_sensor_shaped_charge_%04d.out", frame);
  return name;
}

// Writes one row per sensor with the member count and the unweighted means over its members. The
// rows of all sensors are gathered first and handed over in one call.
void sph_collect_state_1_(const float* coord, const float* pres, const float* velo,
                          int32_t* members, const float* history, const float* eint,
                          const float* density, const int32_t* idata) {
  constexpr int32_t kw = kKeywordSphSensorState;
  const int64_t n = ig(kSphPresent);
  // Formulation numbers above 999 select the solid columns; the others get position, velocity and
  // pressure alone.
  const bool solid = idata[6] > kSolidFormulations;
  const int32_t state_slot = sph_ig(kSphStateSlot);
  // The history array is stored slot by slot with n values each, so slot 2 of particle i is at n +
  // i. A slot the run does not hold reads as 0 instead of indexing outside the array.
  auto slot_value = [&](int32_t s, int64_t i) {
    return s >= 1 && s <= sph_ig(kSphHistoryCount) ? history[(s - 1) * n + i] : 0.0f;
  };
  std::string rows;
  const int32_t sensors = std::min(keyword_command_count(kw), kSphStateSensorLimit);
  for (int32_t k = 1; k <= sensors; ++k) {
    const int64_t base = int64_t{kSphStateInts} * (k - 1);
    const int32_t id = command_integer(kw, base + 1);
    if (id == 0) break;
    const int32_t mode = command_integer(kw, base + 3);
    // Each sensor owns a block of fixed size, so with a limit of 1000 the list of sensor 3 starts
    // at word 2000. The set-up expands the storage to the limit times the number of sensors.
    int32_t* list = members + static_cast<int64_t>(kSphStateMemberLimit) * (k - 1);
    // Mode 0 follows whatever is inside the geometry now. In the other modes the list chosen at
    // time zero is reused, so the sensor follows the same particles wherever they move.
    if (at_start() || mode == 0) {
      const GeoQuery shape(command_integer(kw, base + 2), kw);
      choose_members(shape, coord, n, list);
    }
    // Counted from the list itself, since on most outputs of a fixed-member sensor no choice was
    // made in this call.
    int32_t count = 0;
    while (count < kSphStateMemberLimit && list[count] != 0) ++count;
    if (at_start() && count == kSphStateMemberLimit)
      list_write(kUnitScreen, "Warning : Too many SPH in sensor", id,
                 ". Only first 1000 SPH are accounted.");
    // 32-bit sums of the members, in list order.
    float sum[13] = {};
    for (int32_t j = 0; j < count; ++j) {
      const int64_t i = list[j] - 1;
      // A kept number may lie beyond the particles now present, so it is tested before any array
      // is read.
      if (i < 0 || i >= n) continue;
      for (int a = 0; a < 3; ++a) sum[a] += coord[4 * i + a], sum[3 + a] += velo[4 * i + a];
      sum[6] += pres[i];
      if (!solid) continue;
      sum[7] += slot_value(2, i);
      sum[8] += slot_value(1, i);
      sum[9] += slot_value(4, i);
      // The stored energy is multiplied by the particle mass, the fourth velocity word, before it
      // is averaged.
      sum[10] += eint[i] * velo[4 * i + 3];
      // Without a "State" slot there is no artificial energy slot.
      sum[11] += state_slot > 0 ? slot_value(state_slot + 1, i) : 0.0f;
      sum[12] += density[i];
    }
    // A sensor without members still writes its row, with count 0 and zero means.
    float mean[13] = {};
    if (count > 0)
      for (int a = 0; a < 13; ++a) mean[a] = sum[a] / static_cast<float>(count);
    if (solid)
      rows +=
          format_row("(e13.5,i12,i13,7e15.5,4e19.5,e21.5,e19.5)",
                     {rg(kCurrentTime), id, count, mean[0], mean[1], mean[2], mean[3], mean[4],
                      mean[5], mean[6], mean[7], mean[8], mean[9], mean[10], mean[11], mean[12]});
    else
      rows += format_row("(e13.5,i12,i13,7e15.5)", {rg(kCurrentTime), id, count, mean[0], mean[1],
                                                    mean[2], mean[3], mean[4], mean[5], mean[6]});
  }
  // Reached without rows when the first sensor ID is 0; no file is written then.
  if (rows.empty()) return;
  sph_write_history_(output_folder_prefix() + "sph_sensor_state.out", state_header(solid), rows,
                     at_start());
}

void sph_collect_shaped_charge_(const float* coord, const float* velo, const int32_t* part,
                                const int32_t* part_user_ids) {
  constexpr int32_t kw = kKeywordSphSensorShapedCharge;
  const int64_t n = ig(kSphPresent);
  // The command words are read at fixed positions without a command offset, so this is the first
  // command.
  const int32_t part_id = command_integer(kw, 2);
  const int32_t bins = command_integer(kw, 3);
  const int32_t mode = command_integer(kw, 4);
  const double d[3] = {command_real(kw, 1), command_real(kw, 2), command_real(kw, 3)};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // A unit vector, so that the projections below are lengths. It stays zero if the direction has
  // no length.
  float u[3] = {};
  if (length > 0.0)
    for (int a = 0; a < 3; ++a) u[a] = static_cast<float>(d[a] / length);
  // The jet, in ascending particle order.
  std::vector<JetParticle> jet;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t p = part[i];
    // The range test must come first, as p indexes the table from internal part numbers to user
    // IDs. The command names the part by its user ID.
    if (p < 1 || p > ig(kPartCount) || part_user_ids[p - 1] != part_id) continue;
    JetParticle j{};
    for (int a = 0; a < 3; ++a) j.x[a] = coord[4 * i + a], j.v[a] = velo[4 * i + a];
    // The distance along the jet, measured from the origin: with u = (0,0,1), a particle at
    // (1,2,5) has s = 5.
    j.s = u[0] * j.x[0] + static_cast<double>(u[1]) * j.x[1] + static_cast<double>(u[2]) * j.x[2];
    j.h = coord[4 * i + 3];
    j.m = velo[4 * i + 3];
    jet.push_back(j);
  }
  // The extent starts from the first jet particle (0 for an empty jet).
  double top = jet.empty() ? 0.0 : jet.front().s, bottom = top;
  for (const JetParticle& j : jet) top = std::max(top, j.s), bottom = std::min(bottom, j.s);
  const double jet_length = top - bottom;
  if (mode == 0) {
    // The dump clock says when a dump is due, the time when the run ends: a
    // continued run starts its dump clock at 0 and would miss its last file.
    const double dt = rg(kTimeStep);
    // Both tests look one step ahead. With 0.75 on the dump clock, a step of 0.25 and an interval
    // of 1, the file is written now, not after the step.
    if (!(rg(kDumpAccumulator) + dt >= rg(kDumpInterval) ||
          (rg(kCurrentTime) + dt >= rg(kTerminationTime) && !springback_past_end_())))
      return;
  }
  const double t = rg(kCurrentTime);
  // Mode 1 writes the extent as an extra and then goes on to the bins.
  if (mode == 1) {
    const char* ruler = "#------------|-----------|--------------|--------------|--------------|";
    const std::string header = lines(
        {"#. Time", "#$ Part id", "#! Jet Position min", "#! Jet Position max", "#! Jet Length",
         ruler, "#    Time    |  Part id  | Jet Pos Min  | Jet Pos Max  | Jet Length   |", ruler},
        false);
    sph_write_history_(
        output_folder_prefix() + "sph_shaped_charge_jet_data.out", header,
        format_row("(e13.5,i12,3e15.5)", {t, part_id, static_cast<float>(bottom),
                                          static_cast<float>(top), static_cast<float>(jet_length)}),
        at_start());
  }
  // Bins counted back from the tip: the mean velocity of the jet particles
  // within 2h of the bin point and the jet mass from the tip to the bin.
  const int32_t b_count = std::max(0, bins);
  // With tip at 10, tail at 2 and 4 bins, delta is 2 and the bin points lie at 10, 8, 6 and 4; the
  // tail itself gets no point. With no bins the quotient is not used.
  const float delta = static_cast<float>(jet_length) / static_cast<float>(b_count);
  std::vector<float> speed(static_cast<size_t>(b_count)), mass(static_cast<size_t>(b_count));
  std::vector<float> position(static_cast<size_t>(b_count));
  const int64_t members = static_cast<int64_t>(jet.size());
#pragma omp parallel for schedule(dynamic, 1) if (members * b_count >= kParallelMin)
  for (int32_t b = 0; b < b_count; ++b) {
    const float sb = static_cast<float>(top) - static_cast<float>(b) * delta;
    // The bin point lies on the line through the origin along the jet direction. Particles farther
    // than 2h from that point add no velocity, but their mass still counts, as the mass test looks
    // at s alone.
    const double xb[3] = {sb * u[0], sb * u[1], sb * u[2]};
    float v[3] = {}, m = 0.0f;
    int64_t inside = 0;
    for (const JetParticle& j : jet) {
      const double r = 2.0 * j.h;
      const double dx = j.x[0] - xb[0], dy = j.x[1] - xb[1], dz = j.x[2] - xb[2];
      // The small margin keeps a particle at exactly 2h inside despite rounding.
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < r + 1e-6 * r + 1e-20) {
        for (int a = 0; a < 3; ++a) v[a] += j.v[a];
        ++inside;
      }
      // The mass accumulates from the tip: with bin points 10, 8, 6 and 4, a particle at s = 7
      // counts in the last two bins.
      if (static_cast<double>(sb) <= j.s) m += j.m;
    }
    if (inside > 0)
      for (float& c : v) c /= static_cast<float>(inside);
    // This is the length of the mean velocity vector, not the mean of the speeds, so opposite
    // velocities cancel. A bin without particles gives 0.
    speed[b] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    mass[b] = m;
    // Written as the distance back from the tip, so the first bin is at 0.
    position[b] = static_cast<float>(top) - sb;
  }
  std::string rows;
  for (int32_t b = 0; b < b_count; ++b)
    rows += format_row("(e13.5,i12,2e15.5,e19.5)", {t, part_id, position[b], speed[b], mass[b]});
  if (mode != 0) {
    const double interval = rg(kResultInterval);
    // At time 1.25 with a result interval of 0.5 the frame is 2. Outputs within the same interval
    // share a frame number and hence a file name.
    const double frame = interval > 0.0 ? std::floor(t / interval) : 0.0;
    // Frame 1000 is the last one written; later ones are dropped silently.
    if (frame > 1000.0) return;
    const std::string name =
        output_folder_prefix() + sph_output::shaped_charge_frame_name(static_cast<int32_t>(frame));
    sph_write_history_(name, bin_header(true), rows, true);
    return;
  }
  sph_write_history_(output_folder_prefix() + "sph_sensor_shaped_charge.out", bin_header(false),
                     rows, true);
}
