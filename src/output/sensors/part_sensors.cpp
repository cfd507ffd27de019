// Part sensors ("OUTPUT_SENSOR_PART"): the volume-weighted mean stress and
// strain over the solid elements of one part, one row per sensor in
// "sensor_part.out"; and the rows of the air-blast sensors.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "loads/air_blast.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_tables.h"
#include "output/sensors/sensor_records.h"
#include "output_entry.h"
#include "output/histories/row_fields.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace {

// Lists the nodes and solid elements of each part sensor, averages stress and strain over those
// elements into one row per sensor, and evaluates and prints the air-blast sensors. Set-up walks
// the same loops in two passes: pass 1 checks the parts, opens the file and yields the totals, and
// pass 2 fills the lists, which must by then have room for those totals. The row writer finds a
// sensor's elements through the range that set-up leaves in its record. The air-blast functions
// use none of these lists; they read the general sensor records.
constexpr int32_t kw = kKeywordOutputSensorPart;
constexpr int kPartStream = 143;
constexpr int kAirBlastStream = 155;
constexpr int64_t kRecord = 100;
constexpr int kTableTitleWidth = 100;
// Indexed by element class 1 to 9; entry 0 only fills the place of a class that does not exist.
constexpr int32_t kCornerNodes[10] = {0, 4, 8, 4, 8, 4, 8, 6, 6, 6};

// Sensors and words both count from 1. Word 1 is the ID, 2 the part, 3 and 4 the first and last
// entry in the node list, 5 and 6 the same for the element list.
int32_t& record_word(int32_t s, int64_t w) {
  return db_at(slot::ip_sensor_part_idata, kRecord * (s - 1) + w);
}

std::string_view title_of(int32_t k) {
  // A 160-character title, then the command's text fields.
  const int64_t width = kLongTitleWidth + keyword_record_length(kPoolC, kw);
  return tables::title_text(kw, k, width).substr(0, kLongTitleWidth);
}

void open_part_file() {
  open_title_table_file_(kPartStream, file_name_slot(kSlotSensorPart));
}

void title_line(int32_t k, int32_t id) {
  std::array<char, kLongTitleWidth> title{}, adjusted{};
  int32_t non_blank = 0;
  set_title_(title_of(k), title, non_blank, kLongTitleWidth);
  title_adjust_(title, adjusted, id, kTableTitleWidth);
  fwrite_unit(kPartStream, "(a2,a100,i10)",
              {"#%", std::string_view(adjusted.data(), kTableTitleWidth), id});
}

// Nodes after the corners are not tested. A node number outside the mask counts as unmarked, so
// the element is left out instead of reading past the mask.
bool corners_marked(int32_t e, int32_t c, const std::vector<int32_t>& mask) {
  std::array<int32_t, 64> nodes{};
  element_nodes_(e, c, nodes);
  for (int32_t j = 0; j < kCornerNodes[c]; ++j) {
    const int32_t n = nodes[static_cast<size_t>(j)];
    if (n < 1 || static_cast<size_t>(n) > mask.size() || mask[n - 1] == 0) return false;
  }
  return true;
}

}  // namespace

// Both passes start their totals at 0 and take the same decisions, so the ranges written in pass 1
// are written again unchanged in pass 2. The two output arguments are set in both.
void init_output_sensor_part_(int32_t pass, int32_t& nodes, int32_t& elements) {
  const int32_t commands = ig(kPartSensorCount);
  const bool logs = ig(kLogFilesFlag) != 0;
  std::vector<int32_t> mask(static_cast<size_t>(std::max(ig(kNodeCount), 0)), 0);
  if (pass == 1 && logs) open_part_file();
  int32_t node_total = 0, element_total = 0;
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t id = tables::int_word(kw, k, 1), part = tables::int_word(kw, k, 2);
    // An unknown part would give a sensor of zeros: stop instead.
    if (pass == 1 && (ig(kPartCount) <= 0 || part_u2i_(part, 0) == 0))
      error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, part, 0, 0);
    // The mask is shared by all commands, so the marks of the previous part must go first.
    std::fill(mask.begin(), mask.end(), 0);
    mark_nodes_in_part_(part, mask);
    record_word(k, 1) = id;
    record_word(k, 2) = part;
    // Ranges follow one another: with 8 elements in the first part and 5 in the second, words 5
    // and 6 hold 1 and 8, then 9 and 13. A part without elements gets a last entry one below its
    // first, which makes the averaging loop run zero times.
    record_word(k, 3) = node_total + 1;
    record_word(k, 5) = element_total + 1;
    if (pass == 1 && logs) title_line(k, id);
    for (size_t n = 0; n < mask.size(); ++n) {
      if (mask[n] == 0) continue;
      ++node_total;
      if (pass == 2) db_at(slot::ip_sensor_part_nlist, node_total) = static_cast<int32_t>(n + 1);
    }
    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      const int32_t count = solid_element_count(c);
      for (int32_t e = 1; e <= count; ++e) {
        if (!corners_marked(e, c, mask)) continue;
        ++element_total;
        if (pass == 2) {
          // Each element takes two consecutive words, number then class, so entry j sits at 2j - 1
          // and 2j.
          db_at(slot::ip_sensor_part_elist, 2LL * element_total - 1) = e;
          db_at(slot::ip_sensor_part_elist, 2LL * element_total) = c;
        }
      }
    }
    record_word(k, 4) = node_total;
    record_word(k, 6) = element_total;
    if (pass == 2) {
      write_iinfo_(info_label("  SENSOR ID"), id, kInfoLabelWidth, 1);
      const std::string_view title = trim_blanks(title_of(k));
      write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth,
                   static_cast<int32_t>(title.size()));
      write_iinfo_(info_label("  Part ID"), part, kInfoLabelWidth, 1);
      write_blank_();
    }
  }
  nodes = node_total;
  elements = element_total;
}

