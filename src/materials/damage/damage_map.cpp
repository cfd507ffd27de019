// Damage maps: "INITIAL_DAMAGE_MAP" puts the damage of a 3-D map on a box
// onto the elements of a part or part set at a chosen time (a value of -1
// removes the element) and gives the nodes near the box centre a velocity
// impulse; "OUTPUT_DAMAGE_MAP" samples the damage of a part on a grid of
// cells at the end of the run and writes it as a "*MAP" keyword file that a
// later run can read back.
#include "materials/damage/damage_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "class_arrays.h"
#include "coordinate_systems.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_memory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "text.h"
#include "units.h"

namespace {

// Records are fixed blocks addressed with 1-based commands and words: word w of command c sits at
// 100 * (c - 1) + w, so word 5 of command 2 is at 105. The accessors below depend on this spacing.
constexpr int64_t kRecordWords = 100;
constexpr int64_t kCommandTitleWidth = 160;
// Stored as the activation time of a command that has been applied, so that the comparison with
// the current time in runtime_damage_map_ no longer selects it.
constexpr double kNever = 1e20;

// 1 when command c of keyword kw has a non-blank title (it counts as a card).
int32_t title_lines(int32_t kw, int32_t c) {
  // The callers add this to 2 to get the card number shown in an error message: the data card is
  // card 3 when a title is given and card 2 when it is blank.
  return trim_blanks(command_text(kw, kCommandTitleWidth * (c - 1) + 1, kCommandTitleWidth)).empty()
             ? 0
             : 1;
}
std::string_view title_of(int32_t kw, int32_t c) {
  return command_text(kw, kCommandTitleWidth * (c - 1) + 1, kCommandTitleWidth);
}

// act changes damage on the host, so with stresses on the GPU runtime_damage_map_1_ calls this
// with false before it and with true after it. The history array of a class moves as a whole, and
// classes without elements are passed over.
void copy_histories(bool to_device) {
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    if (solid_element_count(cls) < 1) continue;
    double* history = db_view(class_arrays(cls).history).data();
    if (to_device)
      gpu_set_memory_double_(cls, kGpuArrayHistory, history);
    else
      gpu_get_memory_double_(cls, kGpuArrayHistory, history);
  }
}

// ---- INITIAL_DAMAGE_MAP -------------------------------------------------------------

constexpr int32_t kMapIn = kKeywordInitialDamageMap;

// Integer words: 1 command ID, 2 entity type, 3 entity ID, 4 map ID, 5 coordinate system ID. These
// stay user IDs and are translated where they are used.
int32_t& in_word(int32_t c, int64_t w) {
  return db_at(slot::ip_inidmap_idata, kRecordWords * (c - 1) + w);
}
// Real words: 1 activation time, 2 to 4 impulse, 5 damage scale, 6 to 8 first box corner, 9 to 11
// second corner. The corners are kept in the order given, not sorted.
double& in_real(int32_t c, int64_t w) {
  return db_at(slot::ip_inidmap_rdata, kRecordWords * (c - 1) + w);
}

// True when a map with the ID exists (the lookup leaves its result alone
// otherwise).
bool map_exists(int32_t id) {
  // NaN marks "not written". Starting from 0 would not do, because a map may hold 0 and could then
  // not be told from a missing one.
  const double quiet = std::numeric_limits<double>::quiet_NaN();
  // A query is the map ID followed by three coordinates scaled to the box, so this asks for the
  // value at the middle of the map.
  std::array<double, 4> query{static_cast<double>(id), 0.5, 0.5, 0.5};
  std::array<double, 1> value{quiet};
  get_map_value_(query, value, 0);
  return !std::isnan(value[0]);
}

