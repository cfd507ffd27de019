// Component command driver: hands every "COMPONENT_" command to the generator
// of its shape, in deck order, once in the counting pass and once in the
// generating pass, and the shared services of the generators.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "components.h"
#include "coordinate_systems.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_tables.h"
#include "text.h"
#include "util.h"

namespace components {

// Runs the component generators over the stored commands and gives them their card access,
// rounding, frames, echo lines and record writers. The driver loads each command into one reused
// buffer, wraps it in a Command and passes it with a single Pass to the generator of its type.
// That Pass carries offsets and counters from command to command, so each generator continues
// where the previous one ended. The counting pass returns totals without list access; the
// generating pass opens the keyword lists and appends to them. At the end the counters go back to
// the global table.
double Command::field(int card, int f) const {
  // Card 3 holds seven values, so card 4 starts at 24 and not 25. Both the start and f count from
  // 1, hence the -2: field(2, 4) is 9 + 4 - 2 = index 11, and field(11, 8) is index 86, the last
  // one.
  const int first = card == 1 ? 1 : card == 2 ? 9 : card == 3 ? 17 : 24 + 8 * (card - 4);
  return reals[static_cast<size_t>(first + f - 2)];
}

void Command::fail(int card, int f, int32_t message) const {
  error0_(code(), -1, card == 0 ? 0 : line(card), f, message, 1);
  stop_code_(1);
}
void Command::fail(int card, int f, int32_t message, int32_t value) const {
  error1_(code(), -1, card == 0 ? 0 : line(card), f, message, 1, value, 0, 0);
  stop_code_(1);
}

int64_t nearest64(double value) {
  // llround has no defined result for NaN, and clamp would let it through.
  if (std::isnan(value)) return 0;
  // Just below 2^63 (about 9.22e18), so the rounded value fits 64 bits.
  constexpr double limit = 9.0e18;
  return std::llround(std::clamp(value, -limit, limit));
}
int32_t nearest(double value) {
  // Clamped while still 64 bits wide; 3e9 becomes 2147483647 instead of wrapping.
  return static_cast<int32_t>(std::clamp<int64_t>(nearest64(value), INT32_MIN, INT32_MAX));
}
int32_t truncated(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(value), double{INT32_MIN}, double{INT32_MAX}));
}

void Pass::node(const double* x) {
  ++node_records;
  ++node_counter;
  // The record count places the node and the counter names it: with 100 records present, the new
  // one takes integer 100 and reals 500 to 504, counted from 0. The list spans are set only in the
  // generating pass, so callers must check generating() first.
  node_ids[static_cast<size_t>(node_records - 1)] = static_cast<int32_t>(node_counter);
  double* r = &node_reals[static_cast<size_t>(5 * (node_records - 1))];
  r[0] = x[0];
  r[1] = x[1];
  r[2] = x[2];
  r[3] = 0.0;
  r[4] = 0.0;
}

namespace {
void element(std::span<int32_t> list, int64_t& records, int64_t& counter, int32_t part,
             const std::array<int64_t, 8>& nodes) {
  // Each list has its own record count, but hexahedra and prisms share the ID counter. After ID
  // 500, a hexahedron gets 501 and a following prism 502.
  ++records;
  ++counter;
  int32_t* w = &list[static_cast<size_t>(10 * (records - 1))];
  w[0] = static_cast<int32_t>(counter);
  w[1] = part;
  for (int k = 0; k < 8; ++k) w[k + 2] = static_cast<int32_t>(nodes[static_cast<size_t>(k)]);
}
}  // namespace

void Pass::hexahedron(int32_t part, const std::array<int64_t, 8>& nodes) {
  element(hexahedra, hexahedron_records, element_counter, part, nodes);
}
void Pass::prism(int32_t part, const std::array<int64_t, 8>& nodes) {
  element(prisms, prism_records, element_counter, part, nodes);
}

