// User output collections ("OUTPUT_USER_COLLECTION"): one function evaluated
// at the nodes, elements or parts of an entity, written as a table file per
// output or as one history file with a column per data point.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_setup_services.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "output/histories/user_outputs.h"
#include "output_entry.h"
#include "row_fields.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace {

constexpr int32_t kw = kKeywordOutputUserCollection;
constexpr int64_t kRecord = 100;
// output_user_open_and_append_ cuts its collection names at the same 160 characters, so the two
// widths have to be changed together.
constexpr int64_t kNameWidth = 160;
constexpr int64_t kTitleWidth = 80;
constexpr int kFirstStream = 400;
// Leading nodes that corners_marked tests, indexed by element class. Classes count from 1, so the
// entry at index 0 is only a filler.
constexpr int32_t kCornerNodes[10] = {0, 4, 8, 4, 8, 4, 8, 6, 6, 6};
// Other values are accepted by the code below but yield an empty list of points.
constexpr int32_t kPointNodes = 0, kPointElements = 4, kPointParts = 6;
// Expression registers set per data point.
constexpr int kVarNormalVelocity = 158;
// First of three consecutive registers, 176 to 178, one per coordinate.
constexpr int kVarInitialX = 176;
constexpr int kVarEnergyDensity = 190;
constexpr int kVarStress = 191;  // 191..196: xx, yy, zz, xy, yz, zx

// Word w of command k, both counted from 1, so word 1 of command 2 is at index 101. Words in use:
// 1 ID, 2 timing, 3 layout, 4 point type, 5 internal function index, 6 extensive flag, 7 and 8
// first and last position in the shared point list, 9 number of outputs so far.
int32_t& word(int32_t k, int64_t w) {
  return db_at(slot::ip_output_uc_idata, kRecord * (k - 1) + w);
}

std::string_view title_of(int32_t k) {
  // The title is the command's first card.
  const int64_t width = std::max(keyword_record_length(kPoolC, kw), kTitleWidth);
  return tables::title_text(kw, k, width).substr(0, kTitleWidth);
}

// Collections take the streams after those of the user outputs: with 3 user outputs, collection 1
// gets 404. The user output count must therefore be set before a stream is opened here and must
// not change afterwards.
int stream_of(int32_t k) {
  return kFirstStream + ig(kUserOutputCount) + k;
}

// The name is stored with blank padding to the full 160 characters and no terminator, so it has to
// be trimmed before a suffix is added.
std::string name_of(int32_t k) {
  const std::string_view stored(&db_at(slot::ip_output_uc_cdata, kNameWidth * (k - 1) + 1),
                                kNameWidth);
  return std::string(trim_blanks(stored));
}

// Reports no status to the caller: a failed open prints the file name, raises the error and ends
// in stop_code_.
void open_or_stop(int stream, const std::string& name) {
  if (unit_open(stream, name, UnitMode::kWrite)) return;
  list_write(kUnitScreen, "ASCII result file:", name);
  error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  stop_code_(1);
}

// An element counts as inside only if every corner node is marked; one corner outside is enough to
// drop it. Nodes after the corners, on classes that have more, are not tested.
bool corners_marked(int32_t e, int32_t c, std::span<const int32_t> mask) {
  std::array<int32_t, 64> nodes{};
  element_nodes_(e, c, nodes);
  for (int32_t j = 0; j < kCornerNodes[c]; ++j) {
    const int32_t n = nodes[static_cast<size_t>(j)];
    // A node number outside the mask counts as unmarked, and the range tests must stay ahead of
    // the array access.
    if (n < 1 || static_cast<size_t>(n) > mask.size() || mask[n - 1] == 0) return false;
  }
  return true;
}

// The data points of command k: internal node indices, user element IDs or
// user part IDs.
std::vector<int32_t> data_points(int32_t k, int32_t type, int32_t id, int32_t point_type) {
  std::vector<int32_t> points;
  if (point_type == kPointParts) {
    // The entity type says whether the ID names a part, a part set or all parts.
    int32_t count = 0;
    mark_parts_in_entity_(points, count, type, id, kw);
    // The list is cut to the number of parts reported, and a negative count is treated as none.
    points.resize(static_cast<size_t>(std::max(count, 0)));
    return points;
  }
  if (point_type != kPointNodes && point_type != kPointElements) return points;
  std::vector<int32_t> mask(static_cast<size_t>(std::max(ig(kNodeCount), 0)), 0);
  int32_t t = type, i = id;
  mark_nodes_in_entity_(mask, t, i, kw);
  (void)k;
  if (point_type == kPointNodes) {
    // Nodes come out in ascending internal index, each once, since the mask holds one flag per
    // node.
    for (size_t n = 0; n < mask.size(); ++n)
      if (mask[n] != 0) points.push_back(static_cast<int32_t>(n + 1));
    return points;
  }
  // Ordered by class and then by element. User IDs are stored here, which is why element_value has
  // to translate them back, while nodes stay internal until they are printed.
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e)
      if (corners_marked(e, c, mask)) points.push_back(element_i2u_(e, c));
  return points;
}