// The set-up checks of a command: an entity that can select no element, a
// part or part set that does not exist, a coordinate system or a map that
// does not exist would leave the command without effect; they stop the run.
void check_map_command(int32_t c) {
  const int32_t card = 2 + title_lines(kMapIn, c);
  const int32_t type = in_word(c, 2), id = in_word(c, 3);
  if (type != kEntityPart && type != kEntityPartSet)
    error1_(kMapIn, c, card, 1, kMsgInvalidEntityType, 1, type, 0, 0);
  if (type == kEntityPart && part_u2i_(id, 0) == 0)
    error1_(kMapIn, c, card, 2, kMsgInvalidPartId, 1, id, 0, 0);
  if (type == kEntityPartSet) {
    std::vector<int32_t> list;
    int32_t count = 0, set = id;
    // The set number is passed in a copy because the call reports a missing set by changing it to
    // -1; the message below still needs the original id.
    mark_parts_in_set_(list, count, set, 0);
    if (set == -1) error1_(kMapIn, c, card, 2, kMsgPartSetMissing, 1, id, 0, 0);
  }
  if (!map_exists(in_word(c, 4)))
    error1_(kMapIn, c, card, 3, kMsgInvalidValue, 1, in_word(c, 4), 0, 0);
  // ID 0 stands for the global system and is not looked up.
  if (in_word(c, 5) != 0 && csys_u2i_(in_word(c, 5), 0) == 0)
    error1_(kMapIn, c, card, 4, kMsgInvalidCoordinateSystemId, 1, in_word(c, 5), 0, 0);
}

void echo_map_command(int32_t c) {
  if (c == 1) {
    write_iinfo_("[ DAMAGE MAPPING ]", 0, 18, 0);
    write_blank_();
  }
  const auto iline = [](std::string_view label, int32_t value) {
    write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
  };
  const auto rline = [](std::string_view label, double value) {
    write_rinfo_(info_label(label), value, kInfoLabelWidth);
  };
  const auto vline = [c](std::string_view label, int64_t first) {
    const std::array<double, 3> v{in_real(c, first), in_real(c, first + 1), in_real(c, first + 2)};
    write_rlist_(info_label(label), v, kInfoLabelWidth, 3);
  };
  const std::string_view title = title_of(kMapIn, c);
  iline("  COMMAND ID", in_word(c, 1));
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_entity_type_info_(in_word(c, 2));
  iline("  Entity ID", in_word(c, 3));
  iline("  Map ID", in_word(c, 4));
  iline("  Coordinate system ID", in_word(c, 5));
  rline("  Mapping activation time", in_real(c, 1));
  vline("  Impulse vector", 2);
  rline("  Damage scale factor", in_real(c, 5));
  vline("  (x0,y0,z0)", 6);
  vline("  (x1,y1,z1)", 9);
  write_blank_();
}

// Internal part indices selected by the command.
std::vector<char> selected_parts(int32_t c) {
  // One flag per internal part number, which starts at 1, so entry 0 stays unused. A part listed
  // twice in a set just sets its flag again.
  std::vector<char> parts(static_cast<size_t>(ig(kPartCount)) + 1, 0);
  const int32_t type = in_word(c, 2);
  int32_t id = in_word(c, 3);
  if (type == kEntityPart) {
    const int32_t p = part_u2i_(id, 0);
    if (p > 0) parts[static_cast<size_t>(p)] = 1;
  } else if (type == kEntityPartSet) {
    std::vector<int32_t> list;
    int32_t count = 0;
    error_code_(kMapIn, c, -1, -1);
    mark_parts_in_set_(list, count, id, kMapIn);
    for (int32_t k = 0; k < count; ++k) {
      // The set lists user IDs, while elements carry internal part numbers; an ID that translates
      // to 0 is dropped.
      const int32_t p = part_u2i_(list[static_cast<size_t>(k)], 0);
      if (p > 0) parts[static_cast<size_t>(p)] = 1;
    }
  }
  return parts;
}

