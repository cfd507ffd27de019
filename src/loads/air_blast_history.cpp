// Echo of a LOAD_AIR_BLAST command and its history file of the free-field
// shock front ("load_air_blast_<ID>.out" in the working folder).
#include <cmath>
#include <cstdio>
#include <string>

#include "air_blast.h"
#include "air_blast_internal.h"
#include "ascii_headers.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model_entry.h"
#include "text.h"
#include "units.h"

namespace {

constexpr int32_t kw = kKeywordLoadAirBlast;
// The history file is written whole at the set-up on a unit of its own.
constexpr int kUnitAirBlastHistory = 252;
constexpr int kRows = 101;
constexpr double kScanStep = 0.0001;  // scaled-distance step of the front search
// Above this scaled distance the arrival time grows linearly (the fits end
// at 40): the front search jumps ahead instead of stepping.
constexpr double kLinearFront = 40.0;

// Header quantity codes of the history columns.
constexpr int32_t kHeaderTime = 3, kHeaderStress = 5, kHeaderVelocity = 7, kHeaderLength = 35;

std::string_view ground_text(int32_t ground) {
  switch (ground) {
    case 1:
      return "X ";
    case 2:
      return "Y ";
    case 3:
      return "Z ";
    default:
      return "no";
  }
}

// The shock front: the scaled distance of the first step at which the shock
// has reached time ts (seconds), searched on from the front of the previous
// row, with the arrival time there and at the step before.
struct Front {
  double z = 0.0, ta = 0.0, ta_prev = 0.0;

  void advance(double ts, double w3) {
    if (!(w3 > 0.0)) return;  // no charge, no front
    while (ts > ta) {
      if (z >= kLinearFront) {
        jump(ts, w3);
        return;
      }
      ta_prev = ta;
      z += kScanStep;
      ta = load_air_blast_time_(z, w3);
    }
  }
  // Beyond the fits the arrival time rises with z at a nearly constant rate:
  // start from a step that the rate says has not arrived yet, then step to
  // the first one that has (also where a step no longer changes z, at
  // scaled distances no run reaches).
  void jump(double ts, double w3) {
    const double rate = 0.0024 * w3;  // seconds per unit of scaled distance
    const double steps = std::floor((ts - ta) / rate / kScanStep) - 1.0;
    if (steps > 0.0) z += steps * kScanStep;
    ta_prev = load_air_blast_time_(z - kScanStep, w3);
    ta = load_air_blast_time_(z, w3);
    while (ts > ta && z + kScanStep > z) {
      ta_prev = ta;
      z += kScanStep;
      ta = load_air_blast_time_(z, w3);
    }
  }
};

}  // namespace

void echo_air_blast_command(const BlastSummary& c) {
  const auto label = [](std::string_view text) { return info_label(text); };
  write_iinfo_(label("  COMMAND ID"), c.id, kInfoLabelWidth, 1);
  const std::string title = command_title_(kw, c.ordinal, 160);
  write_cinfo_(label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_entity_type_info_(c.shown_type);
  write_iinfo_(label("  Entity ID"), c.shown_entity, kInfoLabelWidth, 1);
  write_rinfo_(label("  Charge size (kg TNT)"), c.charge, kInfoLabelWidth);
  write_rinfo_(label("  xc"), c.centre[0], kInfoLabelWidth);
  write_rinfo_(label("  yc"), c.centre[1], kInfoLabelWidth);
  write_rinfo_(label("  zc"), c.centre[2], kInfoLabelWidth);
  write_iinfo_(label("  Diffraction level"), c.levels, kInfoLabelWidth, 1);
  write_cinfo_(label("  Ground reflection"), ground_text(c.ground), kInfoLabelWidth, 2);
  write_rinfo_(label("  Arrival time"), c.arrival, kInfoLabelWidth);
  write_rinfo_(label("  Time offset"), c.time_offset, kInfoLabelWidth);
  write_rinfo_(label("  End time"), c.end_time, kInfoLabelWidth);
  write_blank_();
}

std::string air_blast_history_name(int32_t id) {
  return "load_air_blast_" + std::string(trim_blanks(fort_i(id, 8))) + ".out";
}

void write_air_blast_history(const BlastSummary& c) {
  if (ig(kLogFilesFlag) == 0) return;
  const std::string name = air_blast_history_name(c.id);
  const int unit = kUnitAirBlastHistory;
  auto fail = [&] {
    unit_close(unit);
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  };
  if (!unit_open_whole(unit, name)) fail();
  write_unit_system_out_(unit);
  write_ascii_header_line_(unit, "#. Time", kHeaderTime);
  write_ascii_header_line_(unit, "#! Radius", kHeaderLength);
  write_ascii_header_line_(unit, "#! Reflected overpressure", kHeaderStress);
  write_ascii_header_line_(unit, "#! Incident overpressure", kHeaderStress);
  write_ascii_header_line_(unit, "#! Velocity", kHeaderVelocity);

  const BlastUnits u = blast_model_units();
  // The front of the charge the loads see: a free-air burst of 1/1.8 of the
  // mass; over a ground the surface burst of the whole mass, whose direct
  // and image half-loads add up where the two paths meet.
  const double w3 = blast_effective_cbrt(c.charge, c.ground);
  // Rows over the run, timed from the detonation: with the time origin at
  // the first arrival the run spans the offset to the offset + end time.
  const double step = rg(kTerminationTime) / 100.0;
  double ts = c.offset_option == 1 ? c.time_offset / u.time : 0.0;
  Front front;
  for (int row = 0; row < kRows; ++row) {
    front.advance(ts, w3);
    const double r = w3 * front.z;
    double pr = 0.0, pso = 0.0, v = 0.0;
    if (r > 0.0) {
      pr = blast_reflected_kpa(front.z);
      pso = blast_incident_kpa(front.z);
      const double dt = front.ta - front.ta_prev;
      v = dt > 0.0 ? kScanStep * w3 / dt : 0.0;
    }
    fwrite_unit(unit, "(5e13.4)",
                {ts * u.time, r * u.length, 1000.0 * pr * u.stress, 1000.0 * pso * u.stress,
                 v * u.velocity});
    ts += step / u.time;
  }
  if (!unit_close_whole(unit, name)) fail();
}
