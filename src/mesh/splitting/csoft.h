// Cohesive softening across opened split-face pairs.
#pragma once

#include <cstdint>

// One cycle of the cohesive law on the face arrays (all 1-based model arrays
// passed from their first entry): partner faces, exterior flags, centres,
// normals, areas, face records (six integers per face), cohesive records
// (five reals per face, the largest opening kept in field 3) and the nodal
// force sums, which receive the cohesive forces. The work under the law as the
// largest openings grow is added to the fracture-energy total, the work the
// pair forces did beyond it to kCohesiveWorkExcess; fields 4 and 5 of the
// record of each pair's lower face keep its opening and force of the cycle,
// the force negative (-0 for none) once the pair has been seen apart beyond
// the critical opening.
void node_splitting_csoft_1_(const int32_t* neigh, const int32_t* ext, const double* center,
                             const double* norm, const double* area, const int32_t* face1,
                             double* csoft, double* force);

namespace csoft {

// Energy the pairs that hold a force store at their current opening (half
// force times opening, from fields 4 and 5 of the cohesive records), which
// they give back as they close; 0 without cohesive pairs.
double stored_energy();

// Whether the pair of this cohesive record (its lower face's, five reals) has
// once been apart beyond its critical opening: parted for good, whatever its
// law does later.
bool parted(const double* record);

// Critical opening of the pair of this cohesive record: the opening at which
// the work under the law, 0.45 sigma_c delta_c per unit area, reaches the
// fracture energy of field 1 (sigma_c in field 2).
double critical_opening(const double* record);

// Traction of the law at opening u for a critical opening dc, strength sc and
// largest opening so far dm (already floored at 0.1 dc).
double traction(double u, double dc, double sc, double dm);
// Nodal share of the face force for node k (1-based) of a face of the type.
double node_weight(int32_t type, int32_t k);
// Nodes of a face of the type (3, 4, 6, 9, 10 or 16); 0 for an unknown type.
int32_t face_node_count(int32_t type);

}  // namespace csoft
