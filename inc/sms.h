// Selective mass scaling services beyond the stage entry points.
#pragma once

#include <cstdint>
#include <span>

// True when the scaled mass matrix is stored in the GPU layout (both
// triangles, breadth-first numbering); the CPU layout otherwise.
bool sms_gpu_layout_();
// Chooses the layout of the next set-up: the GPU driver selects the GPU layout
// when its conjugate-gradient module will solve the system.
void sms_select_gpu_layout_(bool gpu);
// Breadth-first node numbering that keeps coupled nodes close: reorder holds
// (matrix number of node k, node of matrix number k) pairs.
void sms_breadth_first_numbering_(int32_t n, std::span<int32_t> reorder);

// Rigid-body mass properties of the node list entries first..last (1-based;
// negative entries skipped) with the given masses and coordinates: total mass,
// centre of gravity and, when the mass is not 0, the inverse of the inertia
// about it (column by column) times 1 / scale. Inertia flag 0: the full
// tensor with its diagonal raised by 1 % of the largest diagonal entry;
// otherwise the largest diagonal entry times the unit matrix.
void sms_cluster_inertia_(std::span<const int32_t> list, std::span<const double> masses,
                          std::span<const double> coord, double scale, double* inverse,
                          double& total, double* cg, int32_t inertia_flag, int32_t first,
                          int32_t last);
// Mass-weighted centre of gravity of the entries first..last; returns the
// total mass (the centre stays 0 when it is 0).
double sms_cluster_cg_(std::span<const int32_t> list, std::span<const double> masses,
                       std::span<const double> coord, double* cg, int32_t first, int32_t last);
// Rolling mass scaling of one step on the working forces.
void sms_rolling_1_(std::span<double> forces, std::span<const double> masses);
// Writes the cluster entries of an element for direction code 0-7 and the
// command number (hexahedra: xi, eta, zeta; prisms: two; tetrahedra: one).
void store_element_cluster_id_(int32_t element, int32_t cls, int32_t code, int32_t command);
// Size factors of clustered elements from their commands' sf; clustered
// hexahedra also give the largest as their contact selective-mass factor.
void set_element_cluster_sf_();