// Walks the solid elements of the selected parts once, marking their nodes and applying the map
// value found at each element centre, then hands the marked nodes to damage_map_impulse_. It works
// on host data, so the caller must have brought the histories up to date.
void act(int32_t c) {
  DamageMapFrame frame;
  if (in_word(c, 5) != 0) {
    int32_t type = 0;
    std::array<double, 3> velocity{};
    get_csys_data_(in_word(c, 5), 1, kMapIn, type, frame.origin, frame.axes[0], frame.axes[1],
                   frame.axes[2], velocity);
  }
  const std::array<double, 3> lower{in_real(c, 6), in_real(c, 7), in_real(c, 8)};
  const std::array<double, 3> upper{in_real(c, 9), in_real(c, 10), in_real(c, 11)};
  const double scale = in_real(c, 5);
  const std::vector<char> parts = selected_parts(c);
  // A flag per node rather than a list, so that a node shared by several elements enters the mass
  // sum and receives the impulse once.
  std::vector<char> marked(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const ClassArrays& a = class_arrays(cls);
    for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
      if (db_at(a.fail, e) == 1) continue;
      const int32_t part = db_at(a.pid, e);
      if (part < 1 || parts[static_cast<size_t>(part)] == 0) continue;
      const int32_t n = element_nodes_(e, cls, nodes);
      // Nodes are marked before the box test and before any erosion. Elements with centres outside
      // the box therefore still contribute nodes, and so do elements removed below; the distance
      // weight decides later which nodes move.
      for (int32_t j = 0; j < n; ++j)
        if (nodes[static_cast<size_t>(j)] > 0) marked[static_cast<size_t>(nodes[j])] = 1;
      std::array<double, 3> centre{};
      element_center_(e, cls, centre);
      const std::array<double, 3> local = frame.local(centre.data());
      std::array<double, 4> query{static_cast<double>(in_word(c, 4)), 0.0, 0.0, 0.0};
      bool inside = true;
      for (int32_t i = 0; i < 3; ++i) {
        // Position across the box, 0 at the first corner and 1 at the second: with corners 0 and
        // 10, a centre at 2.5 gives 0.25. With the corners swapped it gives 0.75, still inside,
        // but the map is read in reverse. A side of zero length gives infinity or NaN, which fails
        // the test below, so no element is taken.
        const double s = (local[i] - lower[i]) / (upper[i] - lower[i]);
        inside = inside && s >= 0.0 && s <= 1.0;
        query[static_cast<size_t>(i + 1)] = s;
      }
      if (!inside) continue;
      // Starts at 0 so that a lookup that writes nothing leaves the element unchanged.
      std::array<double, 1> value{0.0};
      get_map_value_(query, value, 0);
      // The comparison is exact and comes before scaling, so the scale factor has no influence on
      // removal. Other negative values, and 0, leave the element as it is.
      if (value[0] == -1.0) {
        erode_element_(e, cls, kErosionProgrammedDeactivation);
      } else if (value[0] > 0.0) {
        // The whole element gets the value found at its centre: a map value of 0.4 with scale 0.5
        // adds a level of 0.2 at each integration point.
        for (int32_t p = 1; p <= kClassPoints[cls]; ++p)
          add_damage_level_(e, cls, p, value[0] * scale, 0);
      }
    }
  }
  const std::array<double, 3> impulse{in_real(c, 2), in_real(c, 3), in_real(c, 4)};
  // Runs after the element loop because the weights are normalised with the mass of the complete
  // set of marked nodes.
  damage_map_impulse_(frame, lower, upper, impulse, marked);
}

// ---- OUTPUT_DAMAGE_MAP --------------------------------------------------------------

constexpr int32_t kMapOut = kKeywordOutputDamageMap;

// Integer words: 1 command ID, 2 part, 3 to 5 cell counts, 6 coordinate system. Unlike the input
// command, words 2 and 6 hold internal numbers.
int32_t& out_word(int32_t c, int64_t w) {
  return db_at(slot::ip_outdmap_idata, kRecordWords * (c - 1) + w);
}
// Real words: 1 to 3 the lower corner, 4 to 6 the upper corner, sorted per axis by
// init_output_damage_map_.
double& out_real(int32_t c, int64_t w) {
  return db_at(slot::ip_outdmap_rdata, kRecordWords * (c - 1) + w);
}

// The part and coordinate system IDs come in as arguments because the record holds their internal
// numbers, which mean nothing to the user.
void echo_output_command(int32_t c, int32_t part_id, int32_t csys_id) {
  if (c == 1) {
    write_iinfo_("[ OUTPUT DAMAGE MAPS ]", 0, 22, 0);
    write_blank_();
  }
  const auto iline = [](std::string_view label, int32_t value) {
    write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
  };
  const std::string_view title = title_of(kMapOut, c);
  iline("  COMMAND ID", out_word(c, 1));
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  iline("  Part ID", part_id);
  iline("  nx", out_word(c, 3));
  iline("  ny", out_word(c, 4));
  iline("  nz", out_word(c, 5));
  iline("  Coordinate system ID", csys_id);
  const std::array<double, 3> lo{out_real(c, 1), out_real(c, 2), out_real(c, 3)};
  const std::array<double, 3> hi{out_real(c, 4), out_real(c, 5), out_real(c, 6)};
  write_rlist_(info_label("  (x0,y0,z0)"), lo, kInfoLabelWidth, 3);
  write_rlist_(info_label("  (x1,y1,z1)"), hi, kInfoLabelWidth, 3);
  write_blank_();
}

}  // namespace

