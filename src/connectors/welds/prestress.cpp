// Pre-stressed bolts (*PRESTRESS_BOLT with a nut, *PRESTRESS_BLIND_HOLE_BOLT
// screwed into a hole): every bolt of the bolt part is found and located,
// the faces that close its threaded end and the faces of the nut thread (or
// of the hole wall) are picked, and the pre-stress becomes face loads: a
// pull on the end faces and an equal and opposite traction, along the end
// face's normal, on the nut or hole faces. The loads join the face-load
// table after the records already there; one bolt entry per loaded bolt
// keeps its seed nodes for the keyword-deck restart.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "connectors/welds/bolt_groups.h"
#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_tables.h"
#include "numerics.h"

namespace {

// Turns each pre-stress command into face loads and bolt entries in two passes that run the same
// search: pass 1 counts, pass 2 writes the tables and the log. Each bolt's end faces give an area
// and a radius, which then pick the matching nut or hole faces and set their load factor. Both
// entry routines advance the caller's counters through Counters, so both passes must start from
// the same counter values and meet the same model, or the records written would not match those
// counted. Pass 1 must come first, because it stores the pair count that the bolt/nut echo of pass
// 2 prints.
constexpr int kLoadWords = 10;
constexpr int kBoltWords = 10;

// One command with its defaults filled in. The `_id` members hold the user's IDs, kept for
// messages and the log, while bolt_part, other_part and curve hold internal numbers.
struct LoadCommand {
  int32_t kw = 0, k = 0, id = 0, bolt_part = 0, other_part = 0, curve = 0, skip = 0;
  int32_t bolt_part_id = 0, other_part_id = 0, curve_id = 0;
  double scale = 1.0, start = 0.0, end = 1e20;
};

LoadCommand read_command(int32_t kw, int32_t k) {
  LoadCommand c;
  c.kw = kw, c.k = k;
  c.id = tables::int_word(kw, k, 1);
  // A command without an ID goes by its position, so the third command becomes 3.
  if (c.id == 0) c.id = k;
  c.bolt_part_id = tables::int_word(kw, k, 2);
  c.other_part_id = tables::int_word(kw, k, 3);
  c.curve_id = tables::int_word(kw, k, 4);
  if (kw == kKeywordPrestressBolt) c.skip = tables::int_word(kw, k, 5);
  c.scale = tables::real_word(kw, k, 1);
  // Zero stands for a field left blank: the scale becomes 1 and, below, an end time of zero
  // becomes 1e20, in effect no end.
  if (c.scale == 0.0) c.scale = 1.0;
  c.start = tables::real_word(kw, k, 2);
  c.end = tables::real_word(kw, k, 3);
  if (c.end == 0.0) c.end = 1e20;
  c.bolt_part = part_u2i_(c.bolt_part_id, kw);
  c.other_part = part_u2i_(c.other_part_id, kw);
  // A curve is mandatory: an ID of zero skips the lookup and still ends in the error below, as an
  // unknown ID does.
  c.curve = c.curve_id == 0 ? 0 : curve_u2i_(c.curve_id, kw);
  if (c.curve == 0) error1_(kw, k, 0, 4, kMsgInvalidCurveFunctionId, 1, c.curve_id, 0, 0);
  return c;
}

// Marks the part's nodes and lets prestress_sort_ divide them into groups, one per bolt or nut.
// The span starts one past the vector's beginning, so node v is found at mask[v] and entry 0 stays
// unused.
bolts::Groups part_groups(int32_t part_id) {
  const int32_t nodes = ig(kNodeCount);
  std::vector<int32_t> mask(static_cast<size_t>(nodes) + 1, 0);
  mark_nodes_in_part_(part_id, std::span<int32_t>(mask.data() + 1, static_cast<size_t>(nodes)));
  return prestress_sort_(mask);
}

const double* face_center(int32_t f) {
  return &db_at(slot::ip_face_center, 3LL * (f - 1) + 1);
}
const double* face_normal(int32_t f) {
  return &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1);
}
// Signed distance of x from the bolt's centre along its axis, positive on the side the axis points
// to. Here and in radial the axis must have unit length, or the result is scaled.
double axial(const double* x, const bolts::Location& b) {
  double d[3];
  for (int i = 0; i < 3; ++i) d[i] = x[i] - b.centre[i];
  return dot_(d, b.axis);
}
// Distance of x from the axis line through the bolt's centre.
double radial(const double* x, const bolts::Location& b) {
  double d[3];
  for (int i = 0; i < 3; ++i) d[i] = x[i] - b.centre[i];
  const double a = dot_(d, b.axis);
  for (int i = 0; i < 3; ++i) d[i] -= a * b.axis[i];
  return std::sqrt(dot_(d, d));
}
// A zero fourth corner marks a triangle; face records are six words long, with the corners in
// words 1 to 4.
int32_t corner_count(int32_t f) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + 4) == 0 ? 3 : 4;
}
int32_t corner(int32_t f, int k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}
bool triangle_face(int32_t f) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + 5) % 2 == 1;
}
// Gives the user's ID for messages. With node splitting on, the number first goes through the
// split table; a zero entry, or a node beyond the table's end, keeps its own number.
int32_t user_node(int32_t v) {
  if (ig(kNodeSplitting) != 0 && db_view(slot::ip_split_n2m).size() >= v) {
    const int32_t m = db_at(slot::ip_split_n2m, v);
    if (m != 0) v = m;
  }
  return node_i2u_(v);
}

