// "INITIAL_VELOCITY": translation, rigid spin and linear gradient given to the
// nodes (pass 1, with the echo) and to the discrete particles (pass 2).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_masses.h"
#include "model_sets.h"
#include "model_tables.h"
#include "model/tables/tables_internal.h"

using tables::int_word;
using tables::real_word;

namespace {

constexpr int32_t kw = kKeywordInitialVelocity;
constexpr int kTitleLength = 160;
// Smaller node loops run on one thread.
constexpr int32_t kParallelNodes = 4096;
// Stride, in doubles, of one coordinate system record. The code here reads the first twelve:
// origin in 0 to 2, then the axes e1, e2 and e3 at 3, 6 and 9.
constexpr int kCsysRecord = 100;
// Entity type of the discrete particles of the particle domain.
constexpr int32_t kEntityParticles = -7;

using Vec3 = std::array<double, 3>;

// One command, read and prepared for evaluation.
struct Command {
  int32_t type = 0, entity = 0, csys = 0, transform = 0, replace = 0;
  int32_t csys_index = 0;
  // Layout: 0 to 2 translation, 3 to 5 spin, 6 to 8 the point x0, 9 to 11 the gradient terms.
  // Until prepare has run, the first nine still hold the values as read.
  std::array<double, 12> r{};         // values after the constant transformation
  std::array<double, 3> raw{};        // vx0, vy0, vz0 as written
  std::array<int32_t, 3> function{};  // function IDs of vx0, vy0, vz0
  std::array<int32_t, 3> curve{};     // their record numbers
  std::string title;
  bool has_title = false;
  bool any_function() const { return function[0] != 0 || function[1] != 0 || function[2] != 0; }
};

// Word w of command k in the real pool, both counted from 1. A position past the filled length
// reads as 0.0, which the callers take as "no function", so a deck that stores no function records
// needs no special case.
double function_word(int32_t k, int64_t w) {
  const slot::R s = db_sub(slot::ip_rfcn, kw);
  const int64_t j = keyword_record_length(kPoolR, kw) * (k - 1) + w;
  return j <= db_filled_length(kPoolR, s) ? db_at(s, j) : 0.0;
}

// a e1 + b e2 + c e3 with the axes of coordinate system ci.
Vec3 rotate_csys(int32_t ci, const Vec3& v) {
  const double* d = &db_at(slot::ip_csys_rdat, static_cast<int64_t>(kCsysRecord) * (ci - 1) + 1);
  Vec3 out{};
  // The axes act as the columns of the rotation. With e1 = (0, 1, 0), an input of (2, 0, 0) comes
  // out as (0, 2, 0).
  for (int i = 0; i < 3; ++i) out[i] = v[0] * d[3 + i] + v[1] * d[6 + i] + v[2] * d[9 + i];
  return out;
}
Vec3 csys_origin(int32_t ci) {
  const double* d = &db_at(slot::ip_csys_rdat, static_cast<int64_t>(kCsysRecord) * (ci - 1) + 1);
  return {d[0], d[1], d[2]};
}

// A vector written in the command's frame turned into global components: by
// the coordinate system when the command names one, else by its include
// transformation. Both the constant and the function-given data take it.
Vec3 to_global_vector(const Command& c, Vec3 v) {
  if (c.csys_index != 0) return rotate_csys(c.csys_index, v);
  include_transform_vector_(v.data(), c.transform);
  return v;
}
// Unlike a vector, a point also takes the origin: it is rotated first and the origin is added
// afterwards. A named coordinate system replaces the include transformation here too; the two are
// not combined.
Vec3 to_global_point(const Command& c, Vec3 x) {
  if (c.csys_index != 0) {
    const Vec3 o = csys_origin(c.csys_index), y = rotate_csys(c.csys_index, x);
    return {o[0] + y[0], o[1] + y[1], o[2] + y[2]};
  }
  include_transform_coordinate_(x.data(), c.transform);
  return x;
}

Command read_command(int32_t k) {
  Command c;
  c.type = int_word(kw, k, 1);
  c.entity = int_word(kw, k, 2);
  c.csys = int_word(kw, k, 3);
  c.transform = int_word(kw, k, 4);
  c.replace = int_word(kw, k, 5);
  for (int i = 0; i < 12; ++i) c.r[static_cast<size_t>(i)] = real_word(kw, k, i + 1);
  for (int i = 0; i < 3; ++i) {
    // prepare overwrites r[0] to r[2] with global components, so the written ones are kept apart:
    // velocity_at must mix them with function values in the command's own frame before turning the
    // result.
    c.raw[static_cast<size_t>(i)] = c.r[static_cast<size_t>(i)];
    // Function IDs are stored among the reals and are rounded back to integers here.
    c.function[static_cast<size_t>(i)] = tables::rounded(function_word(k, i + 1));
  }
  std::array<char, kTitleLength> title{};
  int32_t has_title = 0;
  // The command's character record is its title alone (the cards have no
  // text fields), kTitleLength characters per command.
  std::string_view source;
  // The title is read only when the whole record of command k is present: command 3 needs 3 * 160
  // = 480 filled characters. Otherwise source stays empty.
  if (db_filled_length(kPoolC, db_sub(slot::ip_ckey, kw)) >= kTitleLength * int64_t{k})
    source = tables::title_text(kw, k, kTitleLength);
  set_title_(source, title, has_title, kTitleLength);
  c.has_title = has_title != 0;
  c.title.assign(trimmed_fixed_text(title));
  return c;
}

// Looks up the coordinate system and the functions; turns the constants.
void prepare(Command& c, int32_t k) {
  // The index must be found before any of the conversions below, since to_global_vector and
  // to_global_point choose their branch by it.
  if (c.csys != 0) {
    c.csys_index = csys_u2i_(c.csys, 0);
    if (c.csys_index == 0)
      error1_(kw, k, c.has_title ? 3 : 2, 7, kMsgInvalidCoordinateSystemId, 1, c.csys, 0, 0);
  }
  // Functions are resolved to record numbers once per command, so that velocity_at can load them
  // for each node or particle without another search.
  for (int i = 0; i < 3; ++i) {
    const int32_t f = c.function[static_cast<size_t>(i)];
    if (f == 0) continue;
    c.curve[static_cast<size_t>(i)] = curve_u2i_(f, 0);
    if (c.curve[static_cast<size_t>(i)] == 0)
      error1_(kw, k, 1, 3 + i, kMsgInvalidCurveFunctionId, 1, f, 0, 0);
  }
  // Translation and spin turn as vectors, x0 as a point. The gradient terms r[9] to r[11] are left
  // as read, and velocity_at applies them along the global axes.
  const Vec3 v = to_global_vector(c, {c.r[0], c.r[1], c.r[2]});
  const Vec3 w = to_global_vector(c, {c.r[3], c.r[4], c.r[5]});
  const Vec3 x0 = to_global_point(c, {c.r[6], c.r[7], c.r[8]});
  // The results replace the input in r, so this must run once per command; a second run would
  // transform the values twice.
  for (int i = 0; i < 3; ++i) {
    c.r[static_cast<size_t>(i)] = v[static_cast<size_t>(i)];
    c.r[static_cast<size_t>(3 + i)] = w[static_cast<size_t>(i)];
    c.r[static_cast<size_t>(6 + i)] = x0[static_cast<size_t>(i)];
  }
}

// Velocity of the command at x: translation (constants, or the functions of
// position evaluated at x), spin about x0 and the linear gradient.
Vec3 velocity_at(const Command& c, const Vec3& x, bool use_functions) {
  Vec3 v0{c.r[0], c.r[1], c.r[2]};
  if (use_functions && c.any_function()) {
    // The position goes into state shared by the evaluator and must be set before load_curve_.
    // This is why callers may not run this branch from several threads.
    set_evaluation_position_(x.data(), x.data());
    // Starts from the written constants and replaces only the components that have a function, so
    // both kinds are turned together. With e1 = (0, 1, 0), e2 = (-1, 0, 0), a function value of 5
    // for vx0 and a constant vy0 of 2, the result is (-2, 5, 0).
    Vec3 given = c.raw;
    for (int i = 0; i < 3; ++i)
      if (c.function[static_cast<size_t>(i)] != 0)
        load_curve_(c.curve[static_cast<size_t>(i)], 0.0, given[static_cast<size_t>(i)]);
    v0 = to_global_vector(c, given);
  }
  // Both the spin and the gradient are measured from x0, so at x0 itself only the translation
  // remains.
  const Vec3 d{x[0] - c.r[6], x[1] - c.r[7], x[2] - c.r[8]};
  const double* w = &c.r[3];
  // Translation plus the cross product of spin and d plus the diagonal gradient. With no
  // translation, spin (0, 0, 10), d = (0.5, 0, 0) and dvx/dx = 2, this gives (1, 5, 0).
  return {v0[0] + w[1] * d[2] - w[2] * d[1] + c.r[9] * d[0],
          v0[1] + w[2] * d[0] - w[0] * d[2] + c.r[10] * d[1],
          v0[2] + w[0] * d[1] - w[1] * d[0] + c.r[11] * d[2]};
}

Vec3 node_position(int32_t n) {
  const double* x = node_coord_ptr(n);
  return {x[0], x[1], x[2]};
}

// Marks the nodes of part `part_id` and adds its mass shares.
void select_part(int32_t k, int32_t part_id, std::span<int32_t> mask,
                 std::span<double> part_share) {
  // The two calls below take different numbers: the marking uses the part ID as given, the mass
  // shares the internal part number.
  const int32_t part = part_u2i_(part_id, 0);
  if (part == 0) error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, part_id, 0, 0);
  mark_nodes_in_part_(part_id, mask);
  // Adds to part_share without clearing it, so the parts of a set build up their joint mass at
  // each node.
  init_velocity_mass_frac_(part, part_share);
}

