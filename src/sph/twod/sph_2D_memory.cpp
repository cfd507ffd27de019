// The device memory plan of the 2-D GPU SPH solver (one table of every
// array, its length and whether construction zeroes it) and the initial
// upload with the derived per-particle arrays.
#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sph/twod/sph_2D.h"

namespace {

constexpr const char* kFile = "cplus/sph_2D";
// Below this many particles the derived arrays are computed on one thread.
constexpr int64_t kParallelMin = 32768;

using L = SPH2DLength;
using A = SPH2DDeviceArrays;

// Part table entries read at construction.
constexpr int kRho0 = 0, kBulk = 1, kType = 9, kExplosiveEnergy = 15, kDetonationSpeed = 16,
              kDetonationTime = 17, kDetonationX = 21, kDetonationY = 22, kDetonationZ = 23;
constexpr int kExplosive = 4;

// The material of each particle: the first fill row whose property record
// equals that of the particle's own row bit for bit. A body filled by several
// rows of one material and one setting thus interacts as one material across
// its seams (reference velocity, shifting, pressure-difference flux), as it
// does with its own symmetry ghosts. Rows out of range are kept as given.
std::vector<int32_t> material_rows(const SPH2DStructureCreate& create, int32_t parts, uint64_t n) {
  std::vector<int32_t> first(static_cast<size_t>(parts) + 1);
  constexpr size_t bytes = sizeof(float) * kSPH2DPartValues;
  for (int32_t k = 1; k <= parts; ++k) {
    first[k] = k;
    const float* row = create.prop + int64_t{kSPH2DPartValues} * (k - 1);
    for (int32_t j = 1; j < k; ++j) {
      if (std::memcmp(create.prop + int64_t{kSPH2DPartValues} * (j - 1), row, bytes) == 0) {
        first[k] = j;
        break;
      }
    }
  }
  std::vector<int32_t> material(create.geo, create.geo + n);
  for (int32_t& m : material) {
    if (m >= 1 && m <= parts) m = first[m];
  }
  return material;
}

}  // namespace