// The end faces of a bolt and what they give.
struct EndFaces {
  std::vector<int32_t> faces;
  double area = 0.0;  // of the modelled faces
  int32_t reference = 0, seed = 0, surface_node = 0;
};

// Collects the exterior faces of one bolt that close the end its axis points to. The result has no
// faces and zero area when none qualify, which later makes the radius zero.
EndFaces end_faces(const std::vector<uint8_t>& in_bolt, const bolts::Location& b) {
  EndFaces e;
  double farthest = -1e300;
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    if (db_at(slot::ip_face_ext, f) == 0 || !bolts::face_in_set(f, in_bolt)) continue;
    // Set before the end-face test, so the seed comes from the last exterior face of the bolt,
    // whether or not that is an end face. It stays 0 only if the bolt has no exterior face.
    e.seed = corner(f, 1);
    e.surface_node = e.seed;
    const double a = axial(face_center(f), b);
    // The normal must lie within about 18 degrees of the axis, which leaves out the shank and the
    // opposite end. The position test drops shoulders nearer the centre: with a length of 10, a
    // face at 5 is refused and one at 5.1 is taken.
    if (!(dot_(face_normal(f), b.axis) > 0.95 && a > 0.5 * b.length)) continue;
    e.faces.push_back(f);
    e.area += db_at(slot::ip_face_area, f);
    // The outermost end face becomes the reference whose number goes into the nut or hole load
    // records; on a tie the lower face number stays.
    if (a > farthest) farthest = a, e.reference = f;
  }
  return e;
}

// Writes load record `at` (1-based in the face-load table).
void write_load(int32_t at, int32_t face, int32_t curve, int32_t reference, double factor,
                const LoadCommand& c) {
  // Record 3 starts after word 20 and fills words 21 to 30. All ten words are cleared first, so
  // the unused ones hold zero and not old contents.
  const int64_t b = int64_t{kLoadWords} * (at - 1);
  for (int w = 1; w <= kLoadWords; ++w) {
    db_at(slot::ip_load_iface, b + w) = 0;
    db_at(slot::ip_load_rface, b + w) = 0.0;
  }
  db_at(slot::ip_load_iface, b + 1) = face;
  db_at(slot::ip_load_iface, b + 2) = curve;
  db_at(slot::ip_load_iface, b + 3) = reference;
  db_at(slot::ip_load_rface, b + 1) = factor;
  db_at(slot::ip_load_rface, b + 2) = c.start;
  db_at(slot::ip_load_rface, b + 3) = c.end;
}

// Writes one bolt entry: kind is 1 for a bolt with a nut and 0 for a blind hole, pair names the
// command and number the bolt within it. The other five integer words and all the reals are set to
// zero.
void write_bolt(int32_t entry, int32_t kind, int32_t pair, int32_t number, int32_t seed_a,
                int32_t seed_b) {
  const int64_t b = int64_t{kBoltWords} * (entry - 1);
  const int32_t words[5] = {kind, pair, number, seed_a, seed_b};
  for (int w = 1; w <= kBoltWords; ++w) {
    db_at(slot::ip_bolt_idata, b + w) = w <= 5 ? words[w - 1] : 0;
    db_at(slot::ip_bolt_rdata, b + w) = 0.0;
  }
}

