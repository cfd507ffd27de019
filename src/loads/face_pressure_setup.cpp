// LOAD_PRESSURE set-up: the faces of each command (less those a shadowing
// source cannot see), one face-load record per face, the command's
// load-output record, its echo, and the start of "load_pressure.out".
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads/face_loads.h"
#include "loads/face_loads_select.h"
#include "loads/shadowing.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "model_tables.h"
#include "text.h"
#include "util.h"

namespace {

constexpr int32_t kw = kKeywordLoadPressure;
constexpr double kNoEnd = 1e20;
constexpr int32_t kEntitySph = -9;

// One command as its cards give it (integers: ID, entity type, entity ID,
// curve, shadowing system, SPH geometry, merged-node rule; reals: scale,
// start, end, relaxation time), with the defaults applied.
struct PressureCard {
  int32_t id, type, entity, curve_id, shadow_id, sph_geometry, merge;
  double scale, start, end, relaxation;
};

PressureCard read_card(int32_t i) {
  PressureCard c{};
  c.id = command_record_integer(kw, i, 1);
  c.type = command_record_integer(kw, i, 2);
  c.entity = command_record_integer(kw, i, 3);
  c.curve_id = command_record_integer(kw, i, 4);
  c.shadow_id = command_record_integer(kw, i, 5);
  c.sph_geometry = command_record_integer(kw, i, 6);
  c.merge = command_record_integer(kw, i, 7);
  c.scale = command_record_real(kw, i, 1);
  c.start = command_record_real(kw, i, 2);
  c.end = command_record_real(kw, i, 3);
  c.relaxation = command_record_real(kw, i, 4);
  // A stored 0 means not given for these three fields. The end becomes 1e20, the scale 1 and the
  // ID the command's own index. load_card_line reads the stored ID, not this one, so a default ID
  // does not count as an ID line.
  if (c.end == 0.0) c.end = kNoEnd;
  if (c.scale == 0.0) c.scale = 1.0;
  if (c.id == 0) c.id = i;
  return c;
}

std::string_view title_of(int32_t i) {
  return command_text(kw, 80LL * (i - 1) + 1, 80);
}

// Position of the coordinate system with user ID id in the system table;
// 0 when none.
int32_t csys_position(int32_t id) {
  const int32_t systems = ig(kCoordinateSystemCount);
  // Each system takes 20 words, its user ID first, so system 3 is looked up at word 41. A table
  // too short for the count gives the same 0 as an ID that is not found.
  if (db_view(slot::ip_csys_idat).size() < 20LL * systems) return 0;
  for (int32_t k = 1; k <= systems; ++k)
    if (db_at(slot::ip_csys_idat, 20LL * (k - 1) + 1) == id) return k;
  return 0;
}

void echo(int32_t i, const PressureCard& c, int32_t faces, double area) {
  write_iinfo_(info_label("  DEFINITION"), i, kInfoLabelWidth, 1);
  // This label is one character wider than the others, and the width passed with it has to match.
  std::string id_label = "  COMMAND ID";
  id_label.resize(kInfoLabelWidth + 1, ' ');
  write_iinfo_(id_label, c.id, kInfoLabelWidth + 1, 1);
  const std::string_view title = trim_right_blanks(title_of(i));
  write_cinfo_(info_label("  TITLE"), title.empty() ? "not defined" : title, kInfoLabelWidth, 80);
  const char* label = c.type == kEntityFaceSet       ? "  Face set ID"
                      : c.type == kEntityGeometrySet ? "  Geometry set ID"
                      : c.type == kEntityGeometry    ? "  Geometry ID"
                      : c.type == kEntitySph         ? "  SPH sub-domain ID"
                                                     : nullptr;
  // Types without a label, such as a part or a part set, get no entity line.
  if (label != nullptr) write_iinfo_(info_label(label), c.entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Number of element faces"), faces, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Pressure curve ID"), c.curve_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Pressure curve scale factor"), c.scale, kInfoLabelWidth);
  write_rinfo_(info_label("  Start time"), c.start, kInfoLabelWidth);
  write_rinfo_(info_label("  End time"), c.end, kInfoLabelWidth);
  write_rinfo_(info_label("  Initial area"), area, kInfoLabelWidth);
  if (c.shadow_id != 0)
    write_iinfo_(info_label("  Shadowing ID"), c.shadow_id, kInfoLabelWidth, 1);
  else
    write_cinfo_(info_label("  Shadowing ID"), "not active", kInfoLabelWidth, 10);
  write_blank_();
}

// The title-table row of command i in "load_pressure.out".
void title_row(int32_t i, const PressureCard& c, int32_t commands) {
  std::array<char, kLongTitleWidth> display{};
  const std::string title = blank_padded(title_of(i), 80);
  title_adjust_({title.data(), title.size()}, display, c.id, 80);
  // The head is tied to command 1 and the closing line to the last command, so rows must come in
  // ascending order, once per command.
  if (i == 1) load_title_table_head(kUnitLoadPressure);
  load_title_table_line(kUnitLoadPressure, std::string_view(display.data(), 80), c.id, 80);
  // The rows of the air-blast commands follow those of the pressure
  // commands, and so do their title lines.
  if (i == commands && ig(kLoadAirBlastCount) == 0) load_title_table_end(kUnitLoadPressure);
}

// Hides the faces the command's shadowing source cannot see; returns the
// distance of the nearest visible face centre (0 without shadowing).
double shadow(int32_t csys, std::vector<int32_t>& list) {
  if (csys == 0) return 0.0;
  double source[3] = {0.0, 0.0, 0.0}, dmin = 0.0;
  const double zero[3] = {0.0, 0.0, 0.0};
  // The list is changed in place and keeps its length. The caller takes an entry of 0 or less as a
  // hidden face and skips it.
  shadowing_(csys, source, list.data(), static_cast<int32_t>(list.size()), dmin, 0, zero, zero, 0.0,
             0, 0.0, 1.0, zero, 1);
  return dmin;
}

void write_record(int32_t record, int32_t face, int32_t curve, const PressureCard& c,
                  int32_t output, double distance) {
  // Records are 10 integer and 10 real words, so record 3 fills words 21 to 30 of both tables.
  // LOAD_SHEAR writes to the same tables: integer word 3, which is 0 here, holds kFaceLoadShear
  // there.
  const int64_t b = 10LL * (record - 1);
  const int32_t iw[10] = {face, curve, 0, c.merge, 0, 0, 0, output, 0, 0};
  const double rw[10] = {c.scale, c.start, c.end, 0.0, distance, c.relaxation, 0.0, 0.0, 0.0, 0.0};
  for (int w = 0; w < 10; ++w) {
    db_at(slot::ip_load_iface, b + w + 1) = iw[w];
    db_at(slot::ip_load_rface, b + w + 1) = rw[w];
  }
}

// The record of an SPH pressure load (its particles are listed by the
// particle set-up).
void write_sph_record(int32_t load, int32_t i, int32_t curve, const PressureCard& c) {
  // The stride is 100 words, so load 2 starts at word 101. Just the first five integers and three
  // reals are set here.
  const int64_t b = 100LL * (load - 1);
  const int32_t iw[5] = {i, c.entity, c.id, curve, c.sph_geometry};
  for (int w = 0; w < 5; ++w) db_at(slot::ip_sph_load_iface, b + w + 1) = iw[w];
  const double rw[3] = {c.scale, c.start, c.end};
  for (int w = 0; w < 3; ++w) db_at(slot::ip_sph_load_rface, b + w + 1) = rw[w];
}

}  // namespace

