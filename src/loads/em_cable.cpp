// LOAD_EM_CABLE: set-up of the cable chains anchored in their elements, and
// the per-cycle segment forces, nodal shares, line loads, rows of
// "load_em_cable.out" and point files of "load_em_cable/".
#include "loads/em_cable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads.h"
#include "loads_internal.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_entry.h"
#include "model_tables.h"
#include "shape_functions.h"
#include "text.h"
#include "units.h"
#include "units_system.h"

namespace {

constexpr int32_t kw = kKeywordLoadEmCable;
constexpr double kPi = std::numbers::pi;
constexpr double kFreeSpace = 1.256637e-6;  // H/m
constexpr std::string_view kFolder = "load_em_cable";

constexpr std::string_view kRuler =
    "#--------------------------------------------------------------|--------|";
constexpr std::string_view kHead =
    "#                            title                             |   id   |";

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  double d2 = 0.0;
  for (int d = 0; d < 3; ++d) d2 += (a[d] - b[d]) * (a[d] - b[d]);
  return std::sqrt(d2);
}

// The input of one command. The ordinal is the command's 1-based position and id is the user's
// number. title_line is 1 when the command has a title line and 0 otherwise, so line(2) gives 3 or
// 2 and error messages point at the right line of the input.
struct Card {
  int32_t ordinal, id, part1, part2, curve1, curve2, title_line;
  double mu;
  int32_t line(int32_t card) const { return card + title_line; }
};

Card read_card(int32_t i) {
  Card c{};
  c.ordinal = i;
  c.id = command_record_integer(kw, i, 1);
  c.part1 = command_record_integer(kw, i, 2);
  c.part2 = command_record_integer(kw, i, 3);
  c.curve1 = command_record_integer(kw, i, 4);
  c.curve2 = command_record_integer(kw, i, 5);
  c.mu = command_record_real(kw, i, 1);
  // A magnetic constant of zero means not given and is replaced by the free-space value. H/m is
  // the same as N/A^2, so the default is converted with the force scale; a value from the card is
  // used as entered.
  if (c.mu == 0.0) c.mu = kFreeSpace * model_scale_factor(kQuantityForce);
  c.title_line = command_title_(kw, i, 160) == "-no title-" ? 0 : 1;
  return c;
}

// Solid elements of a part, class by class and by index.
std::vector<int32_t> part_elements(int32_t part) {
  // The list is flat: entry 2k is the element index and entry 2k+1 its class. The number of
  // elements is therefore half the size, which is what anchor_chain passes on to the point search.
  std::vector<int32_t> list;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t n = solid_element_count(cls);
    for (int32_t e = 1; e <= n; ++e)
      if (element_pid_(e, cls) == part) list.insert(list.end(), {e, cls});
  }
  return list;
}

// Derives the centre points of a part from its external faces. The points come back unordered as
// far as the callers are concerned; em_cable_chain puts them in sequence.
std::vector<CentrePoint> centre_line(int32_t part) {
  const int32_t faces = ig(kFaceCount);
  // Two entries per face of the whole model is the upper bound for any part. The two extra ones
  // keep the buffer non-empty in a model without faces.
  std::vector<int32_t> pairs(2 * static_cast<size_t>(std::max(faces, 0)) + 2, 0);
  int32_t count = 0;
  get_external_part_faces_(part, pairs, count);
  std::vector<CentrePoint> points;
  int32_t point_count = 0;
  init_force_interact_center_line_(pairs, count, points, point_count);
  return points;
}

// A chain point anchored in its element.
struct Anchor {
  std::array<int32_t, 2> element;
  std::array<double, 4> xi;
};

