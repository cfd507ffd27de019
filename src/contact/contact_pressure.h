// Nodal contact pressure, friction, wear, load pressure and impulse
// intensity from the force sums of the contact and load stages: the node
// tables the four stages read and the workers on plain arrays.
#pragma once

#include <cstdint>

// Node tables of the model (all 1-based contents, arrays 0-based); a null
// table is absent.
struct NodalTables {
  int64_t nodes = 0;
  const double* area = nullptr;    // nodal area
  const double* normal = nullptr;  // unit node normal, 3 per node
  const int32_t* kind = nullptr;   // node-kind code 1-13
  // Constraint levels of higher-order faces and merges.
  int32_t levels = 0;
  const int32_t* ptr_free = nullptr;  // levels + 1 positions into free_list
  const int32_t* free_list = nullptr;
  const int32_t* ptr_node = nullptr;  // levels + 1 positions into node_list
  const int32_t* node_list = nullptr;
  const int32_t* icon1 = nullptr;  // per node + 1, into icon2 / rcon2
  const int32_t* icon2 = nullptr;
  const double* rcon2 = nullptr;
  const int32_t* jcon1 = nullptr;  // 2 per node, into jcon2 / scon2
  const int32_t* jcon2 = nullptr;
  const double* scon2 = nullptr;  // 3 per entry, the first the weight
  const int32_t* merge_n2f = nullptr;
  // Split groups.
  int32_t groups = 0;
  const int32_t* split_ptr = nullptr;    // groups + 1 positions into split_list
  const int32_t* split_list = nullptr;   // 12 per entry: node, sub-group
  const int32_t* split_idata = nullptr;  // 10 per group: sub-group count
  const int32_t* split_n2g = nullptr;    // 2 per node: entry, group (0 not split)
};

// The tables of the model database.
NodalTables nodal_tables_();

// Scale of a node kind's per-area value (1 for codes outside 1-13).
double node_kind_factor_(int32_t kind);

// Contact quantities: the outputs per node from the normal and friction
// force sums; the wear sum (null when no contact has wear; then `wear` is
// not written) is cleared for nodes without area. at_start: the current
// time equals the start time (every wear value 0).
struct ContactPressureFields {
  float* pressure = nullptr;
  float* friction_stress = nullptr;
  float* friction_ratio = nullptr;
  float* friction_energy = nullptr;
  float* wear = nullptr;
};
void contact_pressure2_1_(const NodalTables& t, const float* pressure_sum,
                          const float* friction_sum, float* wear_sum,
                          const ContactPressureFields& out, bool at_start);
// Load pressure from the load force sum, which is cleared for nodes without area.
void contact_pressure2_2_(const NodalTables& t, float* load_sum, float* load_pressure);

// Impulse intensity added to `impulse` from the node forces (3 per node);
// scratch holds 6 per node. mode -1: the force along the node normal (a
// negative part counted as 0 when clamp is 1 for nodes not split);
// otherwise -F_x, less (t - F_y) 101300 Pa (pa_factor: model pressure units
// per Pa) where F_y is not 0.
void contact_pressure_1_(const NodalTables& t, const double* node_force, float* impulse,
                         double* scratch, int32_t mode, int32_t clamp, double time,
                         double pa_factor);