// ---- Shared helpers --------------------------------------------------------------------

std::array<double, 3> DamageMapFrame::local(const double* x) const {
  // Projects the offset from the origin on each axis. With origin (1,0,0) and first axis (0,1,0),
  // the point (1,2,0) has first local coordinate 2.
  std::array<double, 3> r{};
  for (int32_t i = 0; i < 3; ++i)
    r[i] = (x[0] - origin[0]) * axes[i][0] + (x[1] - origin[1]) * axes[i][1] +
           (x[2] - origin[2]) * axes[i][2];
  return r;
}

void damage_map_impulse_(const DamageMapFrame& frame, const std::array<double, 3>& lower,
                         const std::array<double, 3>& upper, const std::array<double, 3>& impulse,
                         const std::vector<char>& marked) {
  // The radius from the magnitudes of the box sides, so that corners given
  // in either order give the same sphere.
  double radius = 1e300;
  std::array<double, 3> middle{};
  for (int32_t i = 0; i < 3; ++i) {
    // The shortest side decides: a box of 4 x 2 x 6 gives a radius of 1, so the sphere stays
    // within the box.
    radius = std::min(radius, 0.5 * std::fabs(upper[i] - lower[i]));
    middle[i] = 0.5 * (lower[i] + upper[i]);
  }
  // A box that is flat along some axis ends here, before the division by the radius.
  if (!(radius > 0.0)) return;
  // The impulse is given along the axes of the command's system.
  std::array<double, 3> j{};
  // Turns the impulse into global components, since it is added to the nodal velocities without
  // further rotation: (3,0,0) along a first axis of (0,1,0) becomes (0,3,0).
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t k = 0; k < 3; ++k) j[k] += impulse[i] * frame.axes[i][k];
  if (j[0] == 0.0 && j[1] == 0.0 && j[2] == 0.0) return;
  const int32_t nodes = static_cast<int32_t>(marked.size()) - 1;
  std::vector<double> weight(marked.size(), 0.0);
  double total = 0.0;
  for (int32_t n = 1; n <= nodes; ++n) {
    if (marked[static_cast<size_t>(n)] == 0) continue;
    // The box centre is in local coordinates, so the node has to be taken into the same frame
    // before the distance is formed.
    const std::array<double, 3> x = frame.local(node_coord_ptr(n));
    const double d = std::sqrt((x[0] - middle[0]) * (x[0] - middle[0]) +
                               (x[1] - middle[1]) * (x[1] - middle[1]) +
                               (x[2] - middle[2]) * (x[2] - middle[2]));
    const double w = std::max(0.0, 1.0 - d / radius);
    weight[static_cast<size_t>(n)] = w;
    total += w * db_at(slot::ip_node_mass, n);
  }
  // No marked node with mass lies inside the sphere; going on would divide by zero.
  if (!(total > 0.0)) return;
  // Needs the finished total, hence a second loop. With masses 2 and 1 and weights 1 and 0.5 the
  // total is 2.5; an impulse of 5 then adds velocities of 2 and 1, and the momentum is 4 + 1 = 5.
  for (int32_t n = 1; n <= nodes; ++n) {
    const double w = weight[static_cast<size_t>(n)];
    if (w == 0.0) continue;
    for (int32_t k = 0; k < 3; ++k)
      db_at(slot::ip_node_velo, 3LL * (n - 1) + k + 1) += w * j[k] / total;
  }
}

