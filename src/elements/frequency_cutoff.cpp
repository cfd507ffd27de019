// Frequency cut-off ("FREQUENCY_CUTOFF"): a region runs at a target step
// larger than its elements' critical step. The element hook of the time step
// raises each element's step to the target and records the cut-off ratio
// xi = 0.5 (dt / T)^2; in the acceleration stage the region's nodal
// accelerations are blended, with weight xi, with accelerations averaged
// over a coarse Cartesian grid whose spacing follows the distance a wave
// travels in a few target steps, so the high-frequency content the elements
// alone would carry is removed.
#include "frequency_cutoff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "model_tables.h"
#include "text.h"
#include "time_step.h"
#include "units.h"
#include "units_system.h"
#include "output_entry.h"

namespace {

constexpr int64_t kWords = 100;  // integers and reals per command record
constexpr int kTitleLength = 160;
constexpr int kTableTitleWidth = 100;
constexpr int kUnitFrequencyCutoff = 156;
// Sentinel for "no step yet" and "no limit": minima start from it, a deactivation time or grid
// spacing limit given as zero is replaced by it, and freq_cut_1_ reads a smallest step of this
// size as no element having reported.
constexpr double kNoStep = 1e20;
constexpr int32_t kMaxBudget = 10000000;
constexpr int64_t kMinParallelNodes = 512;
constexpr int32_t kRigidMaterialType = 4;

// Directions (x, y, z) held by boundary codes 0-7.
constexpr int32_t kHeldByCode[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                       {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};

// Both indices count from 1, so word 4 of command 2 is at position 100 * 1 + 4 = 104. Words 11-12
// hold the command's first and last place in the node list, 13-14 its range of grid points, and 15
// is 1 while the command is active.
int32_t& idata(int32_t k, int j) {
  return db_at(slot::ip_freq_cut_idata, kWords * (k - 1) + j);
}
// Same layout as idata. Words 1, 2, 5, 9 and 12 change during the run: target step, smallest xi,
// wave speed, smallest step reported by the elements, and smallest mass factor. The others set
// here are input values written once at set-up.
double& rdata(int32_t k, int j) {
  return db_at(slot::ip_freq_cut_rdata, kWords * (k - 1) + j);
}

// ---- Set-up ------------------------------------------------------------------------------

struct Command {
  int32_t id = 0, type = 0, entity = 0, exempt = 0;
  int32_t target_id = 0, scale_id = 0;  // function IDs, 0 none
  double target = 0.0, scale = 0.0, on = 0.0, off = 0.0, largest = 0.0, factor = 0.0;
  std::array<char, kTitleLength> title{};
  bool has_title = false;
};

Command read_command(int32_t k) {
  constexpr int32_t kw = kKeywordFrequencyCutoff;
  Command c;
  c.id = command_record_integer(kw, k, 1);
  c.type = command_record_integer(kw, k, 2);
  c.entity = command_record_integer(kw, k, 3);
  c.exempt = command_record_integer(kw, k, 4);
  // command_function takes a flat position across all records of the keyword, so the record length
  // is needed as the stride from one command to the next.
  const int64_t reals = keyword_record_length(kPoolR, kw);
  auto function = [&](int j) {
    return static_cast<int32_t>(std::lround(command_function(kw, reals * (k - 1) + j)));
  };
  c.target = command_record_real(kw, k, 1);
  c.scale = command_record_real(kw, k, 2);
  c.target_id = function(1);
  c.scale_id = function(2);
  c.on = command_record_real(kw, k, 3);
  c.off = command_record_real(kw, k, 4);
  c.largest = command_record_real(kw, k, 5);
  c.factor = command_record_real(kw, k, 6);
  // A zero here means the field was left out. The large default keeps the window test in
  // target_and_window from closing, and the one for the spacing limit keeps freq_cut_1_ from
  // scaling accelerations.
  if (c.off == 0.0) c.off = kNoStep;
  if (c.largest == 0.0) c.largest = kNoStep;
  if (c.factor == 0.0) c.factor = 5.0;
  // Titles are stored as 160 characters per command.
  const std::string_view source =
      command_text(kw, int64_t{kTitleLength} * (k - 1) + 1, kTitleLength);
  int32_t has_title = 0;
  set_title_(source, c.title, has_title, kTitleLength);
  c.has_title = has_title != 0;
  return c;
}

// Line offset of the command's second card.
int32_t second_card(const Command& c) {
  // The title card, when present, pushes the second card down by one: offset 2 without a title, 3
  // with one. Error messages use it to point at the right input line.
  return 2 + (c.has_title ? 1 : 0);
}

// Internal index of a function ID given at field `field` of card 2; 0 none.
int32_t map_function(const Command& c, int32_t k, int32_t id, int32_t field) {
  // Returning 0 makes target_and_window keep the constant from the same field. An unknown ID also
  // ends as 0, but after an error has been reported.
  if (id <= 0) return 0;
  const int32_t index = curve_u2i_(id, 0);
  if (index == 0)
    error1_(kKeywordFrequencyCutoff, k, second_card(c), field, kMsgInvalidCurveFunctionId, 1, id, 0,
            0);
  return index;
}

// Elements (all classes, class order) and rebar trusses whose nodes all lie
// in the region go to command k; returns the region's largest wave speed.
double claim_elements(int32_t k, bool timed, const std::vector<int32_t>& mask) {
  // The sign in the maps carries the state: k is an active claim, -k a claim waiting for its
  // activation time, and 0 none. The step hooks skip entries below 1, so a timed command leaves
  // its elements alone until freq_cut_activate_ flips the sign.
  const int32_t sign = timed ? -k : k;
  double speed = 0.0;
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t c = 1; c <= 9; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) {
      const int32_t count = element_nodes_(e, c, nodes);
      // An element without nodes counts as outside; otherwise the loop below, finding nothing to
      // reject, would claim it.
      bool inside = count > 0;
      for (int32_t i = 0; i < count && inside; ++i)
        inside = nodes[i] >= 1 && mask[nodes[i] - 1] != 0;
      if (!inside) continue;
      const int32_t id = solid_i2u_(e, c);
      if (id < 1) continue;
      // The map is indexed by user ID, not by class and element number, so one array serves the
      // nine classes. Where regions overlap, the command handled last keeps the element.
      db_at(slot::ip_freq_cut_e2i, id) = sign;
      speed = std::max(speed, element_speed_of_sound_(e, c));
    }
  const int32_t trusses = ig(kRebarTrussCount);
  for (int32_t r = 1; r <= trusses; ++r) {
    const int64_t base = kWords * (r - 1);
    const int32_t a = db_at(slot::ip_rebar_itruss, base + 7);
    const int32_t b = db_at(slot::ip_rebar_itruss, base + 8);
    // The node numbers are tested before they index the mask; a truss with an unset end is passed
    // over.
    if (a < 1 || b < 1 || mask[a - 1] == 0 || mask[b - 1] == 0) continue;
    db_at(slot::ip_freq_cut_r2i, r) = sign;
    const double* q = &db_at(slot::ip_rebar_rtruss, base + 1);
    if (q[0] > 0.0) speed = std::max(speed, std::sqrt(q[1] * q[2] * q[3] / q[0]));
  }
  return speed;
}

void open_title_table() {
  open_title_table_file_(kUnitFrequencyCutoff, file_name_slot(kSlotFrequencyCutoff));
}

void title_table_line(const Command& c) {
  if (!unit_is_open(kUnitFrequencyCutoff)) return;
  std::array<char, kLongTitleWidth> adjusted{};
  title_adjust_(c.title, adjusted, c.id, kTableTitleWidth);
  fwrite_unit(kUnitFrequencyCutoff, "(a2,a100,i10)",
              {"#%", std::string_view(adjusted.data(), kTableTitleWidth), c.id});
}

void echo(const Command& c, int32_t count) {
  write_iinfo_(info_label("  COMMAND ID"), c.id, kInfoLabelWidth, 1);
  const std::string_view title = trimmed_fixed_text(c.title);
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_entity_type_info_(c.type);
  write_iinfo_(info_label("  Entity ID"), c.entity == -100 ? 0 : c.entity, kInfoLabelWidth, 1);
  if (c.target_id > 0)
    write_iinfo_(info_label("  Target time step function"), c.target_id, kInfoLabelWidth, 1);
  else
    write_rinfo_(info_label("  Target time step size"), c.target, kInfoLabelWidth);
  if (c.scale_id > 0)
    write_iinfo_(info_label("  Time step scale function"), c.scale_id, kInfoLabelWidth, 1);
  else
    write_rinfo_(info_label("  Time step scale factor"), c.scale, kInfoLabelWidth);
  write_rinfo_(info_label("  Activation time"), c.on, kInfoLabelWidth);
  write_rinfo_(info_label("  Deactivation time"), c.off, kInfoLabelWidth);
  write_iinfo_(info_label("  Number of nodes"), count, kInfoLabelWidth, 1);
  write_blank_();
}

// ---- Grid filter --------------------------------------------------------------------------

// The grid of one command in one cycle.
struct Grid {
  double origin[3] = {};
  int64_t n[3] = {};
  double spacing = 0.0, inverse = 0.0;  // spacing and its inverse
  int64_t first = 0;                    // 0-based position of the command's first point
  int64_t offset[8] = {};               // corner q (bits x, y, z) from a cell's lower corner point

