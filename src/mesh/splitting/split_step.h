// Stages of the split step shared by the decision, the phases and the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace split {

// Flags a split step raises.
struct StepFlags {
  bool copies_changed = false;
  bool surface_changed = false;
  bool opened_faces = false;
};

// Unit normal (x3 - x1) x (x4 - x2) of face f in current positions (node 4
// taken as node 3 for a triangle).
void face_normal(int32_t f, double* n);

// Crack normal of record j of split node s for the absolute split mode and
// the effective split level; the zero vector when no method applies. stamp
// holds one entry per node (index = node) for the damage inertia direction,
// made zero-filled when it is empty.
void crack_normal(int32_t s, int32_t j, int32_t mode, int32_t level, std::vector<int32_t>& stamp,
                  double* n);
// Axis of largest inertia of the damaged neighbour masters of the records
// first..last with copy number g, seen from node copy c.
void damage_inertia_direction_(int32_t first, int32_t last, int32_t g, int32_t c,
                               std::vector<int32_t>& stamp, double* dir);

// Flood fill over the records in items through closed partner faces.
void split_propagate_from_seed_(int32_t seed_a, int32_t seed_b, const std::vector<int32_t>& items,
                                std::vector<int32_t>& status);
// The check after a separation of record j (old copy g, new c1): repairs
// disconnected groups; false when it undid the separation.
bool post_split_check(int32_t s, int32_t j, int32_t g, int32_t c1, const double* n, const double* p,
                      int32_t second_seed, int32_t mode);
// Consistent copy numbers at a node shared by a 2 x 2 x 2 block of
// hexahedra; sets reject to 1 when the separation cannot stand.
void node_splitting_mend_branching_(int32_t s, int32_t g, int32_t c1, int32_t& reject);
// Separates the higher-order nodes of opened face f next to the split corner.
void split_higher_order_face_nodes_(int32_t first, int32_t last, int32_t f,
                                    const std::vector<int32_t>& faces);
// Opens the faces between new copy group c1 of split node s and the rest.
void open_crack_faces(int32_t s, int32_t c1, StepFlags& flags);

// The decision for record j of split node s (the split loop's body).
void split_decision(int32_t s, int32_t j, bool group_damage, std::vector<int32_t>& stamp,
                    StepFlags& flags);
// Final connectivity pass and renumbering of every split node.
void split_final_pass(StepFlags& flags);
// Crack-tip flags of the uncracked split nodes at the edge of an open crack.
void split_crack_tips();
// Column check: corners of hexahedra opened on two opposite face pairs.
void split_disconnect_elements_();

}  // namespace split
