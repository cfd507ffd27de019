// The hexl bodies across the element's points on the host: four points at a
// time in AVX2 registers where the processor has them (32 of them with
// AVX-512VL), else two (every width gives the bits of the scalar bodies). Shared by the CPU element stages and
// the host device's element kernels; not for nvcc.
#pragma once

#include "element_classes.h"
#include "solid_lanes.h"

namespace solid_kernels {

using lanes::many_registers;
using lanes::wide_lanes;

struct HexlTables {
  HexlLaneTables<2> narrow;
  HexlLaneTables<4> wide;
  explicit HexlTables(int32_t cls, const double* dn) {
    if (cls != kHexl) return;
    hexl_lane_tables(dn, narrow);
    hexl_lane_tables(dn, wide);
  }
};

// The reference inverse Jacobians of the eight points of a hexl element from
// its reference node coordinates x0, into out (nine per point): bitwise what
// the set-up call stores in ip_hexl_dxi_dy (the same sums and inverse, zero
// at a point whose determinant is not positive).
template <int W>
KESTROM_INLINE inline void hexl_reference_inverses_lanes(const double* x0,
                                                         const HexlLaneTables<W>& t, double* out) {
  lanes::Group<W, 8 / W> a[9];
  hexl_inverse_jacobians<W>(x0, t, a);
  lanes::store_records<W, 8 / W, 9>(a, out);
}

// The four-wide bodies are built twice: for AVX2 (16 vector registers) and,
// where the processor has AVX-512VL, for the same four-wide instructions in
// their EVEX form, which reach 32 registers, so that the bodies' values stay
// in registers instead of going to the stack and back. The same operations on
// the same lanes, so the same bits: the second build is compiled once
// (hexl_lanes_wide.cpp), without contracting products and sums into fused
// multiply-adds, which that instruction set has.
#define KESTROM_HEXL_AVX512 "avx2,avx512f,avx512vl"
[[gnu::target("avx2")]] inline JacobianOutcome hexl_jacobian_wide_16(const JacobianElement& e,
                                                                     const HexlLaneTables<4>& t,
                                                                     const double* x0) {
  return hexl_jacobian_lanes<4>(e, t, x0);
}
[[gnu::target("avx2")]] inline void hexl_strain_wide_16(const StrainElement& e) {
  hexl_strain_lanes<4>(e);
}
[[gnu::target("avx2")]] inline void hexl_force_wide_16(const ForceElement& e,
                                                       const HexlLaneTables<4>& t, double* f,
                                                       const double* x) {
  hexl_force_lanes<4>(e, t, f, x);
}
[[gnu::target("avx2")]] inline void hexl_reference_inverses_wide_16(const double* x0,
                                                                    const HexlLaneTables<4>& t,
                                                                    double* out) {
  hexl_reference_inverses_lanes<4>(x0, t, out);
}
[[gnu::target(KESTROM_HEXL_AVX512)]] JacobianOutcome hexl_jacobian_wide_32(
    const JacobianElement& e, const HexlLaneTables<4>& t, const double* x0);
[[gnu::target(KESTROM_HEXL_AVX512)]] void hexl_strain_wide_32(const StrainElement& e);
[[gnu::target(KESTROM_HEXL_AVX512)]] void hexl_force_wide_32(const ForceElement& e,
                                                             const HexlLaneTables<4>& t,
                                                             double* f, const double* x);
[[gnu::target(KESTROM_HEXL_AVX512)]] void hexl_reference_inverses_wide_32(
    const double* x0, const HexlLaneTables<4>& t, double* out);

// (With reference node coordinates x0, see hexl_jacobian_lanes.)
inline JacobianOutcome hexl_jacobian_wide(const JacobianElement& e, const HexlLaneTables<4>& t,
                                          const double* x0 = nullptr) {
  return many_registers() ? hexl_jacobian_wide_32(e, t, x0) : hexl_jacobian_wide_16(e, t, x0);
}
inline void hexl_strain_wide(const StrainElement& e) {
  if (many_registers())
    hexl_strain_wide_32(e);
  else
    hexl_strain_wide_16(e);
}
inline void hexl_force_wide(const ForceElement& e, const HexlLaneTables<4>& t, double* f,
                            const double* x) {
  if (many_registers())
    hexl_force_wide_32(e, t, f, x);
  else
    hexl_force_wide_16(e, t, f, x);
}
inline void hexl_reference_inverses_wide(const double* x0, const HexlLaneTables<4>& t,
                                         double* out) {
  if (many_registers())
    hexl_reference_inverses_wide_32(x0, t, out);
  else
    hexl_reference_inverses_wide_16(x0, t, out);
}
inline void hexl_reference_inverses_host(const double* x0, const HexlTables& t, bool wide,
                                         double* out) {
  if (wide)
    hexl_reference_inverses_wide(x0, t.wide, out);
  else
    hexl_reference_inverses_lanes<2>(x0, t.narrow, out);
}

// The three bodies at the processor's width.
inline JacobianOutcome hexl_jacobian_host(const JacobianElement& e, const HexlTables& t) {
  return wide_lanes() ? hexl_jacobian_wide(e, t.wide) : hexl_jacobian_lanes<2>(e, t.narrow);
}
inline void hexl_strain_host(const StrainElement& e) {
  if (wide_lanes())
    hexl_strain_wide(e);
  else
    hexl_strain_lanes<2>(e);
}
inline void hexl_force_host(const ForceElement& e, const HexlTables& t, double* f,
                            const double* x) {
  if (wide_lanes())
    hexl_force_wide(e, t.wide, f, x);
  else
    hexl_force_lanes<2>(e, t.narrow, f, x);
}

}  // namespace solid_kernels

namespace solid_kernels {

// The lane tables of the hexl derivative table dn (the same table for every
// hexl class array), made once.
inline const HexlTables& hexl_tables_of(const double* dn) {
  static const HexlTables tables(kHexl, dn);
  return tables;
}

}  // namespace solid_kernels