// Names the columns of the history file in the order of the point list.
// write_output_user_collection_ walks the same list for each row, so the two orders must stay
// equal.
void write_history_header(int32_t k, int32_t point_type, std::span<const int32_t> points) {
  const int stream = stream_of(k);
  unit_write_line(stream, "#.t");
  const char* kind = point_type == kPointNodes      ? "#!node "
                     : point_type == kPointElements ? "#!element "
                                                    : "#!part ";
  for (int32_t p : points) {
    const int32_t shown = point_type == kPointNodes ? node_i2u_(p) : p;
    std::string line = kind + std::string(trim_blanks(fort_i(shown, 8)));
    // The longest prefix has 10 characters and the number at most 8, so 18 fit and the resize only
    // pads.
    line.resize(20, ' ');
    unit_write_line(stream, line);
  }
}

// Takes the ID and the point range from the command record, so words 1, 7 and 8 must be filled
// before the call.
void echo(int32_t k, int32_t type, int32_t id, int32_t point_type, int32_t function_id,
          int32_t extensive) {
  write_iinfo_(info_label("  COMMAND ID"), word(k, 1), kInfoLabelWidth, 1);
  const std::string_view title = trim_blanks(title_of(k));
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_entity_type_info_(type);
  // An entity ID of -100 is listed as 0.
  write_iinfo_(info_label("  Entity ID"), id == -100 ? 0 : id, kInfoLabelWidth, 1);
  if (point_type == kPointNodes || point_type == kPointElements) {
    const std::string_view shown = point_type == kPointNodes ? "Nodes" : "Elements";
    write_cinfo_(info_label("  Data point type"), shown, kInfoLabelWidth,
                 static_cast<int32_t>(shown.size()));
  }
  // Both ends are included. A command without points has its last position one below the first,
  // which gives 0 here.
  write_iinfo_(info_label("  Number of data points"), word(k, 8) - word(k, 7) + 1, kInfoLabelWidth,
               1);
  write_iinfo_(info_label("  Function ID"), function_id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Extensive flag"), extensive, kInfoLabelWidth, 1);
  write_blank_();
}

// Sets the registers the function may refer to and then evaluates it, so the assignments must
// precede load_curve_. Takes an internal node index.
double node_value(int32_t n, int32_t function, double t) {
  const double* x = node_coord_ptr(n);
  const double* x0 = node_ini_coord_ptr(n);
  const double* v = node_velo_ptr(n);
  double normal[3] = {};
  // Normals are read only if the array reaches this node's three components; otherwise they stay
  // zero, and so does the normal velocity. Node 1 uses positions 1 to 3, node 2 uses 4 to 6.
  if (db_capacity(kPoolR, slot::ip_node_norm) >= 3LL * n)
    for (int i = 0; i < 3; ++i) normal[i] = db_at(slot::ip_node_norm, 3LL * n - 2 + i);
  for (int i = 0; i < 3; ++i) {
    expression_variable(kVarX + i) = x[i];
    expression_variable(kVarVx + i) = v[i];
    expression_variable(kVarXnorm + i) = normal[i];
    expression_variable(kVarInitialX + i) = x0[i];
  }
  // Dot product of velocity and nodal normal: velocity (2, 1, 0) with normal (0, 1, 0) gives 1.
  expression_variable(kVarNormalVelocity) = v[0] * normal[0] + v[1] * normal[1] + v[2] * normal[2];
  double value = 0.0;
  load_curve_(function, t, value);
  return value;
}

// Evaluates the function at each integration point and combines the results by volume. Velocity
// and initial position are averages over the element's nodes and so are equal at all its points;
// energy density and stress differ from point to point.
double element_value(int32_t id, int32_t function, bool extensive, double t) {
  int32_t e = 0, c = 0;
  element_u2i_(id, e, c);
  // An ID that leads to no element, or to one outside the solid classes, gives the value 0 and no
  // error.
  if (e == 0 || !is_solid_class(c)) return 0.0;
  std::array<int32_t, 64> nodes{};
  const int32_t count = element_nodes_(e, c, nodes);
  double v[3] = {}, centre[3] = {};
  for (int32_t j = 0; j < count; ++j)
    for (int i = 0; i < 3; ++i) {
      v[i] += node_velo_ptr(nodes[j])[i] / count;
      centre[i] += node_ini_coord_ptr(nodes[j])[i] / count;
    }
  std::array<float, 64> energy{};
  get_element_internal_energy_(e, c, energy);
  double weighted = 0.0, volume = 0.0;
  for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
    const double vp = ip_volume_(e, c, p);
    expression_variable(kVarElement) = e;
    expression_variable(kVarElement + 1) = c;
    expression_variable(kVarElement + 2) = p;
    for (int i = 0; i < 3; ++i) {
      expression_variable(kVarVx + i) = v[i];
      expression_variable(kVarInitialX + i) = centre[i];
    }
    // The energy array holds one amount per integration point, counted from 0 while p counts from
    // 1. Dividing by the point's volume makes it a density; a point without positive volume gets
    // 0.
    expression_variable(kVarEnergyDensity) =
        vp > 0.0 ? energy[static_cast<size_t>(p - 1)] / vp : 0.0;
    std::array<double, 6> s{};
    get_stress_tensor_global_(e, c, p, s);
    for (int i = 0; i < 6; ++i) expression_variable(kVarStress + i) = s[i];
    double f = 0.0;
    load_curve_(function, t, f);
    weighted += f * vp;
    volume += vp;
  }
  // Clears the element register so that a later evaluation does not still find this element in it.
  expression_variable(kVarElement) = 0.0;
  // Extensive returns the sum of value times volume, otherwise the volume average. Values 2 and 4
  // on volumes 1 and 3 give 14 or 3.5. With zero total volume the plain sum is returned, which
  // avoids the division.
  return extensive || volume == 0.0 ? weighted : weighted / volume;
}

