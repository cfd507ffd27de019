// The emitter of an SPH fill row: the first SPH_EMITTER command names the
// part whose rows emit and the signed axis code of the emitter side.
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "sph/build/sph_fill.h"

int32_t command_integer(int32_t keyword_id, int64_t k);

namespace sph {

std::optional<int32_t> sph_emitter_axis_code_(int32_t part_user_id) {
  if (keyword_command_count(kKeywordSphEmitter) < 1) return std::nullopt;
  if (command_integer(kKeywordSphEmitter, 1) != part_user_id) return std::nullopt;
  return command_integer(kKeywordSphEmitter, 2);
}

}  // namespace sph