void Frame::place(const double* p, double* out) const {
  // out must not overlap p, since all of p is read again for each component written.
  for (int a = 0; a < 3; ++a)
    out[a] = origin[static_cast<size_t>(a)] + p[0] * x[static_cast<size_t>(a)] +
             p[1] * y[static_cast<size_t>(a)] + p[2] * z[static_cast<size_t>(a)];
}

Frame command_frame(const Command& c, int32_t id, int card, int f) {
  Frame frame;
  // The default frame is the identity with global still true, which component_sphere_ tests before
  // applying the include transformation.
  if (id == 0) return frame;
  const int32_t s = csys_u2i_(id, c.code());
  const int32_t type = csys_type_(s);
  if (type == kCsysCylindrical || type == kCsysFunction) c.fail(card, f, kMsgInvalidCoordinateSystemType);
  // The internal index s counts from 1. Within a system's words, 1 to 3 are the origin, 4 to 12
  // the x, y and z axes in turn, and 13 is h.
  const int64_t at = int64_t{kCsysRealWords} * (s - 1);
  for (int a = 0; a < 3; ++a) {
    frame.origin[static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 1 + a);
    frame.x[static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 4 + a);
    frame.y[static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 7 + a);
    frame.z[static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 10 + a);
  }
  frame.h = db_at(slot::ip_csys_rdat, at + 13);
  frame.global = false;
  return frame;
}

int32_t part_index(int32_t id) {
  // No message is raised here for an unknown part; the caller has to test for 0, as read_sphere
  // does.
  return part_u2i_(id, 0);
}

void echo_title(const Command& c) {
  write_cinfo_(info_label("  TITLE"), c.title, kInfoLabelWidth, components::kTitleWidth);
}
void echo_int(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void echo_real(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
void echo_text(std::string_view label, std::string_view text, int32_t n) {
  write_cinfo_(info_label(label), text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(n))),
               kInfoLabelWidth, n);
}
void echo_point(std::string_view label, const double* x) {
  write_rlist_(info_label(label), std::span<const double>(x, 3), kInfoLabelWidth, 3);
}

namespace {

// Record lengths of the three target lists.
void fix_record_lengths() {
  // These lengths must match what Pass::node (1 integer, 5 reals) and element (10 integers) write
  // per record.
  keyword_record_length(kPoolI, kKeywordNode) = 1;
  keyword_record_length(kPoolR, kKeywordNode) = 5;
  keyword_record_length(kPoolI, kKeywordElementSolid) = 10;
  keyword_record_length(kPoolI, kKeywordElementLprism) = 10;
}

// Largest user ID of the "NODE" records (0 without nodes).
int64_t largest_node_id() {
  const int32_t n = keyword_command_count(kKeywordNode);
  if (n == 0) return 0;
  const DbView<int32_t> ids = db_view(db_sub(slot::ip_ikey, kKeywordNode));
  int32_t largest = 0;
  for (int32_t k = 0; k < n; ++k) largest = std::max(largest, ids[k]);
  return largest;
}

template <typename Slot>
auto whole(Slot s) {
  // The span owns nothing, so the list must not be reallocated while a Pass holds it.
  return db_view(s).span();
}

}  // namespace

}  // namespace components

