// The stress pass of the GPU element module: with an equation of state the
// internal energy's first half-step, then per material group the part's
// erosion criteria before the update, the material model through the
// registry (a model runs the CPU stage's element body, which also checks the
// strain increments, keeps the energy halves and erodes with the CPU's
// codes), and the group's results queued for the host; then the energy
// halves summed per block of kEnergyBlock elements from each group's first
// element and added to the part energies in group order, as the CPU stage
// adds them; with an equation of state the energy's second half-step last.
//
// The groups run one after the other on the first stream: a model's
// constant block exists once per device, and each group's results are
// queued behind its own update.
#include <algorithm>

#include "gpu/element_processing.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_energy_blocks.h"
#include "gpu/kernel_eos.h"
#include "gpu/kernel_strain_erosion.h"
#include "materials_entry.h"

namespace {

constexpr const char* kFile = "src/gpu/modules/element_processing_stress.cpp";
constexpr int32_t kRigidType = 4;
constexpr int32_t kGranularType = 7;
// Words of a part record; the internal energy is real 12, the
// strain-increment limit real 91.
constexpr int64_t kPartWords = 1000;
constexpr int64_t kPartEnergy = 11;
constexpr int64_t kPartIncrementLimit = 90;

// The blocks of dScratch (npt words each) during the stress pass.
enum ScratchBlock : int64_t {
  kStrainRate = 0,
  kShearStiffness = 1,
  kBulkStiffness = 2,
  kStiffnessSlot3 = 3,
  kStiffnessSlot2 = 4,  // also the group's energy block sums, once its model ran
  kEnergyAdds = 5,
};

template <class T>
T* offset(T* p, uint64_t n) {
  return p != nullptr ? p + n : nullptr;
}

}  // namespace

int ElementProcessing::execute2(StressParam param) {
  if (allRigid_ || ne_ == 0) return 0;
  if (stressTimer_) stressTimer_->startTimer(TimerType::compute);
  if (energyBlockFirst_.size() != groups_.size() + 1) {
    energyBlockFirst_.assign(1, 0);
    for (const MaterialParam& g : groups_)
      energyBlockFirst_.push_back(energyBlockFirst_.back() + energyBlockCount(g.numElements));
    energyBlockSums_.assign(energyBlockFirst_.back(), 0.0);
  }
  cudaStream_t stream = streams_.empty() ? nullptr : streams_[0];
  updateEosEnergy(param, 1, stream);
  for (size_t i = 0; i < groups_.size(); ++i) {
    calculateStress(param, groups_[i], stream);
    queueGroupEnergy(groups_[i], i, stream);
    getDeviceMemory(param, groups_[i], stream);
  }
  updateEosEnergy(param, 0, stream);
  __gpuErrorCheck(cudaDeviceSynchronize(), kFile, __LINE__);
  if (stressTimer_) stressTimer_->stopTimer(TimerType::compute);
  return 0;
}