const std::vector<SPH2DPlannedArray>& sph_2d_memory_plan() {
  static const std::vector<SPH2DPlannedArray> plan = {
      {"splitX", &A::splitX, L::kN, false},
      {"splitY", &A::splitY, L::kN, false},
      {"splitZ", &A::splitZ, L::kN, false},
      {"scratch", &A::scratch, L::kN, false},
      {"pos", &A::pos, L::k4N, false},
      {"posStart", &A::posStart, L::k4N, false},
      {"vel", &A::vel, L::k4N, false},
      {"velStart", &A::velStart, L::k4N, false},
      {"rho", &A::rho, L::kN, false},
      {"rhoStart", &A::rhoStart, L::kN, false},
      {"pressure", &A::pressure, L::kN, false},
      {"energy", &A::energy, L::kN, false},
      {"energyStart", &A::energyStart, L::kN, false},
      {"ghostFlag", &A::ghostFlag, L::kN, false},
      {"state", &A::state, L::kN, false},
      {"stateOut", &A::stateOut, L::kN, true},
      {"partIndex", &A::partIndex, L::kN, false},
      {"step2Work", &A::step2Work, L::k4N, true},
      {"extForce", &A::extForce, L::k4N, false},
      {"renorm", &A::renorm, L::k3N, true},
      {"renormSum", &A::renormSum, L::kN, true},
      {"velRef", &A::velRef, L::k4N, true},
      {"volume", &A::volume, L::kN, false},
      {"volumeStart", &A::volumeStart, L::kN, false},
      {"velRefExtra", &A::velRefExtra, L::k4N, true},
      {"velRefSorted", &A::velRefSorted, L::k4N, true},
      {"volumeSorted", &A::volumeSorted, L::kN, true},
      {"rateScalar", &A::rateScalar, L::kN, true},
      {"rates", &A::rates, L::k4N, true},
      {"conserved", &A::conserved, L::k4N, false},
      {"conservedStart", &A::conservedStart, L::k4N, false},
      {"materialInA", &A::materialInA, L::k4N, true},
      {"materialInB", &A::materialInB, L::k4N, true},
      {"materialInC", &A::materialInC, L::k4N, true},
      {"energyLevels", &A::energyLevels, L::k4N, true},
      {"historySorted", &A::historySorted, L::k4N, true},
      {"stressDiag", &A::stressDiag, L::k4N, true},
      {"stressShear", &A::stressShear, L::k4N, true},
      {"stressDiagStart", &A::stressDiagStart, L::k4N, true},
      {"stressShearStart", &A::stressShearStart, L::k4N, true},
      {"strainRate", &A::strainRate, L::k4N, true},
      {"shearRate", &A::shearRate, L::k4N, true},
      {"spin", &A::spin, L::k4N, true},
      {"historyOutA", &A::historyOutA, L::kN, true},
      {"historyOutB", &A::historyOutB, L::kN, true},
      {"historyDev", &A::historyDev, L::k4N, false},
      {"stressPacked", &A::stressPacked, L::k6N, false},
      {"step2ScalarA", &A::step2ScalarA, L::kN, true},
      {"step2ScalarB", &A::step2ScalarB, L::kN, true},
      {"soundSpeed", &A::soundSpeed, L::kN, false},
      {"lightTime", &A::lightTime, L::kN, false},
      {"partTable", &A::partTable, L::kParts, false},
      {"cellStart", &A::cellStart, L::kCells, false},
      {"cellEnd", &A::cellEnd, L::kCells, false},
      {"gridHash", &A::gridHash, L::kN, false},
      {"gridIndex", &A::gridIndex, L::kN, false},
      {"posSorted", &A::posSorted, L::k4N, false},
      {"velSorted", &A::velSorted, L::k4N, false},
      {"rhoSorted", &A::rhoSorted, L::kN, false},
      {"pressureSorted", &A::pressureSorted, L::kN, false},
      {"energySorted", &A::energySorted, L::kN, false},
      {"soundSpeedSorted", &A::soundSpeedSorted, L::kN, false},
      {"stressDiagSorted", &A::stressDiagSorted, L::k4N, true},
      {"stressShearSorted", &A::stressShearSorted, L::k4N, true},
      {"stateSorted", &A::stateSorted, L::kN, false},
      {"partIndexSorted", &A::partIndexSorted, L::kN, false},
  };
  return plan;
}

uint64_t SPH2DSolver::plannedLength(SPH2DLength length) const {
  const auto n = static_cast<uint64_t>(particleCount);
  switch (length) {
    case L::kN:
      return n;
    case L::k3N:
      return 3 * n;
    case L::k4N:
      return fourLength;
    case L::k6N:
      return 6 * n;
    case L::kParts:
      return uint64_t{kSPH2DPartValues} * static_cast<uint64_t>(partCount);
    case L::kCells:
      return cellCapacity;
  }
  return 0;
}

void SPH2DSolver::allocateDeviceMemory() {
  for (const SPH2DPlannedArray& row : sph_2d_memory_plan()) {
    d.*row.slot = __allocDevice(plannedLength(row.length), 4, kFile, __LINE__);
  }
}

// The ghost marks the kernels read: a ghost's source (1-based), 0 for an
// ordinary particle, and with a mirror plane -1 for an ordinary particle
// that has no stored ghost. The ghosts are made once, for the particles
// near the plane at the start; a particle that comes near it later meets
// its neighbours' ghosts, so the sums form its own image, and the images of
// such particles for its neighbours, on the fly: every pair across the plane
// then has its mirror pair and the fluxes across it cancel.
namespace {

std::vector<int32_t> device_ghost_marks(const SPH2DStructureCreate& create, int32_t symmetry,
                                        uint64_t n) {
  std::vector<int32_t> marks(create.ghost, create.ghost + n);
  if (symmetry == 0) return marks;
  std::vector<char> imaged(n, 0);
  for (uint64_t i = 0; i < n; ++i) {
    const int32_t s = create.ghost[i];
    if (s >= 1 && static_cast<uint64_t>(s) <= n) imaged[static_cast<uint64_t>(s - 1)] = 1;
  }
  for (uint64_t i = 0; i < n; ++i)
    if (create.ghost[i] <= 0 && !imaged[i]) marks[i] = -1;
  return marks;
}

}  // namespace

