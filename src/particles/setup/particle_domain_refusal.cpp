// Particle-domain input whose stages are not built yet, refused by name
// before the model build: SPH sub-domains of a material without an SPH law
// on the CPU path,
// HE sub-domains that burn progressively (that burn runs only on the device
// path). Also records the domain's contact type for the cycle.
#include "globals.h"
#include "gpu/gpu_flags.h"
#include "keyword_ids.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_setup.h"
#include "particles/sph/particle_sph.h"

bool refuse_unbuilt_particle_domain_kinds_() {
  using namespace pdomain;
  bool refused = false;
  if (command_count(kKeywordParticleDomain) < 1) return false;
  // A check run that keeps the particle domain only sets it up.
  if (ig(kCheckRunFlag) == 1 && ig(kCheckRunOptionBitFirst + 3) == 1) return false;
  const int32_t ctype = domain_integer(command::kContactSwitch);
  ig(kParticleContactType) = ctype;
  const bool device = gpu_particle_switch_from_deck();
  for (int32_t c = 1; c <= command_count(kKeywordParticle); ++c) {
    const int32_t kind = sub_integer(c, command::kSubKind);
    const int32_t kw = message_keyword(kind);
    if (kind == kKindSph) {
      // Fluid, metal and concrete have SPH laws; another material would get
      // no stress update. The device step has its own models, checked at
      // the particle-domain build.
      if (!device && !sph_subdomain_has_law(c)) {
        error0_(kw, c, sub_card_line(c, 2), 1, kMsgCommandNotAvailable, 0);
        refused = true;
      }
    } else if (kind == kKindHe && sub_real(c, 4) != 0.0) {
      // A burn-time curve: the particles would wait for a burn that the CPU
      // particle step does not run.
      error0_(kw, c, sub_card_line(c, 2), 6, kMsgCommandNotAvailable, 0);
      refused = true;
    }
  }
  return refused;
}