// The run of consecutive node commands being echoed.
struct NodeRun {
  int32_t first = 0, count = 0;
  // The bounds start inverted so that the first velocity added sets both. After (1, 0, 0) and (3,
  // -2, 0), lo is (1, -2, 0) and hi is (3, 0, 0).
  Vec3 lo{1e20, 1e20, 1e20}, hi{-1e20, -1e20, -1e20};
  void add(int32_t k, const Vec3& v) {
    if (count++ == 0) first = k;
    for (int i = 0; i < 3; ++i)
      lo[static_cast<size_t>(i)] = std::min(lo[static_cast<size_t>(i)], v[static_cast<size_t>(i)]),
      hi[static_cast<size_t>(i)] = std::max(hi[static_cast<size_t>(i)], v[static_cast<size_t>(i)]);
  }
  void reset() { *this = NodeRun{}; }
};

void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void rline(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}

// Takes the type as written because c.type may already have been changed from "all" to a part set.
// The numbers printed from c.r are those left by prepare, so translation, spin and x0 appear in
// global components.
void echo_command(int32_t k, const Command& c, int32_t written_type) {
  iline("  COMMAND ID", k);
  write_cinfo_(info_label("  TITLE"), c.title, kInfoLabelWidth,
               static_cast<int32_t>(c.title.size()));
  write_entity_type_info_(written_type);
  iline("  Entity ID", written_type == kEntityAll ? 0 : c.entity);
  iline("  Coordinate system ID", c.csys);
  static constexpr std::string_view kValue[3] = {"  vx0", "  vy0", "  vz0"};
  static constexpr std::string_view kFunction[3] = {"  vx0 (function ID)", "  vy0 (function ID)",
                                                    "  vz0 (function ID)"};
  for (int i = 0; i < 3; ++i) {
    if (c.function[static_cast<size_t>(i)] != 0)
      iline(kFunction[i], c.function[static_cast<size_t>(i)]);
    else
      rline(kValue[i], c.r[static_cast<size_t>(i)]);
  }
  static constexpr std::string_view kRest[9] = {"  spin_x", "  spin_y", "  spin_z",
                                                "  x0",     "  y0",     "  z0",
                                                "  dvx/dx", "  dvy/dy", "  dvz/dz"};
  for (int i = 0; i < 9; ++i) rline(kRest[i], c.r[static_cast<size_t>(3 + i)]);
  write_blank_();
}

