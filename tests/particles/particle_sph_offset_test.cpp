// Contact offsets of SPH particles on hand-built arrays: 0.75 h less the
// distance to the nearest active particle of another sub-domain, never
// negative; particles of the own sub-domain and particles out of play do not
// count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particles/sph/particle_sph.h"

namespace {

using namespace pdomain;

struct OffsetCase {
  std::string name;
  std::vector<float> x;       // SPH particles on the x axis
  std::vector<int32_t> id;    // sub-domain running number
  std::vector<int32_t> leak;  // 1 = out of play
  std::vector<float> expected;
};

TEST(SphContactOffset, DepthInsideOtherSubdomains) {
  const OffsetCase cases[] = {
      {"two touching blocks", {-0.2f, 0.0f, 0.3f}, {1, 1, 2}, {0, 0, 0}, {0.25f, 0.45f, 0.45f}},
      {"farther than 0.75 h", {0.0f, 0.8f}, {1, 2}, {0, 0}, {0.0f, 0.0f}},
      {"one sub-domain", {0.0f, 0.1f, 0.2f}, {1, 1, 1}, {0, 0, 0}, {0.0f, 0.0f, 0.0f}},
      {"neighbour out of play", {0.0f, 0.3f, 0.6f}, {1, 2, 2}, {0, 1, 0}, {0.15f, 0.0f, 0.15f}},
      {"isolated", {0.0f}, {1}, {0}, {0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n_air = 2;  // two air particles before the SPH range
    const int32_t ns = static_cast<int32_t>(c.x.size()), n = n_air + ns;
    std::vector<int32_t> idata(100, 0), leak(n, 0), id(n, 0);
    std::vector<float> rdata(100, 0.0f), coord(4 * n, 0.0f), cmat(3 * ns, 0.0f);
    std::vector<float> hist(17 * ns, -1.0f);
    idata[0] = n_air;
    idata[3] = ns;
    const float box[6] = {-5, -5, -5, 5, 5, 5};
    for (int k = 0; k < 6; ++k) rdata[k] = box[k];
    for (int32_t l = 1; l <= ns; ++l) {
      const int32_t i = n_air + l;
      coord[4 * (i - 1)] = c.x[l - 1];
      coord[4 * (i - 1) + 3] = 0.05f;
      leak[i - 1] = c.leak[l - 1];
      id[i - 1] = c.id[l - 1];
      cmat[sph_column(kCmatSmoothing, l, ns)] = 1.0f;
    }
    init_particle_sph_contact_offset_1_(idata.data(), rdata.data(), coord.data(), leak.data(),
                                        cmat.data(), hist.data(), id.data(), ns);
    for (int32_t l = 1; l <= ns; ++l) {
      if (c.leak[l - 1] == 1) continue;
      EXPECT_NEAR(hist[sph_column(kSphHistOffset, l, ns)], c.expected[l - 1], 1e-6) << l;
    }
  }
}

}  // namespace