  // Points run fastest in x, then y, then z. With n = {4, 3, 2}, point(1, 2, 1) is first + 1 + 4 *
  // (2 + 3 * 1) = first + 21. The result already includes the command's own start in the shared
  // arrays.
  int64_t point(int64_t i, int64_t j, int64_t k) const { return first + i + n[0] * (j + n[1] * k); }

  // Cell (lower corner) of a position and the local coordinates in [0, 1].
  void locate(const double* x, int64_t cell[3], double s[3]) const {
    for (int d = 0; d < 3; ++d) {
      // The grid covers the region: f >= 0 but for round-off, so truncation
      // is the floor.
      const double f = (x[d] - origin[d]) * inverse;
      // The cell index stops at n - 2 because a cell also needs its upper corner. With 5 points, a
      // node exactly on the upper face has f = 4, goes to cell 3 and gets s = 1, so its whole
      // weight falls on the last point.
      const int64_t i = std::min(static_cast<int64_t>(std::max(f, 0.0)), n[d] - 2);
      cell[d] = i;
      s[d] = f - static_cast<double>(i);
    }
  }
  // The 8 corner points and their trilinear weights.
  void corners(const double* x, int64_t p[8], double w[8]) const {
    int64_t c[3];
    double s[3];
    locate(x, c, s);
    const int64_t lower = point(c[0], c[1], c[2]);
    const double wx[2] = {1.0 - s[0], s[0]}, wy[2] = {1.0 - s[1], s[1]}, wz[2] = {1.0 - s[2], s[2]};
    // Bit 0 of q selects the upper x side, bit 1 the upper y side and bit 2 the upper z side.
    // size_grid fills offset in the same bit order, and the two must stay in step. The eight
    // weights sum to 1, so spreading a mass over the corners conserves it.
    for (int q = 0; q < 8; ++q) {
      p[q] = lower + offset[q];
      w[q] = wx[q & 1] * wy[(q >> 1) & 1] * wz[q >> 2];
    }
  }
};

// The cycle's node arrays.
struct Nodes {
  const double *coord, *velo;
  double* acc;
  const int32_t *rigid, *free, *cut_bc, *bc, *list;
  // A node the filter works on: neither rigid nor free.
  bool filtered(int32_t j) const { return rigid[j - 1] == 0 && free[j - 1] != 1; }
  // Direction d (0-2) of node j is prescribed or held.
  bool held(int32_t j, int d) const {
    // The range test keeps the table lookup in bounds; a code outside 1-7 holds no direction by
    // itself, though cut_bc still can.
    const int32_t code = bc[j - 1];
    return cut_bc[3LL * (j - 1) + d] != 0 || (code >= 1 && code <= 7 && kHeldByCode[code][d] != 0);
  }
};

Nodes node_arrays() {
  // The values are matched to the members by position, so this order must follow the declarations
  // in Nodes. Several neighbours share a type, and a swap between them would compile.
  return {db_view(slot::ip_node_coord).data(), db_view(slot::ip_node_velo).data(),
          db_view(slot::ip_node_acc).data(),   db_view(slot::ip_node_rigid).data(),
          db_view(slot::ip_node_free).data(),  db_view(slot::ip_freq_cut_bc).data(),
          db_view(slot::ip_node_bc).data(),    db_view(slot::ip_freq_cut_list).data()};
}

bool output_time() {
  return ascii_row_due_();
}

void write_row(std::string_view format, std::initializer_list<FortItem> items) {
  if (ig(kLogFilesFlag) == 1 && unit_is_open(kUnitFrequencyCutoff))
    fwrite_unit(kUnitFrequencyCutoff, format, items);
}

// Smallest mass factor of each command's non-rigid elements (entry 12).
void smallest_mass_factors(int32_t commands) {
  // The buffer is kept between cycles to avoid a new allocation, and the plain pointer to it is
  // what the array reduction below works on.
  static std::vector<double> smallest;
  smallest.assign(static_cast<size_t>(commands), kNoStep);
  double* best = smallest.data();
  const DbView<int32_t> e2i = db_view(slot::ip_freq_cut_e2i);
  const int32_t* part_matid = db_view(slot::ip_part_matid).data();
  const int32_t* mat_type = db_view(slot::ip_mat_type).data();
  for (int32_t c = 1; c <= 9; ++c) {
    const int32_t n = solid_element_count(c);
    if (n < 1) continue;
    const ClassArrays& arrays = class_arrays(c);
    const int32_t* i2u = db_view(arrays.i2u).data();
    const int32_t* pid = db_view(arrays.pid).data();
    const double* mscale = db_view(arrays.mscale).data();
    // A minimum: the same for any thread count.
#pragma omp parallel for schedule(static) if (n > kMinParallelNodes) reduction(min \
                                                                               : best[:commands])
    for (int32_t e = 0; e < n; ++e) {
      const int32_t id = i2u[e];
      if (id < 1 || id > e2i.size()) continue;
      const int32_t k = e2i[id - 1];
      // Negative entries are skipped too, so a command that is still waiting keeps 1e20 in word
      // 12. The claim is tested first, which limits the part and material lookups to claimed
      // elements.
      if (k < 1 || mat_type[part_matid[pid[e] - 1] - 1] == kRigidMaterialType) continue;
      best[k - 1] = std::min(best[k - 1], mscale[2LL * e]);
    }
  }
  for (int32_t k = 1; k <= commands; ++k) rdata(k, 12) = best[k - 1];
}

