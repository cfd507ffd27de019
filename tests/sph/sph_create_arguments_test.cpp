// The set-up hands the 3-D solver its 45 creation arguments in their order:
// a double in place of the creation entry records what it is given, and every
// argument is compared with the array or switch it must come from. The
// entries without a caller keep their contract.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "sph/build/sph_setup_entries.h"
#include "sph/sph_records.h"
#include "sph_entry.h"

namespace {

// What the double was given: argument number (1-based) and the address or
// value, as 64 bits.
std::vector<std::pair<int, uint64_t>> given;
// The text is copied because the test compares the prefix by content; the other pointers are
// compared by address.
std::string given_prefix;

// Pointers, floats and integers all become 64-bit words so that one list can hold the 45 arguments
// and one loop can compare them.
uint64_t address(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}
// Compares the float by its bit pattern, so a value that differs only in its last digit counts as
// wrong. The upper 32 bits stay zero.
uint64_t bits(float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  return u;
}
// Widens through int64_t, so a negative value is sign-extended the same way on the recorded and on
// the expected side.
uint64_t value(int32_t v) {
  return static_cast<uint64_t>(static_cast<int64_t>(v));
}

// The parameter list must match the type of sph_fluid_create_entry_, since the test assigns this
// function to it. Arrays are recorded by address and the const references by value.
void create_double(
    const char* prefix, float* coord, float* velo, float* density, float* pres, float* prop,
    int32_t* ghost, int32_t* fail, int32_t* geo, float* eint, float* history, float* stress,
    float* pdomainRad, float* domainBox, int32_t* gridCells, double* nodeCoord, int32_t* face1,
    int32_t* contactFaceCount, const int32_t& partCount, const int32_t& restartFlag,
    const int32_t& boxCellCount, const int32_t& particleCount, const float& supportRadius,
    const int32_t& dimension, const int32_t& formulation, const int32_t& symmetryCode,
    const float& smoothingRatio, double* boundaryBox, int32_t* boundaryFaceTypes,
    int32_t* curveInts, double* curveValues, const int32_t& curveCount, const int32_t& historyCount,
    const int32_t& stateSlot, const int32_t& constraintSlot, const int32_t& optionFlags,
    int32_t* particleIds, const int32_t& gpuMode, const int32_t& binaryParticleCount,
    const int32_t& precision, const int32_t& requestedDevice, const int32_t& deviceOrder,
    int32_t* deviceList, int32_t* particleData, const int32_t& contactOn) {
  given_prefix = prefix;
  // The table repeats the parameter order: entry k is argument k + 1. Swapping two rows here would
  // make the test blame the wrong argument.
  const uint64_t all[] = {
      address(prefix),       address(coord),       address(velo),
      address(density),      address(pres),        address(prop),
      address(ghost),        address(fail),        address(geo),
      address(eint),         address(history),     address(stress),
      address(pdomainRad),   address(domainBox),   address(gridCells),
      address(nodeCoord),    address(face1),       address(contactFaceCount),
      value(partCount),      value(restartFlag),   value(boxCellCount),
      value(particleCount),  bits(supportRadius),  value(dimension),
      value(formulation),    value(symmetryCode),  bits(smoothingRatio),
      address(boundaryBox),  address(boundaryFaceTypes), address(curveInts),
      address(curveValues),  value(curveCount),    value(historyCount),
      value(stateSlot),      value(constraintSlot), value(optionFlags),
      address(particleIds),  value(gpuMode),       value(binaryParticleCount),
      value(precision),      value(requestedDevice), value(deviceOrder),
      address(deviceList),   address(particleData), value(contactOn)};
  given.clear();
  for (int k = 0; k < 45; ++k) given.push_back({k + 1, all[k]});
}

TEST(SphCreateArguments, ReachTheSolverInTheirOrder) {
  constexpr int32_t n = 7;
  set_global_defaults_();
  db_reset_();
  allocate_initial_memory_();
  sph_clear_records_();
  // Every array its own storage, every switch its own value.
  for (slot::S s : {slot::ip_sph_coord, slot::ip_sph_velo}) db_expand(s, 4 * n);
  // One value per particle is enough even for history and stress, because the double reads no
  // array elements.
  for (slot::S s : {slot::ip_sph_density, slot::ip_sph_pres, slot::ip_sph_eint,
                    slot::ip_sph_history, slot::ip_sph_stress, slot::ip_pdomain_rad})
    db_expand(s, n);
  db_expand(slot::ip_sph_prop, 61 * 2);
  db_expand(slot::ip_sph_idata, 50);
  db_expand(slot::ip_sph_rdata, 50);
  for (slot::I s : {slot::ip_sph_ghost, slot::ip_sph_fail, slot::ip_sph_geo, slot::ip_sph_id,
                    slot::ip_face_1, slot::ip_lc_idat})
    db_expand(s, n);
  db_expand(slot::ip_node_coord, 3);
  db_expand(slot::ip_lc_val, 2);
  // Both pointers are taken after the last db_expand, and offsets from them serve as expected
  // addresses below. An expansion placed in between could leave them pointing at old storage.
  int32_t* idata = db_view(slot::ip_sph_idata).data();
  float* rdata = db_view(slot::ip_sph_rdata).data();
  // This word is handed over by address, as argument 18, so the value 31 itself is not compared.
  idata[2] = 31;     // NF
  idata[4] = 27;     // erosion-box cells
  idata[5] = 3;      // dimension
  idata[6] = 1000;   // formulation
  idata[7] = 4;      // symmetry code
  // The solver takes the support radius, which is 2h: 0.25 here must arrive as 0.5 in argument 23.
  rdata[0] = 0.25f;  // h
  // Switches 19, 38, 39 and 1196 hold their own index, so a mix-up shows which switch was read.
  ig(180) = 2, ig(kSphPresent) = n, ig(19) = 19, ig(1196) = 1196, ig(38) = 38, ig(39) = 39;
  // Word k holds 100 + k. An expected 102 therefore means word 2 (argument 33), and 103 means word
  // 3 (argument 45).
  for (int k = 1; k <= kSphIglobalWords; ++k) sph_ig(k) = 100 + k;
  sph_rg(kSphSmoothingFactor) = 1.6;
  // The real entry is put back directly after the call, before any assertion can leave the test,
  // so later tests do not create their solver through the double.
  const SphFluidCreateEntry real = sph_fluid_create_entry_;
  sph_fluid_create_entry_ = &create_double;
  given.clear();
  restart_sph_from_dump_();
  sph_fluid_create_entry_ = real;
  // Has to be fatal: if the double was not called, given[0] below would read an empty list.
  ASSERT_EQ(given.size(), 45u);
  auto a = [](auto s) { return address(db_view(s).data()); };
  // The first entry is copied from the record itself and so matches by construction; the prefix is
  // really checked by the text comparison after the loop.
  const uint64_t want[] = {
      given[0].second,  // the prefix, checked by its text
      a(slot::ip_sph_coord), a(slot::ip_sph_velo), a(slot::ip_sph_density),
      a(slot::ip_sph_pres), a(slot::ip_sph_prop), a(slot::ip_sph_ghost), a(slot::ip_sph_fail),
      a(slot::ip_sph_geo), a(slot::ip_sph_eint), a(slot::ip_sph_history),
      a(slot::ip_sph_stress), a(slot::ip_pdomain_rad), address(rdata + 10), address(idata + 44),
      a(slot::ip_node_coord), a(slot::ip_face_1), address(idata + 2),
      value(2), value(1), value(27), value(n), bits(0.5f), value(3), value(1000), value(4),
      bits(1.6f), address(sph_rglobal_.data() + 2), address(sph_iglobal_.data() + 10),
      a(slot::ip_lc_idat), a(slot::ip_lc_val), value(19), value(102), value(105), value(106),
      value(1196), a(slot::ip_sph_id), value(107), value(109), value(110), value(38), value(39),
      address(&ig(86)), address(idata), value(103)};
  for (int k = 0; k < 45; ++k) EXPECT_EQ(given[static_cast<size_t>(k)].second, want[k]) << "argument " << k + 1;
  EXPECT_EQ(given_prefix, output_folder_prefix());
  sph_clear_records_();
  db_reset_();
}

TEST(SphSetupEntries, ModelTypeOfTheFormulationField) {
  set_global_defaults_();
  for (const auto& [formulation, model2d] : {std::pair{24, 1}, std::pair{1006, 0}, std::pair{0, 0}}) {
    // The formulation is read from index 2 of the command's integers.
    const std::vector<int32_t> ints{0, 0, formulation, 1, 5};
    // Starts from 7, which is neither expected result, so the entry has to write the switch even
    // when the answer is 0.
    ig(884) = 7;
    which_formulation_(ints);
    EXPECT_EQ(ig(884), model2d) << formulation;
  }
}

}  // namespace