void ElementProcessing::calculateStress(const StressParam& param, const MaterialParam& group,
                                        cudaStream_t stream) {
  const uint64_t e0 = static_cast<uint64_t>(group.firstElement);
  const uint64_t q0 = e0 * static_cast<uint64_t>(ngp_);
  const uint64_t n = static_cast<uint64_t>(group.numElements) * static_cast<uint64_t>(ngp_);
  auto scratch = [&](ScratchBlock b) { return offset(dScratch, b * npt_ + q0); };
  MatArray a;
  // A group of elements without a material (index -1) has no record.
  const uint64_t record = 200ULL * static_cast<uint64_t>(std::max(group.materialIndex, 0));
  a.props = group.materialIndex >= 0 ? offset(param.materialParameters, record) : nullptr;
  a.eosProps = offset(param.eosParameters, static_cast<uint64_t>(group.eosOffset));
  a.pointFailed = offset(dPointFailed, q0);
  a.elementStatus = offset(dElementStatus, e0);
  a.curveIndex = dCurveDirectory;
  a.curveValues = dCurveValues;
  a.strainRate = a.eosRate = scratch(kStrainRate);
  a.strain = offset(dStrain, 6 * q0);
  a.strainIncrement = offset(dStrainIncrement[current_], 6 * q0);
  a.strainIncrementOld = offset(dStrainIncrement[1 - current_], 6 * q0);
  a.stress = offset(dStress, 6 * q0);
  a.volumeInitial = offset(dVolumeInit, q0);
  a.volume = offset(dVolume, q0);
  a.history = offset(dHistory, static_cast<uint64_t>(group.historyOffset));
  a.pressure = offset(dPressure, q0);
  // The module keeps F point-major only: no component-major copy to hand out.
  a.defGradSoa = nullptr;
  // The point-major deformation gradient of the strain pass, the F the host
  // reads back for its own update (not the rotation of its polar split).
  a.defGrad = offset(dDefGrad, 9 * q0);
  a.strainTotal = offset(dStretch, 6 * q0);
  a.elementSize = offset(dElementSize, e0);
  a.elementStiffness = offset(dElementStiffness, 6 * e0);
  a.shearStiffness = scratch(kShearStiffness);
  a.bulkStiffness = scratch(kBulkStiffness);
  a.stiffnessSlot3 = scratch(kStiffnessSlot3);
  a.stiffnessSlot2 = scratch(kStiffnessSlot2);
  a.temperature = offset(dTemperature, q0);
  a.damageOut = offset(dDamageOut, q0);
  a.plasticStrainOut = offset(dPlasticStrainOut, q0);
  a.regularizedStrain = offset(dRegularizedStrain, e0);
  if (param.time == param.startTime) a.restored = offset(dRestoredFlags, e0);
  a.pointEnergy = offset(dPointEnergy, q0);
  a.energyAdds = scratch(kEnergyAdds);

  MatParam p;
  p.thermal = param.thermal;
  p.extractDamage = param.extractDamage;
  p.eosId = group.eosId;
  p.ngp = static_cast<uint64_t>(ngp_);
  p.numElements = static_cast<uint64_t>(group.numElements);
  p.elementType = static_cast<uint64_t>(type_);
  p.numPoints = n;
  p.numPointsTotal = static_cast<uint64_t>(npt_);
  p.maxGridSize = static_cast<uint64_t>(getMaxGridSize());
  p.dtPrev = param.dtPrevious;
  p.dt = param.dt;
  p.time = param.time;
  p.moduleSwitch = global_.moduleSwitch;
  p.temperatureOnDevice = true;
  p.startTime = param.startTime;
  p.stressRange = param.stressRange;
  if (param.partReals != nullptr && group.part > 0)
    p.incrementLimit = param.partReals[kPartWords * (group.part - 1) + kPartIncrementLimit];

  // placeholder: a rigid group's temperatures are not updated on the device.
  if (group.materialType == kRigidType) return;
  // The part's erosion criteria before the update, in the host stage's order;
  // an element they erode keeps its stress and history in the update.
  if (group.strainLimit != 0.0)
    kernelStrainErosion(a.elementStatus, a.strain, kErosionLargeGeometricStrain, ngp_, n, stream,
                        group.strainLimit);
  if (group.volumetricStrainLimit != 0.0)
    kernelVolumetricStrainErosion(a.elementStatus, a.strain, kErosionLargeVolumetricStrain, ngp_, n,
                                  stream, group.volumetricStrainLimit);
  if (group.plasticStrainLimit != 0.0)
    kernelEffectiveStrainErosion(a.elementStatus, a.history, group.materialType,
                                 kErosionLargePlasticStrain, ngp_, n, stream,
                                 group.plasticStrainLimit);
  if (a.energyAdds != nullptr)
    __setArrayValueAsync(0, n, sizeof(double), a.energyAdds, stream, kFile, __LINE__);
  registry_.runMaterialModel(group.materialType, a, p, stream);
}