int32_t damage_map_cell_index_(double x, double lower, double upper, int32_t n) {
  const double width = upper - lower;
  // An axis without extent has no cell width to divide by; a coordinate exactly on the plane
  // counts as cell 1.
  if (width == 0.0) return x < lower ? 0 : x > lower ? n + 1 : 1;
  // Position in cell widths: for 4 cells from 0 to 2, x = 0.7 gives 1.4 and so cell 2, while x = 2
  // gives 4 and so 5, just above the grid.
  const double s = (x - lower) * n / width;
  // Together with the next test this keeps the conversion to int32_t in range for far-away
  // coordinates. Truncation goes towards zero, so less than one cell below the grid still yields
  // 1: s = -0.6 gives cell 1. For damage_map_values_ that merely adds candidates, which
  // element_inside_ then tests.
  if (s < -1.0) return 0;
  if (s >= static_cast<double>(n) + 1.0) return n + 1;
  return static_cast<int32_t>(std::trunc(s)) + 1;
}

// ---- INITIAL_DAMAGE_MAP entries -------------------------------------------------------

void init_damage_map_(int32_t mode) {
  const int32_t commands = command_count(kMapIn);
  ig(kInitialDamageMapCount) = commands;
  for (int32_t c = 1; c <= commands; ++c) {
    for (int32_t w = 1; w <= 5; ++w) in_word(c, w) = command_record_integer(kMapIn, c, w);
    for (int32_t w = 1; w <= 11; ++w) in_real(c, w) = command_record_real(kMapIn, c, w);
    // A scale left at zero means 1, so a command cannot switch its damage off this way. It is set
    // before the echo, which prints the value in effect.
    if (in_real(c, 5) == 0.0) in_real(c, 5) = 1.0;
    check_map_command(c);
    if (mode == 1) echo_map_command(c);
  }
}

void runtime_damage_map_1_(int32_t c, int32_t build_flag) {
  // Set before the command acts, which makes the application a one-time event for
  // runtime_damage_map_.
  in_real(c, 1) = kNever;
  const bool device = ig(kStressOnGpu) == 1 && build_flag == 0;
  // The later upload replaces the device arrays completely, so the current device values must be
  // fetched first or they would be overwritten with older host values.
  if (device) copy_histories(false);
  act(c);
  if (device) copy_histories(true);
}

void runtime_damage_map_(int32_t build_flag) {
  // Relies on the count stored by init_damage_map_. A command whose time falls between two calls
  // is applied at the later one.
  const int32_t commands = ig(kInitialDamageMapCount);
  for (int32_t c = 1; c <= commands; ++c)
    if (in_real(c, 1) <= rg(kCurrentTime)) runtime_damage_map_1_(c, build_flag);
}

// ---- OUTPUT_DAMAGE_MAP entries --------------------------------------------------------

void init_output_damage_map_() {
  const int32_t commands = command_count(kMapOut);
  ig(kOutputDamageMapCount) = commands;
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t card = 2 + title_lines(kMapOut, c);
    const int32_t part_id = command_record_integer(kMapOut, c, 2);
    const int32_t csys_id = command_record_integer(kMapOut, c, 6);
    const int32_t part = part_u2i_(part_id, 0);
    if (part == 0) error1_(kMapOut, c, card, 1, kMsgInvalidPartId, 1, part_id, 0, 0);
    const int32_t csys = csys_id != 0 ? csys_u2i_(csys_id, 0) : 0;
    if (csys_id != 0 && csys == 0)
      error1_(kMapOut, c, card, 5, kMsgInvalidCoordinateSystemId, 1, csys_id, 0, 0);
    // Word w of the record is field w - 1 of the card, which is the number the error message
    // needs: nx is word 3 and field 2.
    for (int32_t w = 3; w <= 5; ++w) {
      const int32_t n = command_record_integer(kMapOut, c, w);
      // A grid without cells along an axis has nothing to write.
      if (n < 1) error1_(kMapOut, c, card, w - 1, kMsgInvalidValue, 1, n, 0, 0);
    }
    out_word(c, 1) = command_record_integer(kMapOut, c, 1);
    out_word(c, 2) = part;
    for (int32_t w = 3; w <= 5; ++w) out_word(c, w) = command_record_integer(kMapOut, c, w);
    out_word(c, 6) = csys;
    // Sorting per axis lets the user give any two opposite corners: (5,0,1) and (2,3,1) become
    // (2,0,1) and (5,3,1). The cell search then works with widths that are not negative.
    for (int32_t i = 1; i <= 3; ++i) {
      const double a = command_record_real(kMapOut, c, i);
      const double b = command_record_real(kMapOut, c, i + 3);
      out_real(c, i) = std::min(a, b);
      out_real(c, i + 3) = std::max(a, b);
    }
    // Kept in the database next to the record, because output_damage_map_1_ reads the title from
    // there when it writes the file.
    const std::string_view title = title_of(kMapOut, c);
    std::copy(title.begin(), title.end(),
              &db_at(slot::ip_outdmap_cdata, kCommandTitleWidth * (c - 1) + 1));
    echo_output_command(c, part_id, csys_id);
  }
}