// The chain's points located in the cable's elements; a point in no element
// is dropped with an attention line naming the command.
std::vector<Anchor> anchor_chain(const Card& c, const std::vector<CentrePoint>& points,
                                 const std::vector<int32_t>& chain,
                                 const std::vector<int32_t>& elements, bool report) {
  // The points are copied in chain order first, so the anchors keep that order and consecutive
  // anchors form a segment.
  std::vector<CentrePoint> ordered;
  for (int32_t k : chain) ordered.push_back(points[k]);
  const auto n = static_cast<int32_t>(ordered.size());
  std::vector<std::array<int32_t, 2>> where(ordered.size());
  std::vector<std::array<double, 4>> xi(ordered.size());
  init_force_interact_center_point_location_(elements, 1, static_cast<int32_t>(elements.size() / 2),
                                             ordered, n, where, xi);
  std::vector<Anchor> out;
  int32_t dropped = 0;
  for (int32_t k = 0; k < n; ++k) {
    // Element index 0 marks a point that was found in none of the cable's elements. Skipping it
    // joins its two neighbours directly: with points 1, 2, 3 and 2 dropped, the remaining segment
    // runs from 1 to 3.
    if (where[k][0] == 0) {
      ++dropped;
      continue;
    }
    out.push_back({where[k], xi[k]});
  }
  if (dropped > 0 && report) {
    write_tattention_("Cable point outside its cable dropped in *LOAD_EM_CABLE", 80);
    write_iattention_("  Command ID = ", c.id, 15, 10);
    write_iattention_("  Points dropped = ", dropped, 19, 10);
    write_battention_();
  }
  return out;
}

// Writes the anchors to the table from the 1-based point number first. Integer and real tables
// share the stride kEmCablePointWords: integer words 1 and 2 are element and class, real words 1
// to 4 the parametric position. Real words 5 to 7 (line load) and 8 to 10 (coordinates) are filled
// later by chain_points and add_line_load.
void store_anchors(slot::I ival, slot::R rval, const std::vector<Anchor>& anchors, int32_t first) {
  for (size_t k = 0; k < anchors.size(); ++k) {
    const int64_t b = int64_t{kEmCablePointWords} * (first - 1 + static_cast<int64_t>(k));
    db_at(ival, b + 1) = anchors[k].element[0];
    db_at(ival, b + 2) = anchors[k].element[1];
    for (int w = 0; w < 4; ++w) db_at(rval, b + 1 + w) = anchors[k].xi[w];
  }
}

void echo(const Card& c, int32_t points1, int32_t points2) {
  write_iinfo_(info_label("  COMMAND ID"), c.id, kInfoLabelWidth, 1);
  const std::string title = command_title_(kw, c.ordinal, 160);
  write_cinfo_(info_label("  TITLE"), trim_right_blanks(title), kInfoLabelWidth, 80);
  write_iinfo_(info_label("  Part ID cable 1"), c.part1, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Part ID cable 2"), c.part2, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Current function cable 1"), c.curve1, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Current function cable 2"), c.curve2, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Magnetic constant"), c.mu, kInfoLabelWidth);
  write_iinfo_(info_label("  Number of segments cable 1"), points1, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Number of segments cable 2"), points2, kInfoLabelWidth, 1);
  write_blank_();
}

// The table head goes out with the first command and the closing line with the last, so the calls
// must come in command order.
void write_title_line(const Card& c, bool first, bool last) {
  if (first) {
    unit_write_line(kUnitEmCable, kRuler);
    unit_write_line(kUnitEmCable, kHead);
    unit_write_line(kUnitEmCable, kRuler);
  }
  std::array<char, kLongTitleWidth> display{};
  const std::string title = blank_padded(command_title_(kw, c.ordinal, 160), 160);
  title_adjust_({title.data(), title.size()}, display, c.id, 160);
  load_title_table_line(kUnitEmCable, std::string_view(display.data(), 60), c.id, 60);
  if (last) load_title_table_end(kUnitEmCable);
}

// The point folder in the working folder; a failure stops the run naming it.
void make_point_folder() {
  std::error_code error;
  // The error_code overload reports failure without throwing, and an existing folder is no error.
  // The is_directory test then confirms that the name really is a folder.
  std::filesystem::create_directories(std::filesystem::path(kFolder), error);
  if (error || !std::filesystem::is_directory(std::filesystem::path(kFolder), error)) {
    write_tattention_("Folder cannot be created for *LOAD_EM_CABLE", 80);
    write_cattention_("  Folder = ", kFolder, 11, static_cast<int32_t>(kFolder.size()));
    write_battention_();
    error0_(kw, 1, 0, 0, kMsgCannotFindFile, 1);
  }
}

// ---- Cycle -------------------------------------------------------------------------

