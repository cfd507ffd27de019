// The hand-over to the GPU particle module, seen by a recorder in place of
// the module's create entry: the nine leading values, the blocks copied out
// of the domain records and the arrays in their order, the pressures from
// the first SPH particle on.
#include "particles/setup/particle_gpu_handover.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "particles_entry.h"

namespace {

// What one call delivered. The small blocks are copied by value, so the checks do not depend on
// those pointers staying valid after the call returns. The arrays are kept as bare addresses,
// because the test asks which array arrived in which place, not what it holds.
struct Call {
  int calls = 0;
  std::array<int32_t, 8> leading{};
  double smoothing = 0.0;
  std::array<float, 6> box{};
  std::array<float, 3> upper{};
  std::array<int32_t, 6> walls{};
  int32_t subdomains = 0;
  std::array<float, 2> friction{};
  std::vector<const void*> arrays;
};
// At namespace scope because the recorder is installed as a plain function pointer and has no
// other way to hand its findings to the test.
Call call;

// The signature has to match the type of the entry it replaces. Arguments that differ only in
// order are told apart by the values and addresses recorded here.
void record(const int32_t* a1, const int32_t* a2, const int32_t* a3, const int32_t* a4,
            const int32_t* a5, const int32_t* a6, const int32_t* a7, const int32_t* a8,
            const double* a9, float* box, float* upper, int32_t* walls, const int32_t* subdomains,
            int32_t* ipart, int32_t* isph, double* mat_parm, int32_t* leak, float* coord, float* xi,
            float* friction, float* cmat_soil, float* cmat_sph, float* reactant, float* oxygen,
            float* relrate, float* threshold, float* pres, float* stress, float* hist,
            int32_t* lc_idat, double* lc_val) {
  ++call.calls;
  call.leading = {*a1, *a2, *a3, *a4, *a5, *a6, *a7, *a8};
  call.smoothing = *a9;
  for (int k = 0; k < 6; ++k) call.box[k] = box[k], call.walls[k] = walls[k];
  for (int k = 0; k < 3; ++k) call.upper[k] = upper[k];
  call.subdomains = *subdomains;
  // Compared by value, so it is left out of the address list that follows, although it arrives
  // between xi and cmat_soil.
  call.friction = {friction[0], friction[1]};
  call.arrays = {ipart,  isph,    mat_parm,  leak, coord,  xi,   cmat_soil, cmat_sph, reactant,
                 oxygen, relrate, threshold, pres, stress, hist, lc_idat,   lc_val};
}

}  // namespace

TEST(GpuHandover, ArgumentsReachTheModuleInOrder) {
  struct Case {
    const char* name;
    int32_t air, he, soil, sph;
  };
  // Air, HE and soil add up to 10 in both cases (5 + 2 + 3 and 6 + 0 + 4), so the pressures are
  // expected from index 10. With no SPH particles the pointer is still expected at that offset,
  // not null.
  const Case cases[] = {{"with SPH particles", 5, 2, 3, 4}, {"without SPH particles", 6, 0, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case, so that a count of 1 proves this case made its own call.
    call = Call();
    const pdomain::ParticleModuleCreate saved = pdomain::particle_module_create;
    pdomain::particle_module_create = record;
    // No vector is empty, so each has its own address and two swapped arrays cannot compare equal.
    std::vector<int32_t> idata(100, 0), leak(20), ipart(10), isph(100), lc_idat(4);
    std::vector<float> rdata(100, 0.0f), coord(80), xi(20), soil(16), sph(12), reactant(20),
        oxygen(20), relrate(20), threshold(20), pres(20), stress(24), hist(68);
    std::vector<double> mat_parm(200), lc_val(4);
    idata[0] = c.air, idata[1] = c.he, idata[2] = c.soil, idata[3] = c.sph;
    // Not the same read backwards, so a reversed copy would fail.
    const std::array<int32_t, 6> walls = {1, 0, 0, 1, 1, 0};
    for (int k = 0; k < 6; ++k) idata[19 + k] = walls[k];
    // Gives 0.5 to 3.0 in words 0 to 5 and 5.0, 5.5, 6.0 in words 9 to 11, the upper corner
    // expected below. Multiples of 0.5 are exact in a float, so plain equality works.
    for (int k = 0; k < 12; ++k) rdata[k] = 0.5f * static_cast<float>(k + 1);  // box, current box
    rdata[17] = 0.3f;                                                          // friction
    rdata[18] = -2.0e9f;                                                       // penalty
    // The eight leading integers all differ, so any exchange among them shows. The arrays go in
    // here in another order than the recorder receives them.
    init_particles_gpu_(1, 14, 50, 7, 30, 400, 900, 3, 2.5, leak.data(), coord.data(), xi.data(),
                        soil.data(), sph.data(), 4, ipart.data(), idata.data(), rdata.data(),
                        isph.data(), reactant.data(), oxygen.data(), relrate.data(),
                        threshold.data(), mat_parm.data(), pres.data(), stress.data(), hist.data(),
                        lc_idat.data(), lc_val.data());
    // Put back before the checks, so that later tests find the entry as it was.
    pdomain::particle_module_create = saved;
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.leading, (std::array<int32_t, 8>{1, 14, 50, 7, 30, 400, 900, 3}));
    EXPECT_EQ(call.smoothing, 2.5);
    EXPECT_EQ(call.box, (std::array<float, 6>{0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f}));
    EXPECT_EQ(call.upper, (std::array<float, 3>{5.0f, 5.5f, 6.0f}));
    EXPECT_EQ(call.walls, walls);
    EXPECT_EQ(call.subdomains, 4);
    EXPECT_EQ(call.friction, (std::array<float, 2>{0.3f, -2.0e9f}));
    const std::vector<const void*> arrays = {ipart.data(),
                                             isph.data(),
                                             mat_parm.data(),
                                             leak.data(),
                                             coord.data(),
                                             xi.data(),
                                             soil.data(),
                                             sph.data(),
                                             reactant.data(),
                                             oxygen.data(),
                                             relrate.data(),
                                             threshold.data(),
                                             pres.data() + c.air + c.he + c.soil,
                                             stress.data(),
                                             hist.data(),
                                             lc_idat.data(),
                                             lc_val.data()};
    EXPECT_EQ(call.arrays, arrays);
  }
}
