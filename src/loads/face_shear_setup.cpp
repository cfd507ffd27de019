// LOAD_SHEAR set-up: one shear face-load record per selected face, after the
// records already in the table, and the echo of each command.
#include <algorithm>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads/face_loads.h"
#include "loads/face_loads_select.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "text.h"

namespace {

constexpr int32_t kw = kKeywordLoadShear;
constexpr double kNoEnd = 1e20;

// One command: ID, entity type and ID, traction and flow-velocity curve IDs,
// start and end time (an end of 0 means none).
struct ShearCard {
  int32_t id, type, entity, traction_id;
  int32_t flow_id[3];
  double start, end;
};

ShearCard read_card(int32_t i) {
  ShearCard c{};
  c.id = command_record_integer(kw, i, 1);
  c.type = command_record_integer(kw, i, 2);
  c.entity = command_record_integer(kw, i, 3);
  c.traction_id = command_record_integer(kw, i, 4);
  // The three flow curves are integer fields 5, 6 and 7. An ID of 0 is kept as it is, unlike in
  // LOAD_PRESSURE, and the echo then prints "not defined".
  for (int d = 0; d < 3; ++d) c.flow_id[d] = command_record_integer(kw, i, 5 + d);
  c.start = command_record_real(kw, i, 1);
  c.end = command_record_real(kw, i, 2);
  if (c.end == 0.0) c.end = kNoEnd;
  return c;
}

void note_short_curve(int32_t id, double end) {
  // ID 0 means no curve and is passed over, which lets the flow curves be left out. Otherwise the
  // curve must last until the earlier of the load's end and the termination time: one ending at
  // 2.0 is long enough for a load end of 1.5, even if the run goes on to 3.0.
  if (id == 0 || !(curve_end_(id) < std::min(end, rg(kTerminationTime)))) return;
  write_tattention_("Curve is being used beyond its last data point in *LOAD_SHEAR", 80);
  write_iattention_("  Curve ID = ", id, 13, 10);
  write_battention_();
  ig(kAttentionWritten) = 1;
}

void echo(int32_t i, const ShearCard& c, int32_t faces) {
  write_iinfo_(info_label("  DEFINITION"), i, kInfoLabelWidth, 1);
  if (c.id != 0)
    write_iinfo_(info_label("  COMMAND ID"), c.id, kInfoLabelWidth, 1);
  else
    write_cinfo_(info_label("  COMMAND ID"), "not defined", kInfoLabelWidth, 11);
  const std::string_view title = trim_right_blanks(command_text(kw, 80LL * (i - 1) + 1, 80));
  write_cinfo_(info_label("  TITLE"), title.empty() ? "not defined" : title, kInfoLabelWidth, 80);
  const char* label = c.type == kEntityFaceSet       ? "  Face set ID"
                      : c.type == kEntityGeometrySet ? "  Geometry set ID"
                      : c.type == kEntityGeometry    ? "  Geometry ID"
                                                     : nullptr;
  // A part, a part set or a logical expression has no label, so its ID is not echoed.
  if (label != nullptr) write_iinfo_(info_label(label), c.entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Number of faces"), faces, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Traction curve ID"), c.traction_id, kInfoLabelWidth, 1);
  const char* axes[3] = {"  x-velocity curve ID", "  y-velocity curve ID", "  z-velocity curve ID"};
  for (int d = 0; d < 3; ++d) write_iinfo_(info_label(axes[d]), c.flow_id[d], kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Start time"), c.start, kInfoLabelWidth);
  write_rinfo_(info_label("  End time"), c.end, kInfoLabelWidth);
  write_blank_();
}

void write_record(int32_t record, int32_t face, int32_t traction, const int32_t* flow,
                  const ShearCard& c) {
  const int64_t b = 10LL * (record - 1);
  // Same layout as a pressure record, with the kind in word 3 and the flow curves in words 5 to 7.
  // Word 8, the output record of a pressure load, stays 0. The scale is fixed at 1, as the command
  // has none, and start and end keep real words 2 and 3.
  const int32_t iw[10] = {face, traction, kFaceLoadShear, 0, flow[0], flow[1], flow[2], 0, 0, 0};
  const double rw[10] = {1.0, c.start, c.end, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int w = 0; w < 10; ++w) {
    db_at(slot::ip_load_iface, b + w + 1) = iw[w];
    db_at(slot::ip_load_rface, b + w + 1) = rw[w];
  }
}

}  // namespace

// Pass 1 counts the shear records into the caller's variable; pass 2 leaves that variable alone
// and writes the records. The reset stands before the early return, so without commands the count
// is 0 and not what the caller had in it.
void init_load_shear_(int32_t pass, int32_t& records) {
  const int32_t commands = command_count(kw);
  if (pass == 1) records = 0;
  if (commands < 1) return;
  if (pass == 2) {
    write_iinfo_("[ LOAD SHEAR ]", 0, 14, 0);
    write_blank_();
  }
  for (int32_t i = 1; i <= commands; ++i) {
    error_code_(kw, i, 0, 0);
    const int32_t line = load_card_line(kw, i);
    const ShearCard c = read_card(i);
    // Warnings belong to pass 1 alone, so they are not printed twice.
    if (pass == 1) {
      note_short_curve(c.traction_id, c.end);
      for (int32_t id : c.flow_id) note_short_curve(id, c.end);
    }
    const int32_t traction = curve_u2i_(c.traction_id, 0);
    // The traction curve is required: an ID with no internal curve, 0 included, is an error.
    if (traction == 0) error0_(kw, i, line, 3, kMsgInvalidCurveFunctionId, 1);
    int32_t flow[3] = {0, 0, 0};
    for (int d = 0; d < 3; ++d) {
      // A flow curve is optional. ID 0 leaves a 0 in the record, while a nonzero ID must be found;
      // the error names field 4, 5 or 6 for x, y or z.
      if (c.flow_id[d] == 0) continue;
      flow[d] = curve_u2i_(c.flow_id[d], 0);
      if (flow[d] == 0) error0_(kw, i, line, 4 + d, kMsgInvalidCurveFunctionId, 1);
    }
    // The selection is repeated in each pass, so mesh and sets must not change between them if the
    // count is to fit the records. An empty list is no error here: the command is echoed with 0
    // faces and adds nothing.
    const std::vector<int32_t> list = select_load_faces(kw, i, line, c.type, c.entity);
    if (pass == 2) echo(i, c, static_cast<int32_t>(list.size()));
    for (int32_t f : list) {
      if (pass == 1) {
        ++records;
        continue;
      }
      // Numbering goes on from the records already in the table. After 40 pressure records the
      // first shear record is 41 and starts at word 401.
      const int32_t record = ++ig(kFaceLoadCount);
      write_record(record, f, traction, flow, c);
    }
  }
}
