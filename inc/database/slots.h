// Slot numbers of the named arrays of the model database, one enumeration per
// pool (slot::I integers, slot::R 64-bit reals, slot::S 32-bit reals, slot::C
// characters), generated from the catalogue so that every name has exactly the
// slot the table gives it. Code names an array by its constant, e.g.
// slot::ip_node_coord (pool r, slot 2,037); a multi-slot name's enumerator is
// its first slot (sub-index m is db_sub(first, m)).
#pragma once

#include <cstdint>

namespace slot {

// For every row: the name's first slot, then a helper holding its last slot,
// so that the next name follows the whole run of slots.
#define KDB_SLOT_ROW(name, count) name, name##_slot_last_ = name + (count)-1,
#define KDB_ARRAY(pool, name, count) KDB_SLOT_##pool(name, count)

#define KDB_SLOT_i(name, count) KDB_SLOT_ROW(name, count)
#define KDB_SLOT_r(name, count)
#define KDB_SLOT_s(name, count)
#define KDB_SLOT_c(name, count)
enum I : int32_t {
  kBeforeFirstI_ = 0,
#include "database/array_catalogue.inc"
  kAfterLastI_
};
#undef KDB_SLOT_i
#undef KDB_SLOT_r

#define KDB_SLOT_i(name, count)
#define KDB_SLOT_r(name, count) KDB_SLOT_ROW(name, count)
enum R : int32_t {
  kBeforeFirstR_ = 0,
#include "database/array_catalogue.inc"
  kAfterLastR_
};
#undef KDB_SLOT_r
#undef KDB_SLOT_s

#define KDB_SLOT_r(name, count)
#define KDB_SLOT_s(name, count) KDB_SLOT_ROW(name, count)
enum S : int32_t {
  kBeforeFirstS_ = 0,
#include "database/array_catalogue.inc"
  kAfterLastS_
};
#undef KDB_SLOT_s
#undef KDB_SLOT_c

#define KDB_SLOT_s(name, count)
#define KDB_SLOT_c(name, count) KDB_SLOT_ROW(name, count)
enum C : int32_t {
  kBeforeFirstC_ = 0,
#include "database/array_catalogue.inc"
  kAfterLastC_
};

#undef KDB_SLOT_i
#undef KDB_SLOT_r
#undef KDB_SLOT_s
#undef KDB_SLOT_c
#undef KDB_ARRAY
#undef KDB_SLOT_ROW

// Named slots per pool: the slot of the pool's end marker.
inline constexpr int32_t kNamedSlotsI = kAfterLastI_ - 1;
inline constexpr int32_t kNamedSlotsR = kAfterLastR_ - 1;
inline constexpr int32_t kNamedSlotsS = kAfterLastS_ - 1;
inline constexpr int32_t kNamedSlotsC = kAfterLastC_ - 1;

}  // namespace slot