// Bounding box of the region's nodes that are not free; false when none.
bool region_box(const Nodes& x, int32_t first, int32_t last, double lo[3], double hi[3]) {
  // The limits start inverted, so a region whose nodes are all free leaves l0 above h0 and the
  // closing test returns false. Rigid nodes do widen the box although gather and blend pass them
  // over.
  double l0 = 1e300, l1 = 1e300, l2 = 1e300, h0 = -1e300, h1 = -1e300, h2 = -1e300;
#pragma omp parallel for schedule(static) if (last - first > kMinParallelNodes) \
    reduction(min                                                               \
              : l0, l1, l2) reduction(max                                       \
                                      : h0, h1, h2)
  for (int32_t p = first; p <= last; ++p) {
    const int32_t j = x.list[p - 1];
    if (x.free[j - 1] == 1) continue;
    const double* c = x.coord + 3LL * (j - 1);
    l0 = std::min(l0, c[0]), l1 = std::min(l1, c[1]), l2 = std::min(l2, c[2]);
    h0 = std::max(h0, c[0]), h1 = std::max(h1, c[1]), h2 = std::max(h2, c[2]);
  }
  lo[0] = l0, lo[1] = l1, lo[2] = l2, hi[0] = h0, hi[1] = h1, hi[2] = h2;
  return l0 <= h0;
}