void echo_run(const NodeRun& run) {
  iline("  COMMAND ID", run.first);
  write_cinfo_(info_label("  Entity type"), "Node", kInfoLabelWidth, 4);
  iline("  Number of nodes", run.count);
  rline("  min vx", run.lo[0]);
  rline("  min vy", run.lo[1]);
  rline("  min vz", run.lo[2]);
  rline("  max vx", run.hi[0]);
  rline("  max vy", run.hi[1]);
  rline("  max vz", run.hi[2]);
  write_blank_();
}

// Particles of a pass-2 command: up to two ranges [first, last] (1-based)
// and whether every particle of them is taken (else only those inside the
// geometry).
struct ParticleRanges {
  // The default range 1 to 0 is empty, so a range that is not filled in makes the particle loop
  // run zero times.
  int64_t first[2] = {1, 1}, last[2] = {0, 0};
  bool all = false;
};

// Returns false when the command has no particles to act on. The ranges depend on the part mode
// and, within it, on whether the command names a particle part or a geometry.
bool particle_ranges(int32_t k, const Command& c, ParticleRanges& out) {
  const int32_t* idata = db_view(slot::ip_pdomain_idata).data();
  if (ig(kParticlePartMode) == 1) {
    if (c.type == kEntityParticles) {
      const int32_t parts = ig(kParticlePartCount);
      // Particles are numbered part after part, so the counts of the earlier parts give the
      // offset. With counts of 100 and 50, the second part covers 101 to 150.
      int64_t before = 0;
      for (int32_t p = 1; p <= parts; ++p) {
        const int32_t id = db_at(slot::ip_pdomain_ipart, 10LL * (p - 1) + 1);
        const int32_t count = db_at(slot::ip_pdomain_ipart, 10LL * (p - 1) + 3);
        if (id == c.entity) {
          out.first[0] = before + 1, out.last[0] = before + count, out.all = true;
          return true;
        }
        before += count;
      }
      error1_(kw, k, 1, 2, kMsgInvalidEntityId, 1, c.entity, 0, 0);
    }
    out.first[0] = 1;
    // The first count is widened before the sum so that the additions are done in 64 bits.
    out.last[0] = static_cast<int64_t>(idata[0]) + idata[1] + idata[2] + idata[3];
    out.all = false;
    return true;
  }
  if (ig(kParticleDomainPresent) != 1) return false;
  // HE (with soil when word 32 says so), then the SPH particles, which start
  // with the velocity given here like every other particle that has mass.
  const int64_t n_air = idata[0], n_he = idata[1], n_soil = idata[2], n_sph = idata[3];
  // Air particles come first in the numbering and are left out. With 1000 air, 200 HE, 50 soil,
  // 300 SPH and idata[33] = 0, the first range is 1001 to 1200, or to 1250 with soil, and the
  // second is 1251 to 1550.
  out.first[0] = n_air + 1;
  out.last[0] = n_air + n_he + idata[33];
  if (idata[31] != 0) out.last[0] += n_soil;
  out.first[1] = n_air + n_he + n_soil + 1;
  out.last[1] = out.first[1] + n_sph - 1;
  // Keeps the ranges disjoint, since a particle in both would get the velocity twice. In the
  // example above with idata[33] = 100 and no soil, the first range ends at 1300 and the second
  // starts at 1301 instead of 1251.
  if (out.last[0] >= out.first[1]) out.first[1] = out.last[0] + 1;
  // Outside part mode a particle command has no geometry: it takes the ranges.
  out.all = c.type == kEntityParticles;
  return true;
}

