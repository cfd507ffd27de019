// The granular cap model of the SPH particles on the device: its constant
// block, kernel, launcher and run function. The per-particle work is in
// materials/models/particle_device_granular_cap.h.
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/launcher.h"
#include "gpu/particle_sph_solid_run.h"
#include "materials/models/particle_device_granular_cap.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_particles_mat_granular_cap";
constexpr uint32_t kBlock = 256;
}  // namespace

namespace particles::granular_cap {

__constant__ SphMatGranCapParams cmat;

__global__ void kernel(uint32_t* state, const int32_t* curveInts, const double* curveValues,
                       const float* strain, float* stress, float* pressure, const float* delta,
                       float* history, uint64_t numSph, uint64_t count) {
  KESTROM_THREAD_INDEX(t, count)
  sph_granular_cap_thread(cmat, TabulatedCurves{curveInts, curveValues}, state, strain, stress,
                          pressure, delta, history, numSph, t);
}

}  // namespace particles::granular_cap

// The block into constant memory on the stream, then one thread per
// particle of the range.
void kernelParticlesMatGC(const particles::SphMatGranCapParams& params, uint32_t* state,
                          const int32_t* curveInts, const double* curveValues, const float* strain,
                          float* stress, float* pressure, const float* delta, float* history,
                          uint64_t numSph, uint64_t count, cudaStream_t stream) {
  using namespace particles::granular_cap;
  __gpuErrorCheck(launch::copy_record(cmat, params, stream), kTag, __LINE__);
  launch::run<kernel>({"particles::granular_cap::kernel", kTag, __LINE__}, count, kBlock, stream,
                      state, curveInts, curveValues, strain, stress, pressure, delta, history,
                      numSph, count);
}

void runParticlesMatGranularCap(cudaStream_t stream, const particles::ParticlesMatArray& a,
                                const particles::SphMatLaunch& launch) {
  const particles::SphMatGranCapParams params = particles::sphMatGranCapParams(a.params, launch.dt);
  // The cap pressure curve carries the whole compaction behaviour; the
  // returns divide by G and K, so constant elastic values must give both
  // positive (E above 0, ν between -1 and 0.5).
  const char* refusal = nullptr;
  if (params.capCurve < 0)
    refusal = " SPH granular cap material: the cap pressure curve (parameter 7) is not given.";
  else if (params.eCurve < 0 && !(params.E > 0.0f))
    refusal = " SPH granular cap material: Young's modulus (parameter 2) is not positive.";
  else if (params.nuCurve < 0 && !(params.nu > -1.0f && params.nu < 0.5f))
    refusal =
        " SPH granular cap material: Poisson's ratio (parameter 3) is not between -1 and 0.5.";
  if (refusal != nullptr) {
    reportPendingError(refusal);
    return;
  }
  runSphSolidModel(stream, a, launch, [&](uint64_t numSph, uint64_t count) {
    kernelParticlesMatGC(params, a.state, a.curveInts, a.curveValues, a.strain, a.stress,
                         a.pressure, a.densityChange, a.history, numSph, count, stream);
  });
}
