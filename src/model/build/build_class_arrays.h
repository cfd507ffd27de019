// Per-class array families the model build creates: one named array per
// solid class for each quantity, with its size per element.
#pragma once

#include <array>
#include <cstdint>

#include "database.h"
#include "globals.h"

// Slot numbers of ip_<class>_<suffix> by class code (entry 0 unused).
#define KESTROM_CLASS_SLOTS(suffix)                                             \
  std::array<int32_t, 10> {                                                     \
    0, slot::ip_tetl_##suffix, slot::ip_hexl_##suffix, slot::ip_tetq_##suffix,  \
        slot::ip_hexq_##suffix, slot::ip_tetc_##suffix, slot::ip_hexc_##suffix, \
        slot::ip_pril_##suffix, slot::ip_priq_##suffix, slot::ip_pric_##suffix  \
  }

// What one element of a class holds of a family.
enum class PerElement {
  kOne,            // 1
  kTwo,            // 2
  kSix,            // 6
  kNodes,          // nodes per element
  kCornerPoints,   // 1 per corner integration point
  kCornerPoints3,  // 3 per corner integration point
  kJacobian,       // 12 per point (tetrahedra, priq, pric) or 9 (hexahedra, pril)
  kForceJacobian,  // kJacobian, but none for hexl where hexl_inverse_jacobians_unstored():
                   // the CPU force pass then computes hexl's from the coordinates
  kReferenceJacobian,  // kJacobian, but none for hexl where hexl_reference_inverses_formed():
                       // the stages then form hexl's from the reference coordinates
  kPoints,         // 1 per integration point
  kPoints6,        // 6 per integration point
  kPoints9,        // 9 per integration point
  kFmat,           // kPoints9 where point_fmat_kept(), else none
  kDeps,           // kPoints6 where point_deps_kept(), else none
  kEosData,        // 3 per integration point (27 for priq)
  kSizeFactors,    // 2 tetrahedra, 4 hexahedra, 3 prisms
  kClusters,       // 1 tetrahedra, 3 hexahedra, 2 prisms
  kFaces,          // local faces
  kEdges,          // local edges
};

struct ClassFamily {
  DbPool pool;
  std::array<int32_t, 10> slots;
  PerElement size;
  int32_t shell_slot = 0;     // shell array created at this family's place, 0 none
  int32_t shell_width = 0;    // its elements per shell
  bool brittle_only = false;  // created only when a material needs brittle damage
};

// Whether the model being built keeps F and the strain increments of its
// points in the database (kept_point_arrays.cpp): only where an output, a
// file, a later stage or the device path reads them.
bool point_fmat_kept();
bool point_deps_kept();
// On a continuation: stops, naming the array, where the restart deck switches
// on a reader of F or the increments (state files, the device element path)
// that the dump does not hold.
void require_point_arrays_on_continuation();

// Elements of one class-c element in a family.
int64_t per_element(PerElement size, int32_t c);
// Element count of class c and its integration points.
int64_t class_count(int32_t c);
int64_t class_points(int32_t c);
// Creates the array of a family for class c (and its shell array when c is
// the last class and the family has one).
void create_family_array(const ClassFamily& f, int32_t c);