void particle_velocities(int32_t k, const Command& c) {
  // c.type is the type after "all" was turned into a part set, so such a command ends here and
  // gives the particles nothing.
  if (c.type != kEntityGeometry && c.type != kEntityParticles) return;
  ParticleRanges ranges;
  if (!particle_ranges(k, c, ranges)) return;
  const bool all = ranges.all;
  GeoRecord record{};
  int32_t geo_type = 0;
  if (!all) {
    // The lookup works on a copy because it reports an unknown geometry by setting the number to
    // -1; the message still needs the original ID.
    int32_t g = c.entity;
    get_geo_data_(g, geo_type, record, 0);
    if (g == -1) error1_(kw, k, 1, 2, kMsgInvalidGeometryId, 1, c.entity, 0, 0);
  }
  const bool part_mode = ig(kParticlePartMode) == 1;
  // Replacing is honoured in part mode only; otherwise the velocity is added to what the particle
  // already has.
  const bool set = part_mode && c.replace != 0;
  const auto leak = db_view(slot::ip_pdomain_leak);
  double energy = 0.0;
  for (int r = 0; r < 2; ++r)
    for (int64_t p = ranges.first[r]; p <= ranges.last[r]; ++p) {
      // Reserved slots out of play hold no particle: a velocity there would
      // enter the energy given to the domain and leave it as boundary flux.
      if (!part_mode && p <= static_cast<int64_t>(leak.size()) && leak[p - 1] == 1) continue;
      // Each particle takes four floats in the coordinate and velocity arrays, of which three are
      // used here. Particle 3 starts at position 9.
      float* xs = &db_at(slot::ip_pdomain_coord, 4 * (p - 1) + 1);
      const Vec3 x{xs[0], xs[1], xs[2]};
      if (!all) {
        int32_t inside = 0;
        geometry_inside_(std::span<const double, 3>(x), record, geo_type, inside, 0.0);
        if (inside == 0) continue;
      }
      const Vec3 v = velocity_at(c, x, true);
      float* vs = &db_at(slot::ip_pdomain_velo, 4 * (p - 1) + 1);
      // Squared speeds before and after the write. The second is taken from the stored float, so
      // the energy matches the velocity the particle really carries.
      double before = 0.0, after = 0.0;
      for (int i = 0; i < 3; ++i) {
        before += static_cast<double>(vs[i]) * vs[i];
        vs[i] = static_cast<float>(set ? v[static_cast<size_t>(i)]
                                       : static_cast<double>(vs[i]) + v[static_cast<size_t>(i)]);
        after += static_cast<double>(vs[i]) * vs[i];
      }
      // Change of kinetic energy, not its total, so several commands on one particle add up
      // correctly. Mass 2 going from speed 3 to 5 gives 0.5 * 2 * (25 - 9) = 16; slowing a
      // particle down gives a negative amount.
      energy += 0.5 * db_at(slot::ip_pdomain_mass, p) * (after - before);
    }
  rg(kParticleDomainEnergyInput) += energy;
}