// Points per direction within the budget; no direction goes below 2 points
// (another one is reduced instead).
void fit_budget(int64_t n[3], int64_t budget) {
  // A direction beyond budget / 4 points cannot fit with the other two at
  // 2 points: clipped first, so that the reduction below stays short.
  const int64_t cap = std::max<int64_t>(2, budget / 4);
  for (int d = 0; d < 3; ++d) n[d] = std::min(n[d], cap);
  while (n[0] * n[1] * n[2] > budget) {
    // z is shortened while it has at least as many points as y, otherwise the longer of x and y,
    // with y taking a tie. For a budget of 100, {3, 4, 10} goes from 120 points to 108 and then
    // 96, ending at {3, 4, 8}.
    int d = n[2] >= n[1] ? 2 : n[0] > n[1] ? 0 : 1;
    // When the chosen direction is already at 2 points, the longest one is taken instead. If that
    // is at 2 as well, the grid is a single cell and the loop must end whatever the budget says.
    if (n[d] <= 2) d = static_cast<int>(std::max_element(n, n + 3) - n);
    if (n[d] <= 2) break;
    --n[d];
  }
}

// Grid of command k with spacing O (at least) over the box lo..hi.
Grid size_grid(int32_t k, double spacing, const double lo[3], const double hi[3]) {
  Grid g;
  double length[3], centre[3];
  for (int d = 0; d < 3; ++d) {
    // The box is stretched slightly so that nodes on its faces stay inside the grid despite
    // round-off.
    length[d] = (hi[d] - lo[d]) * (1.0 + 2e-4);
    centre[d] = 0.5 * (hi[d] + lo[d]);
    // One point more than the whole cells that fit, plus one to close the last partial cell: a
    // length of 3.4 spacings gives 3 + 2 = 5 points, or 4 cells.
    const double points = std::trunc(length[d] / spacing) + 2.0;
    // Converting a double too large for int64_t is undefined, so a huge count is replaced by a
    // fixed large one, which fit_budget then clips.
    g.n[d] = points < 4.0e18 ? static_cast<int64_t>(points) : int64_t{4000000000000000000};
  }
  fit_budget(g.n, idata(k, 2));
  // If the budget took points away, the spacing must grow until the remaining cells span the box
  // again: a length of 10 with 5 points needs at least 2.5. The largest need of the three
  // directions is used, so the cells stay cubes.
  for (int d = 0; d < 3; ++d)
    spacing = std::max(spacing, length[d] / static_cast<double>(g.n[d] - 1));
  g.spacing = 1.001 * spacing;
  g.inverse = 1.0 / g.spacing;
  // The offsets depend on the final point counts, so they can be set only after fit_budget.
  for (int q = 0; q < 8; ++q) g.offset[q] = (q & 1) + g.n[0] * (((q >> 1) & 1) + g.n[1] * (q >> 2));
  for (int d = 0; d < 3; ++d)
    g.origin[d] = centre[d] - 0.5 * static_cast<double>(g.n[d] - 1) * g.spacing;
  g.first = idata(k, 13) - 1;
  return g;
}