void define_component_(int32_t pass, int64_t& new_nodes, int64_t& new_hexahedra,
                       int64_t& new_prisms) {
  using namespace components;
  fix_record_lengths();
  Pass p;
  p.pass = pass;
  // Offset and counter must start equal: component_sphere_ forms element corners from the offset,
  // while Pass::node takes IDs from the counter. Starting at the largest existing ID keeps new
  // nodes clear of old ones.
  p.node_offset = largest_node_id();
  p.node_counter = p.node_offset;
  p.element_counter = ig(kLargestElementId);
  p.node_records = keyword_command_count(kKeywordNode);
  p.hexahedron_records = keyword_command_count(kKeywordElementSolid);
  p.prism_records = keyword_command_count(kKeywordElementLprism);
  p.remesh_boxes = ig(kRemeshBoxCount);
  // In the counting pass the spans stay empty. In the generating pass the lists must already have
  // room for the new records behind the existing ones.
  if (pass == 2) {
    p.node_ids = whole(db_sub(slot::ip_ikey, kKeywordNode));
    p.node_reals = whole(db_sub(slot::ip_rkey, kKeywordNode));
    p.hexahedra = whole(db_sub(slot::ip_ikey, kKeywordElementSolid));
    p.prisms = whole(db_sub(slot::ip_ikey, kKeywordElementLprism));
    p.remesh_records = whole(slot::ip_remesh_box);
  }
  const int64_t element_start = p.element_counter;

  const int32_t commands = keyword_command_count(kKeywordComponent);
  const int64_t ints = keyword_record_length(kPoolI, kKeywordComponent);
  const int64_t reals = keyword_record_length(kPoolR, kKeywordComponent);
  const int64_t title_stride = kLongTitleWidth + keyword_record_length(kPoolC, kKeywordComponent);
  std::array<double, kRecordReals> record{};
  std::string title;
  for (int32_t k = 1; k <= commands; ++k) {
    ig(kMessageCommandIndex) = k;
    // Tested inside the loop so that a model without component commands prints no heading.
    if (pass == 1 && k == 1) {
      constexpr std::string_view heading = "[ COMPONENT DEFINITIONS ]";
      write_iinfo_(heading, 0, static_cast<int32_t>(heading.size()), 0);
      write_blank_();
    }
    Command c{record, {}};
    c.type = db_at(db_sub(slot::ip_ikey, kKeywordComponent), ints * (k - 1) + 1);
    c.transform = db_at(db_sub(slot::ip_ikey, kKeywordComponent), ints * (k - 1) + 2);
    // The buffer is shared by all commands; without clearing, fields beyond a shorter stored
    // record would keep the previous command's values.
    record.fill(0.0);
    for (int64_t w = 0; w < std::min<int64_t>(reals, kRecordReals); ++w)
      record[static_cast<size_t>(w)] = db_at(db_sub(slot::ip_rkey, kKeywordComponent), reals * (k - 1) + w + 1);
    title.assign(command_text(kKeywordComponent, title_stride * (k - 1) + 1, components::kTitleWidth));
    title.resize(components::kTitleWidth, ' ');
    // Decided before the placeholder goes in, because Command::line needs to know whether the deck
    // really had a title line.
    c.blank_title = trim_right_blanks(title).empty() ? 1 : 0;
    if (c.blank_title == 1) {
      title.assign("-no title-");
      title.resize(components::kTitleWidth, ' ');
    }
    // Set only once the text is final, as the view would dangle if a later assign or resize
    // reallocated the string.
    c.title = title;
    switch (c.type) {
      case kBox:
      case kBoxIrregular:
        component_box_(c, p);
        break;
      case kPipe:
        component_pipe_(c, p);
        break;
      case kBolt:
        component_bolt_(c, p);
        break;
      case kSphere:
        component_sphere_(c, p);
        break;
      case kCylinder:
        component_cylinder_(c, p);
        break;
      case kSpherePrepacked:
        component_sphere_prepacked_(c, p);
        break;
      default:
        // Other types are skipped.
        break;
    }
  }
  // The next call starts from the stored element ID, so a counting pass must leave it unchanged or
  // the generated IDs would begin too high. Node IDs need no such reset, since each call scans the
  // node records afresh.
  if (pass == 1) p.element_counter = element_start;
  // The counters are 64 bits wide and the table entries 32, so larger values stop at INT32_MAX;
  // the returned totals keep their full width.
  ig(kLargestNodeId) = static_cast<int32_t>(std::min<int64_t>(p.node_counter, INT32_MAX));
  ig(kLargestElementId) = static_cast<int32_t>(std::min<int64_t>(p.element_counter, INT32_MAX));
  ig(kRemeshBoxCount) = p.remesh_boxes;
  new_nodes = p.nodes;
  new_hexahedra = p.hexahedron_total;
  new_prisms = p.prism_total;
}