struct ChainPoint {
  // A chain point as needed in one cycle: its element's nodes (1-based, count of them valid), the
  // shape function values n at the anchor and the current position x.
  int32_t element, cls, count;
  std::array<int32_t, kMaxElementNodes> nodes;
  std::array<double, kMaxElementNodes> n;
  double x[3];
};

// Rebuilds the points first to last from their anchors, so the cable follows the deformed mesh. It
// also resets the line load of these points, and so has to run once per cycle before add_line_load
// accumulates. An empty cable is stored with last = first - 1 and gives an empty vector.
std::vector<ChainPoint> chain_points(slot::I ival, slot::R rval, int32_t first, int32_t last) {
  std::vector<ChainPoint> out;
  for (int32_t k = first; k <= last; ++k) {
    const int64_t b = int64_t{kEmCablePointWords} * (k - 1);
    ChainPoint p{};
    p.element = db_at(ival, b + 1);
    p.cls = db_at(ival, b + 2);
    std::array<double, 4> xi{};
    for (int w = 0; w < 4; ++w) xi[w] = db_at(rval, b + 1 + w);
    std::array<double, 3> x{};
    coordinate_at_parametric_location_(p.element, p.cls, xi, x);
    p.count = element_nodes_(p.element, p.cls, p.nodes);
    iso_parametric_shapefun_solid_(p.cls, xi.data(), p.n.data());
    for (int d = 0; d < 3; ++d) {
      p.x[d] = x[d];
      // The position is kept in the table too, because write_point_file reads its columns from
      // there and not from the ChainPoint list.
      db_at(rval, b + 8 + d) = x[d];
      db_at(rval, b + 5 + d) = 0.0;
    }
    out.push_back(p);
  }
  return out;
}

// Puts half of a segment force on one end point and spreads it over the element's nodes by the
// shape functions. As these sum to one, the two calls for a segment's ends add exactly f in total.
// With f = 8 and n = 0.25 at a node, that node gets 0.5 * 0.25 * 8 = 1.
void share(double* eforce, const ChainPoint& p, const std::array<double, 3>& f, double sign) {
  for (int32_t k = 0; k < p.count; ++k)
    for (int d = 0; d < 3; ++d) eforce[3LL * (p.nodes[k] - 1) + d] += sign * 0.5 * p.n[k] * f[d];
}

// Adds to the line load of point k, counted from 0 within the cable whose first point is first.
// The caller supplies sign, half share and division by segment length through scale.
void add_line_load(slot::R rval, int32_t first, int32_t k, const std::array<double, 3>& f,
                   double scale) {
  const int64_t b = int64_t{kEmCablePointWords} * (first - 1 + k);
  for (int d = 0; d < 3; ++d) db_at(rval, b + 5 + d) += scale * f[d];
}

// Writes one cable's points with line load and position, in the column order announced by the
// heads. Command id, cable number (1 or 2) and frame number in the name keep the files of
// different cables and frames apart. Point numbers restart at 1 in each file, whatever first is.
void write_point_file(int32_t id, int32_t cable, slot::R rval, int32_t first, int32_t last) {
  const std::string name = std::string(kFolder) + "/force_" + std::to_string(id) + "_" +
                           std::to_string(cable) + "_" + std::to_string(ig(kFrameCounter) - 1) +
                           ".out";
  constexpr int kUnit = 165;
  auto fail = [&] {
    unit_close(kUnit);
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  };
  if (!unit_open_whole(kUnit, name)) fail();
  fwrite_unit(kUnit, "(a7,e12.4)", {"# time:", rg(kCurrentTime)});
  for (std::string_view head : {"#.ID", "#!fx", "#!fy", "#!fz"}) unit_write_line(kUnit, head);
  for (std::string_view head : {"#!x", "#!y", "#!z"}) unit_write_line(kUnit, head);
  for (int32_t k = first; k <= last; ++k) {
    const int64_t b = int64_t{kEmCablePointWords} * (k - 1);
    fwrite_unit(kUnit, "(i10,6e12.4)",
                {k - first + 1, db_at(rval, b + 5), db_at(rval, b + 6), db_at(rval, b + 7),
                 db_at(rval, b + 8), db_at(rval, b + 9), db_at(rval, b + 10)});
  }
  if (!unit_close_whole(kUnit, name)) fail();
}

}  // namespace