// Step f-h: the grid's forces and masses, then its accelerations; at an output
// time also its velocities and cell masses.
void gather(const Grid& g, const Nodes& x, std::span<const double> mass, int32_t first,
            int32_t last, double u, double background, bool output) {
  const int64_t points = g.n[0] * g.n[1] * g.n[2];
  double* val = db_view(slot::ip_freq_cut_val).data() + 6 * g.first;
  double* velo = db_view(slot::ip_freq_cut_velo).data() + 4 * g.first;
  double* cell = db_view(slot::ip_freq_cut_mass).data() + g.first;
#pragma omp parallel for schedule(static) if (points > kMinParallelNodes)
  for (int64_t p = 0; p < points; ++p) {
    // Every point starts with the background mass, so a point that no node reaches still has a
    // divisor below and ends with zero acceleration. Near the region's edge this mass also damps
    // the average.
    for (int d = 0; d < 3; ++d) val[6 * p + d] = 0.0, val[6 * p + 3 + d] = background;
    if (!output) continue;
    for (int d = 0; d < 4; ++d) velo[4 * p + d] = 0.0;
    cell[p] = 0.0;
  }
  // Sums in node order: the same for any thread count.
  for (int32_t q = first; q <= last; ++q) {
    const int32_t j = x.list[q - 1];
    if (!x.filtered(j)) continue;
    const double m = mass[j - 1];
    const double* a = x.acc + 3LL * (j - 1);
    const double* v = x.velo + 3LL * (j - 1);
    int64_t p[8];
    double w[8];
    g.corners(x.coord + 3LL * (j - 1), p, w);
    double force[3], extra[3];
    for (int d = 0; d < 3; ++d) {
      const bool b = x.held(j, d);
      // A held direction gives no force but extra mass, which pulls the grid acceleration around
      // it towards zero. With u = 0.5 the node counts as m + m / 0.5 = 3 m in that direction.
      force[d] = b ? 0.0 : a[d] * m;
      extra[d] = b ? m / u : 0.0;
    }
    for (int c = 0; c < 8; ++c) {
      // val, velo and cell were shifted to the command's first point, while corners returns
      // positions in the shared arrays, so first is subtracted here.
      double* r = val + 6 * (p[c] - g.first);
      for (int d = 0; d < 3; ++d) {
        r[d] += force[d] * w[c];
        r[3 + d] += (m + extra[d]) * w[c];
      }
      if (!output) continue;
      double* s = velo + 4 * (p[c] - g.first);
      for (int d = 0; d < 3; ++d) s[d] += m * w[c] * v[d];
      s[3] += m * w[c];
    }
    // The node's whole mass is booked at the lower corner of its cell, and kinetic_energy reads it
    // back there as the mass of the cell.
    if (output) cell[p[0] - g.first] += m;
  }
#pragma omp parallel for schedule(static) if (points > kMinParallelNodes)
  for (int64_t p = 0; p < points; ++p) {
    for (int d = 0; d < 3; ++d) val[6 * p + d] /= val[6 * p + 3 + d];
    if (!output) continue;
    // The velocity sums have no background mass, so the floor prevents a division by zero at
    // points without nodes.
    const double sum = std::max(velo[4 * p + 3], 1e-20);
    for (int d = 0; d < 3; ++d) velo[4 * p + d] /= sum;
  }
}

// Step i: the non-physical kinetic energy of the command.
double kinetic_energy(const Grid& g, const Nodes& x, std::span<const double> mass, int32_t first,
                      int32_t last, double u, double scale) {
  double e = 0.0;
  // Scaling accelerations by less than 1 acts like added mass. With scale = 0.5 the factor is 0.5
  // * (2 - 1), as if each node's mass had doubled. This sum runs over the whole node list, rigid
  // and free nodes included.
  if (scale < 1.0) {
    double sum = 0.0;
    for (int32_t q = first; q <= last; ++q) {
      const int32_t j = x.list[q - 1];
      const double* v = x.velo + 3LL * (j - 1);
      sum += mass[j - 1] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    e += 0.5 * (1.0 / scale - 1.0) * sum;
  }
  // These pointers are not shifted by first as in gather, because g.point already adds it.
  const double* velo = db_view(slot::ip_freq_cut_velo).data();
  const double* cell = db_view(slot::ip_freq_cut_mass).data();
  // The filter's share vanishes at u = 1, where blend takes nothing from the grid; u = 0.25 with
  // scale 1 gives 0.5 * (4 - 1) = 1.5.
  const double weight = (1.0 / u - 1.0) * 0.5 * scale;
  double cells = 0.0;
  for (int64_t k = 0; k + 1 < g.n[2]; ++k)
    for (int64_t j = 0; j + 1 < g.n[1]; ++j)
      for (int64_t i = 0; i + 1 < g.n[0]; ++i) {
        const double m = cell[g.point(i, j, k)];
        if (m == 0.0) continue;
        // D[a][b]: upper minus lower face sum in direction a of velocity b.
        double diff[3][3] = {};
        for (int q = 0; q < 8; ++q) {
          const int o[3] = {q & 1, (q >> 1) & 1, (q >> 2) & 1};
          const double* v = velo + 4 * g.point(i + o[0], j + o[1], k + o[2]);
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) diff[a][b] += o[a] ? v[b] : -v[b];
        }
        // Four corner pairs contribute to each difference, so an eighth is half the mean change
        // across the cell. Velocity 0 on the lower face and 2 on the upper gives a sum of 8 and a
        // value of 1.
        const double g1 = diff[0][0] / 8, g2 = diff[1][1] / 8, g3 = diff[2][2] / 8;
        const double q1 = (diff[1][0] + diff[0][1]) / 8, q2 = (diff[2][1] + diff[1][2]) / 8,
                     q3 = (diff[2][0] + diff[0][2]) / 8;
        cells += m * (g1 * g1 + g2 * g2 + g3 * g3 + 0.5 * (q1 * q1 + q2 * q2 + q3 * q3));
      }
  return e + weight * cells;
}