// Timing 0 follows the result interval, 1 the ASCII interval and any other value the dump
// interval. It only compares the accumulators and does not reset them.
bool output_due(int32_t timing) {
  if (timing == 0) return rg(kResultAccumulator) >= rg(kResultInterval);
  if (timing == 1) return rg(kAsciiAccumulator) >= rg(kAsciiInterval);
  // Dump timing also fires on termination or on a dump request, before the interval is full.
  return rg(kDumpAccumulator) >= rg(kDumpInterval) || ig(kTerminateFlag) == 1 ||
         ig(kDumpRequest) == 1;
}

// Opens, writes and closes one file per output. With the stored name "Load_7" the third output
// goes to "Load_7_0003.txt". The values must already be in the value array.
void write_table(int32_t k, int32_t point_type, double t) {
  const int stream = stream_of(k);
  char counter[8];
  std::snprintf(counter, sizeof counter, "%04d", word(k, 9));
  open_or_stop(stream, name_of(k) + "_" + counter + ".txt");
  unit_write_line(stream, "#");
  unit_write_line(stream, "# Time = " + fort_e(t, 13, 6));
  unit_write_line(stream, "#");
  if (point_type == kPointNodes) unit_write_line(stream, "#  Node ID        Value");
  if (point_type == kPointElements) unit_write_line(stream, "# Element ID        Value");
  const bool known =
      point_type == kPointNodes || point_type == kPointElements || point_type == kPointParts;
  for (int32_t j = word(k, 7); known && j <= word(k, 8); ++j) {
    const int32_t p = db_at(slot::ip_output_uc_list, j);
    const int32_t shown = point_type == kPointNodes ? node_i2u_(p) : p;
    // The ID widths match the headings: "# Element ID" has 12 characters and "#  Node ID" has 10.
    std::string line = fort_i(shown, point_type == kPointElements ? 12 : 10);
    append_e_field(line, db_at(slot::ip_output_uc_val, j), 13, 5);
    unit_write_line(stream, line);
  }
  unit_close(stream);
}

}  // namespace

