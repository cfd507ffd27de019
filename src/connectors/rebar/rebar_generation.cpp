// Rebar generation: *ELEMENT_REBAR gives one truss between two existing
// nodes, *COMPONENT_REBAR a regular grid of bars in a box of a coordinate
// system, each bar cut into trusses of about the target length. The counting
// pass sizes the rebar records and the new nodes; the generation pass creates
// the nodes, fills the node, truss and part records, gives every truss its
// properties, masses and step, echoes the components and writes the part
// table of "rebar.out". Both passes lay out a component by the same helper,
// so the counted nodes and trusses are the ones generated.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "connectors/rebar/rebar_records.h"
#include "curves.h"
#include "file_names.h"
#include "fortio.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "model/tables/tables_internal.h"
#include "model_entry.h"
#include "model_tables.h"
#include "text.h"
#include "units.h"

// Turns rebar commands into records in two calls: init_rebar_1_ checks the commands and leaves
// record totals in shared counters, and init_rebar_2_ resets those counters and raises them again
// as it fills the records. In the second call the element commands go first, because component
// nodes and truss IDs continue from where they stop. component_layout derives divisions, segments
// and counts, and generate_component turns them into nodes and chains of trusses. Both kinds of
// truss end in rebar_generate_truss_, which also lowers the global step bound and adds nodal mass.
// part_number maps model parts to rebar parts and is filled only during the second call.
void rebar_generate_truss_(int32_t a, int32_t b, const rebar::Material& m, double d,
                           std::span<int32_t> itruss, std::span<double> rtruss, int32_t element_id);

