// Powder burn coupled to the gas grid: the grains of the powder-burn set-up
// burn back at the rate of their material's function of the gas pressure,
// temperature and tangential speed at their faces; the burnt volume waits on
// the faces (ip_sburn_rface) until the face-pressure stage mixes it into the
// gas cells in front of them, and grains without stiffness fly as rigid
// bodies under the gas load.
#pragma once

#include <cstdint>

// Released gas of one face: mass and energy of its pending volume, gamma - 1
// and covolume of the propellant gas; all 0 for no pending volume. The gas
// step length is not read.
void slowburn_mass_and_energy_increment_cfd_(int32_t face, float& mass, float& energy, float& gm1,
                                             float& covolume, double gas_step);
// Gas state at a face of a propellant element: the face temperature relaxes
// towards the gas temperature energy_sum / (density_sum cv) with the face's
// time constant; the face pressure and tangential speed are kept.
void slowburn_set_face_temp_and_vtang_cfd_(int32_t face, float face_pressure,
                                           double tangential_speed, float energy_sum,
                                           float density_sum);
// The placed fraction of a face's released gas leaves its pending volume.
void slowburn_reduce_rface_(int32_t face, double fraction);
// True when no element that holds the face stands any more (a burnt-out
// grain's last faces): its pending gas then enters the cell holding it.
bool slowburn_face_burnt_out_cfd_(int32_t face);

// The ignition commands: the first node of a grain strictly inside a sphere
// arms the grain and heats the faces of that node.
void slowburn_ignite_cfd_();
// Burn-back and release of every grain, element history, "slowburn.out" rows.
void slowburn_update_geometry_cfd_();
// Energy of the burnt propellant that waits on the faces for the face
// stage: pending volume times the propellant's density and e0.
double slowburn_pending_energy_cfd_();
// Grains without stiffness as rigid bodies.
void slowburn_rigid_update_cfd_();