// Orders loose centre points into a chain and returns their 0-based indices. The two points
// farthest apart are taken as the cable's ends, then the chain grows from one of them to the
// nearest free point each time. This relies on the cable not bending back so far that its ends are
// no longer the farthest pair. No points give an empty chain, one point a chain of one.
std::vector<int32_t> em_cable_chain(std::span<const CentrePoint> points,
                                    const std::array<double, 3>* towards) {
  const auto n = static_cast<int32_t>(points.size());
  std::vector<int32_t> chain;
  if (n == 0) return chain;
  int32_t end_a = 0, end_b = 0;
  double farthest = 0.0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) {
      const double d = distance(points[i].x, points[j].x);
      if (d > farthest) {
        farthest = d;
        end_a = i;
        end_b = j;
      }
    }
  int32_t start = end_a;
  // With a target given, the chain starts at the end nearer to it; at equal distance the negated
  // comparison picks end_b. Without a target it starts at end_a.
  if (towards != nullptr &&
      !(distance(points[end_a].x, *towards) < distance(points[end_b].x, *towards)))
    start = end_b;
  // Marks points that are in the chain as well as those discarded as duplicates, so neither is
  // considered again.
  std::vector<bool> taken(points.size(), false);
  chain.push_back(start);
  taken[start] = true;
  // Points closer than a thousandth of the cable's span to the current chain end count as
  // duplicates. For a span of 2 that is 0.002; without this, near-coincident points would form
  // tiny segments of arbitrary direction.
  const double too_close = static_cast<double>(0.001f) * farthest;
  for (;;) {
    // The reference is into points and not into chain, so it stays valid when push_back
    // reallocates the chain.
    const std::array<double, 3>& end = points[chain.back()].x;
    int32_t next = -1;
    double nearest = 1e10;
    for (int32_t k = 0; k < n; ++k) {
      if (taken[k]) continue;
      const double d = distance(points[k].x, end);
      if (d < too_close) {
        taken[k] = true;
        continue;
      }
      if (d < nearest) {
        nearest = d;
        next = k;
      }
    }
    // No free point is left. Each earlier pass took at least one point, so the loop ends after n
    // passes at the latest.
    if (next < 0) break;
    taken[next] = true;
    chain.push_back(next);
  }
  return chain;
}

// Force on segment x3-x4 from segment x1-x2, with both treated as current elements at their
// midpoints. Exchanging the segments reverses r and so exactly reverses the force, which lets the
// caller apply f to one and -f to the other. Example: dl1 = dl2 = (1,0,0) and r = (0,2,0) give a =
// b = 0, c = 1 and f = (0, -mu i1 i2 / (32 pi), 0), so like currents attract.
std::array<double, 3> em_cable_segment_force(const double* x1, const double* x2, const double* x3,
                                             const double* x4, double mu, double i1, double i2) {
  double dl1[3], dl2[3], r[3];
  for (int d = 0; d < 3; ++d) {
    dl1[d] = x2[d] - x1[d];
    dl2[d] = x4[d] - x3[d];
    r[d] = 0.5 * (x3[d] + x4[d]) - 0.5 * (x1[d] + x2[d]);
  }
  const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  // Coinciding midpoints: the law has no value there, the pair adds nothing.
  if (!(r2 > 0.0)) return {0.0, 0.0, 0.0};
  const double length = std::sqrt(r2);
  for (double& v : r) v /= length;
  const double a = r[0] * dl1[0] + r[1] * dl1[1] + r[2] * dl1[2];
  const double b = r[0] * dl2[0] + r[1] * dl2[1] + r[2] * dl2[2];
  const double c = dl1[0] * dl2[0] + dl1[1] * dl2[1] + dl1[2] * dl2[2];
  // r2 is still the squared distance here, while r has been scaled to a unit vector; a and b
  // depend on that scaling.
  const double k = mu * i1 * i2 / (8.0 * kPi * r2);
  std::array<double, 3> f{};
  for (int d = 0; d < 3; ++d) f[d] = k * (dl2[d] * a + dl1[d] * b - r[d] * (3.0 * a * b + c));
  return f;
}