// The record's arrays uploaded, the zeroed ones cleared, and per particle,
// with P the row of its part: volume m / rho, c0 = sqrt(P[1] / P[0]), and
// for an explosive (type 4) the lighting time (distance to the detonation
// point over the detonation speed, plus P[17]) and e0 = P[15] / P[0] (else
// 0 and 0); conserved (m, m vx, m vy, m e0).
void SPH2DSolver::setDeviceMemoryInit(const SPH2DStructureCreate& create) {
  const auto n = static_cast<uint64_t>(particleCount);
  auto up = [](const void* host, uint64_t count, void* device_array) {
    if (count > 0) __copyArrayHtoD(count, 4, host, device_array, kFile, __LINE__);
  };
  up(create.coord, 4 * n, d.pos);
  up(create.coord, 4 * n, d.posStart);
  up(create.velo, 4 * n, d.vel);
  up(create.velo, 4 * n, d.velStart);
  up(create.density, n, d.rho);
  up(create.density, n, d.rhoStart);
  up(create.pres, n, d.pressure);
  up(device_ghost_marks(create, symmetryCode, n).data(), n, d.ghostFlag);
  up(create.fail, n, d.state);
  up(material_rows(create, partCount, n).data(), n, d.partIndex);
  up(create.history, 4 * n, d.historyDev);
  up(create.prop, plannedLength(L::kParts), d.partTable);
  for (const SPH2DPlannedArray& row : sph_2d_memory_plan()) {
    const uint64_t count = plannedLength(row.length);
    if (row.zeroed && count > 0) {
      __gpuErrorCheck(cudaMemset(d.*row.slot, 0, count * 4), kFile, __LINE__);
    }
  }

  std::vector<float> volume(n), sound(n), light(n), e0(n), conserved(4 * n);
  const auto count = static_cast<int64_t>(n);
#pragma omp parallel for schedule(static) if (count >= kParallelMin)
  for (int64_t i = 0; i < count; ++i) {
    const float* c = create.coord + 4 * i;
    const float* v = create.velo + 4 * i;
    const float m = v[3];
    // Removed particles (checked rows only for the others) keep row 1.
    const int32_t part = create.geo[i] >= 1 && create.geo[i] <= partCount ? create.geo[i] : 1;
    const float* p = create.prop + int64_t{kSPH2DPartValues} * (part - 1);
    volume[i] = m / create.density[i];
    sound[i] = std::sqrt(p[kBulk] / p[kRho0]);
    float lighting = 0.0f, energy = 0.0f;
    if (static_cast<int32_t>(std::floor(p[kType])) == kExplosive) {
      const float dx = c[0] - p[kDetonationX];
      const float dy = c[1] - p[kDetonationY];
      const float dz = c[2] - p[kDetonationZ];
      lighting = std::sqrt(dx * dx + dy * dy + dz * dz) / p[kDetonationSpeed] + p[kDetonationTime];
      energy = p[kExplosiveEnergy] / p[kRho0];
    }
    light[i] = lighting;
    e0[i] = energy;
    float* q = conserved.data() + 4 * i;
    q[0] = m;
    q[1] = m * v[0];
    q[2] = m * v[1];
    q[3] = m * energy;
  }
  up(volume.data(), n, d.volume);
  up(volume.data(), n, d.volumeStart);
  up(conserved.data(), 4 * n, d.conserved);
  up(conserved.data(), 4 * n, d.conservedStart);
  up(sound.data(), n, d.soundSpeed);
  up(light.data(), n, d.lightTime);
  up(create.restartFlag != 0 ? create.eint : e0.data(), n, d.energy);
  up(e0.data(), n, d.energyStart);
}