// The group's energy block sums, into its slot-2 scratch (free once its
// model ran) and queued for the host.
void ElementProcessing::queueGroupEnergy(const MaterialParam& group, size_t index,
                                         cudaStream_t stream) {
  if (group.materialType == kRigidType || dScratch == nullptr) return;
  const uint64_t q0 = static_cast<uint64_t>(group.firstElement) * static_cast<uint64_t>(ngp_);
  const double* adds = dScratch + kEnergyAdds * npt_ + q0;
  double* sums = dScratch + kStiffnessSlot2 * npt_ + q0;
  const uint64_t blocks = energyBlockFirst_[index + 1] - energyBlockFirst_[index];
  kernelEnergyBlockSums(adds, sums, static_cast<uint64_t>(group.numElements), ngp_, stream);
  __copyArrayDtoHAsync(blocks, sizeof(double), sums,
                       energyBlockSums_.data() + energyBlockFirst_[index], stream, kFile, __LINE__);
}

// The internal energy of the equation of state over the slice's points, as
// the CPU stage updates it around its runs: mode 1 before the groups (with
// the pressures of the step before; it also leaves each point's volumetric
// increment in the strain-rate scratch for the state), mode 0 after them
// (with the new pressures), then both halves to the slice's own words of the
// host's data. A slice without an equation of state has nothing to update.
void ElementProcessing::updateEosEnergy(const StressParam& param, int mode, cudaStream_t stream) {
  if (!keepPressure_ || dPressure == nullptr) return;
  kernelUpdateEOS(dStrainIncrement[current_], dScratch + kStrainRate * npt_, dVolume, dPressure,
                  mode, static_cast<uint64_t>(npt_), stream);
  if (mode != 0 || param.eosData == nullptr) return;
  __copyArrayDtoHAsync(npt_, sizeof(double), dPressure, param.eosData, stream, kFile, __LINE__);
  __copyArrayDtoHAsync(npt_, sizeof(double), dPressure + npt_, param.eosData + param.eosHalf,
                       stream, kFile, __LINE__);
}

// The part energy of each deformable group gains its block sums, added from
// 0 in block order, as the CPU stage adds a run's.
void ElementProcessing::addGroupEnergies(double* partReals) const {
  if (partReals == nullptr || energyBlockFirst_.size() != groups_.size() + 1) return;
  for (size_t i = 0; i < groups_.size(); ++i) {
    const MaterialParam& g = groups_[i];
    if (g.materialType == kRigidType || g.part < 1) continue;
    double total = 0.0;
    for (uint64_t b = energyBlockFirst_[i]; b < energyBlockFirst_[i + 1]; ++b)
      total += energyBlockSums_[b];
    partReals[kPartWords * (g.part - 1) + kPartEnergy] += total;
  }
}

// The group's results queued for the host: its stiffness words (a model with
// variable stiffness), its status words (not for the granular type) and its
// damage output.
void ElementProcessing::getDeviceMemory(const StressParam& param, const MaterialParam& group,
                                        cudaStream_t stream) {
  const uint64_t e0 = static_cast<uint64_t>(group.firstElement);
  const uint64_t q0 = e0 * static_cast<uint64_t>(ngp_);
  const uint64_t ne = static_cast<uint64_t>(group.numElements);
  if (group.properties.variableStiffness && dElementStiffness != nullptr &&
      param.elementStiffness != nullptr)
    __copyArrayDtoHAsync(6 * ne, sizeof(double), dElementStiffness + 6 * e0,
                         param.elementStiffness + 6 * e0, stream, kFile, __LINE__);
  if (group.materialType != kGranularType && dElementStatus != nullptr &&
      param.elementFail != nullptr)
    __copyArrayDtoHAsync(ne, sizeof(int32_t), dElementStatus + e0, param.elementFail + e0, stream,
                         kFile, __LINE__);
  if (param.extractDamage != 0 && dDamageOut != nullptr && param.damage != nullptr)
    __copyArrayDtoHAsync(ne * ngp_, sizeof(float), dDamageOut + q0, param.damage + q0, stream,
                         kFile, __LINE__);
  // placeholder: the temperatures of thermal groups are not handed back to the host history.
  // No run reaches it: the host passes no heat-flux count (param.thermal is 0) until heat
  // transfer is built, and the temperature stays in the history on both sides.
}