// Step j: each free direction of a filtered node takes (u a + (1 - u) a_grid) P.
void blend(const Grid& g, const Nodes& x, int32_t first, int32_t last, double u, double scale) {
  // Positions from corners include first, so the unshifted array is used. The threads read a
  // finished grid and each writes to its own nodes, which works because a node occurs once in a
  // command's list.
  const double* val = db_view(slot::ip_freq_cut_val).data();
#pragma omp parallel for schedule(static) if (last - first > kMinParallelNodes)
  for (int32_t q = first; q <= last; ++q) {
    const int32_t j = x.list[q - 1];
    if (!x.filtered(j)) continue;
    int64_t p[8];
    double w[8];
    g.corners(x.coord + 3LL * (j - 1), p, w);
    double grid[3] = {0.0, 0.0, 0.0};
    for (int c = 0; c < 8; ++c)
      for (int d = 0; d < 3; ++d) grid[d] += w[c] * val[6 * p[c] + d];
    double* a = x.acc + 3LL * (j - 1);
    for (int d = 0; d < 3; ++d)
      if (!x.held(j, d)) a[d] = (u * a[d] + (1.0 - u) * grid[d]) * scale;
  }
}

// Steps a-b: the cycle's target step and the time window; false when the
// command is inactive.
bool target_and_window(int32_t k, double t, double& target, double& smallest) {
  double T = rdata(k, 3), s = rdata(k, 8);
  if (idata(k, 4) > 0) load_curve_(idata(k, 4), t, T);
  if (idata(k, 5) > 0) load_curve_(idata(k, 5), t, s);
  // The smallest step gathered by the step hooks must be read before it is reset below for their
  // next sweep. The reset precedes the window test, so an inactive command does not carry an old
  // minimum along.
  smallest = rdata(k, 9);
  // With both given, the scaled step is an upper bound on the target: T = 2e-6, s = 1.5 and a
  // smallest step of 1e-6 give 1.5e-6. With T zero the scaled step is the target, and with s zero
  // T stands alone.
  if (T != 0.0 && s != 0.0) T = std::min(T, s * smallest);
  if (T == 0.0) T = s * smallest;
  rdata(k, 9) = kNoStep;
  // The stored target is what the step hooks raise element and truss steps to until this function
  // runs again.
  rdata(k, 1) = target = T;
  const std::span<int32_t> e2i = db_view(slot::ip_freq_cut_e2i).span();
  const std::span<int32_t> r2i = db_view(slot::ip_freq_cut_r2i).span();
  if (t < rdata(k, 6) || t > rdata(k, 7)) {
    // Word 15 remembers the state, so the maps are scanned only when the command enters or leaves
    // its window, not each cycle.
    if (idata(k, 15) == 1) {
      freq_cut_activate_(e2i, k, 0);
      freq_cut_activate_(r2i, k, 0);
      idata(k, 15) = 0;
    }
    return false;
  }
  if (idata(k, 15) == 0) {
    freq_cut_activate_(e2i, k, 1);
    freq_cut_activate_(r2i, k, 1);
    idata(k, 15) = 1;
  }
  return true;
}

}  // namespace