// Marks the nodes of a node set, geometry, logical expression, part or part
// set; mid-edge and face nodes between marked corners follow.
void select_nodes(int32_t k, int32_t type, int32_t entity, std::span<int32_t> mask,
                  std::span<double> part_share) {
  // Part and part set return from inside the switch, since they mark through select_part and also
  // fill part_share. The other selections break and go on to the higher-order nodes at the end.
  switch (type) {
    case kEntityPart:
      select_part(k, entity, mask, part_share);
      return;
    case kEntityPartSet: {
      std::vector<int32_t> list;
      int32_t count = 0, id = entity;
      mark_parts_in_set_(list, count, id, 0);
      if (id == -1) error1_(kw, k, 1, 2, kMsgInvalidPartSetId, 1, entity, 0, 0);
      for (int32_t part_id : list)
        if (part_id != 0) select_part(k, part_id, mask, part_share);
      return;
    }
    case kEntityNodeSet: {
      int32_t id = entity;
      mark_set_(id, kKeywordSetNode, mask, 0);
      if (id == -1) error1_(kw, k, 1, 2, kMsgInvalidNodeSetId, 1, entity, 0, 0);
      break;
    }
    case kEntityGeometry: {
      int32_t id = entity;
      mark_nodes_in_geometry_(id, mask, 0);
      if (id == -1) error1_(kw, k, 1, 2, kMsgInvalidGeometryId, 1, entity, 0, 0);
      break;
    }
    case kEntityLogical: {
      const auto& list = logical_definitions_();
      if (std::none_of(list.begin(), list.end(),
                       [&](const LogicalDefinition& d) { return d.id == entity; }))
        error1_(kw, k, 1, 2, kMsgInvalidLogicalExpressionId, 1, entity, 0, 0);
      // The selection grows its own work array, which may move the mask's pool.
      std::vector<int32_t> selected(mask.size(), 0);
      mark_nodes_in_logical_expression_(entity, selected, kw);
      // The view is taken again after the selection, because the span passed in may point at the
      // pool's former place. The caller's own span is not updated by this, so init_velocity_
      // renews its view as well.
      mask = db_view(slot::ip_scratch_1).span().first(selected.size());
      std::copy(selected.begin(), selected.end(), mask.begin());
      break;
    }
    default:
      return;
  }
  add_higher_order_nodes_(mask);
}

}  // namespace

