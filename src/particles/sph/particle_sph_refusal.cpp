// Whether an SPH sub-domain command names a material that the SPH step has a
// law for. Asked before the model build, when the materials are still the
// raw commands: the material is found by its ID among the material commands.
#include <cstdlib>
#include <string>

#include "include_transform.h"
#include "keyword_ids.h"
#include "model/build/build_internal.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_setup.h"
#include "particles/sph/particle_sph.h"
#include "text.h"

namespace pdomain {

bool sph_subdomain_has_law(int32_t c) {
  int32_t mat_offset = 0, other_offset = 0;
  include_transform_id_off2_(mat_offset, other_offset, sub_integer(c, command::kSubTransform));
  const std::string digits(trim_blanks(sub_text(c, command::kNameField, command::kNameWidth)));
  char* end = nullptr;
  const long id = std::strtol(digits.c_str(), &end, 10);
  // A name that is no number, or a material that does not exist: the set-up
  // reports it.
  if (digits.empty() || (end != nullptr && *end != '\0')) return true;
  const int32_t mid = static_cast<int32_t>(id) + mat_offset;
  for (int32_t m = 1; m <= command_count(kKeywordMat); ++m)
    if (command_record_integer(kKeywordMat, m, 1) == mid)
      return sph_law_exists(command_record_integer(kKeywordMat, m, 2));
  return true;
}

}  // namespace pdomain
