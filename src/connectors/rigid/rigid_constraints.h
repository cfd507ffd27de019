// Constraint steps of the rigid-body update: coordinate systems and centre of
// rotation of the prescribed entries, symmetry planes, the coupling of a
// rotation about a point off the centre of gravity, the prescribed targets,
// the constrained accelerations and the reactions.
#pragma once

#include <cstdint>

namespace rigid {

// The state of one body during its update. Matrices A (rotations) and B
// (translations) hold the unit axes of their coordinate systems as rows.
struct BodyState {
  int32_t k = 0;
  double m = 0.0;
  double x_cg[3] = {}, x_rot[3] = {}, v[3] = {}, w[3] = {};
  double A[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double B[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double v_loc[3] = {}, w_loc[3] = {}, a_loc[3] = {}, alpha_loc[3] = {};
  double a[3] = {}, alpha[3] = {};
  double J_inv[9] = {};
  double F[3] = {}, T[3] = {};
  // Targets of the prescribed entries: free flags g (1 free), velocity
  // targets V and spin targets Omega in local axes.
  int32_t g[6] = {1, 1, 1, 1, 1, 1};
  double V[3] = {}, Omega[3] = {};
  bool driven = false;
};

// The cycle's times: t, step dt, mean step dt_mean, start time t0.
struct CycleTimes {
  double t, dt, dt_mean, t0;
};

void constraint_c1(BodyState& s, const CycleTimes& c);
void constraint_c2(BodyState& s, double* v, double* w);
void constraint_c3(BodyState& s, const CycleTimes& c);
void constraint_c4(BodyState& s, const CycleTimes& c);
void constraint_c5(BodyState& s, const CycleTimes& c);
void reactions_r1();
void reactions_r2(const BodyState& s, const CycleTimes& c);

// Whether any body has prescribed entries (known after reactions_r1).
bool has_entries(int32_t k);

}  // namespace rigid
