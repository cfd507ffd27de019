// "COMPONENT_BOLT": hexagon-head bolt, nut and two washers from fixed
// templates, scaled to the bolt diameter, bolt length, plate and washer
// thickness; one set at a coordinate system or one at every table row.
#include <array>
#include <cmath>

#include "components.h"
#include "database.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "numerics.h"
#include "tables.h"
#include "util.h"

namespace components {
namespace {

// Single-precision constants of the washer placement, widened.
constexpr double kWasher1Shift = static_cast<double>(0.07722f);
constexpr double kWasher2Shift = static_cast<double>(0.07878f);
// A height difference of 1.876 in the washer template becomes exactly the washer thickness.
constexpr double kWasherHeight = 1.876;
// Template depth below the head that is stretched to the bolt length.
constexpr double kShankLength = 27.253;
constexpr double kNutTop = 19.7999;
// Template radii at which the washer takes its inner and outer diameter.
constexpr double kWasherInner = 6.33, kWasherOuter = 11.28;

// A part ID of 0 leaves that piece out. The last four fields describe the table and stay 0 without
// one; first_value is the position of its first cell among the table values.
struct Bolt {
  int32_t part[4]{};  // bolt, nut, washer 1, washer 2
  int32_t csys = 0, table = 0;
  double diameter = 0, length = 0, plate = 0, washer = 0, outer = 0, inner = 0;
  int32_t table_index = 0, columns = 0, rows = 0, first_value = 0;
};

// Origin and axes of one set: n is the bolt axis, pointing from the tip to the head, and a and e
// lie across it. The defaults make y the bolt axis. transform_nodes tells write_part to apply the
// include transformation to each node, for a frame that has not been through it.
struct Placement {
  double base[3]{0, 0, 0};
  double a[3]{1, 0, 0}, n[3]{0, 1, 0}, e[3]{0, 0, 1};
  bool transform_nodes = false;
};

Bolt read_bolt(const Command& c) {
  Bolt b;
  for (int k = 0; k < 4; ++k) b.part[k] = nearest(c.field(1, 2 + k));
  b.csys = nearest(c.field(1, 6));
  b.table = nearest(c.field(1, 7));
  b.diameter = c.field(2, 1);
  b.length = c.field(2, 2);
  b.plate = c.field(2, 3);
  b.washer = c.field(2, 4);
  b.outer = c.field(2, 5);
  b.inner = c.field(2, 6);
  if ((b.part[2] != 0 || b.part[3] != 0) && b.washer == 0.0)
    c.fail(2, 4, kMsgWasherThicknessMissing);
  for (int k = 0; k < 4; ++k)
    if (b.part[k] != 0 && part_index(b.part[k]) == 0) c.fail(1, 2 + k, kMsgInvalidPartId, b.part[k]);
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(b.diameter > 0.0)) c.fail(2, 1, kMsgZeroVolumeComponent);
  if (!(b.length > 0.0)) c.fail(2, 2, kMsgZeroVolumeComponent);
  // Washers whose wall would be inside out.
  if (b.part[2] != 0 || b.part[3] != 0) {
    if (!(b.washer > 0.0)) c.fail(2, 4, kMsgInvalidValue);
    if (b.outer != 0.0) {
      if (b.inner != 0.0 && !(b.inner > 0.0)) c.fail(2, 6, kMsgInvalidValue);
      // The same default as in washer_scale: a diameter of 10 gives an inner diameter of 10.5,
      // which the outer one must exceed. The two places must stay equal, or the check would cover
      // another washer than the one built.
      const double inner = b.inner != 0.0 ? b.inner : 1.05 * b.diameter;
      if (!(b.outer > inner)) c.fail(2, 5, kMsgInvalidValue);
    }
  }
  if (b.table != 0) {
    b.table_index = table_u2i_(b.table);
    if (b.table_index == 0) c.fail(1, 7, kMsgInvalidTableId, b.table);
    const int64_t at = int64_t{kTableRecordWords} * (b.table_index - 1);
    b.columns = db_at(slot::ip_table_idata, at + kTableColumnCount);
    b.rows = db_at(slot::ip_table_idata, at + kTableRowCount);
    b.first_value = db_at(slot::ip_table_idata, at + kTableFirstCell);
    if (b.columns != 6 && b.columns != 7) c.fail(1, 7, kMsgTableNeedsSixOrSevenColumns);
  }
  return b;
}

void echo(const Command& c, const Bolt& b) {
  echo_title(c);
  echo_int("  Component ID", nearest(c.field(1, 1)));
  echo_text("  Component type", "bolt", 4);
  echo_int("  Bolt part ID", b.part[0]);
  echo_int("  Nut part ID", b.part[1]);
  echo_int("  Washer 1 part ID", b.part[2]);
  echo_int("  Washer 2 part ID", b.part[3]);
  echo_int("  Coordinate system ID", b.csys);
  echo_int("  Table ID", b.table);
  echo_real("  Bolt diameter", b.diameter);
  echo_real("  Bolt length", b.length);
  echo_real("  Plate thickness", b.plate);
  echo_real("  Washer thickness", b.washer);
  write_blank_();
}

// Placement of table row `row`: the point and the direction from the head to
// the tip; with an include transformation the frame is transformed once.
Placement row_placement(const Command& c, const Bolt& b, int32_t row) {
  // With seven columns the first is passed over, and the point and direction are read from the six
  // that follow.
  const int32_t skip = b.columns == 7 ? 1 : 0;
  auto value = [&](int col) {
    // Rows are stored one after another. With 7 columns and first_value = 101, column 1 of row 2
    // is cell 101 + 7 + 1 + 0 = 109.
    return db_at(slot::ip_table_val, int64_t{b.first_value} + int64_t{row - 1} * b.columns + skip + col - 1);
  };
  Placement p;
  double length = 0;
  for (int a = 0; a < 3; ++a) {
    p.base[a] = value(1 + a);
    // The table gives the direction from head to tip, while n points to the head, hence the sign.
    p.n[a] = -value(4 + a);
  }
  normalize_(p.n, length);
  if (!(length > 0.0)) {
    // A zero direction would collapse the set onto a line: the row is named.
    const int64_t at = int64_t{kTableRecordWords} * (b.table_index - 1);
    const int32_t title = db_at(slot::ip_table_idata, at + kTableHasTitle);
    error0_(kKeywordTable, b.table_index, 1 + title + row, 4 + skip, kMsgInvalidValue, 1);
    stop_code_(1);
  }
  const double* n = p.n;
  // Picks a vector perpendicular to n that cannot vanish: the first form is used when x is the
  // largest component, the second when y or z is. For n = (0, 1, 0) it gives e = (0, 0, 1) and a =
  // (1, 0, 0), the default axes.
  if (std::abs(n[0]) >= std::abs(n[1]) && std::abs(n[0]) >= std::abs(n[2])) {
    p.e[0] = -n[1], p.e[1] = n[0], p.e[2] = 0;
  } else {
    p.e[0] = 0, p.e[1] = -n[2], p.e[2] = n[1];
  }
  normalize_(p.e, length);
  cross_(p.n, p.e, p.a);
  // The frame is transformed here and transform_nodes stays false, as the nodes would otherwise be
  // transformed twice.
  include_transform_coordinate_(p.base, c.transform);
  include_transform_vector_(p.a, c.transform);
  include_transform_vector_(p.n, c.transform);
  include_transform_vector_(p.e, c.transform);
  return p;
}

// The global system keeps the default axes and leaves the transformation to the nodes. Otherwise a
// nonzero f.h moves the base by half of it along f.x and reverses both y and z, a half turn about
// x that keeps the frame's handedness: f.h = 4 shifts the base by 2.
Placement system_placement(const Command& c, const Bolt& b) {
  Placement p;
  const Frame f = command_frame(c, b.csys, 1, 6);
  if (f.global) {
    p.transform_nodes = true;
    return p;
  }
  const double half = f.h != 0.0 ? 0.5 * f.h : 0.0;
  const double sign = f.h != 0.0 ? -1.0 : 1.0;
  for (int a = 0; a < 3; ++a) {
    p.base[a] = f.origin[static_cast<size_t>(a)] + f.x[static_cast<size_t>(a)] * half;
    p.a[a] = f.x[static_cast<size_t>(a)];
    p.n[a] = sign * f.y[static_cast<size_t>(a)];
    p.e[a] = sign * f.z[static_cast<size_t>(a)];
  }
  return p;
}

// Scale across the axis of washer node (x, z).
double washer_scale(const Bolt& b, double x, double z) {
  if (b.outer == 0.0) return b.diameter / 12.0;
  const double inner = b.inner != 0.0 ? b.inner : 1.05 * b.diameter;
  // xi is 0 at the template's inner radius and 1 at its outer one. The halving turns diameters
  // into radii: with inner 10.5 and outer 20, template radius 6.33 lands at 5.25 and 11.28 at 10.
  const double xi = (std::sqrt(x * x + z * z) - kWasherInner) / (kWasherOuter - kWasherInner);
  return ((1 - xi) * inner / kWasherInner + xi * b.outer / kWasherOuter) / 2;
}

void write_part(const Command& c, Pass& pass, const Bolt& b, const Placement& at, int kind) {
  const BoltTemplate& t = kind == 0 ? bolt_template() : kind == 1 ? nut_template() : washer_template();
  const double d12 = b.diameter / 12.0;
  // Heights are measured along n, with the plate between 0 and -plate. Small fractions of the
  // plate thickness keep the pieces apart. For a plate of 20 and washers of 2, head is 2.002 and
  // nut is -22.004.
  const double head = 0.0001 * b.plate + (b.part[2] != 0 ? b.washer : 0.0);
  const double nut = -1.0002 * b.plate - (b.part[3] != 0 ? b.washer : 0.0);
  // Must be read before the nodes are written, since the template's connectivity is counted from
  // here.
  const int64_t first = pass.node_counter;
  for (const std::array<double, 3>& q : t.nodes) {
    double s = d12, h = 0;
    switch (kind) {
      case 0:
        // The head scales with the diameter and the shank with the bolt length, so a longer bolt
        // keeps its head shape.
        h = (q[1] > 0 ? q[1] * d12 : q[1] * b.length / kShankLength) + head;
        break;
      case 1:
        s = 1.0001 * d12;
        h = (q[1] + kNutTop) * d12 + nut;
        break;
      case 2:
        s = washer_scale(b, q[0], q[2]);
        // Template height -0.07722 lands at washer + 0.0001 * plate, the same level as head.
        h = (q[1] + kWasher1Shift) * b.washer / kWasherHeight + b.washer + 0.0001 * b.plate;
        break;
      default:
        s = washer_scale(b, q[0], q[2]);
        // Template height -0.07878 lands just below the plate at -1.0001 * plate, and the washer
        // extends down from there towards the nut.
        h = (q[1] + kWasher2Shift) * b.washer / kWasherHeight - 1.0001 * b.plate;
        break;
    }
    double x[3];
    for (int a = 0; a < 3; ++a) x[a] = at.base[a] + at.a[a] * (q[0] * s) + at.n[a] * h + at.e[a] * (q[2] * s);
    if (at.transform_nodes) include_transform_coordinate_(x, c.transform);
    pass.node(x);
  }
  for (const std::array<int16_t, 8>& e : t.hexahedra) {
    std::array<int64_t, 8> nodes{};
    for (int k = 0; k < 8; ++k) nodes[static_cast<size_t>(k)] = first + e[static_cast<size_t>(k)];
    pass.hexahedron(b.part[kind], nodes);
  }
}

}  // namespace

void component_bolt_(const Command& c, Pass& p) {
  const Bolt b = read_bolt(c);
  if (p.pass == 1) echo(c, b);
  const int32_t sets = b.table != 0 ? b.rows : 1;
  // Passes that do not generate count from these numbers alone, so they must match the nodes and
  // elements that write_part emits. A set with all four parts adds 317 nodes and 126 elements;
  // three table rows make 951 and 378.
  static constexpr int64_t kNodes[4] = {161, 60, 48, 48}, kElements[4] = {87, 15, 12, 12};
  Placement fixed;
  if (b.table == 0) fixed = system_placement(c, b);
  for (int32_t row = 1; row <= sets; ++row) {
    // Evaluated in every pass, so a row with a zero direction stops the run even before anything
    // is generated.
    const Placement at = b.table != 0 ? row_placement(c, b, row) : fixed;
    for (int kind = 0; kind < 4; ++kind) {
      if (b.part[kind] == 0) continue;
      p.nodes += kNodes[kind];
      p.hexahedron_total += kElements[kind];
      if (p.generating()) write_part(c, p, b, at, kind);
    }
  }
  p.node_offset = p.node_counter;
}

}  // namespace components
