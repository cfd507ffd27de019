// The PARTICLE_DOMAIN_CLEANUP commands (also read as CLEANUP_PARTICLE_SPH):
// their geometries checked and their records echoed to the info file.
#include <array>
#include <string>

#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "model_sets.h"
#include "particles_entry.h"

namespace {

constexpr int32_t kCleanupWords = 10;
constexpr int32_t kTitleChars = 80;
constexpr int kCleanupCommandCount = 2082;

int32_t iclean(int32_t c, int32_t j) {
  return db_at(slot::ip_pdomain_iclean, int64_t{kCleanupWords} * (c - 1) + j);
}
double sclean(int32_t c, int32_t j) {
  return db_at(slot::ip_pdomain_sclean, int64_t{kCleanupWords} * (c - 1) + j);
}

}  // namespace

void init_particle_domain_cleanup_(int32_t mode) {
  (void)mode;
  const int32_t count = ig(kCleanupCommandCount);
  if (count < 1) return;
  // A geometry ID that names no geometry stops the set-up: the clean-up
  // would test against a geometry that does not exist.
  for (int32_t c = 1; c <= count; ++c) {
    int32_t id = iclean(c, 2);
    if (id == 0) continue;
    const int32_t given = id;
    int32_t type = 0;
    GeoRecord record{};
    get_geo_data_(id, type, record, 0);
    if (type != 0) continue;
    // The first card follows the title line when the command has one.
    const bool titled =
        command_title_(kKeywordParticleDomainCleanup, c, kTitleChars) != "-no title-";
    error1_(kKeywordParticleDomainCleanup, c, titled ? 2 : 1, 3, kMsgInvalidGeometryId, 1, given, 0,
            0);
  }
  const auto label = [](const char* text) { return info_label(text); };
  write_iinfo_("[ PARTICLE CLEANUP ]", 0, kInfoLabelWidth, 0);
  write_blank_();
  for (int32_t c = 1; c <= count; ++c) {
    const std::string title = command_title_(kKeywordParticleDomainCleanup, c, kTitleChars);
    write_cinfo_(label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
    write_iinfo_(label("  Sub-domain ID"), iclean(c, 1), kInfoLabelWidth, 1);
    write_rinfo_(label("  Clean-up time"), sclean(c, 1), kInfoLabelWidth);
    write_iinfo_(label("  Geometry ID"), iclean(c, 2), kInfoLabelWidth, 1);
    write_iinfo_(label("  multiple"), iclean(c, 3), kInfoLabelWidth, 1);
    write_rinfo_(label("  Minimum mass"), sclean(c, 3), kInfoLabelWidth);
    write_rinfo_(label("  Minimum kinetic energy"), sclean(c, 4), kInfoLabelWidth);
    write_rinfo_(label("  Minimum velocity"), sclean(c, 5), kInfoLabelWidth);
    const std::array<double, 3> direction = {sclean(c, 6), sclean(c, 7), sclean(c, 8)};
    write_rlist_(label("  Direction of motion"), direction, kInfoLabelWidth, 3);
    write_blank_();
  }
}