// Runs twice over the commands. Pass 1 fills the records and counts the points into length; pass 2
// repeats the count and also stores the list, opens the histories and echoes the input. The record
// array is needed in both passes, and the point list must hold length entries before pass 2.
void init_output_user_collection_(int32_t pass, int32_t& length) {
  const int32_t commands = ig(kUserCollectionCount);
  if (pass == 1) {
    write_iinfo_("[ OUTPUT USER COLLECTION ]", 0, 26, 0);
    write_blank_();
  }
  const std::string folder = output_folder_prefix();
  int32_t c = 0;
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t id = tables::int_word(kw, k, 1), timing = tables::int_word(kw, k, 2);
    const int32_t layout = tables::int_word(kw, k, 3), type = tables::int_word(kw, k, 4);
    const int32_t entity = tables::int_word(kw, k, 5), point_type = tables::int_word(kw, k, 6);
    const int32_t function_id = tables::int_word(kw, k, 7);
    const int32_t extensive = tables::int_word(kw, k, 8);
    const std::string_view title = title_of(k);
    const bool titled = !trim_blanks(title).empty();
    // IDs of zero or below are not looked up and lead to the same error as an unknown ID.
    const int32_t function = function_id > 0 ? load_curve_u2i_(function_id) : 0;
    if (function == 0)
      error1_(kw, k, titled ? 3 : 2, 4, kMsgInvalidFunctionId, 1, function_id, 0, 0);
    // The first position is taken before the points are counted. c runs on across commands, so 3
    // points and then 2 give the ranges 1 to 3 and 4 to 5.
    word(k, 1) = id, word(k, 2) = timing, word(k, 3) = layout, word(k, 4) = point_type;
    word(k, 5) = function, word(k, 6) = extensive, word(k, 7) = c + 1;
    const std::vector<int32_t> points = data_points(k, type, entity, point_type);
    for (int32_t p : points) {
      ++c;
      if (pass == 2) db_at(slot::ip_output_uc_list, c) = p;
    }
    // Without points this stays one below word 7, so loops from word 7 to word 8 do nothing.
    word(k, 8) = c;
    if (pass != 2) continue;
    std::string name = user_collection_base_name(folder, title, id);
    // Only a history has its final name now, and its stream stays open for the whole run. Table
    // names keep the bare base, because write_table appends the counter and ".txt" each time.
    if (layout == 1) {
      name += ".out";
      open_or_stop(stream_of(k), name);
      write_history_header(k, point_type, points);
    }
    for (int64_t j = 0; j < kNameWidth; ++j)
      db_at(slot::ip_output_uc_cdata, kNameWidth * (k - 1) + j + 1) =
          j < static_cast<int64_t>(name.size()) ? name[static_cast<size_t>(j)] : ' ';
    echo(k, type, entity, point_type, function_id, extensive);
  }
  length = c;
}

// Evaluates all points of a due command into the value array first and then writes them in the
// chosen layout, so both layouts share one evaluation.
void write_output_user_collection_() {
  const int32_t commands = ig(kUserCollectionCount);
  const double t = rg(kCurrentTime);
  for (int32_t k = 1; k <= commands; ++k) {
    if (!output_due(word(k, 2))) continue;
    // Raised before the table is written, so the file name carries the number of the current
    // output.
    ++word(k, 9);
    const int32_t point_type = word(k, 4), function = word(k, 5);
    for (int32_t j = word(k, 7); j <= word(k, 8); ++j) {
      const int32_t p = db_at(slot::ip_output_uc_list, j);
      double value = 0.0;
      if (point_type == kPointNodes) {
        value = node_value(p, function, t);
      } else if (point_type == kPointElements) {
        value = element_value(p, function, word(k, 6) != 0, t);
      } else if (point_type == kPointParts) {
        load_curve_(function, t, value);
      }
      db_at(slot::ip_output_uc_val, j) = value;
    }
    const int32_t layout = word(k, 3);
    if (layout == 0) write_table(k, point_type, t);
    // A row is the time followed by one value per point in list order. It is skipped when the
    // history stream is not open.
    if (layout == 1 && unit_is_open(stream_of(k))) {
      std::string row;
      append_e_field(row, t, 13, 6);
      for (int32_t j = word(k, 7); j <= word(k, 8); ++j)
        append_e_field(row, db_at(slot::ip_output_uc_val, j), 13, 5);
      unit_write_line(stream_of(k), row);
    }
  }
}

// Lets output_user_open_and_append_ tell which collections keep a history file; the command
// records must be in place by then.
int32_t user_collection_layout_(int32_t k) {
  return word(k, 3);
}