std::vector<double> damage_map_values_(int32_t part, const std::array<int32_t, 3>& n,
                                       const std::array<double, 3>& lower,
                                       const std::array<double, 3>& upper) {
  // Computed in 64 bits, as the product can exceed int32_t: 2000 cells along each axis make
  // 8,000,000,000.
  const int64_t cells = int64_t{n[0]} * n[1] * n[2];
  // Cells that no element covers keep -1, the value that makes act remove an element when the file
  // is read back as a map.
  std::vector<double> values(static_cast<size_t>(cells), -1.0);
  // Candidate elements per cell: counted, turned into offsets, then listed.
  std::vector<int64_t> start(static_cast<size_t>(cells) + 1, 0);
  std::vector<std::array<int32_t, 2>> list;
  // Pass 1 counts into start[cell + 1], and the running sum turns counts into offsets: counts 2,
  // 0, 1 become 0, 2, 2, 3, so the middle cell has an empty range. Both passes must visit the same
  // elements and cells, or pass 2 would write outside the ranges.
  for (int32_t pass = 1; pass <= 2; ++pass) {
    if (pass == 2) {
      for (int64_t k = 0; k < cells; ++k) start[k + 1] += start[k];
      list.resize(static_cast<size_t>(start[cells]));
    }
    // Next free position per cell. A copy, since start must keep the offsets for the lookup
    // afterwards.
    std::vector<int64_t> fill(start.begin(), start.end() - 1);
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const ClassArrays& a = class_arrays(cls);
      for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
        if (db_at(a.fail, e) != 0 || db_at(a.pid, e) != part) continue;
        std::array<double, 6> box{};
        element_bounding_box_(e, cls, box);
        std::array<int32_t, 3> from{}, to{};
        bool touches = true;
        for (int32_t i = 0; i < 3; ++i) {
          // The bounding box gives a range of cells per axis, cut to the grid: with 4 cells, 0 to
          // 2 becomes 1 to 2, while 5 to 5 misses the grid altogether.
          from[i] = damage_map_cell_index_(box[i], lower[i], upper[i], n[i]);
          to[i] = damage_map_cell_index_(box[i + 3], lower[i], upper[i], n[i]);
          touches = touches && to[i] >= 1 && from[i] <= n[i];
          from[i] = std::max(from[i], 1);
          to[i] = std::min(to[i], n[i]);
        }
        if (!touches) continue;
        for (int32_t k = from[2]; k <= to[2]; ++k)
          for (int32_t j = from[1]; j <= to[1]; ++j)
            for (int32_t i = from[0]; i <= to[0]; ++i) {
              // Zero-based position with x fastest: cell (2,3,1) of a 4 x 3 x 2 grid is 1 + 4 * (2
              // + 3 * 0) = 9. The sampling loop below must use the same formula.
              const int64_t cell = (i - 1) + int64_t{n[0]} * ((j - 1) + int64_t{n[1]} * (k - 1));
              if (pass == 1)
                ++start[cell + 1];
              else
                list[static_cast<size_t>(fill[cell]++)] = {e, cls};
            }
      }
    }
  }
  const std::array<double, 3> no_direction{};
  for (int32_t k = 1; k <= n[2]; ++k)
    for (int32_t j = 1; j <= n[1]; ++j)
      for (int32_t i = 1; i <= n[0]; ++i) {
        const int64_t cell = (i - 1) + int64_t{n[0]} * ((j - 1) + int64_t{n[1]} * (k - 1));
        const std::array<int32_t, 3> at{i, j, k};
        std::array<double, 3> centre{};
        // The half moves the point to the middle of the cell: the first of 4 cells from 0 to 2 has
        // its centre at 0.25.
        for (int32_t d = 0; d < 3; ++d)
          centre[d] = lower[d] + (upper[d] - lower[d]) * (at[d] - 0.5) / n[d];
        double& value = values[static_cast<size_t>(cell)];
        for (int64_t m = start[cell]; m < start[cell + 1]; ++m) {
          const auto [e, cls] = list[static_cast<size_t>(m)];
          std::array<double, 4> xi{};
          int32_t inside = 0;
          // The bounding box was a coarse filter; this decides whether the element really holds
          // the centre.
          element_inside_(e, cls, centre, 1e-5, no_direction, 0, xi, inside);
          if (inside != 1) continue;
          double nearest = 1e20;
          int32_t point = 1;
          // Squared distances are enough to find the nearest point, and on a tie the lower point
          // number stays.
          for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
            std::array<double, 3> x{};
            ip_coord_(e, cls, p, x);
            const double d2 = (x[0] - centre[0]) * (x[0] - centre[0]) +
                              (x[1] - centre[1]) * (x[1] - centre[1]) +
                              (x[2] - centre[2]) * (x[2] - centre[2]);
            if (d2 < nearest) nearest = d2, point = p;
          }
          // A centre on a shared face can lie in several elements; taking the largest damage makes
          // the result independent of their order.
          value = std::max(value, damage_level_(e, cls, point));
        }
      }
  return values;
}