// Adds the nodal masses of one part's solid and shell elements to shares, indexed by node number
// minus 1. Part 0 takes the elements of every part. Nothing is cleared here: the caller supplies
// zeros, or sums on purpose.
void init_velocity_mass_frac_(int32_t part, std::span<double> shares) {
  std::array<double, kMaxElementNodes> m{}, added{};
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t count = solid_element_count(c);
    for (int32_t e = 1; e <= count; ++e) {
      if (part != 0 && element_pid_(e, c) != part) continue;
      element_node_mass_(e, c, m, added);
      const int32_t nn = element_nodes_(e, c, nodes);
      for (int32_t j = 0; j < nn; ++j)
        if (nodes[static_cast<size_t>(j)] > 0)
          shares[static_cast<size_t>(nodes[static_cast<size_t>(j)] - 1)] +=
              m[static_cast<size_t>(j)];
    }
  }
  const int32_t shells = ig(kShellCount);
  for (int32_t s = 1; s <= shells; ++s) {
    if (part != 0 && element_pid_(s, kShell) != part) continue;
    element_node_mass_(s, kShell, m, added);
    for (int32_t j = 0; j < 4; ++j) {
      // Four node entries per shell: those of shell 2 are at positions 5 to 8. Entries that are
      // not positive name no node and are skipped.
      const int32_t n = db_at(slot::ip_shell_node, 4LL * (s - 1) + j + 1);
      if (n > 0) shares[static_cast<size_t>(n - 1)] += m[static_cast<size_t>(j)];
    }
  }
}

