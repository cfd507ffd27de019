// Entry point of the Eulerian gas solver that the time loop calls.
#pragma once

#include <cstdint>
#include <span>

// Mode 1: the gas step of the cycle.
void cfd_(int32_t mode);
// The gas solver writes the SPH free surface (ip_cfd_sph_vec) at its
// geometry updates: true while a gas domain couples to the particle domain,
// up to its deactivation time.
bool cfd_sph_surface_owner_();
// Powder-burn step inside the gas solver (1 geometry, 2 rigid grains).
void slowburn_cfd_(int32_t mode);
// Output services: the end-of-run pressure impulse for the result database;
// the CFD sensor rows at ASCII times.
void cfd_db_end_();
void cfd_out_();
// Thermal-runaway gas sources: the gas energy and mass released by the
// battery points (their history 11 and 12) go to the buffers of their gas
// cells (per unit cell volume), and the points' amounts return to 0. A point
// outside the grid, in a blocked cell (code 2) or with no vented mass keeps
// its amounts. `list` holds (element, class) pairs; `corner` and `cell_size`
// three values each.
void thermal_runaway_burn_(std::span<const int32_t> list, float* ebuf, float* dbuf,
                           const int32_t* block, int32_t nx, int32_t ny, int32_t nz,
                           const float* corner, const float* cell_size);
// The structure-load pass's entry: nothing without battery elements.
void thermal_runaway_(const int32_t* cfd_idata, const float* cfd_rdata, float* ebuf, float* dbuf,
                      const int32_t* block, int32_t nx, int32_t ny, int32_t nz,
                      const float* corner, const float* cell_size);
// Reactive particles: after a gas step whose state is on the host, every
// active particle drifts with the drag of its cell's gas and, once ignited,
// burns into the open cells around it; `step` is the gas step length.
// Nothing without particles.
void cfd_reactive_particle_(float step);
// The rows of "cfd_reactive_particle.out" (one per command) at an ASCII time.
void cfd_reactive_particle_ascii_();

// ---- Eroded elements into gas ------------------------------------------------------------
// Opens the cells of nonzero code whose centres eroded solid `element` of
// class `cls` holds with the gas of its part (kind 1 gas, 2 explosive, others
// empty), moving with the element; an explosive sets `products` to 1, or to
// 0 when the part's detonation record's activation function is negative
// (the second state). An opened cell forces a geometry update at the next
// gas step.
void cfd_replace_eroded_element_with_gas_(int32_t element, int32_t cls, int32_t part,
                                          int32_t& products);
// The gas state and the cell properties from the device before the first
// replacement of a switching step, and back after the last (nothing when the
// gas runs on the CPU).
void cfd_hand_over_download_();
void cfd_hand_over_upload_();

// ---- Energy summary ---------------------------------------------------------------------
// Energy on its way into the gas that no gas total holds yet: the energy
// buffers of the cells (released a share per gas step) and the burnt powder
// that waits on the grain faces. 0 without a gas domain.
double cfd_buffered_energy_();

// ---- Model build (set-up) ---------------------------------------------------------------------
// CFD_DOMAIN and its companions: pass 1 returns cells, structure faces,
// blocked solids and the cell-bucket flag.
void init_cfd_(int32_t& cells, int32_t& faces, int32_t& solids, int32_t& bucket_list,
               int32_t pass);
void init_cfd_bc_();
// CFD_REACTIVE_PARTICLE: pass 1 returns the reactive-particle record count.
void init_cfd_reactive_particle_(int32_t& records, int32_t pass);
// Pass 1 returns the number of elements that burn by thermal runaway.
void init_thermal_runaway_(int32_t& records, int32_t pass);

// Path lighting from one detonation point (three doubles) with the start
// time: mode 1 at set-up (each cell's own detonation velocity, every cell of
// explosive not blocked may be lit), mode 2 at run time (the given velocity,
// only released cells, which open). A cell keeps an earlier lighting time.
// With no cell to start from it stops the run at time 0 (against detonation
// command `command`) and lights nothing later.
void init_cfd_detonation_path_(float* tdet, const float* eta, const float* vdet, int32_t* block,
                               int32_t command, const double* point, double start_time,
                               float velocity, const float* domain_min, const float* cell_size,
                               int32_t nx, int32_t ny, int32_t nz, int32_t mode);
