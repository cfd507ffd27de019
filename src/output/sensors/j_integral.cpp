// The J-integral of a crack front ("OUTPUT_J_INTEGRAL"): a cylinder of
// radius R about the third axis of a local system, sampled at model build by
// a grid whose points map to the nearest integration point of the element
// holding them; at every ASCII time the energy-momentum flux across the
// cylinder over those points, divided by the front's thickness, goes to
// "J_integral.out".
#include "output/sensors/j_integral.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "coordinate_systems.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "output/sensors/section_setup.h"
#include "output_entry.h"
#include "output/histories/row_fields.h"
#include "shape_functions.h"
#include "text.h"
#include "units.h"

namespace jintegral {
namespace {

// Set-up and output share three database arrays: integer and real records of 100 words per front,
// and a list of four-word point entries for all fronts. init_j_integral_ runs in two passes: the
// first finds a cell size that yields enough points and returns their total, the second places the
// same grid again and stores the entries, so the list must hold four words per counted point by
// then. j_integral_output_ later sums point_flux over each front's entries, weighted by area, and
// writes one row per front.
constexpr int32_t kw = kKeywordOutputJIntegral;
constexpr int kStream = 140;
constexpr int64_t kRecord = 100;
constexpr int kTableTitleWidth = 100;
constexpr int32_t kDefaultPoints = 10000;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kParlocTolerance = 1e-6;
constexpr int kMaxRefinements = 60;

// Both indices count from 1, so front 2, word 3 is element 103. Word 1 is the ID, words 2 and 3
// are the first and last point entry, word 4 is the coordinate system.
int32_t& int_word(int32_t j, int64_t w) {
  return db_at(slot::ip_jintegral_idata, kRecord * (j - 1) + w);
}
// Word 1 is the area of one grid cell, word 2 the radius, word 3 the thickness, and word 100 the
// cell size that pass 1 leaves for pass 2.
double& real_word(int32_t j, int64_t w) {
  return db_at(slot::ip_jintegral_rdata, kRecord * (j - 1) + w);
}

double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::string_view title_of(int32_t k) {
  const int64_t width = kLongTitleWidth + keyword_record_length(kPoolC, kw);
  return tables::title_text(kw, k, width).substr(0, kLongTitleWidth);
}

struct Command {
  int32_t id = 0, entity_type = 0, entity = 0, csys = 0, points = 0, card = 1;
  double radius = 0.0, thickness = 0.0;
  std::array<double, 3> origin{}, e1{}, e2{}, e3{};
};

// Gathers the input of command k together with the origin and axes of its coordinate system. Both
// passes call it, so it must give the same result each time for the grids to agree.
Command read_command(int32_t k) {
  Command c;
  c.id = tables::int_word(kw, k, 1);
  c.entity_type = tables::int_word(kw, k, 2);
  c.entity = tables::int_word(kw, k, 3);
  c.csys = tables::int_word(kw, k, 4);
  c.radius = tables::real_word(kw, k, 1);
  c.thickness = tables::real_word(kw, k, 2);
  const int32_t n = tables::int_word(kw, k, 5);
  // Zero selects the default of 10000 points. A negative number stays as it is, and the set-up
  // then places no grid for that front.
  c.points = n == 0 ? kDefaultPoints : n;
  std::array<char, kLongTitleWidth> title{};
  int32_t has_title = 0;
  set_title_(title_of(k), title, has_title, kLongTitleWidth);
  // The error calls receive this card number, which is one higher when the command has a title.
  c.card = has_title != 0 ? 2 : 1;
  int32_t type = 0;
  std::array<double, 3> velocity{};
  get_csys_data_(c.csys, 1, kw, type, c.origin, c.e1, c.e2, c.e3, velocity);
  return c;
}

void open_file() {
  open_title_table_file_(kStream, file_name_slot(kSlotJIntegral));
}

void table_line(int32_t k, int32_t id) {
  std::array<char, kLongTitleWidth> title{}, adjusted{};
  int32_t has_title = 0;
  set_title_(title_of(k), title, has_title, kLongTitleWidth);
  title_adjust_(title, adjusted, id, kTableTitleWidth);
  fwrite_unit(kStream, "(a2,a100,i10)",
              {"#%", std::string_view(adjusted.data(), kTableTitleWidth), id});
}

// Elements of the entity whose radial range holds R, in user-ID order, and
// the axial range they span.
std::vector<sections::Listed> candidates(const Command& c, double& smin, double& smax) {
  std::vector<sections::Listed> list;
  std::vector<int32_t> flags;
  std::array<int32_t, 64> nodes{};
  smin = 1e20;
  smax = -1e20;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t count = ig(kSolidCountFirst + cls - 1);
    if (count < 1) continue;
    // Refilled for every class, so no mark is carried over from the class before; when the entity
    // is the whole model all elements start marked.
    flags.assign(static_cast<size_t>(count), c.entity_type == kEntityAll ? 1 : 0);
    if (c.entity_type != kEntityAll) mark_elements_in_set_(c.entity_type, c.entity, cls, flags, kw);
    for (int32_t e = 1; e <= count; ++e) {
      if (flags[static_cast<size_t>(e - 1)] == 0) continue;
      const int32_t n = element_nodes_(e, cls, nodes);
      double rmin = 1e300, rmax = -1e300, lo = 1e300, hi = -1e300;
      for (int32_t j = 0; j < n; ++j) {
        const double* x = &db_at(slot::ip_node_coord, 3LL * (nodes[j] - 1) + 1);
        const double d[3] = {x[0] - c.origin[0], x[1] - c.origin[1], x[2] - c.origin[2]};
        const double s = dot3(d, c.e3.data());
        // The squared distance from the axis is what remains after the axial part is removed.
        // Rounding can make it slightly negative for a node on the axis, and the square root would
        // then give NaN.
        const double q = dot3(d, d) - s * s;
        const double r = q > 0.0 ? std::sqrt(q) : 0.0;
        rmin = std::min(rmin, r), rmax = std::max(rmax, r);
        lo = std::min(lo, s), hi = std::max(hi, s);
      }
      // Compares node distances only: nodes between 0.8 and 1.1 from the axis keep the element for
      // a radius of 1.0. An element without nodes fails the test through its start values.
      if (!(rmin <= c.radius && c.radius <= rmax)) continue;
      // The axial range grows with accepted elements alone. With none it stays reversed, so the
      // caller must check for an empty list before using it.
      smin = std::min(smin, lo);
      smax = std::max(smax, hi);
      list.push_back({element_i2u_(e, cls), e, cls});
    }
  }
  // place_grid gives a point to the first listed element that holds it, so this order decides
  // which element gets a point on a shared face.
  std::sort(list.begin(), list.end());
  return list;
}

// Places the grid of command k (section j of the records) and, in pass 2,
// writes its entries; returns the raw count and sets the cell weight.
int64_t place_grid(int32_t k, int32_t j, const Command& c,
                   const std::vector<sections::Listed>& list, double smin, double length,
                   int32_t pass, int64_t total, double& weight) {
  const double area = kTwoPi * c.radius * length;
  // Pass 1 starts with square cells whose number is close to the requested one. Radius 1, length 2
  // and 10000 points give h = 0.0354, hence 178 columns and 57 rows, or 10146 cells. Pass 2 takes
  // the size pass 1 ended with; any other would give a different number of points than was
  // counted.
  double h = pass == 2 ? real_word(j, 100) : std::sqrt(area / static_cast<float>(c.points));
  for (int refinement = 0;; ++refinement) {
    // Rounding down and adding 1 gives at least one column and keeps the cells no wider than h.
    const int64_t columns = static_cast<int64_t>(std::floor(kTwoPi * c.radius / h)) + 1;
    const int64_t rows = static_cast<int64_t>(std::floor(length / h)) + 1;
    int64_t found = 0;
    // Every column once and the rows at the cell centres: each cell of the
    // cylinder is sampled once, so A / (columns x rows) is its exact weight.
    for (int64_t jc = 1; jc <= columns; ++jc) {
      // Columns run from 1, so the last lies at the full turn and angle 0 is not sampled a second
      // time: four columns stand at 90, 180, 270 and 360 degrees.
      const double theta = static_cast<float>(jc) * kTwoPi / static_cast<float>(columns);
      for (int64_t i = 1; i <= rows; ++i) {
        // Four rows over a length of 2 starting at 0 lie at 0.25, 0.75, 1.25 and 1.75.
        const double z = smin + (static_cast<double>(i) - 0.5) * length / static_cast<double>(rows);
        const double a = c.radius * std::cos(theta), b = c.radius * std::sin(theta);
        const std::array<double, 3> p = {c.origin[0] + a * c.e1[0] + b * c.e2[0] + z * c.e3[0],
                                         c.origin[1] + a * c.e1[1] + b * c.e2[1] + z * c.e3[1],
                                         c.origin[2] + a * c.e1[2] + b * c.e2[2] + z * c.e3[2]};
        for (const sections::Listed& l : list) {
          std::array<double, 6> box{};
          // The box test discards most elements cheaply before parloc_ looks for the natural
          // coordinates; a point inside the box can still be outside the element, which the test
          // after it decides.
          element_bounding_box_(l.index, l.cls, box);
          if (p[0] < box[0] || p[0] > box[3] || p[1] < box[1] || p[1] > box[4] || p[2] < box[2] ||
              p[2] > box[5])
            continue;
          double xi[4] = {};
          parloc_(l.index, l.cls, p.data(), xi, kParlocTolerance);
          if (!sections::point_inside_element(l.cls, xi)) continue;
          ++found;
          if (pass == 2) {
            // total counts the entries of the earlier fronts, so this front's entries follow
            // theirs: with total = 10 the first point fills words 41 to 44.
            const int64_t r = 4 * (total + found - 1);
            db_at(slot::ip_jintegral_ip, r + 1) = l.index;
            db_at(slot::ip_jintegral_ip, r + 2) = l.cls;
            db_at(slot::ip_jintegral_ip, r + 3) =
                sections::nearest_integration_point(l.index, l.cls, p);
            // The fourth word is the number of grid points the entry stands for, and the output
            // multiplies the cell area by it.
            db_at(slot::ip_jintegral_ip, r + 4) = 1;
          }
          // A point on a face shared by two elements must count once, or its area would enter the
          // sum twice.
          break;
        }
      }
    }
    // Stored in every round, so what remains is the size whose count was accepted.
    real_word(j, 100) = h;
    // Divided by all cells, not by the points found, so the parts of the cylinder outside the
    // elements add no area.
    weight = area / (static_cast<float>(columns) * static_cast<float>(rows));
    if (found >= c.points) return found;
    // A cylinder its elements cannot cover would refine without end.
    if (refinement >= kMaxRefinements || pass == 2)
      error1_(kw, k, c.card, 7, kMsgTooFewNodesNearOrigin, 1, c.id, 0, 0);
    // The count grows roughly with 1 / h squared, hence the square root. Finding 2500 of 10000
    // points gives rho = 0.5 and shrinks h to 0.45 of its size. Below rho = 0.2 the factor stays
    // at 0.18, where both branches meet; without that floor a round that finds nothing would make
    // h zero.
    const double rho = std::sqrt(static_cast<float>(static_cast<double>(found) / c.points));
    h = rho > 0.2 ? 0.9 * rho * h : 0.18 * h;
  }
}

// Prints the thickness in use, which may be the computed one, and the number of entries left after
// merging rather than the raw count.
void echo(int32_t k, const Command& c, double thickness, int32_t kept) {
  write_iinfo_(info_label("  J-INTEGRAL ID"), c.id, kInfoLabelWidth, 1);
  const std::string_view title = trim_blanks(title_of(k));
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  std::array<char, 20> type{};
  get_entity_type_(c.entity_type, type);
  write_cinfo_(info_label("  Entity type"), std::string_view(type.data(), type.size()),
               kInfoLabelWidth, static_cast<int32_t>(type.size()));
  write_iinfo_(info_label("  Entity ID"), c.entity == -100 ? 0 : c.entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Coordinate system ID"), c.csys, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Radius"), c.radius, kInfoLabelWidth);
  write_rinfo_(info_label("  Thickness"), thickness, kInfoLabelWidth);
  write_iinfo_(info_label("  Number of sampling points"), kept, kInfoLabelWidth, 1);
  write_blank_();
}

}  // namespace

