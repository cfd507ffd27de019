// Rebar records of the model database: one record of 100 integers and 100
// reals per rebar part (ip_rebar_iglob/rglob), per rebar node
// (ip_rebar_inode/rnode) and per rebar truss (ip_rebar_itruss/rtruss),
// fields 1-based. The counts are iglobal_ words 652 (nodes), 653 (trusses)
// and 656 (parts).
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"

namespace rebar {

inline constexpr int kWords = 100;
inline constexpr int32_t kRebarMaterialType = 38;
inline constexpr int32_t kTrussClass = 101;  // element_nodes_ and the 3-D springs
inline constexpr int32_t kTrussCode = 200;   // element_pid_ and erosion
inline constexpr double kUnlimited = 1e20;
inline constexpr double kAreaFactor = 0.785398;  // A = 0.785398 d^2 at generation

// Part record fields: 6-8 the momentum of the part's rebar nodes (kept with
// the kinetic energy, field 2, by the velocity update).
inline constexpr int kPartMomentum = 6;
// Node record fields.
inline constexpr int kNodeIndex = 2, kNodeHost = 3, kNodeHostClass = 4, kNodeJunction = 5,
                     kNodePart = 7, kNodeHostPart = 8, kNodeAnchor = 23, kNodeAnchorClass = 24,
                     kNodeHingeA = 25, kNodeHingeB = 26, kNodeHingeTrussA = 27,
                     kNodeHingeTrussB = 28;
inline constexpr int kNodeXi = 1, kNodeAnchorXi = 21, kNodeHingeAngle = 40, kNodeHingeYoung = 41,
                     kNodeHingeYield = 42, kNodeHingeDiameter = 43;
// Bending energy a hinge held at its last update, released when a bar of it
// breaks (a word of the node record that no other stage uses).
inline constexpr int kNodeHingeEnergy = 46;
// Energy the node's slip spring held at its last update (another word of
// the node record that no other stage uses).
inline constexpr int kNodeSlipEnergy = 47;
// Truss record fields.
inline constexpr int kTrussEnd1 = 1, kTrussEnd2 = 2, kTrussCurve = 3, kTrussPart = 6,
                     kTrussNode1 = 7, kTrussNode2 = 8, kTrussFailed = 9, kTrussPartId = 10,
                     kTrussBend = 11, kTrussId = 12, kTrussSpringFlag = 13;
inline constexpr int kTrussMass = 1, kTrussYoung = 2, kTrussArea = 3, kTrussDiameter = 4,
                     kTrussLength = 5, kTrussCurrentLength = 6, kTrussWc = 7, kTrussDamage = 8,
                     kTrussPlasticStrain = 9, kTrussTauf = 10, kTrussStress = 11,
                     kTrussDiameter0 = 13, kTrussRateC = 14, kTrussRateEps0 = 15,
                     kTrussStepCap = 17, kTrussNecking = 19, kTrussNeckFactor = 20,
                     kTrussTaufCurve = 21;

inline int32_t nodes() {
  return ig(kRebarNodeCount);
}
inline int32_t trusses() {
  return ig(kRebarTrussCount);
}
inline int32_t parts() {
  return ig(kRebarGroupCount);
}

inline int32_t& inode(int32_t r, int f) {
  return db_at(slot::ip_rebar_inode, int64_t{kWords} * (r - 1) + f);
}
inline double& rnode(int32_t r, int f) {
  return db_at(slot::ip_rebar_rnode, int64_t{kWords} * (r - 1) + f);
}
inline int32_t& itruss(int32_t t, int f) {
  return db_at(slot::ip_rebar_itruss, int64_t{kWords} * (t - 1) + f);
}
inline double& rtruss(int32_t t, int f) {
  return db_at(slot::ip_rebar_rtruss, int64_t{kWords} * (t - 1) + f);
}
inline int32_t& iglob(int32_t p, int f) {
  return db_at(slot::ip_rebar_iglob, int64_t{kWords} * (p - 1) + f);
}
inline double& rglob(int32_t p, int f) {
  return db_at(slot::ip_rebar_rglob, int64_t{kWords} * (p - 1) + f);
}

inline double* coord(int32_t node) {
  return &db_at(slot::ip_node_coord, 3LL * node - 2);
}
inline double distance(const double* a, const double* b) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Material parameter p (1-based) of material index m.
double material_parameter(int32_t m, int p);

// Properties of a rebar material (MAT_REBAR) as the trusses take them.
struct Material {
  double rho = 0.0, young = 0.0, rate_c = 0.0, rate_eps0 = 0.0, wc = 0.0, tauf = 0.0,
         neck_factor = 0.0;
  int32_t curve = 0, bend = 0, tauf_curve = 0;
};
Material material_of(int32_t m);
// Bond strength at generation: the bond curve at 0, else tauf with 0 read
// as unlimited.
double bond_strength(const Material& m);
// The diameter of a rebar part from its *PART command; stops the run naming
// that command when it is missing or not positive.
double rebar_diameter(int32_t part_id);
// Lowers the model's rebar time-step bound to the stable step of a truss of
// length `length` and diameter `d` in material `m` (its bending step too when
// `bend` is 1).
void lower_rebar_step(double length, double d, const Material& m, int32_t bend);

// ---- Solid search grid over the nodes of the parts with a material ----------
// Cells of about one per model node over the box of the marked nodes; every
// candidate element is entered in each cell its corner box overlaps. The
// entries of a cell hold the higher classes first and, within a class, the
// higher element numbers first.
struct SolidGrid {
  int32_t n[3] = {0, 0, 0};
  double x0[3] = {0, 0, 0}, h[3] = {1, 1, 1};
  std::vector<int64_t> start;         // cell c: entries start[c-1] .. start[c]-1
  std::vector<int32_t> element, cls;  // entries
  bool empty() const { return element.empty(); }
  // Cell of a point; 0 outside the grid. A coordinate on the box maximum
  // takes the last cell.
  int64_t cell_of(const double* x) const;
};
// with_material: candidates need a material (host location) or not
// (coupling-point partners). An empty grid when no element qualifies.
SolidGrid build_solid_grid(bool with_material);
// The first entry of the point's cell that contains it (parloc_ at the
// tolerance, then the class's acceptance test); false when none.
bool locate_in_grid(const SolidGrid& grid, const double* x, double tol, int32_t& element,
                    int32_t& cls, double* xi);
// The acceptance test of the class on natural coordinates.
bool accepted(int32_t cls, const double* xi);

// ---- Component grid layout shared by the counting and generation passes --------
struct ComponentLayout {
  int32_t n[3] = {0, 0, 0};  // |N_i|
  int32_t bars[3] = {0, 0, 0};
  int32_t s[3] = {0, 0, 0};  // intermediate nodes per interval
  double lo[3] = {0, 0, 0}, ext[3] = {0, 0, 0};
  double h = 0.0;
  int64_t nodes = 0, trusses = 0;
  int32_t junction = 0;
};
// Reads command k of COMPONENT_REBAR, checks its discretisation and length
// and lays out its grid; stops the run on a bad command.
ComponentLayout component_layout(int32_t k);
// 1 when command k has a non-blank title (its integer card is then card 2).
int32_t component_title_line(int32_t k);

}  // namespace rebar