// Runs in two passes over the same commands. Pass 1 counts, warns and writes the title rows; pass
// 2 writes the echo and the records. The record and SPH counts restart in both passes, while
// activity_requests is only added to, so the caller must give it a starting value.
void init_load_face_(int32_t pass, int32_t& sph_loads, int32_t& activity_requests) {
  const int32_t commands = command_count(kw);
  ig(kFaceLoadCount) = 0;
  sph_loads = 0;
  // Placed before the early return, so pass 1 tries to open the history even when there is no
  // pressure command.
  const bool history = pass == 1 && open_load_history(kUnitLoadPressure, kSlotLoadPressure);
  if (commands < 1) return;
  if (pass == 2) {
    write_iinfo_("[ LOAD PRESSURE ]", 0, 17, 0);
    write_blank_();
  }
  const int32_t first_output = ig(kLoadForceCount);
  int32_t records = 0;
  for (int32_t i = 1; i <= commands; ++i) {
    error_code_(kw, i, 0, 0);
    const int32_t line = load_card_line(kw, i);
    const PressureCard c = read_card(i);
    // Output records of pressure commands follow those counted in kLoadForceCount. With 5 of
    // those, command 2 gets output record 7, whose first word is 61.
    const int32_t output = first_output + i;
    db_at(slot::ip_load_ioutput, 10LL * (output - 1) + 1) = c.id;
    if (pass == 1 && c.relaxation != 0.0) ++activity_requests;
    // The curve has to reach the earlier of the load's end and the termination time. With no end
    // given and termination at 0.8, a curve ending at 0.5 brings the warning; with a load end of
    // 0.4 it does not.
    if (pass == 1 && curve_end_(c.curve_id) < std::min(c.end, rg(kTerminationTime))) {
      write_tattention_("Curve is being used beyond its last data point in *LOAD_PRESSURE", 80);
      write_iattention_("  Curve ID = ", c.curve_id, 13, 10);
      write_battention_();
      ig(kAttentionWritten) = 1;
    }
    int32_t csys = 0;
    if (c.shadow_id != 0) {
      csys = csys_position(c.shadow_id);
      if (csys == 0) error0_(kw, i, line, 7, kMsgInvalidCoordinateSystemId, 1);
    }
    const int32_t curve = curve_u2i_(c.curve_id, 0);
    if (curve == 0) error0_(kw, i, line, 3, kMsgInvalidCurveFunctionId, 1);
    std::vector<int32_t> list;
    // The face list stays empty for an SPH load, so the loops below add no face record and the
    // echo shows 0 faces.
    if (c.type == kEntitySph) {
      ++sph_loads;
      if (pass == 2) write_sph_record(sph_loads, i, curve, c);
    } else {
      list = select_load_faces(kw, i, line, c.type, c.entity);
      if (list.empty()) error0_(kw, i, line, 2, kMsgNoExternalFaces, 1);
    }
    // Shadowing comes after the test for an empty list, so a command whose faces are all hidden
    // does not stop the run but adds no record. It comes before the echo so that the number and
    // area cover visible faces alone.
    const double distance = shadow(csys, list);
    if (history) title_row(i, c, commands);
    if (pass == 2) {
      int32_t seen = 0;
      double area = 0.0;
      for (int32_t f : list)
        if (f > 0) ++seen, area += db_at(slot::ip_face_area, f);
      echo(i, c, seen, area);
    }
    for (int32_t f : list) {
      if (f <= 0) continue;
      // Counted in both passes with the same skip, so the count from pass 1 matches the records
      // written in pass 2.
      ++records;
      if (pass == 2) write_record(records, f, curve, c, output, distance);
    }
  }
  // This sets the count outright, while LOAD_SHEAR raises it record by record in pass 2. The
  // pressure set-up must therefore run first in that pass, or shear records would be overwritten.
  ig(kFaceLoadCount) = records;
}
