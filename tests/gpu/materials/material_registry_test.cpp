// The GPU material registry: which types it supports (every registered model
// and the rigid type, nothing else), the properties it answers, the forwarding of a run, and the
// stress-on-GPU decision over it and over a stand-in registry.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "elements/solid_mesh.h"
#include "globals.h"
#include "gpu/gpu_flags.h"
#include "gpu/material_model.h"
#include "gpu_entry.h"
#include "materials/material_record.h"

namespace {

// Every registered type, in registration order.
constexpr int kRegistered[] = {1,  2,  3,  7,  8,  9,  20, 21, 22, 24, 26, 27, 28, 29,
                               30, 31, 32, 33, 34, 35, 40, 41, 42, 43, 44, 45, 46, 47,
                               48, 50, 51, 53, 54, 55, 56, 60, 61, 62, 63, 67, 68, 59};

bool same(const MatProperties& a, const MatProperties& b) {
  return a.thermal == b.thermal && a.variableStiffness == b.variableStiffness &&
         a.temperatureSlot == b.temperatureSlot;
}

TEST(MaterialRegistry, SupportsRigidAndEveryRegisteredModel) {
  // Every registered model runs on the device.
  for (int id : kRegistered) {
    SCOPED_TRACE(id);
    EXPECT_EQ(material.checkSupportedMaterialModel(id), 1);
    EXPECT_EQ(gpu_check_material_model_(id), 1);
  }
  for (int id : {4}) EXPECT_EQ(material.checkSupportedMaterialModel(id), 1);
  for (int id : {6, 52, 0, -1, 10, 15, 64, 69, 200}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(material.checkSupportedMaterialModel(id), 0);
    EXPECT_EQ(gpu_check_material_model_(id), 0);
  }
  EXPECT_EQ(gpu_check_material_model_(4), 1);
}

TEST(MaterialRegistry, PropertiesOfRegisteredAndUnknownTypes) {
  struct Case {
    int id;
    MatProperties expected;
  };
  const Case cases[] = {
      {3, {true, false, 1}},  {7, {false, false, 0}},  {4, {true, false, 0}},
      {1, {true, true, 6}},   {28, {true, true, 61}},  {29, {true, false, 18}},
      {48, {true, true, 4}},  {63, {false, true, 0}},  {59, {false, true, 0}},
      {67, {false, true, 0}}, {68, {false, true, 0}},  {6, {true, false, 0}},
      {52, {true, false, 0}}, {22, {false, false, 0}}, {62, {true, true, 1}},
      {9, {false, true, 0}},  {26, {false, false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(same(material.getProperties(c.id), c.expected));
  }
}

// Records of a stand-in registry whose run functions count their calls and
// keep the records they were handed.
int runs_45 = 0, runs_67 = 0;
MatArray seen_array;
MatParam seen_param;
cudaStream_t seen_stream = nullptr;
MatProperties stand_in_properties() {
  return {false, true, 3};
}
void run_45(MatArray a, MatParam p, cudaStream_t s) {
  ++runs_45;
  seen_array = a;
  seen_param = p;
  seen_stream = s;
}
void run_67(MatArray, MatParam, cudaStream_t) {
  ++runs_67;
}

MaterialModel stand_in() {
  return MaterialModel(std::vector<MMData>{{45, stand_in_properties, run_45},
                                           {67, stand_in_properties, run_67},
                                           {12, stand_in_properties, nullptr}});
}

TEST(MaterialRegistry, RunForwardsTheRecordsToTheTypesModelOnly) {
  const MaterialModel registry = stand_in();
  runs_45 = runs_67 = 0;
  MatArray array;
  double props[200] = {};
  array.props = props;
  int32_t status[3] = {};
  array.elementStatus = status;
  MatParam param;
  param.ngp = 8;
  param.numPoints = 24;
  param.dt = 1.5e-7;
  param.temperatureOnDevice = true;
  const auto stream = reinterpret_cast<cudaStream_t>(0x40);
  registry.runMaterialModel(45, array, param, stream);
  EXPECT_EQ(runs_45, 1);
  EXPECT_EQ(runs_67, 0);
  EXPECT_EQ(seen_array.props, props);
  EXPECT_EQ(seen_array.elementStatus, status);
  EXPECT_EQ(seen_param.ngp, 8u);
  EXPECT_EQ(seen_param.numPoints, 24u);
  EXPECT_EQ(seen_param.dt, 1.5e-7);
  EXPECT_TRUE(seen_param.temperatureOnDevice);
  EXPECT_EQ(seen_stream, stream);
  // Rigid, an unknown type and a record without a run function run nothing.
  for (int id : {4, 6, 12}) registry.runMaterialModel(id, array, param, stream);
  EXPECT_EQ(runs_45, 1);
  EXPECT_EQ(runs_67, 0);
  EXPECT_EQ(registry.checkSupportedMaterialModel(12), 0);
  EXPECT_TRUE(same(registry.getProperties(12), {false, true, 3}));
  EXPECT_TRUE(same(registry.getProperties(4), {true, false, 0}));
}

TEST(MaterialRegistry, RigidRunOnTheGlobalRegistryQueuesNothing) {
  // The rigid type has no record: nothing is called, so the arrays, which are
  // not valid device memory, are never touched.
  MatArray array;
  array.stress = reinterpret_cast<double*>(0x8);
  material.runMaterialModel(4, array, MatParam{}, nullptr);
  material.runMaterialModel(6, array, MatParam{}, nullptr);
  SUCCEED();
}

// The stress-on-GPU decision asks the registry for each element's type.
TEST(GpuMaterialScan, StandInRegistryDecidesTheStressPath) {
  const MaterialModel registry = stand_in();
  struct Case {
    std::vector<int32_t> types;
    bool stress, fmat, umat;
  };
  const Case cases[] = {
      {{45, 67, 45}, true, false, false},  // all supported: nothing goes back to the host
      {{45, 67, 12}, false, true, true},   // 12 has no run function: both downloads
      {{4, 67}, true, false, false},       // rigid never blocks the GPU path
  };
  for (const Case& c : cases) {
    GpuMaterialScan scan;
    for (int32_t t : c.types) scan.add(t, registry.checkSupportedMaterialModel(t) != 0);
    scan.finish();
    EXPECT_EQ(scan.stress_on_gpu, c.stress);
    EXPECT_EQ(scan.fmat_to_host, c.fmat);
    EXPECT_EQ(scan.umat_to_host, c.umat);
  }
}

TEST(GpuMaterialScan, GlobalRegistryKeepsUnbuiltModelsOnTheCpu) {
  struct Case {
    std::vector<int32_t> types;
    bool stress;
  };
  const Case cases[] = {{{1, 4, 1}, true}, {{1, 52}, false}, {{6}, false}};
  for (const Case& c : cases) {
    GpuMaterialScan scan;
    for (int32_t t : c.types) scan.add(t, gpu_check_material_model_(t) != 0);
    scan.finish();
    EXPECT_EQ(scan.stress_on_gpu, c.stress);
  }
}

int32_t stand_in_query(int32_t type) {
  static const MaterialModel registry = stand_in();
  return registry.checkSupportedMaterialModel(type);
}

// The decision over the elements of a model: one hexahedron per part, part k
// of the k-th type.
class StressOnGpu : public solid_test::SolidMesh {
 protected:
  struct Flags {
    int32_t stress, fmat, umat;
    bool operator==(const Flags&) const = default;
  };
  Flags decide(std::vector<int32_t> types, GpuMaterialQuery query, int32_t switch_2 = 1,
               int32_t eos_part = 0) {
    part_types_ = types;
    for (int32_t k = 0; k < static_cast<int32_t>(types.size()); ++k)
      element(
          kHexl,
          [k](const solid_test::Vec3& u) {
            return solid_test::Vec3{u[0] + 2.0 * k, u[1], u[2]};
          },
          k + 1);
    build();
    if (damage_model_ != 0) db_at(slot::ip_mat_parm, 1 + mat_slot::kDamageModel) = damage_model_;
    for (const auto& [word, value] : first_record_) db_at(slot::ip_mat_parm, 1 + word) = value;
    if (eos_part > 0) {
      std::vector<int32_t> eos(types.size(), 0);
      eos[eos_part - 1] = 5;
      put(slot::ip_part_eosid, eos);
    }
    ig(kGpuElementProcessing) = switch_2;
    ig(kStressOnGpu) = 1;
    ig(kGpuFmatToHost) = ig(kGpuUmatToHost) = 1;  // cleared by the decision
    if (query != nullptr) {
      stress_on_gpu_over_(query);
    } else {
      stress_on_gpu_();
    }
    return {ig(kStressOnGpu), ig(kGpuFmatToHost), ig(kGpuUmatToHost)};
  }
  int32_t damage_model_ = 0;  // of the first part's material
  // Words (slot, value) of the first part's material record.
  std::vector<std::pair<int32_t, double>> first_record_;
};

// A BB yield curve the device cannot read (a record past the tabulated
// ones: an expression variable's) keeps every stress on the CPU; the yield
// number runs on the device.
TEST_F(StressOnGpu, BbYieldCurveOfAFunctionKeepsStressesOnTheCpu) {
  first_record_ = {{28, 1.0}};
  EXPECT_EQ(decide({63}, nullptr), (Flags{0, 1, 0}));
}

TEST_F(StressOnGpu, BbYieldNumberRunsOnTheDevice) {
  first_record_ = {{28, 0.0}};
  EXPECT_EQ(decide({63}, nullptr), (Flags{1, 0, 0}));
}

TEST_F(StressOnGpu, StandInRegistrySupportingEveryType) {
  EXPECT_EQ(decide({45, 67}, stand_in_query), (Flags{1, 0, 0}));
}

TEST_F(StressOnGpu, StandInRegistryWithAnUnsupportedType) {
  EXPECT_EQ(decide({45, 67, 12}, stand_in_query), (Flags{0, 1, 1}));
}

TEST_F(StressOnGpu, WithoutTheElementModuleStressesStayOnTheCpu) {
  EXPECT_EQ(decide({45, 67}, stand_in_query, 0).stress, 0);
}

TEST_F(StressOnGpu, GlobalRegistryWithRunningModels) {
  EXPECT_EQ(decide({1, 4}, nullptr), (Flags{1, 0, 0}));
}

// A part with an equation of state runs on the device with its model (the
// device updates the state's energy), a rigid one too; a model the registry
// does not run keeps every stress on the CPU, with or without a state.
TEST_F(StressOnGpu, PartWithAnEquationOfStateRunsOnTheDevice) {
  EXPECT_EQ(decide({1, 1}, nullptr, 1, 2), (Flags{1, 0, 0}));
}

TEST_F(StressOnGpu, StandInRegistryWithAnEquationOfState) {
  EXPECT_EQ(decide({45, 67}, stand_in_query, 1, 1), (Flags{1, 0, 0}));
}

TEST_F(StressOnGpu, RigidPartWithAnEquationOfStateLeavesStressesOnTheDevice) {
  EXPECT_EQ(decide({4, 1}, nullptr, 1, 1).stress, 1);
}

TEST_F(StressOnGpu, PartWithAStateAndAModelNotBuiltStaysOnTheCpu) {
  EXPECT_EQ(decide({6, 1}, nullptr, 1, 1).stress, 0);
}

TEST_F(StressOnGpu, GlobalRegistryWithAModelNotBuilt) {
  EXPECT_EQ(decide({1, 52}, nullptr).stress, 0);
}

// Damage model 4 ends a CPU run at a state it does not treat; the device
// cannot report that state, so such a part keeps every stress on the CPU.
// Other damage models run on the device.
TEST_F(StressOnGpu, DamageModelFourKeepsTheStressesOnTheCpu) {
  damage_model_ = 4;
  EXPECT_EQ(decide({1, 1}, nullptr).stress, 0);
}

TEST_F(StressOnGpu, OtherDamageModelsRunOnTheDevice) {
  damage_model_ = 5;
  EXPECT_EQ(decide({1, 1}, nullptr).stress, 1);
}

}  // namespace
