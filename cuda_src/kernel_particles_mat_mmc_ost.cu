// The MMC-OST model of the SPH particles on the device: its constant block,
// kernel, launcher and run function. The per-particle work is in
// materials/models/particle_device_mmc_ost.h.
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/launcher.h"
#include "gpu/particle_sph_solid_run.h"
#include "materials/models/particle_device_mmc_ost.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_particles_mat_mmc_ost";
constexpr uint32_t kBlock = 256;
}  // namespace

namespace particles {

__constant__ SphMatMMCOSTParams constSphMatMMCOST;

__global__ void kernel_mat_mmc_ost(uint32_t* state, const int32_t* curveInts,
                                   const double* curveValues, const float* strain, float* stress,
                                   float* pressure, const float* delta, float* history,
                                   uint64_t numSph, uint64_t count) {
  KESTROM_THREAD_INDEX(t, count)
  sph_mmc_ost_thread(constSphMatMMCOST, TabulatedCurves{curveInts, curveValues}, state, strain,
                     stress, pressure, delta, history, numSph, t);
}

}  // namespace particles

// The block into constant memory on the stream, then one thread per
// particle of the range.
void kernelParticlesMatMMCOST(const particles::SphMatMMCOSTParams& params, uint32_t* state,
                              const int32_t* curveInts, const double* curveValues,
                              const float* strain, float* stress, float* pressure,
                              const float* delta, float* history, uint64_t numSph, uint64_t count,
                              cudaStream_t stream) {
  using namespace particles;
  __gpuErrorCheck(launch::copy_record(constSphMatMMCOST, params, stream), kTag, __LINE__);
  launch::run<kernel_mat_mmc_ost>({"kernel_mat_mmc_ost", kTag, __LINE__}, count, kBlock, stream,
                                  state, curveInts, curveValues, strain, stress, pressure, delta,
                                  history, numSph, count);
}

void runParticlesMatMMCOST(cudaStream_t stream, const particles::ParticlesMatArray& a,
                           const particles::SphMatLaunch& launch) {
  const particles::SphMatMMCOSTParams params = particles::sphMatMMCOSTParams(a.params, launch.dt);
  // The return divides by G, the dilatancy and the energy by K1, the rate
  // factor by the reference rate and the tensile intercept Y0/k_i by the
  // intact slope, and D^n_D is infinite at D = 0 for a negative exponent:
  // without them the stresses would be lost to infinities, or a setting
  // silently dropped.
  const char* refusal = nullptr;
  if (!(params.G > 0.0f))
    refusal = " SPH MMC-OST material: the shear modulus (parameter 43) is not positive.";
  else if (!(params.K1 > 0.0f))
    refusal = " SPH MMC-OST material: the bulk modulus K1 (parameter 15) is not positive.";
  else if (params.rateExponent != 0.0f && !(params.rateRef > 0.0f))
    refusal =
        " SPH MMC-OST material: the rate exponent (parameter 21) is given but the reference"
        " rate (parameter 22) is not positive.";
  else if (!(params.ki > 0.0f) && params.Y0 != 0.0f)
    refusal =
        " SPH MMC-OST material: the intact slope (parameter 31) is not positive but the intact"
        " strength at zero pressure (parameter 32) is given.";
  else if (params.nD < 0.0f)
    refusal = " SPH MMC-OST material: the damage exponent (parameter 14) is negative.";
  if (refusal != nullptr) {
    reportPendingError(refusal);
    return;
  }
  runSphSolidModel(stream, a, launch, [&](uint64_t numSph, uint64_t count) {
    kernelParticlesMatMMCOST(params, a.state, a.curveInts, a.curveValues, a.strain, a.stress,
                             a.pressure, a.densityChange, a.history, numSph, count, stream);
  });
}