// Runs in two passes. Both count nodes and grid points and return the totals; pass 2 also fills
// the node list, claims elements and trusses, and writes the real words. The list and the maps
// must therefore exist before pass 2, the integer words before either.
void init_freq_cut_(int32_t pass, int32_t& length, int32_t& entities) {
  const int32_t commands = ig(kFrequencyCutoffCount);
  const int32_t n = ig(kNodeCount);
  std::vector<int32_t> mask(static_cast<size_t>(n), 0);
  if (pass == 2) {
    write_iinfo_("[ FREQUENCY CUTOFF ]", 0, kInfoLabelWidth, 0);
    write_blank_();
  }
  const bool sph = command_count(kKeywordSph) > 0;
  int64_t list = 0, grid = 0;
  for (int32_t k = 1; k <= commands; ++k) {
    Command c = read_command(k);
    error_code_(kKeywordFrequencyCutoff, k, 0, 0);
    idata(k, 4) = map_function(c, k, c.target_id, 3);
    idata(k, 5) = map_function(c, k, c.scale_id, 4);
    if (sph)
      error0_(kKeywordFrequencyCutoff, k, second_card(c), 1, kMsgNotImplementedForNerivald, 1);
    idata(k, 1) = c.id;
    // The point budget follows the size of the model, not of the region: 5000 nodes allow 6000
    // points. The full budget is reserved for each command, so its grid can change size each cycle
    // without moving its neighbours.
    idata(k, 2) = static_cast<int32_t>(std::min<int64_t>(int64_t{n} + 1000, kMaxBudget));
    idata(k, 13) = checked_count(grid + 1);
    grid += idata(k, 2);
    idata(k, 11) = checked_count(list + 1);
    idata(k, 16) = c.exempt;
    // One mask serves all commands, so marks of the previous region must be cleared or its nodes
    // would join this one.
    std::fill(mask.begin(), mask.end(), 0);
    int32_t type = c.type, entity = c.entity;
    mark_nodes_in_entity_(mask, type, entity, kKeywordFrequencyCutoff);
    if (entity == -1)
      error0_(kKeywordFrequencyCutoff, k, second_card(c), 2, kMsgInvalidEntityId, 1);
    const bool timed = c.on != 0.0;
    double speed = 0.0;
    if (pass == 2) {
      speed = claim_elements(k, timed, mask);
      // This must agree with the sign used by claim_elements: a timed command starts with negative
      // entries and 0 here, and target_and_window switches both together.
      idata(k, 15) = timed ? 0 : 1;
    }
    for (int32_t j = 1; j <= n; ++j) {
      if (mask[j - 1] == 0) continue;
      ++list;
      if (pass == 2) db_at(slot::ip_freq_cut_list, list) = j;
    }
    // A region without nodes ends one before its first place, which gives a count of 0 in the echo
    // and makes freq_cut_1_ skip the command.
    idata(k, 12) = checked_count(list);
    idata(k, 14) = checked_count(grid);
    if (pass != 2) continue;
    rdata(k, 2) = 1.0;
    rdata(k, 3) = c.target;
    rdata(k, 4) = model_scale_factor(kQuantityDensity);
    rdata(k, 5) = speed;
    rdata(k, 6) = c.on;
    rdata(k, 7) = c.off;
    rdata(k, 8) = c.scale;
    rdata(k, 9) = kNoStep;
    rdata(k, 10) = c.factor;
    rdata(k, 11) = c.largest;
    if (ig(kLogFilesFlag) == 1) {
      if (k == 1) open_title_table();
      title_table_line(c);
    }
    echo(c, idata(k, 12) - idata(k, 11) + 1);
  }
  length = checked_count(list);
  entities = checked_count(grid);
}

void freq_cut_(std::span<double> masses, int32_t mode) {
  const int32_t commands = ig(kFrequencyCutoffCount);
  if (commands <= 0) return;
  if (mode == 1) {
    freq_cut_1_(masses);
    return;
  }
  // The step hooks can only lower xi, so it has to return to 1 before their next sweep; otherwise
  // an old minimum would persist. freq_cut_1_ reads it and must come before this call.
  for (int32_t k = 1; k <= commands; ++k) rdata(k, 2) = 1.0;
}

