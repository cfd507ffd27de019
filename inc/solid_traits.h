// Per-class rules of the solid element stages: node and point counts, the
// form of the Jacobian and of the stored inverse, the volume rule, the
// validity test's consequence, the rigid-material skip and the integration
// weights (as the host and the device element module use them).
#pragma once

#include <cstdint>

#include "element_classes.h"

// How the Jacobian's columns are formed from the derivative table.
enum class SolidJacobian : int32_t {
  kParametric,      // sum x dN/dxi_s (hexahedra, pril)
  kTetDifference,   // sum x (dN/dL_(s+1) - dN/dL1) (tetrahedra)
  kPrismDifference  // L2 - L1, L3 - L1, zeta (priq, pric)
};

// Point volume from det J.
enum class SolidVolume : int32_t {
  kDet,          // hexl
  kScaledDet,    // a constant times det J (tetl 1/6, tetq 1/24, pril 1/48)
  kWeightDet,    // w_q det J (hexq, hexc, tetc)
  kNegWeightDet  // -w_q det J (priq, pric: their parametric map is mirrored)
};

// What a point whose volume is not positive does to its element.
enum class SolidValidity : int32_t {
  kErodeContinue,  // erode; zero inverse, 1e-12 x reference volume, F = F0 (hexl, hexq)
  kErodeStop,      // as above, the element's other points left; no erosion at the start time (hexc)
  kErodeOnly,      // erode; nothing of the element written (tetl)
  kTetq,           // volume floored at 0.001 x its previous value, volumes rescaled
  kErodeKeepVolume,  // erode; zero inverse, volume kept, F = F0 (tetc, priq, pric)
  kKeepPril          // no erosion: zero inverse, 1e-12 x reference volume, F = F0
};

template <int C>
struct SolidTraits;

#define KESTROM_SOLID_TRAITS(C, NODES, POINTS, COMPS, INVERSE, JAC, VOL, SCALE, VALID, RIGID) \
  template <>                                                                                 \
  struct SolidTraits<C> {                                                                     \
    static constexpr int kNodes = NODES;                                                      \
    static constexpr int kPoints = POINTS;                                                    \
    static constexpr int kComps = COMPS;     /* derivative components per node and point */   \
    static constexpr int kInverse = INVERSE; /* entries of a stored inverse Jacobian */       \
    static constexpr SolidJacobian kJacobian = JAC;                                           \
    static constexpr SolidVolume kVolume = VOL;                                               \
    static constexpr double kVolumeScale = SCALE;                                             \
    static constexpr SolidValidity kValidity = VALID;                                         \
    static constexpr bool kRigidSkip = RIGID; /* rigid-material elements left alone */        \
  };

KESTROM_SOLID_TRAITS(kTetl, 4, 1, 4, 12, SolidJacobian::kTetDifference, SolidVolume::kScaledDet,
                     0.16666666666666666, SolidValidity::kErodeOnly, true)
KESTROM_SOLID_TRAITS(kHexl, 8, 8, 3, 9, SolidJacobian::kParametric, SolidVolume::kDet, 1.0,
                     SolidValidity::kErodeContinue, true)
KESTROM_SOLID_TRAITS(kTetq, 10, 4, 4, 12, SolidJacobian::kTetDifference, SolidVolume::kScaledDet,
                     0.041666666666666664, SolidValidity::kTetq, false)
KESTROM_SOLID_TRAITS(kHexq, 27, 27, 3, 9, SolidJacobian::kParametric, SolidVolume::kWeightDet, 1.0,
                     SolidValidity::kErodeContinue, true)
KESTROM_SOLID_TRAITS(kTetc, 20, 10, 4, 12, SolidJacobian::kTetDifference, SolidVolume::kWeightDet,
                     1.0, SolidValidity::kErodeKeepVolume, false)
KESTROM_SOLID_TRAITS(kHexc, 64, 64, 3, 9, SolidJacobian::kParametric, SolidVolume::kWeightDet, 1.0,
                     SolidValidity::kErodeStop, true)
KESTROM_SOLID_TRAITS(kPril, 6, 6, 3, 9, SolidJacobian::kParametric, SolidVolume::kScaledDet,
                     1.0 / 48.0, SolidValidity::kKeepPril, false)
KESTROM_SOLID_TRAITS(kPriq, 18, 9, 4, 12, SolidJacobian::kPrismDifference,
                     SolidVolume::kNegWeightDet, 1.0, SolidValidity::kErodeKeepVolume, false)
KESTROM_SOLID_TRAITS(kPric, 40, 28, 4, 12, SolidJacobian::kPrismDifference,
                     SolidVolume::kNegWeightDet, 1.0, SolidValidity::kErodeKeepVolume, false)

#undef KESTROM_SOLID_TRAITS

// hexl's Gauss point coordinate: its eight points at +-kHexlGauss.
inline constexpr double kHexlGauss = 0.57735;

// The derivative table solid_dn_: first 1-based word of each class's block
// (index = class code) and its used length.
inline constexpr int kSolidDnWords = 20879;
inline constexpr int kSolidDnStart[10] = {0,     14668, 1,     14684, 193,
                                          14844, 2380,  15644, 15752, 16400};
// Derivative components per node and point by class code.
inline constexpr int kSolidDnComps[10] = {0, 4, 3, 4, 3, 4, 3, 3, 4, 4};
// Entries of a stored inverse Jacobian per point by class code.
inline constexpr int kSolidInverseEntries[10] = {0, 12, 9, 12, 9, 12, 9, 9, 12, 12};

// Integration weights as the element stages use them on the host, point by
// point (the volume rule of the class decides whether they are read).
// hexq: by the number of zero coordinates of the point (none, one, two,
// three); hexc: single-precision values by the number of inner coordinates.
inline constexpr double kHexqWeightByZeros[4] = {0.1715, 0.2743, 0.439, 0.7023};
inline constexpr double kHexcWeightByInner[4] = {
    static_cast<double>(0.0421f), static_cast<double>(0.0789f), static_cast<double>(0.1479f),
    static_cast<double>(0.2774f)};
inline constexpr double kTetcWeight[10] = {0.032917,  0.032917,  0.032917,  0.032917,  0.0058333,
                                           0.0058333, 0.0058333, 0.0058333, 0.0058333, 0.0058333};
inline constexpr double kPriqWeight[9] = {
    static_cast<double>(0.091784f), static_cast<double>(0.091784f), static_cast<double>(0.091784f),
    static_cast<double>(0.091784f), static_cast<double>(0.091784f), static_cast<double>(0.091784f),
    static_cast<double>(0.149764f), static_cast<double>(0.149764f), static_cast<double>(0.149764f)};
