// The sound-speed check of the Solid SPH material update.
#include "sph/solver/sph_material_fault.h"

#include <cstdio>
#include <string>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "keyword_ids.h"
#include "messages.h"
#include "util.h"
#include "vesk.h"

namespace {

// Asks the material kernel for a faulty particle and, if there is one, fetches its part index and
// sound speed from the device, looks up the part ID in the host records and stops the run with a
// message.
constexpr const char* kFile = "cplus/sph_fluid";

}  // namespace

void sph_material_fault_check_(bool doublePrecision, const void* partIndex, const void* soundSpeeds,
                               std::span<const float> partRecords) {
  const uint32_t particle = kernelSPHMaterialFault();
  // All bits set means no particle was reported, so the usual step copies nothing from the device.
  if (particle == 0xFFFFFFFFu) return;
  const uint32_t part = sph_device_value_<uint32_t>(partIndex, particle, kFile);
  const double c = doublePrecision ? sph_device_value_<double>(soundSpeeds, particle, kFile)
                                   : double(sph_device_value_<float>(soundSpeeds, particle, kFile));
  // Zero-based place of the one-based field 59: part 2 gives 61 + 58 = 119. An index outside the
  // records reports part ID 0.
  const uint64_t field = 61ull * (part - 1) + 58;
  const int32_t part_id =
      part >= 1 && field < partRecords.size() ? static_cast<int32_t>(partRecords[field]) : 0;
  char text[160];
  std::snprintf(text, sizeof text,
                " The material update of SPH part %d gave particle %u the sound speed %g.", part_id,
                particle + 1, c);
  error_note_(text);
  error1_(kKeywordSph, 1, 0, 0, kMsgInvalidValue, 1, part_id, 0, 0);
  stop_code_(1);  // a check run returns from the message: the step's state is not kept
}
