// 3-D springs: linear springs between a parametric point of one element and
// a parametric point of another (the rebar couples its trusses to their host
// solids with them). No damping, failure, energy or output.
#include <array>
#include <cmath>

#include "connectors/springs/springs.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "numerics.h"
#include "shape_functions.h"

namespace {

// Stores a spring as one integer and one real record of kWords words, appended by the set-up and
// read back by the force pass. The set-up takes the free length from the points' positions at that
// moment and lumps the mass on the nodes; the force pass recomputes the positions and turns the
// change of length into nodal forces. Both reach the nodes through spread, which hands a callback
// the node and its shape-function value. Spring numbers start at 1 in order of creation.
constexpr int kWords = 20;
constexpr int32_t kBlock = 1000;
constexpr int kMaxNodes = 64;

struct Spring3d {
  int32_t element[2], cls[2];
  std::array<double, 4> xi[2];
};

Spring3d spring_at(int32_t s) {
  // Spring 3 starts at word 20·2 + 1 = 41. Counted from 0, the real record holds the two points in
  // words 0-3 and 4-7, then stiffness, free length, mass and step in 8 to 11.
  const int32_t* id = &db_at(slot::ip_spring_3d_idata, int64_t{kWords} * (s - 1) + 1);
  const double* rd = &db_at(slot::ip_spring_3d_rdata, int64_t{kWords} * (s - 1) + 1);
  Spring3d p;
  p.element[0] = id[1], p.cls[0] = id[2], p.element[1] = id[3], p.cls[1] = id[4];
  for (int a = 0; a < 4; ++a) p.xi[0][a] = rd[a], p.xi[1][a] = rd[4 + a];
  return p;
}

std::array<double, 3> position(const Spring3d& p, int side) {
  std::array<double, 3> x{};
  xi_coord_(p.element[side], p.cls[side], std::span<const double, 4>(p.xi[side]), x);
  return x;
}

// Adds share·v to every node of one side, with the element's shape functions
// (geometric ones when `geometric`) at its point.
template <class Add>
void spread(const Spring3d& p, int side, bool geometric, Add add) {
  std::array<int32_t, kMaxNodes> nodes{};
  std::array<double, kMaxNodes> n{};
  const int32_t count = element_nodes_(p.element[side], p.cls[side], nodes);
  if (geometric)
    element_sfun_geo_(p.xi[side].data(), p.cls[side], n.data());
  else
    element_sfun_(p.xi[side].data(), p.cls[side], n.data());
  for (int32_t k = 0; k < count; ++k)
    if (nodes[static_cast<size_t>(k)] > 0)
      add(nodes[static_cast<size_t>(k)], n[static_cast<size_t>(k)]);
}

}  // namespace

void init_spring_3d_(int32_t element1, int32_t element2, int32_t class1, int32_t class2,
                     std::span<const double, 4> xi1, std::span<const double, 4> xi2, double k,
                     double mass, int32_t step_flag) {
  const int32_t s = ++ig(kSpring3dCount);
  // The count is already raised, so s can lie one past the capacity; both arrays must grow before
  // the record is addressed.
  if (s > ig(kSpring3dCapacity)) {
    db_expand(slot::ip_spring_3d_idata, int64_t{kWords} * kBlock);
    db_expand(slot::ip_spring_3d_rdata, int64_t{kWords} * kBlock);
    ig(kSpring3dCapacity) += kBlock;
  }
  int32_t* id = &db_at(slot::ip_spring_3d_idata, int64_t{kWords} * (s - 1) + 1);
  id[0] = s, id[1] = element1, id[2] = class1, id[3] = element2, id[4] = class2;
  double* rd = &db_at(slot::ip_spring_3d_rdata, int64_t{kWords} * (s - 1) + 1);
  for (int a = 0; a < 4; ++a)
    rd[a] = xi1[static_cast<size_t>(a)], rd[4 + a] = xi2[static_cast<size_t>(a)];
  const Spring3d p = spring_at(s);
  const std::array<double, 3> x1 = position(p, 0), x2 = position(p, 1);
  const double d[3] = {x2[0] - x1[0], x2[1] - x1[1], x2[2] - x1[2]};
  rd = &db_at(slot::ip_spring_3d_rdata, int64_t{kWords} * (s - 1) + 1);
  rd[8] = k;
  rd[9] = std::sqrt(dot_(d, d));
  rd[10] = mass;
  // Zero stands for no step limit, and the force pass skips it. Mass 4 and k 100 give
  // 0.5·sqrt(0.04) = 0.1.
  rd[11] = step_flag == 1 && k > 0.0 ? 0.5 * std::sqrt(mass / k) : 0.0;
  for (int side = 0; side < 2; ++side)
    spread(p, side, true,
           [&](int32_t node, double n) { db_at(slot::ip_node_mass, node) += n * 0.5 * mass; });
}

void spring_3d_forces_() {
  const int32_t count = ig(kSpring3dCount);
  for (int32_t s = 1; s <= count; ++s) {
    const Spring3d p = spring_at(s);
    // Tested before the step is read, so a spring on a failed element stops limiting the time step
    // as well.
    if (element_fail_(p.element[0], p.cls[0]) == 1 || element_fail_(p.element[1], p.cls[1]) == 1)
      continue;
    const double* rd = &db_at(slot::ip_spring_3d_rdata, int64_t{kWords} * (s - 1) + 1);
    if (rd[11] != 0.0) rg(kConnectorTimeStep) = std::min(rg(kConnectorTimeStep), rd[11]);
    const std::array<double, 3> x1 = position(p, 0), x2 = position(p, 1);
    double nvec[3] = {x2[0] - x1[0], x2[1] - x1[1], x2[2] - x1[2]};
    double length = 0.0;
    normalize_(nvec, length);
    // Positive when stretched: k 100, free length 2 and length 2.5 give f = 50, which pulls side 0
    // along nvec and side 1 against it.
    const double f = rd[8] * (length - rd[9]);
    double* force = db_view(slot::ip_node_force).data();
    spread(p, 0, false, [&](int32_t node, double n) {
      for (int a = 0; a < 3; ++a) force[3 * (node - 1) + a] += n * f * nvec[a];
    });
    spread(p, 1, false, [&](int32_t node, double n) {
      for (int a = 0; a < 3; ++a) force[3 * (node - 1) + a] -= n * f * nvec[a];
    });
  }
}