// Runs twice over the commands. Pass 1 opens the history file and returns the total point counts
// of both sides; pass 2 repeats the same search and fills the tables, which must hold those
// counts. Whatever changes the number of anchors must therefore act alike in both passes. Without
// commands, side_a and side_b are left untouched.
void init_load_em_cable_(int32_t pass, int32_t& side_a, int32_t& side_b) {
  const int32_t commands = command_count(kw);
  if (commands < 1) return;
  if (pass == 1) open_load_history(kUnitEmCable, kSlotLoadEmCable);
  if (pass == 2) {
    write_iinfo_("[ ELECTROMAGNETIC CONDUCTOR INTERACTION ]", 0, 41, 0);
    write_blank_();
  }
  int32_t count1 = 0, count2 = 0;
  for (int32_t i = 1; i <= commands; ++i) {
    error_code_(kw, i, 0, 0);
    const Card c = read_card(i);
    const int32_t part1 = part_u2i_(c.part1, 0), part2 = part_u2i_(c.part2, 0);
    if (part1 == 0) error0_(kw, i, c.line(2), 1, kMsgInvalidPartId, 1);
    if (part2 == 0) error0_(kw, i, c.line(2), 2, kMsgInvalidPartId, 1);
    const int32_t curve1 = curve_u2i_(c.curve1, 0), curve2 = curve_u2i_(c.curve2, 0);
    if (curve1 == 0) error0_(kw, i, c.line(2), 3, kMsgInvalidCurveFunctionId, 1);
    if (curve2 == 0) error0_(kw, i, c.line(2), 4, kMsgInvalidCurveFunctionId, 1);
    const std::vector<int32_t> list_a = part_elements(part1), list_b = part_elements(part2);
    const std::vector<CentrePoint> line1 = centre_line(part1), line2 = centre_line(part2);
    const std::vector<int32_t> chain1 = em_cable_chain(line1, nullptr);
    // Cable 2 is started at the end nearer to cable 1's start, so that both chains run the same
    // way. The chain direction is the direction of positive current, so reversing one chain would
    // turn attraction into repulsion.
    const std::array<double, 3>* start1 = chain1.empty() ? nullptr : &line1[chain1[0]].x;
    const std::vector<int32_t> chain2 = em_cable_chain(line2, start1);
    // Dropped points are reported in pass 2 alone, otherwise each message would appear twice.
    const std::vector<Anchor> anchors1 = anchor_chain(c, line1, chain1, list_a, pass == 2);
    const std::vector<Anchor> anchors2 = anchor_chain(c, line2, chain2, list_b, pass == 2);
    // Point ranges are 1-based, inclusive and consecutive over the commands. If cable 1 has 3
    // points in the first command and 4 in the second, the ranges are 1 to 3 and 4 to 7.
    const int32_t first1 = count1 + 1, first2 = count2 + 1;
    count1 += static_cast<int32_t>(anchors1.size());
    count2 += static_cast<int32_t>(anchors2.size());
    if (pass != 2) continue;
    const int64_t base = int64_t{kEmCableWords} * (i - 1);
    // The order of these words is read back by number in load_em_cable_: 1 to 4 the point ranges,
    // 5 and 6 the internal curve numbers, 7 the user's command id.
    const int32_t words[] = {first1, count1, first2, count2, curve1, curve2, c.id};
    for (int w = 0; w < 7; ++w) db_at(slot::ip_em_cable_idata, base + 1 + w) = words[w];
    db_at(slot::ip_em_cable_rdata, base + 1) = c.mu;
    echo(c, static_cast<int32_t>(anchors1.size()), static_cast<int32_t>(anchors2.size()));
    store_anchors(slot::ip_em_cable_ival_a, slot::ip_em_cable_rval_a, anchors1, first1);
    store_anchors(slot::ip_em_cable_ival_b, slot::ip_em_cable_rval_b, anchors2, first2);
    if (ig(kLogFilesFlag) != 0) write_title_line(c, i == 1, i == commands);
  }
  if (pass == 1) {
    side_a = count1;
    side_b = count2;
  }
  if (pass == 2) make_point_folder();
}