void freq_cut_1_(std::span<const double> masses) {
  const int32_t commands = ig(kFrequencyCutoffCount);
  if (commands <= 0) return;
  const bool output = output_time();
  if (output) rg(kFrequencyCutoffKinetic) = 0.0;
  // Done before target_and_window changes the maps, so a command activated in this cycle still has
  // 1e20 here and its spacing is not corrected for mass scaling.
  smallest_mass_factors(commands);
  const double t = rg(kCurrentTime);
  const Nodes x = node_arrays();
  for (int32_t k = 1; k <= commands; ++k) {
    double target = 0.0, smallest = 0.0;
    if (!target_and_window(k, t, target, smallest)) continue;
    const int32_t id = idata(k, 1);
    // Mass-scaled elements carry slower waves; 1e20 means no element.
    double spacing = rdata(k, 10) * rdata(k, 5) * target;
    // Wave speed falls with the root of the mass factor: a smallest factor of 4 halves the
    // spacing.
    if (rdata(k, 12) > 1.0 && rdata(k, 12) < kNoStep) spacing /= std::sqrt(rdata(k, 12));
    // No element or truss of the region reported a step this cycle (none
    // active yet, or all eroded): there is nothing to filter either.
    if (smallest > target || smallest >= kNoStep || !(spacing > 0.0) || !std::isfinite(spacing)) {
      if (output) write_row("(e13.6,i10,2e13.5)", {t, id, 0.0, target / smallest});
      continue;
    }
    double u = rdata(k, 2), scale = 1.0;
    if (spacing > rdata(k, 11)) {
      // Limiting the spacing is paid for by scaling the accelerations. A wanted spacing of 10 with
      // a limit of 5 gives scale 0.5, and u = 0.3 becomes 0.6; their product stays 0.3, so the
      // node's own share is unchanged unless u is capped at 1.
      scale = rdata(k, 11) / spacing;
      spacing = rdata(k, 11);
      u = std::min(u / scale, 1.0);
    }
    const int32_t first = idata(k, 11), last = idata(k, 12);
    double lo[3], hi[3];
    if (first > last || !region_box(x, first, last, lo, hi)) continue;
    const Grid g = size_grid(k, spacing, lo, hi);
    const double background = g.spacing * g.spacing * g.spacing * rdata(k, 4);
    // The grid must be complete before blend overwrites the accelerations it was built from. Where
    // regions overlap, a later command gathers values already blended by an earlier one.
    gather(g, x, masses, first, last, u, background, output);
    double energy = 0.0;
    if (output) {
      energy = kinetic_energy(g, x, masses, first, last, u, scale);
      rg(kFrequencyCutoffKinetic) += energy;
    }
    blend(g, x, first, last, u, scale);
    if (output)
      write_row("(e13.6,i10,3e13.5)", {t, id, 4.0 * g.spacing, target / smallest, energy});
    // The step hooks only raise the stored wave speed, so this slow decay lets it follow a falling
    // one. Trusses do not report a speed in freq_cut_rebar_dt_, so with any present the set-up
    // value must not fade.
    if (ig(kRebarTrussCount) == 0) rdata(k, 5) *= 0.99;
  }
}

void freq_cut_xi_max_(double& xi_max) {
  const int32_t commands = ig(kFrequencyCutoffCount);
  double largest = 0.0;
  for (int32_t k = 1; k <= commands; ++k) largest = std::max(largest, rdata(k, 2));
  // Without commands the result is 1, the neutral ratio.
  xi_max = largest == 0.0 ? 1.0 : largest;
}

void freq_cut_element_dt_(int32_t e, int32_t c, double& dt, double wave_speed, double factor) {
  const int32_t id = solid_i2u_(e, c);
  if (id < 1 || id > db_view(slot::ip_freq_cut_e2i).size()) return;
  const int32_t k = db_at(slot::ip_freq_cut_e2i, id);
  if (k < 1) return;
  // The element's own step is recorded before it is raised below; afterwards the minimum would
  // just return the target.
  rdata(k, 9) = std::min(rdata(k, 9), dt);
  const double target = rdata(k, 1);
  double h = 1.0;
  if (target != 0.0) {
    // The step used for xi is lifted to the minimum time step unless the command's exempt flag is
    // 1. An own step of 1e-6 against a target of 2e-6 gives 0.5 * 0.5 * 0.5 = 0.125.
    const double l = idata(k, 16) == 1 ? dt : std::max(dt, rg(kTimeStepMin));
    h = 0.5 * (l / target) * (l / target);
  }
  dt = std::max(dt, target);
  rdata(k, 2) = std::min(rdata(k, 2), h);
  // A mass factor above 1 slows the wave by its root, so a factor of 4 reports half the speed.
  rdata(k, 5) = std::max(rdata(k, 5), factor > 1.0 ? wave_speed / std::sqrt(factor) : wave_speed);
  db_at(slot::ip_freq_cut_xi, id) = h;
}

void freq_cut_rebar_dt_(int32_t truss, double& dt) {
  if (truss < 1 || truss > db_view(slot::ip_freq_cut_r2i).size()) return;
  const int32_t k = db_at(slot::ip_freq_cut_r2i, truss);
  if (k <= 0) return;
  rdata(k, 9) = std::min(rdata(k, 9), dt);
  const double target = rdata(k, 1);
  // Taken before dt is raised, since xi compares the truss's own step with the target. The exempt
  // flag is not consulted for trusses.
  const double l = std::max(dt, rg(kTimeStepMin));
  dt = std::max(dt, target);
  if (target != 0.0) rdata(k, 2) = std::min(rdata(k, 2), 0.5 * (l / target) * (l / target));
}

void freq_cut_activate_(std::span<int32_t> map, int32_t k, int32_t mode) {
  // Only entries of this command change: for k = 3, mode 1 turns -3 into 3 and other modes turn 3
  // into -3. Zeros and other commands' claims stay, and repeating a call does nothing.
  const int32_t from = mode == 1 ? -k : k;
  for (int32_t& entry : map)
    if (entry == from) entry = -from;
}