namespace rebar {

namespace {

constexpr int32_t kwc = kKeywordComponentRebar;
constexpr int32_t kwe = kKeywordElementRebar;
constexpr int kMatParmWords = 200;
constexpr int kPartRealWords = 1000;
constexpr int kComponentTitleWidth = 80;
constexpr int kUnitRebarOut = 124;
constexpr int kTableTitleWidth = 40;
// Intermediate nodes per interval beyond this stop the run: the grid would
// not fit the node numbering.
constexpr double kMaxSegments = 1e8;

int32_t element_commands() {
  return keyword_command_count(kwe);
}
int32_t component_commands() {
  return keyword_command_count(kwc);
}

// The bar diameter: the first real of the part's *PART command (0 = none).
double part_diameter(int32_t part_id) {
  const int32_t k = part_u2k_(part_id);
  return k == 0 ? 0.0 : tables::real_word(kKeywordPart, k, 1);
}

// Material index of a rebar part; stops the run when it is not MAT_REBAR.
int32_t rebar_material(int32_t part, int32_t kw, int32_t k, int32_t card) {
  const int32_t m = part_mid_(part);
  // The range test comes first so that mat_type_ is not asked about an index outside 1 to the
  // material count.
  if (m < 1 || m > ig(kMaterialCount) || mat_type_(m) != kRebarMaterialType)
    error0_(kw, k, card, 2, kMsgInvalidMaterialType, 1);
  return m;
}

}  // namespace

// The diameter of a rebar part; stops the run naming the part's command when
// it is missing or not positive (a negative one would give a negative
// bending step).
double rebar_diameter(int32_t part_id) {
  const double d = part_diameter(part_id);
  // The comparison is negated so that a NaN diameter is refused along with zero and negative ones.
  if (!(d > 0.0)) error0_(kKeywordPart, part_u2k_(part_id), 1, 3, kMsgRebarDiameterMissing, 1);
  return d;
}

namespace {

// Origin o and axes e[i] of a coordinate system in global components. The defaults are the global
// system itself, so local and global coordinates then agree.
struct Frame {
  double o[3] = {0, 0, 0};
  double e[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
Frame frame_of(int32_t system) {
  Frame f;
  if (system == 0) return f;
  // Systems are numbered from 1 and take kWords reals each, so system 1 starts at word 1 and
  // system 2 at word kWords + 1.
  const double* d = &db_at(slot::ip_csys_rdat, int64_t{kWords} * (system - 1) + 1);
  for (int a = 0; a < 3; ++a) {
    f.o[a] = d[a];
    // The origin takes the first three reals and axis i follows at 3 + 3i; the y component of the
    // second axis is d[3 + 3 + 1] = d[7].
    for (int i = 0; i < 3; ++i) f.e[i][a] = d[3 + 3 * i + a];
  }
  return f;
}

// Checks of one *ELEMENT_REBAR command: element ID, part and both nodes.
struct ElementCommand {
  int32_t id = 0, part_id = 0, part = 0, node[2] = {0, 0}, flag = 0;
};
// Reads and checks one command, and is called again for the same command wherever its values are
// needed. check_id is false in the counting pass, so an element ID below 1 is reported only by the
// generation pass; part and nodes are checked in both.
ElementCommand element_command(int32_t k, bool check_id) {
  ElementCommand c;
  c.id = tables::int_word(kwe, k, 1);
  c.part_id = tables::int_word(kwe, k, 2);
  c.flag = tables::int_word(kwe, k, 5);
  if (check_id && c.id < 1) error1_(kwe, k, 1, 1, kMsgInvalidElementId, 1, c.id, 0, 0);
  c.part = part_u2i_(c.part_id, 0);
  if (c.part == 0) error1_(kwe, k, 1, 2, kMsgInvalidPartId, 1, c.part_id, 0, 0);
  for (int j = 0; j < 2; ++j) {
    const int32_t id = tables::int_word(kwe, k, 3 + j);
    c.node[j] = node_u2i_(id, 0);
    if (c.node[j] == 0) error1_(kwe, k, 1, 3 + j, kMsgInvalidNodeId, 1, id, 0, 0);
  }
  // A bar from a node to itself has no length, no mass and no stable step.
  if (c.node[0] == c.node[1])
    error1_(kwe, k, 1, 4, kMsgInvalidNodeId, 1, tables::int_word(kwe, k, 4), 0, 0);
  return c;
}

int32_t component_part(int32_t k) {
  const int32_t id = tables::int_word(kwc, k, 2);
  const int32_t part = part_u2i_(id, 0);
  // An optional title line pushes the data cards down by one, so the reported card number has to
  // include it.
  if (part == 0) error1_(kwc, k, 1 + component_title_line(k), 2, kMsgInvalidPartId, 1, id, 0, 0);
  return part;
}

// Writes one line per rebar part in ascending part ID. It does nothing unless the log file flag is
// 1, and a file that cannot be opened is skipped without stopping the run.
void write_part_table(const std::vector<int32_t>& part_ids) {
  if (ig(kLogFilesFlag) != 1) return;
  if (!unit_open(kUnitRebarOut, file_name_slot(kSlotRebar), UnitMode::kWrite)) return;
  write_unit_system_out_(kUnitRebarOut);
  unit_write_line(kUnitRebarOut, "#------------------------------------------|--------|");
  unit_write_line(kUnitRebarOut, "#                  title                   |   id   |");
  unit_write_line(kUnitRebarOut, "#------------------------------------------|--------|");
  // Sorts a copy, because the caller's list is in order of internal part index, which need not be
  // the order of the IDs.
  std::vector<int32_t> sorted = part_ids;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t id : sorted) {
    std::array<char, kPartTitleWidth> title{};
    get_part_title_(part_u2i_(id, 0), title);
    std::array<char, kTableTitleWidth> display{};
    title_adjust_(title, display, id, kPartTitleWidth);
    fwrite_unit(kUnitRebarOut, "(a2,a40,i10)",
                {"#%", std::string_view(display.data(), display.size()), id});
  }
  unit_write_line(kUnitRebarOut, "#");
}

// Echoes the layout as used, not as typed: divisions are absolute values, the lower corner comes
// first even if the input had the corners swapped, and h is the derived length when the input gave
// 0.
void echo_component(int32_t k, const ComponentLayout& g) {
  auto iline = [](std::string_view label, int32_t value) {
    write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
  };
  auto rline = [](std::string_view label, double value) {
    write_rinfo_(info_label(label), value, kInfoLabelWidth);
  };
  const std::string title = command_title_(kwc, k, kComponentTitleWidth);
  write_cinfo_(info_label("  TITLE"), title.substr(0, 30), kInfoLabelWidth,
               static_cast<int32_t>(std::min<size_t>(title.size(), 30)));
  iline("  Component ID", tables::int_word(kwc, k, 1));
  iline("  Part ID", tables::int_word(kwc, k, 2));
  iline("  Coordinate system ID", tables::int_word(kwc, k, 6));
  iline("  N1", g.n[0]);
  iline("  N2", g.n[1]);
  iline("  N3", g.n[2]);
  static constexpr std::string_view lo[3] = {"  x1", "  y1", "  z1"};
  static constexpr std::string_view hi[3] = {"  x2", "  y2", "  z2"};
  for (int a = 0; a < 3; ++a) rline(lo[a], g.lo[a]);
  for (int a = 0; a < 3; ++a) rline(hi[a], g.lo[a] + g.ext[a]);
  rline("  h", g.h);
  iline("  penalty", tables::rounded(tables::real_word(kwc, k, 8)));
  write_blank_();
}

// Per part its flag, then its rebar part number, while the generation pass
// runs.
std::vector<int32_t> part_number;

// Working state of the generation pass.
struct Generation {
  // Both offsets are the last values already taken: the first node of a component gets offset + 1.
  // running_id is likewise the last truss ID given out.
  int32_t index_offset = 0, id_offset = 0;
  int32_t running_id = 0;
};

// Creates the nodes of one component, then its trusses. The trusses find their nodes by computed
// numbers instead of a search, so the loops that add nodes and the loops that build chains must
// keep the same nesting order.
void generate_component(int32_t k, Generation& gen) {
  const ComponentLayout g = component_layout(k);
  const int32_t card = 1 + component_title_line(k);
  const int32_t part = component_part(k);
  const int32_t part_id = tables::int_word(kwc, k, 2);
  const int32_t m = rebar_material(part, kwc, k, card);
  const Material mat = material_of(m);
  const double d = rebar_diameter(part_id);
  const int32_t csys_id = tables::int_word(kwc, k, 6);
  int32_t system = 0;
  if (csys_id != 0) {
    system = csys_u2i_(csys_id, 0);
    if (system == 0) error1_(kwc, k, card, 6, kMsgInvalidCoordinateSystemId, 1, csys_id, 0, 0);
  }
  const Frame f = frame_of(system);
  const int32_t transform = tables::int_word(kwc, k, 8);
  const int32_t p = part_number[static_cast<size_t>(part)];
  const int32_t penalty = tables::rounded(tables::real_word(kwc, k, 8));
  // Has to be read before the first add_node, which raises the rebar node count; the node numbers
  // computed below all start from it.
  const int32_t base = nodes();
  // The component's trusses number on from the largest ID so far; IDs past
  // the integer range would wrap to negative ones.
  if (g.trusses > std::numeric_limits<int32_t>::max() - int64_t{gen.running_id})
    error1_(kwc, k, card, 1, kMsgInvalidElementId, 1, gen.running_id, 0, 0);
  const int32_t n1 = g.n[0], n2 = g.n[1], n3 = g.n[2];
  double den[3];
  // A direction without divisions has only grid index 0, so dividing by 1 instead of 0 gives the
  // offset 0 and not NaN.
  for (int a = 0; a < 3; ++a) den[a] = std::max(1.0, static_cast<double>(g.n[a]));

  int32_t local = 0;
  // Takes a point in component coordinates, moves it to global ones and applies the include
  // transform. It then enters the node in the model's coordinate and ID tables and in the rebar
  // node list, so the rebar number and the model index advance together.
  auto add_node = [&](const double* q, int32_t junction) {
    ++local;
    double x[3];
    for (int a = 0; a < 3; ++a)
      x[a] = f.o[a] + q[0] * f.e[0][a] + q[1] * f.e[1][a] + q[2] * f.e[2][a];
    include_transform_coordinate_(x, transform);
    const int32_t index = gen.index_offset + local, id = gen.id_offset + local;
    // Coordinates are stored in threes counted from 1: node index 5 fills words 13, 14 and 15.
    for (int a = 0; a < 3; ++a) db_at(slot::ip_node_coord, 3LL * index - 2 + a) = x[a];
    // Both directions of the ID mapping are written, so the node can be looked up by user ID as
    // well as by index.
    db_at(slot::ip_node_i2u, index) = id;
    db_at(slot::ip_node_u2i, id) = index;
    const int32_t r = ++ig(kRebarNodeCount);
    inode(r, kNodeIndex) = index;
    inode(r, kNodePart) = p;
    inode(r, kNodeJunction) = junction;
  };
  auto grid_point = [&](int32_t i, int32_t j, int32_t kk, double* q) {
    q[0] = g.lo[0] + i / den[0] * g.ext[0];
    q[1] = g.lo[1] + j / den[1] * g.ext[1];
    q[2] = g.lo[2] + kk / den[2] * g.ext[2];
  };
  // Grid nodes, i fastest.
  for (int32_t kk = 0; kk <= n3; ++kk)
    for (int32_t j = 0; j <= n2; ++j)
      for (int32_t i = 0; i <= n1; ++i) {
        double q[3];
        grid_point(i, j, kk, q);
        add_node(q, g.junction);
      }
  // Intermediate nodes of the bars of direction a along interval (i, j, k).
  auto intermediate = [&](int a, int32_t i, int32_t j, int32_t kk) {
    for (int32_t mm = 1; mm <= g.s[a]; ++mm) {
      double q[3];
      grid_point(i, j, kk, q);
      // Splits the interval into s + 1 equal parts. With an extent of 10, 2 divisions and s = 2,
      // the nodes lie 10/6 and 20/6 past the start of an interval of length 5.
      q[a] += mm / (den[a] * (g.s[a] + 1)) * g.ext[a];
      add_node(q, 0);
    }
  };
  // Number of the grid node (i, j, k) and of the first intermediate node of
  // each direction's block.
  auto grid_node = [&](int32_t i, int32_t j, int32_t kk) {
    // Inverts the order in which the grid nodes were added. With n1 = 2 and n2 = 1, node (1, 1, 0)
    // is base + 1 + 1 + 3 = base + 5, the fifth node added.
    return base + 1 + i + (n1 + 1) * (j + (n2 + 1) * kk);
  };
  int32_t first[3] = {0, 0, 0};
  if (g.bars[0] == 1) {
    first[0] = base + local + 1;
    for (int32_t kk = 0; kk <= n3; ++kk)
      for (int32_t j = 0; j <= n2; ++j)
        for (int32_t i = 0; i < n1; ++i) intermediate(0, i, j, kk);
  }
  if (g.bars[1] == 1) {
    first[1] = base + local + 1;
    // The bar's own direction runs innermost, so the intermediate nodes of one bar are numbered
    // consecutively along it.
    for (int32_t i = 0; i <= n1; ++i)
      for (int32_t kk = 0; kk <= n3; ++kk)
        for (int32_t j = 0; j < n2; ++j) intermediate(1, i, j, kk);
  }
  if (g.bars[2] == 1) {
    first[2] = base + local + 1;
    for (int32_t j = 0; j <= n2; ++j)
      for (int32_t i = 0; i <= n1; ++i)
        for (int32_t kk = 0; kk < n3; ++kk) intermediate(2, i, j, kk);
  }

  // Trusses: each interval a chain from its start grid node through its
  // intermediate nodes to its end grid node.
  auto truss = [&](int32_t ra, int32_t rb) {
    const int32_t t = ++ig(kRebarTrussCount);
    const int32_t a = inode(ra, kNodeIndex), b = inode(rb, kNodeIndex);
    itruss(t, kTrussEnd1) = ra;
    itruss(t, kTrussEnd2) = rb;
    itruss(t, kTrussNode1) = a;
    itruss(t, kTrussNode2) = b;
    itruss(t, kTrussPart) = p;
    itruss(t, kTrussPartId) = part_id;
    itruss(t, kTrussSpringFlag) = penalty;
    // The spans start at word 1 of the record, so rebar_generate_truss_ can fill it through
    // one-based word constants less 1. The ID is raised before use, which makes the first one
    // running_id + 1.
    rebar_generate_truss_(a, b, mat, d, std::span<int32_t>(&itruss(t, 1), kWords),
                          std::span<double>(&rtruss(t, 1), kWords), ++gen.running_id);
  };
  // Joins two grid nodes through the s intermediate nodes of one interval, giving s + 1 trusses;
  // with s = 0 the loop is skipped and one truss joins the ends directly.
  auto chain = [&](int a, int32_t start, int32_t end, int32_t interval_number) {
    const int32_t s = g.s[a];
    int32_t previous = start;
    for (int32_t mm = 1; mm <= s; ++mm) {
      // Each earlier interval of this direction used s numbers: with s = 2, interval 3 owns first
      // + 6 and first + 7.
      const int32_t r = first[a] + interval_number * s + (mm - 1);
      truss(previous, r);
      previous = r;
    }
    truss(previous, end);
  };
  if (g.bars[0] == 1) {
    // q counts intervals from 0 in exactly the order the intermediate nodes were added. Changing
    // one of the two loop nests alone would connect trusses to nodes of other bars.
    int32_t q = 0;
    for (int32_t kk = 0; kk <= n3; ++kk)
      for (int32_t j = 0; j <= n2; ++j)
        for (int32_t i = 0; i < n1; ++i)
          chain(0, grid_node(i, j, kk), grid_node(i + 1, j, kk), q++);
  }
  if (g.bars[1] == 1) {
    int32_t q = 0;
    for (int32_t i = 0; i <= n1; ++i)
      for (int32_t kk = 0; kk <= n3; ++kk)
        for (int32_t j = 0; j < n2; ++j)
          chain(1, grid_node(i, j, kk), grid_node(i, j + 1, kk), q++);
  }
  if (g.bars[2] == 1) {
    int32_t q = 0;
    for (int32_t j = 0; j <= n2; ++j)
      for (int32_t i = 0; i <= n1; ++i)
        for (int32_t kk = 0; kk < n3; ++kk)
          chain(2, grid_node(i, j, kk), grid_node(i, j, kk + 1), q++);
  }
  echo_component(k, g);
  // The next component continues right after this one's nodes, in index and in ID.
  gen.index_offset += local;
  gen.id_offset += local;
}

}  // namespace

double material_parameter(int32_t m, int p) {
  // Each material has kMatParmWords reals and both numbers count from 1, so parameter 1 of
  // material 2 is word 201.
  return db_at(slot::ip_mat_parm, int64_t{kMatParmWords} * (m - 1) + p);
}

Material material_of(int32_t m) {
  Material r;
  r.rho = material_parameter(m, 1);
  r.young = material_parameter(m, 2);
  // Curve numbers and flags are stored among the reals, so they are rounded back to integers.
  r.curve = tables::rounded(material_parameter(m, 7));
  r.rate_c = material_parameter(m, 8);
  r.rate_eps0 = material_parameter(m, 9);
  r.wc = material_parameter(m, 10);
  r.tauf = material_parameter(m, 11);
  r.bend = tables::rounded(material_parameter(m, 12));
  r.neck_factor = material_parameter(m, 13);
  r.tauf_curve = tables::rounded(material_parameter(m, 14));
  return r;
}

// A curve takes precedence over the constant and is evaluated once, at abscissa 0. Without a
// curve, a constant of 0 means no limit, not zero strength.
double bond_strength(const Material& m) {
  if (m.tauf_curve != 0) {
    double value = 0.0;
    load_curve_(m.tauf_curve, 0.0, value);
    return value;
  }
  return m.tauf == 0.0 ? kUnlimited : m.tauf;
}

// Lowers the global step bound to what this truss allows. The axial limit is length times
// slowness; with bend = 1 a bending limit joins it and governs short, thick trusses. For d = 10
// and length 5, lb is 6.5 and the bending limit about 3.4 times the slowness, against 5 for the
// axial one. d must be positive.
void lower_rebar_step(double length, double d, const Material& m, int32_t bend) {
  const double slowness = std::sqrt(m.rho / m.young);
  const double ta = length * slowness;
  double tb = kUnlimited;
  if (bend == 1) {
    const double lb = 1.3 * length;
    tb = (lb * lb / d) *
         std::sqrt((12.0 * d * d + 16.0 * lb * lb) / (9.0 * d * d + 48.0 * lb * lb)) * slowness;
  }
  double& bound = rg(kRebarTimeStep);
  // A NaN bound would survive std::min, as comparisons with NaN are false, so it is replaced
  // first.
  if (std::isnan(bound)) bound = kUnlimited;
  bound = std::min({bound, ta, tb});
}

int32_t component_title_line(int32_t k) {
  return command_title_(kwc, k, kComponentTitleWidth) == "-no title-" ? 0 : 1;
}

// Derives everything both passes need from the command words alone, without changing shared state,
// so repeated calls give the same layout. Invalid divisions or lengths stop the run.
ComponentLayout component_layout(int32_t k) {
  ComponentLayout g;
  const int32_t card = 1 + component_title_line(k);
  double hi[3];
  for (int a = 0; a < 3; ++a) {
    const int32_t n = tables::int_word(kwc, k, 3 + a);
    // The sign only switches the bars: n = -4 still divides the direction into 4 intervals for the
    // grid nodes, but no bars run along it.
    g.bars[a] = n >= 0 ? 1 : 0;
    g.n[a] = std::abs(n);
    const double x1 = tables::real_word(kwc, k, 1 + a), x2 = tables::real_word(kwc, k, 4 + a);
    g.lo[a] = std::min(x1, x2);
    hi[a] = std::max(x1, x2);
    g.ext[a] = hi[a] - g.lo[a];
  }
  // Extent and divisions must be both zero or both non-zero. This also keeps the divisions by n
  // and h below free of zeros.
  for (int a = 0; a < 3; ++a)
    if (g.n[a] != 0 && g.ext[a] == 0.0)
      error0_(kwc, k, card, 3 + a, kMsgInvalidDiscretizationComponent, 1);
  for (int a = 0; a < 3; ++a)
    if (g.ext[a] > 0.0 && g.n[a] == 0)
      error0_(kwc, k, card, 3 + a, kMsgInvalidDiscretizationComponent, 1);
  // The target length: 0 takes the smallest grid interval, in both passes.
  g.h = tables::real_word(kwc, k, 7);
  if (g.h < 0.0 || !std::isfinite(g.h))
    error0_(kwc, k, card + 1, 7, kMsgInvalidDiscretizationComponent, 1);
  if (g.h == 0.0) {
    double smallest = std::numeric_limits<double>::infinity();
    // With extents 6 and 4 and divisions 3 and 1, the intervals are 2 and 4, so h becomes 2. If no
    // direction is divided, h stays 0 and is not used as a divisor.
    for (int a = 0; a < 3; ++a)
      if (g.n[a] != 0) smallest = std::min(smallest, g.ext[a] / g.n[a]);
    g.h = std::isfinite(smallest) ? smallest : 0.0;
  }
  for (int a = 0; a < 3; ++a) {
    if (g.n[a] == 0) continue;
    // Truncation gives the number of intermediate nodes, and the small subtraction keeps exact
    // fits from gaining one. For an interval of 5, h = 2.5 gives just under 2, so 1 node and two
    // trusses of 2.5; h = 2 gives 2.5, so 2 nodes and three trusses of 1.67.
    const double segments = g.ext[a] / (g.n[a] * g.h) - 1e-6;
    // Tested before the cast, since converting an out-of-range double to an integer is undefined;
    // the negated form also catches NaN.
    if (!(segments < kMaxSegments))
      error0_(kwc, k, card + 1, 7, kMsgInvalidDiscretizationComponent, 1);
    g.s[a] = std::max(0, static_cast<int32_t>(segments));
  }
  int non_zero = 0;
  for (int a = 0; a < 3; ++a) non_zero += g.n[a] != 0 ? 1 : 0;
  // Grid nodes are junctions once two directions are divided, even if one of them has its bars
  // switched off.
  g.junction = non_zero >= 2 ? 1 : 0;
  const int64_t n1 = g.n[0], n2 = g.n[1], n3 = g.n[2];
  // Number of parallel bars per direction, in 64 bits so that large grids do not overflow. With
  // divisions 2, 1, 0 and s = 1, 0, 0 there are 2 and 3 bars, hence 6 + 4 = 10 nodes and 8 + 3 =
  // 11 trusses.
  const int64_t lines[3] = {(n2 + 1) * (n3 + 1), (n1 + 1) * (n3 + 1), (n1 + 1) * (n2 + 1)};
  g.nodes = (n1 + 1) * (n2 + 1) * (n3 + 1);
  for (int a = 0; a < 3; ++a) {
    g.nodes += int64_t{g.bars[a]} * g.n[a] * g.s[a] * lines[a];
    g.trusses += int64_t{g.bars[a]} * g.n[a] * (g.s[a] + 1) * lines[a];
  }
  return g;
}

}  // namespace rebar

using namespace rebar;

// Fills the property words of one truss; the caller sets its end nodes, part and spring flag. The
// node coordinates must already be in place, because length, mass and step all come from them.
void rebar_generate_truss_(int32_t a, int32_t b, const Material& m, double d, std::span<int32_t> it,
                           std::span<double> rt, int32_t element_id) {
  const double tauf = bond_strength(m);
  const double length = distance(coord(a), coord(b));
  const double area = kAreaFactor * d * d;
  const double mass = m.rho * area * length;
  it[kTrussCurve - 1] = m.curve;
  it[kTrussBend - 1] = m.bend;
  it[kTrussId - 1] = element_id;
  rt[kTrussMass - 1] = mass;
  rt[kTrussYoung - 1] = m.young;
  rt[kTrussArea - 1] = area;
  rt[kTrussDiameter - 1] = d;
  rt[kTrussLength - 1] = length;
  rt[kTrussCurrentLength - 1] = length;
  rt[kTrussWc - 1] = m.wc;
  rt[kTrussTauf - 1] = tauf;
  rt[kTrussDiameter0 - 1] = d;
  rt[kTrussRateC - 1] = m.rate_c;
  rt[kTrussRateEps0 - 1] = m.rate_eps0;
  rt[kTrussStepCap - 1] = kUnlimited;
  // Without a curve there is no necking strain to look up, so the limit is set out of reach.
  rt[kTrussNecking - 1] = m.curve != 0 ? necking_strain_(m.curve) : kUnlimited;
  rt[kTrussNeckFactor - 1] = m.neck_factor;
  rt[kTrussTaufCurve - 1] = m.tauf_curve;
  lower_rebar_step(length, d, m, m.bend);
  // Half the mass goes to each end, added and not assigned because several trusses can share a
  // node.
  db_at(slot::ip_node_mass, a) += 0.5 * mass;
  db_at(slot::ip_node_mass, b) += 0.5 * mass;
}

// MAT_REBAR describes a bar's axial and bond response only: a solid element
// of such a part would carry no stress at all. The part is refused at its
// material field.
void refuse_rebar_material_on_solids() {
  for (int32_t c = 1; c <= 9; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) {
      const int32_t p = element_pid_(e, c);
      // Elements without a valid part index are passed over here, so that the part and material
      // lookups stay in range.
      if (p < 1 || p > ig(kPartCount)) continue;
      const int32_t m = part_mid_(p);
      if (m < 1 || m > ig(kMaterialCount) || mat_type_(m) != kRebarMaterialType) continue;
      const int32_t command = part_u2k_(part_i2u_(p));
      error0_(kKeywordPart, command, part_data_line(command), 2, kMsgInvalidMaterialType, 1);
    }
}

void init_rebar_1_(int32_t mode, int32_t& nodes_to_add) {
  // Runs before the early return, so solids with this material are refused even in a model without
  // rebar commands.
  refuse_rebar_material_on_solids();
  nodes_to_add = 0;
  ig(kRebarGroupCount) = ig(kRebarNodeCount) = 0;
  ig(kRebarTrussCount) = element_commands();
  if (element_commands() == 0 && component_commands() == 0) return;
  const int32_t parts = ig(kPartCount), n = ig(kNodeCount);
  std::vector<char> part_flag(static_cast<size_t>(parts) + 1, 0);
  std::vector<char> node_flag(static_cast<size_t>(n) + 1, 0);
  for (int32_t k = 1; k <= element_commands(); ++k) {
    const ElementCommand c = element_command(k, false);
    part_flag[c.part] = 1;
    node_flag[c.node[0]] = node_flag[c.node[1]] = 1;
  }
  // Counts distinct nodes: bars 1-2 and 2-3 give 3 rebar nodes and 2 trusses.
  int64_t rebar_nodes = std::count(node_flag.begin(), node_flag.end(), 1);
  int64_t trusses = ig(kRebarTrussCount), added = 0;
  for (int32_t k = 1; k <= component_commands(); ++k) {
    part_flag[component_part(k)] = 1;
    const ComponentLayout g = component_layout(k);
    rebar_nodes += g.nodes;
    // Only component nodes are new to the model; element commands use existing nodes and add
    // nothing here.
    added += g.nodes;
    trusses += g.trusses;
  }
  ig(kRebarNodeCount) = checked_count(rebar_nodes);
  ig(kRebarTrussCount) = checked_count(trusses);
  ig(kRebarGroupCount) = static_cast<int32_t>(std::count(part_flag.begin(), part_flag.end(), 1));
  nodes_to_add = checked_count(added);
}

void init_rebar_2_(int32_t internal_base, int32_t id_base, int32_t mode_nodes,
                   int32_t mode_trusses) {
  // The totals of the counting pass are cleared because the same counters now serve as the running
  // record numbers.
  ig(kRebarNodeCount) = ig(kRebarTrussCount) = ig(kRebarGroupCount) = 0;
  const int32_t parts = ig(kPartCount), n = ig(kNodeCount);
  // Per node its rebar node number, its use count and the part of the last
  // command that used it.
  part_number.assign(static_cast<size_t>(parts) + 1, 0);
  std::vector<int32_t> use(static_cast<size_t>(n) + 1, 0), node_part(use.size(), 0),
      map(use.size(), 0);
  auto part_flag = [](int32_t part) -> int32_t& { return part_number[static_cast<size_t>(part)]; };
  for (int32_t k = 1; k <= element_commands(); ++k) {
    const ElementCommand c = element_command(k, true);
    db_at(slot::ip_part_rdata, int64_t{kPartRealWords} * (c.part - 1) + 53) = 1.0;
    part_flag(c.part) = 1;
    for (int j = 0; j < 2; ++j) {
      ++use[c.node[j]];
      node_part[c.node[j]] = c.part;
    }
  }
  for (int32_t k = 1; k <= component_commands(); ++k) part_flag(component_part(k)) = 1;
  std::vector<int32_t> part_ids;
  for (int32_t part = 1; part <= parts; ++part) {
    if (part_flag(part) == 0) continue;
    const int32_t p = ++ig(kRebarGroupCount);
    iglob(p, 1) = part_i2u_(part);
    part_ids.push_back(part_i2u_(part));
    // The flag is replaced by the rebar part number, given in ascending order of internal part
    // index; from here on part_flag returns numbers.
    part_flag(part) = p;
  }
  write_part_table(part_ids);
  for (int32_t node = 1; node <= n; ++node) {
    if (use[node] == 0) continue;
    const int32_t r = ++ig(kRebarNodeCount);
    inode(r, kNodeIndex) = node;
    inode(r, kNodePart) = part_flag(node_part[node]);
    // Two trusses meeting at a node merely continue a bar; from three on it is a junction.
    inode(r, kNodeJunction) = use[node] >= 3 ? 1 : 0;
    map[node] = r;
  }
  int32_t running_id = 0;
  for (int32_t k = 1; k <= element_commands(); ++k) {
    const ElementCommand c = element_command(k, true);
    const int32_t t = ++ig(kRebarTrussCount);
    // Keeps the largest element ID, so that component trusses do not repeat one: after IDs 5, 12
    // and 7 the first component truss gets 13.
    running_id = std::max(running_id, c.id);
    const int32_t m = rebar_material(c.part, kwe, k, 1);
    const double d = rebar_diameter(c.part_id);
    itruss(t, kTrussEnd1) = map[c.node[0]];
    itruss(t, kTrussEnd2) = map[c.node[1]];
    itruss(t, kTrussPart) = part_flag(c.part);
    itruss(t, kTrussNode1) = c.node[0];
    itruss(t, kTrussNode2) = c.node[1];
    itruss(t, kTrussPartId) = c.part_id;
    itruss(t, kTrussSpringFlag) = c.flag;
    // Two different nodes can still share a position. The zero length would bring the axial limit,
    // and with it the global step bound, down to 0.
    if (distance(coord(c.node[0]), coord(c.node[1])) == 0.0)
      error1_(kwe, k, 1, 4, kMsgInvalidNodeId, 1, tables::int_word(kwe, k, 4), 0, 0);
    rebar_generate_truss_(c.node[0], c.node[1], material_of(m), d,
                          std::span<int32_t>(&itruss(t, 1), kWords),
                          std::span<double>(&rtruss(t, 1), kWords), c.id);
  }
  write_iinfo_("[ COMPONENT REBAR ]", 0, 19, 0);
  write_blank_();
  Generation gen;
  gen.index_offset = internal_base;
  gen.id_offset = id_base;
  gen.running_id = running_id;
  for (int32_t k = 1; k <= component_commands(); ++k) generate_component(k, gen);
  // Runs once all trusses exist and adds each mass to two totals, that of the rebar part and that
  // of the model part.
  for (int32_t t = 1; t <= trusses(); ++t) {
    const int32_t p = itruss(t, kTrussPart);
    rglob(p, 1) += rtruss(t, kTrussMass);
    const int32_t part = part_u2i_(itruss(t, kTrussPartId), 0);
    db_at(slot::ip_part_rdata, int64_t{kPartRealWords} * (part - 1) + 10) += rtruss(t, kTrussMass);
  }
  part_number.clear();
  part_number.shrink_to_fit();
}