void init_velocity_(int32_t pass) {
  const int32_t nodes = ig(kNodeCount);
  const int32_t commands = keyword_command_count(kw);
  std::vector<double> part_share(static_cast<size_t>(nodes), 0.0);
  std::vector<double> total_share(static_cast<size_t>(nodes), 0.0);
  // The mass of all parts at each node is the same for every command, so it is computed once, as
  // the divisor of the part shares.
  init_velocity_mass_frac_(0, total_share);
  // The mask needs one integer per node. Growing the array comes before any view of it is taken.
  if (db_capacity(kPoolI, slot::ip_scratch_1) < nodes)
    db_expand(slot::ip_scratch_1, nodes - db_capacity(kPoolI, slot::ip_scratch_1));
  if (pass == 1) {
    write_iinfo_("[ INITIAL VELOCITIES ]", 0, 22, 0);
    write_blank_();
  }
  NodeRun run;
  for (int32_t k = 1; k <= commands; ++k) {
    // Without this, the shares of the preceding command would enter the mass fraction of this one.
    std::fill(part_share.begin(), part_share.end(), 0.0);
    Command c = read_command(k);
    error_code_(kw, k, -1, -1);
    prepare(c, k);
    const int32_t written_type = c.type;
    int32_t type = c.type, entity = c.entity;
    // "All" is handled as the part set of all parts with a material. Only the local entity
    // changes; c.entity and written_type keep what the echo prints.
    if (type == kEntityAll) type = kEntityPartSet, entity = kPartSetAllWithMaterial;
    c.type = type;
    std::span<int32_t> mask = db_view(slot::ip_scratch_1).span().first(static_cast<size_t>(nodes));
    // A single-node command never reads the mask as a whole, so the full clearing is skipped; with
    // many such commands it would cost commands times nodes.
    if (type != kEntityNode) std::fill(mask.begin(), mask.end(), 0);

    switch (type) {
      case kEntityPart:
      case kEntityPartSet:
      case kEntityNodeSet:
      case kEntityGeometry:
      case kEntityLogical:
        select_nodes(k, type, entity, mask, part_share);
        mask = db_view(slot::ip_scratch_1).span().first(static_cast<size_t>(nodes));
        break;
      case kEntityNode: {
        const int32_t n = node_u2i_(entity, 0);
        if (n == 0) error1_(kw, k, 1, 2, kMsgInvalidNodeId, 1, entity, 0, 0);
        mask[static_cast<size_t>(n - 1)] = 1;
        if (pass == 1) {
          const Vec3 v = velocity_at(c, node_position(n), false);
          double* vn = &db_at(slot::ip_node_velo, 3LL * n - 2);
          // The velocity is added, so two commands on the same node sum up.
          for (int i = 0; i < 3; ++i) vn[i] += v[static_cast<size_t>(i)];
          run.add(k, v);
        } else {
          run.add(k, {0, 0, 0});
        }
        break;
      }
      // Nothing to mark: the cleared mask makes the node loop below do nothing, and the particles
      // get their velocity in pass 2.
      case kEntityParticles:
        break;
      default:
        error0_(kw, k, 1, 1, kMsgInvalidEntityType, 1);
    }
    if (type != kEntityNode) {
#pragma omp parallel for schedule(static) if (nodes > kParallelNodes)
      for (int32_t n = 1; n <= nodes; ++n)
        if (mask[static_cast<size_t>(n - 1)] != 0 && check_node_dummy_(n) == 1)
          mask[static_cast<size_t>(n - 1)] = 0;
    }

    if (pass == 1 && type != kEntityNode) {
      // Functions share the evaluator's position block: one node at a time.
      const bool parallel = !c.any_function() && nodes > kParallelNodes;
#pragma omp parallel for schedule(static) if (parallel)
      for (int32_t n = 1; n <= nodes; ++n) {
        if (mask[static_cast<size_t>(n - 1)] == 0) continue;
        const Vec3 v = velocity_at(c, node_position(n), true);
        const double part = part_share[static_cast<size_t>(n - 1)];
        const double total = total_share[static_cast<size_t>(n - 1)];
        // A node shared between parts takes the velocity in proportion to the selected mass. With
        // 2 of 8 mass units in the part, f is 0.25 and a velocity of 100 gives 25; a second
        // command with 100 for the other 6 units adds 75. Selections other than parts leave the
        // share at 0 and get the full velocity, f = 1.
        const double f = part != 0.0 && total != 0.0 ? part / total : 1.0;
        double* vn = &db_at(slot::ip_node_velo, 3LL * n - 2);
        for (int i = 0; i < 3; ++i)
          vn[i] = (c.replace == 0 ? vn[i] : 0.0) + f * v[static_cast<size_t>(i)];
      }
    }
    if (pass == 2 && ig(kParticleDomainPresent) != 0) particle_velocities(k, c);

    // Skips both echo and reset while the next command is also a single node, so the run keeps
    // growing. If commands 3 to 5 are nodes and 6 is a part, 3 and 4 leave here and 5 echoes a run
    // with first = 3 and count = 3. The test k < commands keeps the look-ahead within the keyword.
    if (type == kEntityNode && k < commands && int_word(kw, k + 1, 1) == kEntityNode) continue;
    if (pass == 1) {
      // A run of one node is echoed in full like any other command; the summary with bounds starts
      // at two.
      if (type == kEntityNode && run.count >= 2)
        echo_run(run);
      else
        echo_command(k, c, written_type);
    }
    run.reset();
  }
  if (pass == 1) correct_node_velocities_(db_view(slot::ip_node_velo).span());
  // A node with a different entry m in the split table takes over m's velocity. This follows the
  // correction above so that the corrected value is copied.
  if (ig(kNodeSplitting) != 0) {
    for (int32_t n = 1; n <= nodes; ++n) {
      const int32_t m = db_at(slot::ip_split_n2m, n);
      if (m == 0 || m == n) continue;
      for (int i = 0; i < 3; ++i)
        db_at(slot::ip_node_velo, 3LL * n - 2 + i) = db_at(slot::ip_node_velo, 3LL * m - 2 + i);
    }
  }
  // The speeds are computed last, from the corrected and copied velocities; any later change to a
  // velocity would leave its stored magnitude out of date.
  for (int32_t n = 1; n <= nodes; ++n) {
    const double* v = node_velo_ptr(n);
    db_at(slot::ip_node_vabs, n) = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
}