std::string damage_map_text_(int32_t id, std::string_view title, const std::array<int32_t, 3>& n,
                             const std::array<double, 3>& lower, const std::array<double, 3>& upper,
                             const std::vector<double>& values) {
  std::string text = "#\n";
  text += fortran_format("(a5,3e11.3)", {"# x0:", lower[0], lower[1], lower[2]}) + "\n";
  text += fortran_format("(a5,3e11.3)", {"# x1:", upper[0], upper[1], upper[2]}) + "\n";
  text += "#\n*MAP\n";
  const std::string_view trimmed = trim_blanks(title);
  if (!trimmed.empty()) {
    std::string quoted(1, '"');
    quoted.append(trimmed).push_back('"');
    // Pads the quoted title with blanks to the fixed title width.
    quoted.resize(static_cast<size_t>(kCommandTitleWidth), ' ');
    text += quoted + "\n";
  }
  text += fortran_format("(4i10)", {id, n[0], n[1], n[2]}) + "\n";
  // The format repeats until the values run out, so 20 values fill lines of 8, 8 and 4. Three
  // digits survive: 0.123456 is written as 0.123E+00. The -1 of an empty cell becomes -0.100E+01
  // and is read back exactly, as the comparison in act requires.
  std::vector<FortItem> items(values.begin(), values.end());
  if (!items.empty()) text += fortran_format("(8e10.3)", items) + "\n";
  text += "*END\n";
  return text;
}

void output_damage_map_1_(int32_t c) {
  const std::array<int32_t, 3> n{out_word(c, 3), out_word(c, 4), out_word(c, 5)};
  const std::array<double, 3> lower{out_real(c, 1), out_real(c, 2), out_real(c, 3)};
  const std::array<double, 3> upper{out_real(c, 4), out_real(c, 5), out_real(c, 6)};
  const std::vector<double> values = damage_map_values_(out_word(c, 2), n, lower, upper);
  // The stored title has a fixed width and no terminator, so the length is given explicitly;
  // damage_map_text_ trims the blanks.
  const std::string_view title(&db_at(slot::ip_outdmap_cdata, kCommandTitleWidth * (c - 1) + 1),
                               static_cast<size_t>(kCommandTitleWidth));
  const int32_t id = out_word(c, 1);
  // The name depends on the command ID alone: ID 7 writes damage_map7.k, and commands with equal
  // IDs share one file name.
  const std::string name = "damage_map" + std::to_string(id) + ".k";
  if (!write_file_whole(name, damage_map_text_(id, title, n, lower, upper, values))) {
    // Names the file on the screen first, since the error call that follows does not carry the
    // name.
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  }
}

void output_damage_map_() {
  const int32_t commands = ig(kOutputDamageMapCount);
  for (int32_t c = 1; c <= commands; ++c) output_damage_map_1_(c);
}