// Returns the flux per unit area, W n1 - t_i du_i/dx1, with the outward radial direction as normal
// and the first local axis as the direction of crack advance. All terms are formed in the local
// system.
double point_flux(const PointState& s, const std::array<double, 3>& origin,
                  const std::array<double, 3>& e1, const std::array<double, 3>& e2,
                  const std::array<double, 3>& e3) {
  double d[3] = {s.x[0] - origin[0], s.x[1] - origin[1], s.x[2] - origin[2]};
  const double axial = dot3(d, e3.data());
  // Removing the axial part leaves the vector from the axis to the point, whose direction is the
  // normal of the cylinder there.
  for (int r = 0; r < 3; ++r) d[r] -= axial * e3[r];
  const double len = std::sqrt(dot3(d, d));
  // A point on the axis has no radial direction, and dividing by its zero length would give NaN.
  if (!(len > 0.0)) return 0.0;
  const double n1 = dot3(d, e1.data()) / len, n2 = dot3(d, e2.data()) / len;
  // Rows of Q are the axes; sigma' = Q sigma Q^T, F' = Q F Q^T.
  const double* q[3] = {e1.data(), e2.data(), e3.data()};
  // The six stresses arrive in the order xx, yy, zz, xy, yz, zx and are spread into a symmetric
  // matrix.
  const double sig[3][3] = {{s.stress[0], s.stress[3], s.stress[5]},
                            {s.stress[3], s.stress[1], s.stress[4]},
                            {s.stress[5], s.stress[4], s.stress[2]}};
  // Computes a single component, row a and column b, of the rotated tensor; at supplies the global
  // components, so stress and deformation gradient share the loop.
  auto rotate = [&](auto at, int a, int b) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) sum += q[a][i] * at(i, k) * q[b][k];
    return sum;
  };
  auto stress = [&](int i, int k) { return sig[i][k]; };
  // F is stored by columns: F(i, k) at i + 3k.
  auto gradient = [&](int i, int k) { return s.fmat[i + 3 * k]; };
  const double s11 = rotate(stress, 0, 0), s12 = rotate(stress, 0, 1), s22 = rotate(stress, 1, 1),
               s13 = rotate(stress, 0, 2), s23 = rotate(stress, 1, 2);
  // The normal has no axial component, so the traction needs no s33.
  const double t[3] = {s11 * n1 + s12 * n2, s12 * n1 + s22 * n2, s13 * n1 + s23 * n2};
  // First column of the displacement gradient, F' minus the identity; the 1 is subtracted on the
  // diagonal term alone.
  const double g[3] = {rotate(gradient, 0, 0) - 1.0, rotate(gradient, 1, 0),
                       rotate(gradient, 2, 0)};
  // The energy is that of the integration point, so it is divided by the point's own volume; a
  // volume of zero counts as no energy.
  const double density = s.volume > 0.0 ? s.energy / s.volume : 0.0;
  return density * n1 - (t[0] * g[0] + t[1] * g[1] + t[2] * g[2]);
}

}  // namespace jintegral

