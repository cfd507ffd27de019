// The particle module's creation from the model: the curve records reach the
// module by their count, so the particle models that read curves find them
// in the module's device copy.
#include <gtest/gtest.h>

#include <cstdint>

#include "database.h"
#include "globals.h"
#include "gpu_entry.h"
#include "model/build/build_internal.h"
#include "particles/setup/particle_gpu_handover.h"

namespace {

int32_t recorded_curves = -1;

void record(const int32_t*, const int32_t*, const int32_t*, const int32_t* curves, const int32_t*,
            const int32_t*, const int32_t*, const int32_t*, const double*, float*, float*, int32_t*,
            const int32_t*, int32_t*, int32_t*, double*, int32_t*, float*, float*, float*, float*,
            float*, float*, float*, float*, float*, float*, float*, float*, int32_t*, double*) {
  recorded_curves = *curves;
}

TEST(ParticleModuleEntry, CurveRecordCountReachesTheModule) {
  db_reset_();
  set_global_defaults_();
  create_array(slot::ip_pdomain_idata, 100);
  create_array(slot::ip_pdomain_rdata, 100);
  ig(kGpuParticleDomain) = 1;
  ig(kParticleDomainPresent) = 1;
  ig(kCheckRunFlag) = 0;
  // Two curves, one function and one integral curve.
  ig(kCurveCount) = 2;
  ig(kCurveRecordCount) = 4;
  const pdomain::ParticleModuleCreate saved = pdomain::particle_module_create;
  pdomain::particle_module_create = record;
  create_gpu_modules_();
  pdomain::particle_module_create = saved;
  EXPECT_EQ(recorded_curves, 4);
  db_reset_();
  set_global_defaults_();
}

}  // namespace