// The volume-weighted means of stress and strain over the listed elements of
// sensor s: XX, YY, ZZ, XY, YZ, ZX of each.
std::array<double, 12> part_sensor_means(int32_t s) {
  std::array<double, 12> sum{};
  double volume = 0.0;
  for (int32_t j = record_word(s, 5); j <= record_word(s, 6); ++j) {
    const int32_t e = db_at(slot::ip_sensor_part_elist, 2LL * j - 1);
    const int32_t c = db_at(slot::ip_sensor_part_elist, 2LL * j);
    for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
      // Each integration point weighs by its own volume: volumes 1 and 3 with stresses 10 and 20
      // give (10 + 60) / 4 = 17.5.
      const double v = ip_volume_(e, c, p);
      std::array<double, 6> sig{}, eps{};
      get_stress_tensor_global_(e, c, p, sig);
      get_strain_tensor_global_(e, c, p, eps);
      for (int i = 0; i < 6; ++i) sum[i] += v * sig[i], sum[6 + i] += v * eps[i];
      volume += v;
    }
  }
  // Avoids a division by zero: a sensor without elements has zero sums and so reports zeros. The
  // negated test also catches a volume that is not a number.
  if (!(volume >= 1e-20)) volume = 1e-20;
  for (double& x : sum) x /= volume;
  return sum;
}

void write_output_sensor_part_() {
  if (ig(kLogFilesFlag) == 0 || !unit_is_open(kPartStream)) return;
  const double t = rg(kCurrentTime);
  std::string row;
  for (int32_t s = 1; s <= ig(kPartSensorCount); ++s) {
    row.clear();
    append_e_field(row, t, 13, 6);
    row += fort_i(record_word(s, 1), 10);
    for (double x : part_sensor_means(s)) append_e_field(row, x, 13, 5);
    unit_write_line(kPartStream, row);
  }
}

double air_blast_sensor_pressure_(int32_t s, double time) {
  const double* r = sensors::real_record(s);
  const BlastUnits units = blast_model_units();
  double p = 0.0;
  for (int a = 1; a <= 12; ++a) {
    // Twelve contributions are summed, their data lying in blocks of twelve words. One of zero
    // weight adds nothing and skips the pressure call.
    const double weight = r[62 + a];
    if (weight == 0.0) continue;
    // The call needs this variable, but its value is not used here.
    double decay = 0.0;
    p += weight *
         air_blast_pressure_(r[74 + a], r[86 + a], r[50 + a], decay, 1.570796327, 0, time, units);
  }
  return p;
}

void write_output_sensor_air_() {
  using namespace sensors;
  if (ig(kLogFilesFlag) == 0 || ig(kSensorCount) <= 0 || !unit_is_open(kAirBlastStream)) return;
  const bool due = ascii_row_due_();
  if (!due) return;
  const double t = rg(kCurrentTime);
  std::string row;
  for (int32_t s = 1; s <= ig(kSensorCount); ++s) {
    // The sensor records hold several kinds; the others have no row in this file.
    if (int_word(s, kKind) != kKindAirBlast) continue;
    row.clear();
    append_e_field(row, t, 13, 6);
    row += fort_i(int_word(s, kId), 10);
    for (int i = 0; i < 3; ++i) append_e_field(row, real_word(s, 1 + i), 13, 5);
    append_e_field(row, air_blast_sensor_pressure_(s, t), 13, 5);
    unit_write_line(kAirBlastStream, row);
  }
}