void info_i(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void info_r(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
void info_v(std::string_view label, const double* v) {
  write_rlist_(info_label(label), std::span<const double>(v, 3), kInfoLabelWidth, 3);
}
void face_list(std::string_view caption, const std::vector<int32_t>& faces) {
  write_iinfo_(caption, 0, static_cast<int32_t>(caption.size()), 0);
  for (const int32_t f : faces) {
    int32_t c[4];
    const int32_t n = corner_count(f);
    for (int k = 0; k < n; ++k) c[k] = corner(f, k + 1);
    write_ilist_(std::span<const int32_t>(c, static_cast<size_t>(n)), 1, n, 1);
  }
  write_blank_();
}

void command_echo(const LoadCommand& c, bool nut, int32_t bolts, int32_t nuts, int32_t pairs) {
  info_i("  BOLT PART ID", c.bolt_part_id);
  info_i(nut ? "  NUT PART ID" : "  HOLE PART ID", c.other_part_id);
  info_i("  Pre-stress curve ID", c.curve_id);
  info_r("  Curve scale factor", c.scale);
  info_r("  Start time", c.start);
  info_r("  End time", c.end);
  if (nut) {
    info_i("  Number of bolts", bolts);
    info_i("  Number of nuts", nuts);
    info_i("  Number of bolt/nut pairs", pairs);
  } else {
    info_i("  Number of bolt/hole pairs", pairs);
  }
  write_blank_();
}

// The bolt's nodes all belong to elements of the bolt part.
void check_shared_nodes(const LoadCommand& c, const bolts::Groups& g, int32_t k) {
  for (int32_t j = g.first(k); j < g.end(k); ++j) {
    const int32_t v = g.node(j);
    // The connections of node v are a range of pairs, element in the odd word and class in the
    // even one. The error is raised per foreign element, so one node can be named more than once.
    for (int32_t i = db_at(slot::ip_node_ccon1, v); i < db_at(slot::ip_node_ccon1, v + 1); ++i) {
      const int32_t e = db_at(slot::ip_node_ccon2, 2LL * i - 1);
      const int32_t cls = db_at(slot::ip_node_ccon2, 2LL * i);
      if (element_pid_(e, cls) != c.bolt_part)
        error1_(c.kw, c.k, 0, 0, kMsgBoltNodeMergedToOtherPart, 1, user_node(v), 0, 0);
    }
  }
}

// loads and entries refer to the caller's variables and are not reset here, so numbering goes on
// from whatever the caller passes in. pairs starts at zero in each call and serves the log.
struct Counters {
  int32_t& loads;
  int32_t& entries;
  int32_t pass;
  int32_t pairs = 0;  // running pair number of the routine's call
};

void append_loads(Counters& n, const LoadCommand& c, const EndFaces& e,
                  const std::vector<int32_t>& other, double factor) {
  for (const int32_t f : e.faces) {
    ++n.loads;
    if (n.pass == 2) write_load(ig(kFaceLoadCount) + n.loads, f, c.curve, 0, -c.scale, c);
  }
  for (const int32_t f : other) {
    ++n.loads;
    if (n.pass == 2)
      write_load(ig(kFaceLoadCount) + n.loads, f, c.curve, e.reference, c.scale * factor, c);
  }
}

}  // namespace

void init_prestress_(int32_t& face_loads, int32_t& bolt_entries, int32_t pass) {
  constexpr int32_t kw = kKeywordPrestressBolt;
  Counters n{face_loads, bolt_entries, pass};
  const int32_t commands = keyword_command_count(kw);
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  if (pass == 2) {
    write_iinfo_("[ PRE-STRESSED BOLTS ]", 0, 22, 0);
    write_blank_();
  }
  for (int32_t k = 1; k <= commands; ++k) {
    error_code_(kw, k, 0, 0);
    const LoadCommand c = read_command(kw, k);
    const bolts::Groups bolt_groups = part_groups(c.bolt_part_id);
    const bolts::Groups nut_groups = part_groups(c.other_part_id);
    // The echo comes before the pairing, so the number of pairs is read from word 6, where pass 1
    // left it.
    if (pass == 2)
      command_echo(c, true, bolt_groups.count(), nut_groups.count(), tables::int_word(kw, k, 6));
    const std::vector<bolts::Location> bolt_at = prestress_location_(kw, k, bolt_groups);
    const std::vector<bolts::Location> nut_at = prestress_location_(kw, k, nut_groups);
    int32_t pairs = 0;
    for (int32_t b = 1; b <= bolt_groups.count(); ++b) {
      const bolts::Location& loc = bolt_at[static_cast<size_t>(b - 1)];
      check_shared_nodes(c, bolt_groups, b);
      const int32_t entry = ++n.entries;
      // The nearest nut by sqrt(r^2 + 0.001 a^2): the radial offset counts,
      // the axial one hardly.
      int32_t nut = 0;
      double best = 1e20;
      for (int32_t m = 1; m <= nut_groups.count(); ++m) {
        const bolts::Location& q = nut_at[static_cast<size_t>(m - 1)];
        double d[3];
        for (int i = 0; i < 3; ++i) d[i] = loc.centre[i] - q.centre[i];
        const double a = dot_(d, loc.axis);
        // A nut 100 away along the axis but centred on it measures 3.16, and so beats one at the
        // same height 5 to the side. The max keeps rounding from putting a negative number under
        // the root.
        const double measure = std::sqrt(std::max(dot_(d, d) - a * a, 0.0) + 0.001 * a * a);
        if (measure < best) best = measure, nut = m;
      }
      const std::vector<uint8_t> in_bolt = bolts::group_flags(bolt_groups, b, nodes);
      const EndFaces e = end_faces(in_bolt, loc);
      // The multiplicity scales the modelled area up to the whole bolt end, and the radius is that
      // of a disc of this area: a half model with 157.08 and multiplicity 2 gives 314.16, hence
      // radius 10.
      const double area_bolt = loc.multiplicity * e.area;
      const double radius = std::sqrt(area_bolt / 3.14159265358979323846);
      std::vector<int32_t> nut_faces;
      double nut_area = 0.0;
      int32_t nut_seed = 0;
      if (nut != 0) {
        const std::vector<uint8_t> in_nut = bolts::group_flags(nut_groups, nut, nodes);
        for (int32_t f = 1; f <= faces; ++f) {
          if (db_at(slot::ip_face_ext, f) == 0 || !bolts::face_in_set(f, in_nut)) continue;
          nut_seed = corner(f, 1);
          // Keeps faces whose normal is within about 3 degrees of perpendicular to the axis, as on
          // a bore wall.
          if (!(std::fabs(dot_(face_normal(f), loc.axis)) < 0.05)) continue;
          double worst = 0.0;
          for (int j = 1; j <= corner_count(f); ++j) {
            const double r = radial(&db_at(slot::ip_node_coord, 3LL * (corner(f, j) - 1) + 1), loc);
            // Every corner has to lie within 15 % of the bolt radius, between 8.5 and 11.5 for a
            // radius of 10. A zero radius gives 1e300, which refuses the face without dividing by
            // zero.
            worst = std::max(worst, radius > 0.0 ? std::fabs(r - radius) / radius : 1e300);
          }
          if (!(worst < 0.15)) continue;
          nut_faces.push_back(f);
          nut_area += db_at(slot::ip_face_area, f);
        }
      }
      const double area_nut =
          nut == 0 ? 0.0 : nut_at[static_cast<size_t>(nut - 1)].multiplicity * nut_area;
      if (area_nut == 0.0) {
        // With the skip field set, a bolt without nut faces is dropped and its entry number handed
        // back, so the entries stay without gaps. Otherwise it is an error.
        if (c.skip != 0) {
          --n.entries;
          continue;
        }
        error1_(kw, k, 0, 0, kMsgNutNotFoundNearBolt, 1,
                e.surface_node != 0 ? user_node(e.surface_node) : 0, 0, 0);
      }
      ++pairs;
      ++n.pairs;
      if (pass == 2) {
        write_bolt(entry, 1, c.id, b, e.seed, nut_seed);
        info_i("  BOLT/NUT PAIR ID", n.pairs);
        info_r("  Bolt area", area_bolt);
        info_r("  Nut area", area_nut);
        info_v("  Bolt COG", loc.centre);
        info_v("  Nut COG", nut_at[static_cast<size_t>(nut - 1)].centre);
        write_blank_();
        face_list("Bolt face list:", e.faces);
        face_list("Nut face list:", nut_faces);
      }
      append_loads(n, c, e, nut_faces, area_bolt / area_nut);
    }
    // Kept in the command's own record for the echo of pass 2.
    if (pass == 1) tables::int_word(kw, k, 6) = pairs;
  }
  if (pass == 2) ig(bolts::kBoltPairCount) = n.entries;
  error_code_(0, 0, 0, 0);
}

void init_prestress_blind_(int32_t& face_loads, int32_t& bolt_entries, int32_t pass) {
  constexpr int32_t kw = kKeywordPrestressBlindHoleBolt;
  Counters n{face_loads, bolt_entries, pass};
  const int32_t commands = keyword_command_count(kw);
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  if (pass == 2) {
    write_iinfo_("[ PRE-STRESSED BLIND HOLE BOLTS ]", 0, 33, 0);
    write_blank_();
  }
  for (int32_t k = 1; k <= commands; ++k) {
    error_code_(kw, k, 0, 0);
    const LoadCommand c = read_command(kw, k);
    const bolts::Groups bolt_groups = part_groups(c.bolt_part_id);
    // The hole part is not divided into groups: one set of flags serves all bolts, and the
    // distance tests below find the wall belonging to each.
    std::vector<uint8_t> in_hole(static_cast<size_t>(nodes) + 1, 0);
    {
      std::vector<int32_t> mask(static_cast<size_t>(nodes) + 1, 0);
      mark_nodes_in_part_(c.other_part_id,
                          std::span<int32_t>(mask.data() + 1, static_cast<size_t>(nodes)));
      for (int32_t v = 1; v <= nodes; ++v) in_hole[static_cast<size_t>(v)] = mask[v] != 0;
    }
    // No blind-hole bolt can be skipped, so the number of bolts is also the number of pairs.
    if (pass == 2) command_echo(c, false, bolt_groups.count(), 0, bolt_groups.count());
    const std::vector<bolts::Location> bolt_at = prestress_location_(kw, k, bolt_groups);
    for (int32_t b = 1; b <= bolt_groups.count(); ++b) {
      const bolts::Location& loc = bolt_at[static_cast<size_t>(b - 1)];
      const int32_t entry = ++n.entries;
      const std::vector<uint8_t> in_bolt = bolts::group_flags(bolt_groups, b, nodes);
      const EndFaces e = end_faces(in_bolt, loc);
      const double area_bolt = loc.multiplicity * e.area;
      const double radius = std::sqrt(area_bolt / 3.14159265358979323846);
      std::vector<int32_t> hole_faces;
      double hole_area = 0.0, centre_sum[3] = {0.0, 0.0, 0.0};
      int32_t hole_seed = 0;
      for (int32_t f = 1; f <= faces; ++f) {
        if (db_at(slot::ip_face_ext, f) == 0 || !bolts::face_in_set(f, in_hole)) continue;
        // Triangles may tilt up to about 11.5 degrees from the axis direction, other faces by less
        // than 0.1 degree.
        const double limit = triangle_face(f) ? 0.2 : 0.001;
        if (!(std::fabs(dot_(face_normal(f), loc.axis)) <= limit)) continue;
        if (!(std::fabs(axial(face_center(f), loc)) <= loc.length)) continue;
        // Tests the face centre, not the corners as for nuts. The centre of a flat facet lies
        // inside the circle through its corners, and the 30 % band leaves room for that: 7 to 13
        // for a radius of 10. The radius is checked first to avoid dividing by zero.
        if (!(radius > 0.0 && std::fabs(radial(face_center(f), loc) / radius - 1.0) <= 0.3))
          continue;
        const double a = db_at(slot::ip_face_area, f);
        hole_area += a;
        hole_faces.push_back(f);
        hole_seed = corner(f, 1);
        // Sums for the area-weighted centre of the wall, which goes to the log and does not affect
        // the loads.
        for (int i = 0; i < 3; ++i) centre_sum[i] += a * face_center(f)[i];
      }
      double hole_centre[3] = {0.0, 0.0, 0.0};
      if (hole_area > 0.0)
        for (int i = 0; i < 3; ++i) hole_centre[i] = centre_sum[i] / hole_area;
      // The hole has no multiplicity of its own and takes the bolt's, which therefore cancels in
      // the area ratio passed to append_loads.
      const double area_hole = loc.multiplicity * hole_area;
      if (area_hole == 0.0)
        error1_(kw, k, 0, 0, kMsgHoleSurfaceNotFoundNearBolt, 1,
                e.surface_node != 0 ? user_node(e.surface_node) : 0, 0, 0);
      ++n.pairs;
      if (pass == 2) {
        // A blind-hole entry is named by its command and its bolt, as a
        // bolt/nut entry is, so that its restart title tells them apart.
        write_bolt(entry, 0, k, b, e.seed, hole_seed);
        info_i("  BOLT/HOLE PAIR ID", n.pairs);
        info_r("  Bolt area", area_bolt);
        info_r("  Hole area", area_hole);
        info_v("  Bolt COG", loc.centre);
        info_v("  Hole center", hole_centre);
        write_blank_();
        face_list("Bolt face list:", e.faces);
        face_list("Hole face list:", hole_faces);
      }
      append_loads(n, c, e, hole_faces, area_bolt / area_hole);
    }
  }
  // Stores the running total, including entries the caller's counter already held on entry.
  if (pass == 2) ig(bolts::kBoltPairCount) = n.entries;
  error_code_(0, 0, 0, 0);
}