// points is an output: it restarts at 0 in each pass, grows with every front and ends as the total
// number of raw entries.
void init_j_integral_(int32_t& points, int32_t pass) {
  using namespace jintegral;
  const int32_t commands = ig(kJIntegralCount);
  const bool logs = ig(kLogFilesFlag) != 0;
  points = 0;
  if (pass == 1) {
    write_iinfo_("[ OUTPUT J-INTEGRAL ]", 0, 21, 0);
    write_blank_();
  }
  for (int32_t k = 1; k <= commands; ++k) {
    error_code_(kw, k, -1, -1);
    const Command c = read_command(k);
    int_word(k, 1) = c.id;
    // The range is inclusive and counts from 1: after 120 earlier points, 80 new ones occupy 121
    // to 200. A front without points gets 121 to 120, which the output loop skips.
    int_word(k, 2) = points + 1;
    // The file is opened and its title table written in pass 1, so that the second pass does not
    // repeat them; the closing mark follows the last front.
    if (pass == 1 && logs) {
      if (k == 1) open_file();
      table_line(k, c.id);
      if (k == commands) fwrite_unit(kStream, "(a1)", {"#"});
    }
    double smin = 0.0, smax = 0.0;
    const std::vector<sections::Listed> list = candidates(c, smin, smax);
    // Without an element on the cylinder no point can be placed.
    if (list.empty()) error0_(kw, k, c.card, 5, kMsgTooFewNodesNearOrigin, 1);
    const double length = smax - smin;
    // A thickness of 0 means the axial length of the elements found. The output divides by the
    // result, so it has to be positive.
    const double thickness = c.thickness != 0.0 ? c.thickness : length;
    if (!(thickness > 0.0)) error1_(kw, k, c.card, 6, kMsgInvalidValue, 1, c.id, 0, 0);
    int64_t found = 0;
    double weight = 0.0;
    if (c.points > 0) found = place_grid(k, k, c, list, smin, length, pass, points, weight);
    int32_t kept = 0;
    // Runs before points advances, since this front's entries begin at points + 1. The stored
    // range keeps the raw length, and the output stops at the first entry whose count is 0.
    if (pass == 2 && found > 0)
      kept = sections::merge_sampling_records(slot::ip_jintegral_ip, points + 1, found);
    points += static_cast<int32_t>(found);
    int_word(k, 3) = points;
    int_word(k, 4) = c.csys;
    real_word(k, 1) = weight;
    real_word(k, 2) = c.radius;
    real_word(k, 3) = thickness;
    if (pass == 2) echo(k, c, thickness, kept);
  }
}