// Per-cycle step: for each command it rebuilds both chains, sums the force over all segment pairs
// it admits, and adds the nodal shares to the external force array. Line loads are accumulated
// every cycle but written out only when a result frame is due.
void load_em_cable_() {
  const int32_t commands = keyword_command_count(kw);
  if (commands < 1) return;
  const double t = rg(kCurrentTime);
  double* eforce = db_view(slot::ip_node_eforce).data();
  const bool row = load_history_row_due();
  const bool frame = rg(kResultAccumulator) > rg(kResultInterval);
  for (int32_t i = 1; i <= commands; ++i) {
    const int64_t base = int64_t{kEmCableWords} * (i - 1);
    auto word = [&](int w) { return db_at(slot::ip_em_cable_idata, base + w); };
    const int32_t first1 = word(1), last1 = word(2), first2 = word(3), last2 = word(4);
    const double mu = db_at(slot::ip_em_cable_rdata, base + 1);
    const double i1 = curve_at(word(5), t), i2 = curve_at(word(6), t);
    const std::vector<ChainPoint> a =
        chain_points(slot::ip_em_cable_ival_a, slot::ip_em_cable_rval_a, first1, last1);
    const std::vector<ChainPoint> b =
        chain_points(slot::ip_em_cable_ival_b, slot::ip_em_cable_rval_b, first2, last2);
    // Total force on cable 2; cable 1 carries the opposite.
    double sum[3] = {0.0, 0.0, 0.0};
    // Written as s + 1 < size because size() - 1 would wrap around for an empty chain. Chains of
    // zero or one point have no segment and produce no force.
    for (size_t s = 0; s + 1 < a.size(); ++s) {
      const ChainPoint &p1 = a[s], &p2 = a[s + 1];
      const double l1 = std::sqrt((p2.x[0] - p1.x[0]) * (p2.x[0] - p1.x[0]) +
                                  (p2.x[1] - p1.x[1]) * (p2.x[1] - p1.x[1]) +
                                  (p2.x[2] - p1.x[2]) * (p2.x[2] - p1.x[2]));
      for (size_t u = 0; u + 1 < b.size(); ++u) {
        const ChainPoint &p3 = b[u], &p4 = b[u + 1];
        if (p1.element == p3.element || p1.element == p4.element || p2.element == p3.element ||
            p2.element == p4.element)
          continue;
        const std::array<double, 3> f = em_cable_segment_force(p1.x, p2.x, p3.x, p4.x, mu, i1, i2);
        for (int d = 0; d < 3; ++d) sum[d] += f[d];
        share(eforce, p1, f, -1.0);
        share(eforce, p2, f, -1.0);
        share(eforce, p3, f, 1.0);
        share(eforce, p4, f, 1.0);
        const double l2 = std::sqrt((p4.x[0] - p3.x[0]) * (p4.x[0] - p3.x[0]) +
                                    (p4.x[1] - p3.x[1]) * (p4.x[1] - p3.x[1]) +
                                    (p4.x[2] - p3.x[2]) * (p4.x[2] - p3.x[2]));
        const int32_t k1 = static_cast<int32_t>(s), k3 = static_cast<int32_t>(u);
        // A segment of zero length has no force per length, so its line load is left out.
        // Otherwise each end gets half of f / l1: f = 10 on a length of 2 adds 2.5 to either end,
        // and an interior point between two such segments reaches 5.
        if (l1 > 0.0) {
          add_line_load(slot::ip_em_cable_rval_a, first1, k1, f, -0.5 / l1);
          add_line_load(slot::ip_em_cable_rval_a, first1, k1 + 1, f, -0.5 / l1);
        }
        if (l2 > 0.0) {
          add_line_load(slot::ip_em_cable_rval_b, first2, k3, f, 0.5 / l2);
          add_line_load(slot::ip_em_cable_rval_b, first2, k3 + 1, f, 0.5 / l2);
        }
      }
    }
    // The files are written after the pair loops, since a point's line load is complete only when
    // every segment of the other cable has contributed.
    if (frame) {
      write_point_file(word(7), 1, slot::ip_em_cable_rval_a, first1, last1);
      write_point_file(word(7), 2, slot::ip_em_cable_rval_b, first2, last2);
    }
    if (row) fwrite_unit(kUnitEmCable, "(e13.6,i10,3e13.5)", {t, word(7), sum[0], sum[1], sum[2]});
  }
}
