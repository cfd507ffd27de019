// The per-class named arrays of the nine solid classes, by class code, and
// the small readers the model accessors share.
#pragma once

#include <cstdint>

#include "database.h"
#include "element_classes.h"
#include "globals.h"

// Slots of the arrays ip_<class>_<field> of one solid class.
struct ClassArrays {
  slot::I node, i2u, pid, mnode, face, edge, lochis, fail, ext, inifmat_flg, restart, cluster_id;
  slot::R volume, inivol, mass, esize, mscale, fmat, ini_fmat, umat, rmat, stress, strain, history,
      stiffness, tstiff, eosdata, field, dmgb;
  slot::S eint, gpu_dmg, sms, thick, damp_data, damp_stress;
};

#define KESTROM_CLASS_ARRAYS(c)                                                                   \
  ClassArrays {                                                                                   \
    slot::ip_##c##_node, slot::ip_##c##_i2u, slot::ip_##c##_pid, slot::ip_##c##_mnode,            \
        slot::ip_##c##_face, slot::ip_##c##_edge, slot::ip_##c##_lochis, slot::ip_##c##_fail,     \
        slot::ip_##c##_ext, slot::ip_##c##_inifmat_flg, slot::ip_##c##_restart,                   \
        slot::ip_##c##_cluster_id, slot::ip_##c##_volume, slot::ip_##c##_inivol,                  \
        slot::ip_##c##_mass, slot::ip_##c##_esize, slot::ip_##c##_mscale, slot::ip_##c##_fmat,    \
        slot::ip_##c##_ini_fmat, slot::ip_##c##_umat, slot::ip_##c##_rmat, slot::ip_##c##_stress, \
        slot::ip_##c##_strain, slot::ip_##c##_history, slot::ip_##c##_stiffness,                  \
        slot::ip_##c##_tstiff, slot::ip_##c##_eosdata, slot::ip_##c##_field, slot::ip_##c##_dmgb, \
        slot::ip_##c##_eint, slot::ip_##c##_gpu_dmg, slot::ip_##c##_sms, slot::ip_##c##_thick,    \
        slot::ip_##c##_damp_data, slot::ip_##c##_damp_stress                                      \
  }

// Index = class code 1..9 (entry 0 unused, a copy of tetl's).
inline constexpr ClassArrays kClassArrays[10] = {
    KESTROM_CLASS_ARRAYS(tetl), KESTROM_CLASS_ARRAYS(tetl), KESTROM_CLASS_ARRAYS(hexl),
    KESTROM_CLASS_ARRAYS(tetq), KESTROM_CLASS_ARRAYS(hexq), KESTROM_CLASS_ARRAYS(tetc),
    KESTROM_CLASS_ARRAYS(hexc), KESTROM_CLASS_ARRAYS(pril), KESTROM_CLASS_ARRAYS(priq),
    KESTROM_CLASS_ARRAYS(pric)};
#undef KESTROM_CLASS_ARRAYS

inline const ClassArrays& class_arrays(int32_t c) {
  return kClassArrays[c];
}

// Element count of solid class c (1..9).
inline int32_t solid_element_count(int32_t c) {
  return ig(kSolidCountFirst + c - 1);
}

// Position (1-based, within the array) of value k (1-based) of point p of
// element e of a per-point field of width w in class c.
inline int64_t point_value_index(int32_t c, int32_t e, int32_t p, int32_t w, int32_t k) {
  const int64_t nip = kClassPoints[c];
  return static_cast<int64_t>(w) * nip * (e - 1) + static_cast<int64_t>(w) * (p - 1) + k;
}

// The current coordinates of internal node n (three values).
inline const double* node_coord_ptr(int32_t n) {
  return &db_at(slot::ip_node_coord, 3LL * n - 2);
}
inline const double* node_ini_coord_ptr(int32_t n) {
  return &db_at(slot::ip_node_ini_coord, 3LL * n - 2);
}
inline const double* node_velo_ptr(int32_t n) {
  return &db_at(slot::ip_node_velo, 3LL * n - 2);
}