// Evaluates the integral from the current state of the stored points and appends one row per front
// to the open file.
void j_integral_output_() {
  using namespace jintegral;
  // Has to come before the loop, which reads deformation gradients on the host.
  collect_fmat_from_gpu_();
  const int32_t commands = ig(kJIntegralCount);
  for (int32_t k = 1; k <= commands; ++k) {
    int32_t type = 0;
    std::array<double, 3> origin{}, e1{}, e2{}, e3{}, velocity{};
    get_csys_data_(int_word(k, 4), 1, kw, type, origin, e1, e2, e3, velocity);
    const double weight = real_word(k, 1);
    double flux = 0.0, area = 0.0;
    // Receives the energies of all integration points of an element and is indexed by g - 1, which
    // limits g to 64.
    std::vector<float> energies(64);
    for (int64_t r = int_word(k, 2); r <= int_word(k, 3); ++r) {
      const int64_t at = 4 * (r - 1);
      const int32_t m = db_at(slot::ip_jintegral_ip, at + 4);
      // A zero count marks the end of the merged entries, ahead of the end of the raw range.
      if (m == 0) break;
      const int32_t e = db_at(slot::ip_jintegral_ip, at + 1),
                    cls = db_at(slot::ip_jintegral_ip, at + 2),
                    g = db_at(slot::ip_jintegral_ip, at + 3);
      PointState s;
      std::array<double, 6> stress{};
      std::array<double, 9> f{};
      std::array<double, 3> x{};
      get_stress_tensor_global_(e, cls, g, stress);
      get_deformation_gradient_(e, cls, g, f);
      ip_coord_(e, cls, g, x);
      get_element_internal_energy_(e, cls, energies);
      std::copy(stress.begin(), stress.end(), s.stress);
      std::copy(f.begin(), f.end(), s.fmat);
      std::copy(x.begin(), x.end(), s.x);
      s.energy = energies[static_cast<size_t>(g - 1)];
      s.volume = ip_volume_(e, cls, g);
      // An entry that stands for 3 grid points with a cell area of 0.02 contributes 0.06 of area.
      const double share = static_cast<float>(m) * weight;
      flux += point_flux(s, origin, e1, e2, e3) * share;
      // Adds up the area actually sampled, which is written beside the result and can be compared
      // with the full area of the cylinder.
      area += share;
    }
    // The unit is opened during set-up when log files are enabled; if it is not open the front
    // writes no row.
    if (!unit_is_open(kStream)) continue;
    std::string row = fort_e(rg(kCurrentTime), 13, 6) + fort_i(int_word(k, 1), 10);
    // Dividing by the thickness turns the flux through the whole cylinder into a value per unit
    // length of crack front.
    append_e_field(row, flux / real_word(k, 3), 13, 5);
    append_e_field(row, area, 13, 5);
    unit_write_line(kStream, row);
  }
}
