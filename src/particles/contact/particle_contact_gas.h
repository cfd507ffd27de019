// The stages of the gas contact, for the contact itself and its tests: the
// gas cell grid, the crowd velocity, one particle against one face, the
// impact response and the search of one particle.
#pragma once

#include <cstdint>

#include "particles/contact/particle_contact.h"

namespace pdomain {

// Cells of the gas particles in play over the widened domain box: cell
// (i, j, k) is i + (j - 1) n_x + (k - 1) n_x n_y; its particles are
// cell(ptr_cell(c) .. ptr_cell(c + 1) - 1), in descending particle order.
struct GasCellGrid {
  double lo[3] = {0, 0, 0}, d[3] = {1, 1, 1};
  int32_t n[3] = {1, 1, 1};
  const int32_t* ptr_cell = nullptr;
  const int32_t* cell = nullptr;
  int64_t cells() const { return int64_t{n[0]} * n[1] * n[2]; }
  int64_t index(int32_t i, int32_t j, int32_t k) const {
    return i + int64_t{n[0]} * (j - 1) + int64_t{n[0]} * n[1] * (k - 1);
  }
};
// box: the domain box (6); counts the cell counts (3, each used as at least 1).
GasCellGrid build_gas_cell_grid(const float* box, const int32_t* counts, const float* coord,
                                const int32_t* leak, int32_t n_gas, int32_t* ptr_cell,
                                int32_t* cell);
// Mean velocity u of particle i (at x_p, velocity v_p) and of the neighbours
// in front of it along n_c, within the largest cell size, at most about 200.
void gas_crowd_velocity(const GasCellGrid& g, const float* coord, const float* velo, int32_t i,
                        const double* x_p, const double* v_p, const double* n_c, double* u);

// What every particle's search reads.
struct GasContactInputs {
  const FaceTables* faces = nullptr;
  const NodeTables* nodes = nullptr;
  const ContactFaceGrid* grid = nullptr;
  const GasCellGrid* cells = nullptr;
  const float* coord = nullptr;  // normal rows: the state the call started from
  const float* velo = nullptr;
  const float* tdet = nullptr;
  const int32_t* face_list = nullptr;  // ip_pdomain_face from its first entry
  double t = 0.0, dt = 0.0, dt_old = 0.0;
  double d_s = 0.0, v_gas = 0.0, v_node = 0.0;
  bool erosion = false;
  bool first_pass = false;  // the first cycle: no contact pass before it
  int32_t n_air = 0;
};

// One particle's search: its position and velocity (updated by impacts),
// the near-face lists, the allowance and the best contact so far.
struct GasSearch {
  double x[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  int32_t previous[20] = {};
  int32_t* list = nullptr;  // the particle's near-face list (20)
  int32_t count = 0;
  double allowance = 0.0, c_min = 1e10;
  bool found = false;
  int32_t best_f = 0, best_part = 0;
  int32_t best_slot = -1;  // near-face entry of the best contact
  double best_n[3] = {0, 0, 0}, best_q = 0.0, best_w = 0.0;
  // The second pass: only faces the particle came through from `from`, its
  // position before the step.
  bool second = false;
  double from[3] = {0, 0, 0};
};

// Tests the particle of search s against face f: appends near faces, lowers
// c_min and replaces the best contact by a deeper approaching one.
void particle_domain_contact_gas_(const GasContactInputs& in, GasSearch& s, int32_t f);

// Impact of particle i (mass, internal energy updated) against the best
// contact of s: s.x and s.v move back onto the face and reflect; booking
// receives the impulse into the structure.
void gas_impact(const GasContactInputs& in, GasSearch& s, int32_t i, double mass, double& eint,
                const float* tdet, ContactBooking& booking);

// The state of one gas particle during its search (64-bit copies).
struct GasParticleState {
  int32_t i = 0;
  double x[3] = {0, 0, 0}, v[3] = {0, 0, 0}, old[3] = {0, 0, 0};
  double tsearch = 0.0, mass = 0.0, eint = 0.0;
  int32_t* nearface = nullptr;  // 20
};
// A gas particle's position and velocity after its impacts, written back
// once every particle is searched.
struct MovedParticle {
  int32_t i = 0;
  float x[3] = {0, 0, 0}, v[3] = {0, 0, 0};
};
// Searches one particle (steps of the search, both passes): marks are the
// calling thread's face marks of the sweep; bookings (2) receive the impacts
// (particle 0: none).
void gas_search_particle(const GasContactInputs& in, GasParticleState& p, SweepMarks& marks,
                         ContactBooking* bookings);

}  // namespace pdomain
