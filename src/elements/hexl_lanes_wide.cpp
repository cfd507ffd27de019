// The four-wide hexl bodies built for AVX-512VL (see solid_lanes_host.h).
// This file is compiled without contracting products and sums into fused
// multiply-adds (CMakeLists.txt), so its bodies give the bits of the AVX2 ones.

#include "solid_lanes_host.h"

namespace solid_kernels {

JacobianOutcome hexl_jacobian_wide_32(const JacobianElement& e, const HexlLaneTables<4>& t,
                                      const double* x0) {
  return hexl_jacobian_lanes<4>(e, t, x0);
}

void hexl_strain_wide_32(const StrainElement& e) {
  hexl_strain_lanes<4>(e);
}

void hexl_force_wide_32(const ForceElement& e, const HexlLaneTables<4>& t, double* f,
                        const double* x) {
  hexl_force_lanes<4>(e, t, f, x);
}

void hexl_reference_inverses_wide_32(const double* x0, const HexlLaneTables<4>& t, double* out) {
  hexl_reference_inverses_lanes<4>(x0, t, out);
}

}  // namespace solid_kernels
