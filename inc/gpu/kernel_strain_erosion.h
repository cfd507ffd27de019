// The part erosion criteria of the GPU element module (cuda_src/
// kernel_strain_erosion.cu): large geometric strain, large volumetric strain
// and large effective plastic strain. The element tests below are the host
// criteria's own (geometric_strain_erosion_ and its two siblings), so an
// element erodes on the device exactly when, and with the code with which, it
// erodes on the host.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"

// Each writes `code` into the status of every active element (status 0 or
// less) whose points meet the criterion against the part's limit; a limit of
// 0 erodes nothing. strain: 6 per point; n: the group's points.
void kernelStrainErosion(int32_t* elementStatus, const double* strain, int code, uint64_t ngp,
                         uint64_t n, cudaStream_t stream, double limit);
void kernelVolumetricStrainErosion(int32_t* elementStatus, const double* strain, int code,
                                   uint64_t ngp, uint64_t n, cudaStream_t stream, double limit);
// Reads the equivalent plastic strain from the history variables of the
// material type (nothing for a type without one), in double precision as
// the host criterion does.
void kernelEffectiveStrainErosion(int32_t* elementStatus, const double* history, int materialType,
                                  int code, uint64_t ngp, uint64_t n, cudaStream_t stream,
                                  double limit);

namespace erosion {

// Geometric strain over an element's points in order (strain of its first
// point, engineering shears): `code` at the first point whose squared
// equivalent strain q reaches limit², 5 at the first whose q is not a number,
// else 0.
KESTROM_HD inline int32_t geometric_strain_code(const double* strain, int64_t nip, double limit,
                                                int32_t code) {
  const double limit2 = limit * limit;
  for (int64_t p = 0; p < nip; ++p) {
    const double* s = strain + 6 * p;
    const double m = (s[0] + s[1] + s[2]) / 3.0;
    const double q =
        (2.0 / 3.0) * ((s[0] - m) * (s[0] - m) + (s[1] - m) * (s[1] - m) + (s[2] - m) * (s[2] - m) +
                       0.5 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
    if (q >= limit2) return code;
    if (std::isnan(q)) return 5;
  }
  return 0;
}

// Whether any point of the element passes the volumetric limit: a positive
// limit bounds |tr(strain)| from above, a negative one bounds the compression
// (tr(strain) below the limit). A trace that is not a number passes neither.
KESTROM_HD inline bool volumetric_strain_exceeds(const double* strain, int64_t nip, double limit) {
  for (int64_t p = 0; p < nip; ++p) {
    const double* s = strain + 6 * p;
    const double tr = s[0] + s[1] + s[2];
    if (limit < 0.0 ? tr < limit : std::fabs(tr) > limit) return true;
  }
  return false;
}

KESTROM_HD inline bool plastic_strain_reaches(double value, double limit) {
  return value >= limit;
}

}  // namespace erosion
