// The GPU element module on the host device against the CPU element stages
// on the same model: the Jacobian, strain and force passes of every class
// give the CPU's bits, an affine motion its gradient and volume, inverted,
// rigid and failed elements behave as on the CPU, the node sums of several
// families on one force accumulator add as the CPU gather, and the
// stiffness damping, the groups, the array access and its copy rules.
#include "gpu/element_processing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "elements/solid_block.h"
#include "globals.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_eos.h"
#include "gpu/kernels/eos_stand_in_kernels.h"
#include "materials/element_update.h"
#include "materials/material_record.h"
#include "materials/models/eos_gruneisen.h"
#include "materials/models/mat_fluid.h"
#include "solid_elements.h"

namespace {

using namespace solid_test;

// A with every entry non-zero and det A = 1.188.
constexpr double kA[3][3] = {{0.9, 0.1, 0.1}, {0.1, 1.2, 0.3}, {0.2, 0.3, 1.2}};
constexpr double kDetA = 1.188;

Vec3 affine(const Vec3& x) {
  Vec3 y{0, 0, 0};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) y[r] += kA[r][c] * x[c];
  return y;
}

// A motion that is not affine, so every point of an element differs.
Vec3 warped(const Vec3& x, double t) {
  Vec3 y = affine(x);
  y[0] += 0.03 * t * std::sin(1.3 * x[1] + 0.4 * x[2]);
  y[1] += 0.02 * t * x[0] * x[2];
  y[2] -= 0.025 * t * std::cos(0.7 * x[0] + 1.1 * x[1]);
  return Vec3{x[0] + t * (y[0] - x[0]), x[1] + t * (y[1] - x[1]), x[2] + t * (y[2] - x[2])};
}

template <class T>
std::vector<T> copy_of(const T* p, int64_t n) {
  return std::vector<T>(p, p + n);
}

template <class T>
bool same_bits(const T* a, const T* b, int64_t n) {
  return std::memcmp(a, b, sizeof(T) * static_cast<size_t>(n)) == 0;
}

// One family's module with its own host copies of the class arrays (the CPU
// stages work on the model database's), on device coordinates and forces
// shared by the families of the model.
struct Slice {
  int32_t cls = 0;
  int64_t ne = 0, nq = 0, ni = 0;
  std::vector<uint32_t> conn, pid, matid, types, fail;
  std::vector<double> dxi_dy, ini_fmat, inivol, umat, stress, strain, size_sf, esize, volume,
      deps, weights, dn, history, part_reals, rotation, fmat, stiffness, eosdata;
  std::vector<int32_t> state_counts;
  std::vector<uint32_t> part_eos;
  std::vector<uint32_t> lochis;
  std::vector<float> damp_data, damp_stress;
  std::unique_ptr<ElementProcessing> module;
};

class ElementModule : public SolidBlock {
 protected:
  void SetUp() override {
    SolidBlock::SetUp();
    gpu_api::resetForTesting();
  }
  void TearDown() override {
    // No device call of the test failed.
    EXPECT_FALSE(getPendingTermination());
    setPendingTermination(false);
    slices_.clear();
    if (d_coord_ != nullptr) __freeDevice(d_coord_, "test", __LINE__);
    if (d_force_ != nullptr) __freeDevice(d_force_, "test", __LINE__);
    d_coord_ = d_force_ = nullptr;
    // The host arrays the module page-locked go with the test.
    while (!alloct::list_page_locked.empty())
      __pageUnlockMemory(alloct::list_page_locked.front().first, "test", __LINE__);
    gpu_api::resetForTesting();
    SolidBlock::TearDown();
  }

  void fill_patch(int32_t cls, int cells) {
    for (int i = 0; i < cells; ++i)
      for (int j = 0; j < cells; ++j)
        for (int k = 0; k < cells; ++k) fill_cell(cls, i, j, k, cells);
  }

  void device_nodes() {
    const int64_t n = node_count();
    d_coord_ = static_cast<double*>(__allocDevice(3 * n, sizeof(double), "test", __LINE__));
    d_force_ = static_cast<double*>(__allocDevice(3 * n, sizeof(double), "test", __LINE__));
  }

  // The module of class cls on copies of its arrays as the model holds them.
  Slice& add_slice(int32_t cls, int stress_on_gpu = 0, int damping = 0) {
    if (d_coord_ == nullptr) device_nodes();
    auto s = std::make_unique<Slice>();
    const SolidArrays a = solid_arrays_(cls);
    s->cls = cls;
    s->ne = a.count;
    s->nq = kClassPoints[cls];
    s->ni = kSolidInverseEntries[cls];
    const int64_t np = s->ne * s->nq, nn = kClassNodes[cls];
    for (int64_t k = 0; k < nn * s->ne; ++k) s->conn.push_back(static_cast<uint32_t>(a.node[k]));
    for (int64_t e = 0; e < s->ne; ++e) s->pid.push_back(static_cast<uint32_t>(a.pid[e]));
    for (size_t p = 0; p < part_types_.size(); ++p) {
      s->matid.push_back(static_cast<uint32_t>(p + 1));
      s->types.push_back(static_cast<uint32_t>(part_types_[p]));
    }
    s->fail.assign(static_cast<size_t>(s->ne), 0);
    s->dxi_dy = copy_of(a.dxi_dy, s->ni * np);
    s->ini_fmat.assign(9 * np, 0.0);
    for (int64_t k = 0; k < np; ++k)
      s->ini_fmat[9 * k] = s->ini_fmat[9 * k + 4] = s->ini_fmat[9 * k + 8] = 1.0;
    s->umat = copy_of(a.umat, 6 * np);
    s->inivol = copy_of(a.inivol, np);
    s->volume = copy_of(a.volume, np);
    s->stress = copy_of(a.stress, 6 * np);
    s->strain = copy_of(a.strain, 6 * np);
    s->deps = copy_of(a.deps, 6 * np);
    s->rotation.assign(9 * np, 0.0);
    s->fmat.assign(9 * np, 0.0);
    s->size_sf = copy_of(a.size_sf, 4 * s->ne);
    s->esize = copy_of(a.esize, s->ne);
    s->weights = copy_of(solid_weights_(cls), s->nq);
    s->dn = copy_of(solid_dn_block_(cls), s->nq * nn * kSolidDnComps[cls]);
    s->part_reals.assign(1000 * part_types_.size(), 0.0);
    s->state_counts.assign(64, nsv_);
    for (int64_t e = 0; e < s->ne; ++e)
      s->lochis.push_back(static_cast<uint32_t>(1 + nsv_ * s->nq * e));
    s->history.assign(nsv_ * np, 0.0);
    s->stiffness.assign(6 * s->ne, 0.0);
    s->part_eos = part_eos_;
    if (!part_eos_.empty()) s->eosdata.assign(2 * np, 0.0);
    s->damp_data.assign(2 * s->ne, 0.0f);
    s->damp_stress.assign(6 * np, 0.0f);
    ElemProcessInitParam init;
    init.connectivity = s->conn.data();
    init.dxiDyRef = s->dxi_dy.data();
    init.defGradInit = s->ini_fmat.data();
    init.volumeInit = s->inivol.data();
    init.shapeDerivatives = s->dn.data();
    init.weights = s->weights.data();
    init.stretch = s->umat.data();
    init.stress = s->stress.data();
    init.strain = s->strain.data();
    init.sizeFactors = s->size_sf.data();
    init.elementSize = s->esize.data();
    init.history = s->history.data();
    init.dampingData = s->damp_data.data();
    init.dampingStress = s->damp_stress.data();
    init.elementPart = s->pid.data();
    init.stateVariableCounts = s->state_counts.data();
    init.partMaterial = s->matid.data();
    init.materialType = s->types.data();
    init.partReals = s->part_reals.data();
    init.historyStart = s->lochis.data();
    init.elementStiffness = s->stiffness.data();
    if (!part_eos_.empty()) {
      init.partEos = s->part_eos.data();
      init.eosData = s->eosdata.data();
      init.eosHalf = static_cast<uint64_t>(np);
    }
    init.numElements = static_cast<int32_t>(s->ne);
    init.historyLength = static_cast<int32_t>(s->history.size());
    init.stressOnGpu = stress_on_gpu;
    init.nodesPerElement = static_cast<int32_t>(nn);
    init.pointsPerElement = static_cast<int32_t>(s->nq);
    init.numNodes = static_cast<int32_t>(node_count());
    init.stiffnessDamping = damping;
    init_ = init;
    GlobalInitParam global;
    global.coordinates = d_coord_;
    global.nodeForces = d_force_;
    s->module = std::make_unique<ElementProcessing>(static_cast<ElementType>(cls), 1, init, global,
                                                    "gpu.info");
    slices_.push_back(std::move(s));
    return *slices_.back();
  }

  void set_up(Slice& s) {
    s.module->getMaterialInfo(init_of(s));
    s.module->allocateMemory();
    s.module->setDeviceMemoryInit();
  }
  ElemProcessInitParam init_of(const Slice& s) const { return s.module->getInitParam(); }

  // The strain pass of every slice on the model's current coordinates.
  void gpu_strains() {
    const int64_t n = node_count();
    __copyArrayHtoD(3 * n, sizeof(double), coord(), d_coord_, "test", __LINE__);
    for (auto& s : slices_) {
      DefgradRuntimeParam p;
      p.elementFail = s->fail.data();
      p.elementSize = s->esize.data();
      p.volume = s->volume.data();
      p.strainIncrement = s->deps.data();
      ASSERT_EQ(s->module->execute1(p), 0);
    }
  }
  // The force pass of every slice (in the CPU's class order) into the
  // cleared accumulator; the node forces come back into `forces`.
  void gpu_forces(std::vector<double>& forces, double time = 0.0, double start = 0.0,
                  double dt = 1e-6) {
    const int64_t n = node_count();
    __setArrayValue(0, 3 * n, sizeof(double), d_force_, "test", __LINE__);
    static constexpr int32_t kCpuOrder[9] = {kTetl, kTetq, kTetc, kHexl, kHexq,
                                             kHexc, kPril, kPriq, kPric};
    for (int32_t c : kCpuOrder)
      for (auto& s : slices_) {
        if (s->cls != c) continue;
        InternalForcesParam p;
        p.stress = s->stress.data();
        p.strain = s->strain.data();
        p.rotation = s->rotation.data();
        p.defGrad = s->fmat.data();
        p.time = time;
        p.startTime = start;
        p.dt = dt;
        ASSERT_EQ(s->module->execute3(p), 0);
      }
    forces.assign(3 * n, 0.0);
    __copyArrayDtoH(3 * n, sizeof(double), d_force_, forces.data(), "test", __LINE__);
  }

  // A stress that differs from point to point, in the model and the slices.
  void point_stresses() {
    for (auto& s : slices_) {
      const SolidArrays a = solid_arrays_(s->cls);
      for (int64_t k = 0; k < 6 * s->ne * s->nq; ++k) {
        const double v = 1e6 * std::sin(0.37 * k + s->cls) + 2e5;
        a.stress[k] = v;
        s->stress[k] = v;
      }
    }
  }

  std::vector<double> get(Slice& s, int code, int64_t width) {
    std::vector<double> out(width * s.ne * s.nq, -7.0);
    s.module->getDeviceMemoryArrayD(code, out.data());
    return out;
  }

  // Compares the module's arrays with the CPU stages' arrays of the class.
  void expect_cpu_bits(Slice& s, const std::string& what) {
    const SolidArrays a = solid_arrays_(s.cls);
    const int64_t np = s.ne * s.nq;
    EXPECT_TRUE(same_bits(s.volume.data(), a.volume, np)) << what << " volumes";
    // Inverse Jacobians and F of elements failed from the start are never
    // computed: they keep what each side started with.
    const std::vector<double> dxi = get(s, 15, s.ni), f = get(s, 2, 9);
    for (int64_t e = 0; e < s.ne; ++e) {
      if (a.fail[e] != 0) continue;
      const int64_t w = s.ni * s.nq;
      EXPECT_TRUE(same_bits(dxi.data() + w * e, a.dxi_dx + w * e, w)) << what << " dxi/dx " << e;
      EXPECT_TRUE(same_bits(f.data() + 9 * s.nq * e, a.fmat + 9 * s.nq * e, 9 * s.nq))
          << what << " F " << e;
    }
    EXPECT_TRUE(same_bits(get(s, 1, 9).data(), a.rmat, 9 * np)) << what << " R";
    EXPECT_TRUE(same_bits(get(s, 4, 6).data(), a.umat, 6 * np)) << what << " U";
    // U^-1 is not kept on the device: asked for, it comes formed from U.
    std::vector<double> inverse(6 * np);
    for (int64_t k = 0; k < np; ++k)
      numerics_detail::symmetric_inverse(a.umat + 6 * k, inverse.data() + 6 * k);
    EXPECT_TRUE(same_bits(get(s, 5, 6).data(), inverse.data(), 6 * np)) << what << " U^-1";
    EXPECT_TRUE(same_bits(get(s, 7, 6).data(), a.strain, 6 * np)) << what << " strain";
    EXPECT_TRUE(same_bits(s.deps.data(), a.deps, 6 * np)) << what << " increments";
    EXPECT_TRUE(same_bits(get(s, 8, 6).data(), a.deps, 6 * np)) << what << " increments";
    if (s.cls == kHexc) EXPECT_TRUE(same_bits(s.esize.data(), a.esize, s.ne)) << what << " size";
    for (int64_t e = 0; e < s.ne; ++e)
      EXPECT_EQ(s.fail[e] != 0, a.fail[e] != 0) << what << " element " << e;
  }

  void cpu_cycle_and_compare(const std::string& what) {
    compute_dxi_dx_();
    compute_strain_();
    gpu_strains();
    for (auto& s : slices_) expect_cpu_bits(*s, what);
    point_stresses();
    compute_internal_forces_();
    std::vector<double> forces;
    gpu_forces(forces);
    EXPECT_TRUE(same_bits(forces.data(), force(), 3 * node_count())) << what << " node forces";
  }

  std::vector<std::unique_ptr<Slice>> slices_;
  ElemProcessInitParam init_;
  // History values per point of every type, and the equation-of-state
  // number of each part (empty: the model has none), for add_slice.
  int32_t nsv_ = 2;
  std::vector<uint32_t> part_eos_;
  double* d_coord_ = nullptr;
  double* d_force_ = nullptr;
};

// ---- Every class against the CPU stages --------------------------------------------

struct PatchCase {
  int32_t cls;
  int cells;  // 0: one element
};

std::string patch_name(const ::testing::TestParamInfo<PatchCase>& info) {
  static const char* const names[10] = {"",     "tetl", "hexl", "tetq", "hexq",
                                        "tetc", "hexc", "pril", "priq", "pric"};
  return std::string(names[info.param.cls]) + (info.param.cells == 0 ? "_one" : "_patch");
}

class ElementModuleCpuBits : public ElementModule,
                             public ::testing::WithParamInterface<PatchCase> {};

// Two cycles of a warped motion: the Jacobian, strain and force passes give
// the CPU stages' bits.
TEST_P(ElementModuleCpuBits, TwoCyclesEqualTheCpuStages) {
  const PatchCase c = GetParam();
  if (c.cells == 0)
    box_element(c.cls, 1.0);
  else
    fill_patch(c.cls, c.cells);
  build();
  set_up(add_slice(c.cls));
  move_nodes([](const Vec3& x) { return warped(x, 0.5); });
  cpu_cycle_and_compare("cycle 1");
  rg(kCurrentTime) = 1e-6;
  move_nodes([](const Vec3& x) { return warped(x, 1.0); });
  cpu_cycle_and_compare("cycle 2");
}

INSTANTIATE_TEST_SUITE_P(
    EveryClass, ElementModuleCpuBits,
    ::testing::Values(PatchCase{kTetl, 0}, PatchCase{kHexl, 0}, PatchCase{kTetq, 0},
                      PatchCase{kHexq, 0}, PatchCase{kTetc, 0}, PatchCase{kHexc, 0},
                      PatchCase{kPril, 0}, PatchCase{kPriq, 0}, PatchCase{kPric, 0},
                      PatchCase{kTetl, 2}, PatchCase{kHexl, 2}, PatchCase{kTetq, 2},
                      PatchCase{kHexq, 2}, PatchCase{kTetc, 2}, PatchCase{kHexc, 2},
                      PatchCase{kPril, 2}, PatchCase{kPriq, 2}, PatchCase{kPric, 2}),
    patch_name);

// ---- Affine motion ------------------------------------------------------------------

class ElementModuleAffine : public ElementModule, public ::testing::WithParamInterface<int32_t> {};

// x = A X: F = A at every point, and the volumes add up to det A times the
// reference volume.
TEST_P(ElementModuleAffine, GradientAndVolumeOfAnAffineMotion) {
  const int32_t cls = GetParam();
  fill_patch(cls, 2);
  build();
  Slice& s = add_slice(cls);
  set_up(s);
  double v0 = 0.0;
  for (double v : s.inivol) v0 += v;
  move_nodes(affine);
  gpu_strains();
  const std::vector<double> f = get(s, 2, 9);
  double worst = 0.0;
  for (int64_t k = 0; k < s.ne * s.nq; ++k)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(f[9 * k + r + 3 * c] - kA[r][c]));
  EXPECT_LT(worst, 1e-12);
  double v = 0.0;
  for (double x : s.volume) v += x;
  EXPECT_NEAR(v, kDetA * v0, 1e-12 * v0);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, ElementModuleAffine,
                         ::testing::Values(kTetl, kHexl, kTetq, kHexq, kTetc, kHexc, kPril, kPriq,
                                           kPric));

// ---- Inverted, rigid and failed elements -------------------------------------------

class ElementModuleClass : public ElementModule, public ::testing::WithParamInterface<int32_t> {};

// An element turned inside out erodes on the device (status 5, the erosion
// code of a negative volume) exactly where the CPU stage erodes it; pril
// keeps it, as on the CPU.
TEST_P(ElementModuleClass, InvertedElementErodesAsOnTheCpu) {
  const int32_t cls = GetParam();
  box_element(cls, 0.5);
  box_element(cls, 0.5, {0.0, 2.0, 0.0});
  build();
  Slice& s = add_slice(cls);
  set_up(s);
  // The device's first cycle is its start time (the CPU's is the cycle at
  // the start time): one cycle at rest first.
  gpu_strains();
  std::vector<double> rest;
  gpu_forces(rest);
  // The first element mirrored in x, the second left.
  double* x = coord();
  for (int k = 0; k < kClassNodes[cls]; ++k) {
    const int64_t node = s.conn[k] - 1;
    x[3 * node] = -x[3 * node];
  }
  rg(kCurrentTime) = 1e-6;
  compute_dxi_dx_();
  gpu_strains();
  const SolidArrays a = solid_arrays_(cls);
  const bool erodes = cls != kPril;
  EXPECT_EQ(a.fail[0], erodes ? 1 : 0);
  EXPECT_EQ(s.fail[0], erodes ? 5u : 0u);
  EXPECT_EQ(s.fail[1], 0u);
  EXPECT_TRUE(same_bits(s.volume.data(), a.volume, s.ne * s.nq));
}

// Rigid and failed elements give their nodes no force (rigid ones in the
// classes whose CPU stage passes them over); the rest as on the CPU.
TEST_P(ElementModuleClass, RigidAndFailedElementsGiveNoForce) {
  const int32_t cls = GetParam();
  box_element(cls, 1.0);
  const int32_t rigid = box_element(cls, 1.0, {0.0, 3.0, 0.0});
  const int32_t failed = box_element(cls, 1.0, {0.0, 6.0, 0.0});
  parts_[cls][rigid - 1] = 2;  // part 2: rigid material
  build();
  Slice& s = add_slice(cls);
  set_up(s);
  solid_arrays_(cls).fail[failed - 1] = 1;
  s.fail[failed - 1] = 1;
  move_nodes([](const Vec3& x) { return warped(x, 0.3); });
  cpu_cycle_and_compare("rigid and failed");
  std::vector<double> forces(force(), force() + 3 * node_count());
  const bool rigid_passed_over = cls == kTetl || cls == kHexl || cls == kHexq || cls == kHexc;
  const int nn = kClassNodes[cls];
  for (int k = 0; k < nn; ++k)
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(forces[3 * (s.conn[nn * (failed - 1) + k] - 1) + d], 0.0);
      if (rigid_passed_over) EXPECT_EQ(forces[3 * (s.conn[nn * (rigid - 1) + k] - 1) + d], 0.0);
    }
}

// A module set up from a run that has moved on (a restart): the host holds
// the points' volumes and strain increments of the last cycle. The strain
// pass hands the host back those of an element that failed before (no pass
// computes them again) and measures tetq against the volumes, as the CPU
// stage does.
TEST_P(ElementModuleClass, RestartKeepsThePointVolumesOfTheRun) {
  const int32_t cls = GetParam();
  box_element(cls, 1.0);
  const int32_t failed = box_element(cls, 1.0, {0.0, 3.0, 0.0});
  build();
  move_nodes([](const Vec3& x) { return warped(x, 0.5); });
  compute_dxi_dx_();
  compute_strain_();
  const SolidArrays a = solid_arrays_(cls);
  a.fail[failed - 1] = 1;
  const int64_t np = a.count * kClassPoints[cls];
  const std::vector<double> kept(a.volume, a.volume + np);
  ASSERT_NE(kept, std::vector<double>(a.inivol, a.inivol + np));
  Slice& s = add_slice(cls);
  s.fail[failed - 1] = 1;
  set_up(s);
  rg(kCurrentTime) = 1e-6;
  move_nodes([](const Vec3& x) { return warped(x, 0.7); });
  compute_dxi_dx_();
  compute_strain_();
  gpu_strains();
  const int64_t nq = kClassPoints[cls];
  for (int64_t k = 0; k < nq; ++k)
    EXPECT_EQ(s.volume[(failed - 1) * nq + k], kept[(failed - 1) * nq + k]) << "point " << k;
  EXPECT_TRUE(same_bits(s.volume.data(), a.volume, np)) << "volumes";
  EXPECT_TRUE(same_bits(s.deps.data(), a.deps, 6 * np)) << "increments";
}

INSTANTIATE_TEST_SUITE_P(EveryClass, ElementModuleClass,
                         ::testing::Values(kTetl, kHexl, kTetq, kHexq, kTetc, kHexc, kPril, kPriq,
                                           kPric));

// tetq (12 slots for 10 nodes) and pric (56 for 40): the spare slots, keyed
// to the model's last node, add nothing to it.
class ElementModuleSpare : public ElementModule, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ElementModuleSpare, SpareSlotsAddNothing) {
  const int32_t cls = GetParam();
  box_element(cls, 1.0);
  const int32_t idle = box_element(cls, 1.0, {0.0, 3.0, 0.0});
  build();
  Slice& s = add_slice(cls);
  set_up(s);
  s.fail[idle - 1] = 1;  // the last node belongs only to this failed element
  solid_arrays_(cls).fail[idle - 1] = 1;
  move_nodes([](const Vec3& x) { return warped(x, 0.4); });
  cpu_cycle_and_compare("spare slots");
  std::vector<double> forces;
  gpu_forces(forces);
  const int64_t last = node_count() - 1;
  for (int d = 0; d < 3; ++d) EXPECT_EQ(forces[3 * last + d], 0.0);
}

INSTANTIATE_TEST_SUITE_P(SlotsPastTheNodes, ElementModuleSpare, ::testing::Values(kTetq, kPric));

// Families of one model on one force accumulator: each adds its node runs
// to what the families before it left, in the CPU's class order, so the
// node forces are the CPU gather's bits.
TEST_F(ElementModule, SeveralFamiliesAddAsTheCpuGather) {
  constexpr int n = 2;
  const int32_t classes[4] = {kHexl, kTetl, kPril, kTetq};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) fill_cell(classes[(i + 2 * j + k) % 4], i, j, k, n);
  build();
  for (int32_t c : classes) set_up(add_slice(c));
  move_nodes([](const Vec3& x) { return warped(x, 0.6); });
  cpu_cycle_and_compare("mixed");
}

// A family cut into two slices (as over two element GPUs, the record of
// each moved to its first element). On one force accumulator, the first
// slice first, the node runs follow the element order, so the node forces
// are the CPU gather's bits. On one accumulator per slice (two GPUs), summed
// on the host in GPU order, a node of one slice keeps the CPU's bits and a
// node the two slices share is within 4 ulp of its larger slice sum. Either
// way the whole-family gets of both slices give the CPU's arrays.
class ElementModuleSlices : public ElementModule, public ::testing::WithParamInterface<bool> {};

TEST_P(ElementModuleSlices, TwoSlicesOfAFamily) {
  const bool two_gpus = GetParam();
  fill_patch(kHexl, 2);
  build();
  Slice& f = add_slice(kHexl);  // the family's arrays; its module stays idle
  const int64_t nq = f.nq, np = f.ne * nq, cut = 3, nd = 3 * node_count();
  const ElemProcessInitParam whole = init_of(f);
  double* second = static_cast<double*>(__allocDevice(nd, sizeof(double), "test", __LINE__));
  GlobalInitParam global;
  global.coordinates = d_coord_;
  std::unique_ptr<ElementProcessing> parts[2];
  for (int k = 0; k < 2; ++k) {
    global.nodeForces = two_gpus && k == 1 ? second : d_force_;
    const int64_t e0 = k == 0 ? 0 : cut, count = k == 0 ? cut : f.ne - cut;
    ElemProcessInitParam init = whole;
    init.connectivity += 8 * e0;
    init.dxiDyRef += 9 * nq * e0;
    init.defGradInit += 9 * nq * e0;
    init.volumeInit += nq * e0;
    init.stretch += 6 * nq * e0;
    init.stress += 6 * nq * e0;
    init.strain += 6 * nq * e0;
    init.sizeFactors += 4 * e0;
    init.elementSize += e0;
    init.elementPart += e0;
    init.historyStart += e0;
    init.history += init.historyStart[0] - 1;
    init.numElements = static_cast<int32_t>(count);
    init.historyLength = static_cast<int32_t>(2 * nq * count);
    init.firstElement = static_cast<int32_t>(e0);
    parts[k] = std::make_unique<ElementProcessing>(ElementType::hexl, 2, init, global, "gpu.info");
    parts[k]->getMaterialInfo(init);
    parts[k]->allocateMemory();
    parts[k]->setDeviceMemoryInit();
  }
  move_nodes([](const Vec3& x) { return warped(x, 0.7); });
  compute_dxi_dx_();
  compute_strain_();
  point_stresses();
  compute_internal_forces_();
  __copyArrayHtoD(3 * node_count(), sizeof(double), coord(), d_coord_, "test", __LINE__);
  __setArrayValue(0, nd, sizeof(double), d_force_, "test", __LINE__);
  __setArrayValue(0, nd, sizeof(double), second, "test", __LINE__);
  for (int k = 0; k < 2; ++k) {
    const int64_t e0 = k == 0 ? 0 : cut;
    DefgradRuntimeParam p;
    p.elementFail = f.fail.data() + e0;
    p.elementSize = f.esize.data() + e0;
    p.volume = f.volume.data() + nq * e0;
    p.strainIncrement = f.deps.data() + 6 * nq * e0;
    parts[k]->execute1(p);
    InternalForcesParam q;
    q.stress = f.stress.data() + 6 * nq * e0;
    parts[k]->execute3(q);
  }
  std::vector<double> forces(nd), other(nd, 0.0);
  __copyArrayDtoH(nd, sizeof(double), d_force_, forces.data(), "test", __LINE__);
  __copyArrayDtoH(nd, sizeof(double), second, other.data(), "test", __LINE__);
  if (!two_gpus) {
    EXPECT_TRUE(same_bits(forces.data(), force(), nd));
  } else {
    int shared = 0;
    for (int64_t k = 0; k < nd; ++k) {
      const double sum = forces[k] + other[k];
      if (forces[k] == 0.0 || other[k] == 0.0) {
        EXPECT_EQ(sum, force()[k]) << "word " << k;
        continue;
      }
      ++shared;
      const double larger = std::max(std::fabs(forces[k]), std::fabs(other[k]));
      EXPECT_LE(std::fabs(sum - force()[k]), 4.0 * std::numeric_limits<double>::epsilon() * larger)
          << "word " << k;
    }
    EXPECT_GT(shared, 0);  // the cut between elements 3 and 4 shares a face of nodes
  }
  __freeDevice(second, "test", __LINE__);
  const SolidArrays a = solid_arrays_(kHexl);
  EXPECT_TRUE(same_bits(f.volume.data(), a.volume, np));
  EXPECT_TRUE(same_bits(f.deps.data(), a.deps, 6 * np));
  std::vector<double> r(9 * np, -1.0), strain(6 * np, -1.0);
  for (auto& m : parts) {
    m->getDeviceMemoryArrayD(1, r.data());
    m->getDeviceMemoryArrayD(7, strain.data());
  }
  EXPECT_TRUE(same_bits(r.data(), a.rmat, 9 * np));
  EXPECT_TRUE(same_bits(strain.data(), a.strain, 6 * np));
  for (auto& m : parts) m->releaseMemory();
}

INSTANTIATE_TEST_SUITE_P(Accumulators, ElementModuleSlices, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "OnePerGpu" : "OneForBoth";
                         });

// ---- Slices without work --------------------------------------------------------------

class ElementModuleIdle : public ElementModule, public ::testing::WithParamInterface<bool> {};

TEST_P(ElementModuleIdle, EmptyAndAllRigidSlicesDoNothing) {
  const bool all_rigid = GetParam();
  if (all_rigid) {
    part_types_ = {4, 4};
    box_element(kHexl, 1.0);
  }
  build();
  Slice& s = all_rigid ? add_slice(kHexl) : add_slice(kTetl);
  s.module->getMaterialInfo(init_of(s));
  EXPECT_TRUE(s.module->allRigid());
  EXPECT_EQ(s.module->getAllocatedSize(), 0u);
  const size_t blocks = alloct::list_device_ptr.size();
  EXPECT_EQ(s.module->allocateMemory(), 0);
  EXPECT_EQ(alloct::list_device_ptr.size(), blocks);
  EXPECT_EQ(s.module->setDeviceMemoryInit(), 0);
  EXPECT_EQ(s.module->execute1(DefgradRuntimeParam{}), 0);
  EXPECT_EQ(s.module->execute3(InternalForcesParam{}), 0);
  std::vector<double> host(64, 3.5);
  EXPECT_EQ(s.module->getDeviceMemoryArrayD(6, host.data()), 0);
  EXPECT_EQ(host, std::vector<double>(64, 3.5));
}

INSTANTIATE_TEST_SUITE_P(EmptyOrRigid, ElementModuleIdle, ::testing::Values(false, true));

// ---- Groups ----------------------------------------------------------------------------

// A group is a run of elements with one part, material and three erosion
// limits; a differing volumetric limit, or another part of the same
// material, starts a new one.
TEST_F(ElementModule, GroupsFollowPartMaterialAndLimits) {
  struct Case {
    std::vector<uint32_t> parts;
    std::vector<uint32_t> part_material;
    double limit_part2;
    size_t groups;
  };
  const Case cases[] = {
      {{1, 1, 1}, {1, 1}, 0.0, 1},   // one part
      {{1, 1, 2}, {1, 1}, 0.0, 2},   // same material, same limits, other part
      {{1, 2, 2}, {1, 1}, 0.25, 2},  // other volumetric limit
      {{1, 2, 1}, {1, 2}, 0.0, 3},   // materials alternate
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> types = {1, 1};
    std::vector<double> reals(2000, 0.0);
    reals[1000 + 7] = c.limit_part2;
    std::vector<uint32_t> lochis = {1, 17, 33};
    std::vector<int32_t> counts(64, 2);
    ElemProcessInitParam init;
    init.elementPart = const_cast<uint32_t*>(c.parts.data());
    init.partMaterial = const_cast<uint32_t*>(c.part_material.data());
    init.materialType = types.data();
    init.partReals = reals.data();
    init.historyStart = lochis.data();
    init.stateVariableCounts = counts.data();
    init.numElements = 3;
    init.nodesPerElement = 8;
    init.pointsPerElement = 8;
    ElementProcessing module(ElementType::hexl, 1, init, GlobalInitParam{}, "gpu.info");
    module.getMaterialInfo(init);
    ASSERT_EQ(module.materialGroups().size(), c.groups);
    EXPECT_FALSE(module.allRigid());
    const MaterialParam& last = module.materialGroups().back();
    EXPECT_EQ(last.firstElement + last.numElements, 3);
    EXPECT_EQ(last.historyOffset, static_cast<int32_t>(lochis[last.firstElement] - 1));
    EXPECT_EQ(last.stateVariables, 2);
  }
}

// ---- Equation of state ----------------------------------------------------------------

// The CPU stage's fluid point call.
struct CpuFluid {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_fluid_point(c.strain, c.deps, c.stress, c.history, c.record, c.dt);
  }
};

// The CPU stage's state of a slice of fluid elements: the energies updated
// before the runs, each part's elements through the element body (the
// part's state after the routine), the energies updated after them.
struct CpuState {
  std::vector<double> stress, history, eosdata, stiffness;
  std::vector<int32_t> fail;
  std::vector<float> eint;

  void cycle(const Slice& s, const std::vector<double>& materials, const std::vector<double>& eos,
             const std::vector<double>& strain, const std::vector<double>& deps, double time,
             double dt) {
    const int32_t n = static_cast<int32_t>(s.ne * s.nq);
    update_eos_data_(deps.data(), s.volume.data(), eosdata.data(), n);
    GroupArrays g{stress.data(),    strain.data(),
                  deps.data(),      s.volume.data(),
                  nullptr,          nullptr,
                  s.inivol.data(),  history.data(),
                  fail.data(),      s.esize.data(),
                  stiffness.data(), eint.data(),
                  eosdata.data(),   n,
                  nullptr,          nullptr};
    for (int64_t e = 0; e < s.ne; ++e) {
      const int32_t part = static_cast<int32_t>(s.pid[e]);
      ElementUpdateContext c;
      c.dt = dt;
      c.time = time;
      c.previous_dt = dt;
      c.row = material_routine_row(kFluidType);
      c.record = materials.data() + 200 * (part - 1);
      c.nip = static_cast<int32_t>(s.nq);
      c.nsv = fluid_hist::kCount;
      c.element_class = s.cls;
      c.energy = true;
      c.limit = 0.5;
      c.stress_range = 1e22;
      if (s.part_eos[part - 1] != 0) {
        c.eos_record = eos.data();
        c.eos_cutoff = eos_pressure_cutoff(eos.data(), c.record[fluid_slot::kPressureCutoff]);
      }
      const ElementData d = group_element(g, e, c.nip, c.nsv);
      double sum = 0.0;
      int32_t checked = 0;
      const int32_t code = element_update_(c, d, *d.fail > 0 ? 1 : 0, sum, checked, CpuFluid{});
      if (checked != 0) *d.fail = checked;
      if (code != 0) *d.fail = code;
    }
    update_eos_data_(deps.data(), s.volume.data(), eosdata.data(), n);
  }
};

// Two stress passes of fluid hexahedra, part 1 with a Grueneisen state and
// part 2 without, from the pressures and energies a restart left (device
// models with a state are stand-ins until the metal models land): the
// internal energy updated around the pass, the pressures, stresses,
// stiffness words and point energies are the CPU stage's bits, and each
// point's energy moves by -V tr (p_old + p_new) / 2 over the pass.
TEST_F(ElementModule, EquationOfStateAsTheCpuStage) {
  part_types_ = {kFluidType, kFluidType};
  fill_patch(kHexl, 2);
  for (int e : {1, 6}) parts_[kHexl][e] = 2;
  build();
  nsv_ = fluid_hist::kCount;
  part_eos_ = {1, 0};
  Slice& s = add_slice(kHexl, 1);
  const int64_t n = s.ne * s.nq;
  std::vector<double> materials(400, 0.0);
  for (int m = 0; m < 2; ++m) {
    double* r = materials.data() + 200 * m;
    r[mat_slot::kDensity] = 8930.0;
    r[mat_slot::kYoungsModulus] = 120e9;
    r[mat_slot::kBulkModulus] = 1.386e11;
    r[fluid_slot::kViscosity] = 1e-3;
    r[fluid_slot::kPressureCutoff] = -2e9;
    r[fluid_slot::kArtificialShear] = 1e8 * (m + 1);
  }
  const std::vector<double> eos = {1.49, 2.02, 0.0, -5e8};
  for (int64_t e = 0; e < s.ne; ++e) {
    s.part_reals[1000 * (s.pid[e] - 1) + 90] = 0.5;
    if (s.part_eos[s.pid[e] - 1] == 0) continue;
    for (int64_t q = s.nq * e; q < s.nq * (e + 1); ++q) {
      s.eosdata[q] = 1e7 * (1.0 + 0.1 * std::sin(0.3 * q));
      s.eosdata[n + q] = 2e3 + 10.0 * q;
    }
  }
  for (int64_t q = 0; q < n; ++q) {
    s.history[3 * q + fluid_hist::kTemperature] = 293.0;
    s.history[3 * q + fluid_hist::kLength] = 0.5;
  }
  CpuState cpu{s.stress,
               s.history,
               s.eosdata,
               s.stiffness,
               std::vector<int32_t>(s.ne, 0),
               std::vector<float>(n, 0.0f)};
  s.module->setMaterialModels(
      MaterialModel({MMData{kFluidType, getPropertiesMatFluid, eos_test::runStandInFluid}}));
  set_up(s);
  ASSERT_EQ(s.module->materialGroups().size(), 5u);
  const int32_t saved = ig(kEquationOfStatePresent);
  ig(kEquationOfStatePresent) = 1;
  const double dt = 1e-6;
  std::vector<double> before;
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    const double squeeze = 0.97 - 0.02 * cycle;
    move_nodes([&](const Vec3& x) {
      Vec3 y = warped(x, 0.02 * (cycle + 1));
      for (double& c : y) c *= squeeze;
      return y;
    });
    gpu_strains();
    const std::vector<double> strain = get(s, 7, 6), deps = get(s, 8, 6);
    const double time = cycle * dt;  // the first pass at the start time: no viscosity
    before = s.eosdata;
    cpu.cycle(s, materials, eos, strain, deps, time, dt);
    StressParam p;
    p.elementFail = s.fail.data();
    p.stress = s.stress.data();
    p.elementStiffness = s.stiffness.data();
    p.materialParameters = materials.data();
    p.eosParameters = const_cast<double*>(eos.data());
    p.eosData = s.eosdata.data();
    p.eosHalf = static_cast<uint64_t>(n);
    p.dtPrevious = p.dt = dt;
    p.time = time;
    p.stressRange = 1e22;
    p.partReals = s.part_reals.data();
    ASSERT_EQ(s.module->execute2(p), 0);
    EXPECT_TRUE(same_bits(get(s, 6, 6).data(), cpu.stress.data(), 6 * n));
    EXPECT_TRUE(same_bits(s.eosdata.data(), cpu.eosdata.data(), 2 * n));
    EXPECT_TRUE(same_bits(s.stiffness.data(), cpu.stiffness.data(), 6 * s.ne));
    std::vector<float> eint(n, -1.0f);
    s.module->getDeviceMemoryArrayF(13, eint.data());
    EXPECT_TRUE(same_bits(eint.data(), cpu.eint.data(), n));
    for (int64_t e = 0; e < s.ne; ++e) EXPECT_EQ(s.fail[e], 0u) << e;
    // The energy's closed form, and a state that acts: compression.
    for (int64_t q = 0; q < n; ++q) {
      const double tr = deps[6 * q] + deps[6 * q + 1] + deps[6 * q + 2];
      const double change = -0.5 * s.volume[q] * tr * (before[q] + s.eosdata[q]);
      EXPECT_NEAR(s.eosdata[n + q] - before[n + q], change, 1e-9 * std::fabs(change) + 1e-12);
      const bool state = s.part_eos[s.pid[q / s.nq] - 1] != 0;
      EXPECT_EQ(s.eosdata[q] > 1e9, state) << q;
    }
  }
  ig(kEquationOfStatePresent) = saved;
}

// The device variant's state run by a group's model before its kernel: it
// reads the volumetric increments and the energies of the first half-step
// that the pass leaves it, writes the pressures that the second half-step
// and the host receive, and the element's largest stiffness words.
TEST_F(ElementModule, DeviceStateReadsTheFirstHalfStep) {
  part_types_ = {3, 3};
  fill_patch(kHexl, 2);
  build();
  part_eos_ = {1, 1};
  Slice& s = add_slice(kHexl, 1);
  const int64_t n = s.ne * s.nq;
  std::vector<double> materials(400, 0.0);
  for (int m = 0; m < 2; ++m) {
    double* r = materials.data() + 200 * m;
    r[mat_slot::kDensity] = 8930.0;
    r[mat_slot::kShearModulusCard] = 46e9;
    r[mat_slot::kBulkModulus] = 1.386e11;
  }
  const std::vector<double> card = {1.49, 2.02, 0.0, 0.0};
  for (int64_t q = 0; q < n; ++q) {
    s.eosdata[q] = 1e7 * (1.0 + 0.1 * std::sin(0.3 * q));
    s.eosdata[n + q] = 2e3 + 10.0 * q;
  }
  for (int p = 0; p < 2; ++p) s.part_reals[1000 * p + 90] = 0.5;
  // Element sizes of their own: the viscosity length of a card without L.
  for (int64_t e = 0; e < s.ne; ++e) s.esize[e] = 0.3 + 0.01 * e;
  s.module->setMaterialModels(
      MaterialModel({MMData{3, getPropertiesMatMetal, eos_test::runStandInState}}));
  set_up(s);
  move_nodes([](const Vec3& x) {
    Vec3 y = warped(x, 0.02);
    for (double& c : y) c *= 0.97;
    return y;
  });
  gpu_strains();
  const std::vector<double> deps = get(s, 8, 6), start = s.eosdata;
  const double dt = 1e-6, time = 2e-6;
  StressParam p;
  p.elementFail = s.fail.data();
  p.stress = s.stress.data();
  p.elementStiffness = s.stiffness.data();
  p.materialParameters = materials.data();
  p.eosParameters = const_cast<double*>(card.data());
  p.eosData = s.eosdata.data();
  p.eosHalf = static_cast<uint64_t>(n);
  p.dtPrevious = p.dt = dt;
  p.time = time;
  p.stressRange = 1e22;
  p.partReals = s.part_reals.data();
  ASSERT_EQ(s.module->execute2(p), 0);
  const GruneisenConstants m{8930.0, 1.386e11, 46e9, card[0], card[1], kNoPressureCutoff};
  for (int64_t e = 0; e < s.ne; ++e) {
    double bulk = -1e300, xi = -1e300;
    for (int64_t q = s.nq * e; q < s.nq * (e + 1); ++q) {
      std::vector<double> state = {start[q], start[n + q]};
      const double tr = eos::update_energy(0, deps.data() + 6 * q, s.volume.data() + q,
                                           state.data(), state.data() + 1);
      const GruneisenState g =
          gruneisen_state_(m, s.volume[q], s.inivol[q], state[1], tr, 0.3 + 0.01 * e, dt, true);
      state[0] = g.p;
      eos::update_energy(0, deps.data() + 6 * q, s.volume.data() + q, state.data(),
                         state.data() + 1);
      EXPECT_EQ(s.eosdata[q], g.p) << q;
      EXPECT_EQ(s.eosdata[n + q], state[1]) << q;
      EXPECT_GT(g.xi, 0.0);
      bulk = std::max(bulk, g.bulk);
      xi = std::max(xi, g.xi);
    }
    EXPECT_EQ(s.stiffness[6 * e + 1], bulk) << e;
    EXPECT_EQ(s.stiffness[6 * e + 2], xi) << e;
  }
}

// ---- Array access ------------------------------------------------------------------------

// Every stored code's set then get gives back what was set, in the host's
// layout, for the slice's part of the family array (code 5, U^-1, is formed
// from U when asked for: checked against U where the stages are compared).
TEST_F(ElementModule, ArrayCodesRoundTrip) {
  fill_patch(kTetq, 1);
  build();
  Slice& s = add_slice(kTetq, 1);
  set_up(s);
  const int64_t np = s.ne * s.nq;
  struct Code {
    int code;
    int64_t width;
  };
  for (const Code c :
       {Code{1, 9}, Code{2, 9}, Code{4, 6}, Code{6, 6}, Code{7, 6}, Code{8, 6}}) {
    std::vector<double> in(c.width * np);
    for (size_t k = 0; k < in.size(); ++k) in[k] = 0.5 + 0.001 * k + c.code;
    EXPECT_EQ(s.module->setDeviceMemoryArrayD(c.code, in.data()), 0);
    EXPECT_EQ(get(s, c.code, c.width), in) << "code " << c.code;
    if (c.code == 2) continue;  // F is read whole only
    // One element alone, into a buffer of one element's words (as the
    // output and plastic-strain callers pass it), the words after it untouched.
    std::vector<double> one(c.width * s.nq + 1, -7.0);
    s.module->getDeviceMemoryElementD(c.code, 2, one.data());
    for (int64_t k = 0; k < c.width * s.nq; ++k)
      EXPECT_EQ(one[k], in[2 * c.width * s.nq + k]) << "code " << c.code << " word " << k;
    EXPECT_EQ(one.back(), -7.0) << "code " << c.code;
  }
  // History (the whole table), damage and point energies.
  std::vector<double> history(s.history.size());
  for (size_t k = 0; k < history.size(); ++k) history[k] = 3.0 * k;
  s.module->setDeviceMemoryArrayD(9, history.data());
  std::vector<double> back(history.size(), -1.0);
  s.module->getDeviceMemoryArrayD(9, back.data());
  EXPECT_EQ(back, history);
  for (int code : {12, 13}) {
    std::vector<float> in(np), out(np, -1.0f);
    for (int64_t k = 0; k < np; ++k) in[k] = 0.25f * k + code;
    s.module->setDeviceMemoryArrayF(code, in.data());
    s.module->getDeviceMemoryArrayF(code, out.data());
    EXPECT_EQ(out, in) << "code " << code;
  }
  // Plastic strain of one element (float, widened; cleared at set-up): its
  // points only.
  std::vector<double> plastic(s.nq + 1, -1.0);
  s.module->getDeviceMemoryElementD(11, 1, plastic.data());
  for (int64_t k = 0; k <= s.nq; ++k) EXPECT_EQ(plastic[k], k < s.nq ? 0.0 : -1.0) << k;
  // Element energies: the sums of the point energies set above.
  std::vector<float> energy(s.ne, -1.0f);
  s.module->getDeviceMemoryArrayF(10, energy.data());
  for (int64_t e = 0; e < s.ne; ++e) {
    float sum = 0.0f;
    for (int64_t q = 0; q < s.nq; ++q) sum += 0.25f * (s.nq * e + q) + 13;
    EXPECT_EQ(energy[e], sum);
  }
}

// A second get of an array in one cycle copies nothing; a set of it, or
// the next cycle, re-arms the copy.
TEST_F(ElementModule, OneCopyPerArrayAndCycle) {
  box_element(kHexl, 1.0);
  build();
  Slice& s = add_slice(kHexl);
  set_up(s);
  gpu_strains();
  std::vector<double> first = get(s, 6, 6);
  EXPECT_EQ(first, s.stress);
  EXPECT_EQ(get(s, 6, 6), std::vector<double>(first.size(), -7.0));  // not copied again
  std::vector<double> other(first.size(), 11.0);
  s.module->setDeviceMemoryArrayD(6, other.data());
  EXPECT_EQ(get(s, 6, 6), other);
  EXPECT_EQ(get(s, 6, 6), std::vector<double>(first.size(), -7.0));
  gpu_strains();
  EXPECT_EQ(get(s, 6, 6), other);
}

// A set of the initial F (code 3) makes the next Jacobian pass apply it.
TEST_F(ElementModule, InitialDeformationGradientSet) {
  box_element(kHexl, 1.0);
  build();
  Slice& s = add_slice(kHexl);
  set_up(s);
  std::vector<double> f0(9 * s.nq, 0.0);
  for (int64_t q = 0; q < s.nq; ++q) f0[9 * q] = 2.0, f0[9 * q + 4] = f0[9 * q + 8] = 1.0;
  s.module->setDeviceMemoryArrayD(3, f0.data());
  gpu_strains();  // the nodes are at rest: F = I F0
  EXPECT_EQ(get(s, 2, 9), f0);
}

// Point volumes (code 16) and reference volumes (code 17) set from the host
// reach the passes: doubled volumes double every node force exactly, and
// reference volumes set alike on both sides keep the CPU's bits.
TEST_F(ElementModule, VolumeSetsReachThePasses) {
  fill_patch(kHexl, 2);
  build();
  Slice& s = add_slice(kHexl);
  set_up(s);
  move_nodes([](const Vec3& x) { return warped(x, 0.5); });
  const SolidArrays a = solid_arrays_(kHexl);
  const int64_t np = s.ne * s.nq;
  std::vector<double> inivol(np);
  for (int64_t k = 0; k < np; ++k) inivol[k] = a.inivol[k] * (1.0 + 0.01 * (k % 5));
  std::copy(inivol.begin(), inivol.end(), db_view(slot::ip_hexl_inivol).data());
  s.module->setDeviceMemoryArrayD(17, inivol.data());
  cpu_cycle_and_compare("reference volumes set");
  std::vector<double> once, twice;
  gpu_forces(once);
  std::vector<double> doubled(s.volume);
  for (double& v : doubled) v *= 2.0;
  s.module->setDeviceMemoryArrayD(16, doubled.data());
  gpu_forces(twice);
  for (size_t k = 0; k < once.size(); ++k) EXPECT_EQ(twice[k], 2.0 * once[k]) << k;
}

// With the stresses on the CPU the strain pass hands the element status
// back and names every element whose status is volumetric erosion (3).
TEST_F(ElementModule, VolumetricErosionIsNamed) {
  for (int e = 0; e < 3; ++e) box_element(kTetl, 1.0, {0.0, 2.0 * e, 0.0});
  build();
  Slice& s = add_slice(kTetl);
  set_up(s);
  s.fail = {0, 3, 3};
  ::testing::internal::CaptureStdout();
  gpu_strains();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "vol erosion: 1\nvol erosion: 2\n");
  EXPECT_EQ(s.fail, (std::vector<uint32_t>{0, 3, 3}));
}

// The size prediction allocates nothing and counts what the allocation takes.
TEST_F(ElementModule, PredictionAllocatesNothing) {
  fill_patch(kHexc, 1);
  build();
  Slice& s = add_slice(kHexc, 1, 1);
  s.module->getMaterialInfo(init_of(s));
  const size_t blocks = alloct::list_device_ptr.size();
  const uint64_t predicted = s.module->getAllocatedSize();
  EXPECT_EQ(alloct::list_device_ptr.size(), blocks);
  const uint64_t before = alloct::getAllocatedSize(alloct::kDevice);
  s.module->allocateMemory();
  const uint64_t bytes = alloct::getAllocatedSize(alloct::kDevice) - before;
  EXPECT_GT(bytes, 0u);
  EXPECT_EQ(predicted, 2 * ((bytes + (2u << 20) - 1) / (2u << 20)));
  s.module->releaseMemory();
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kDevice), before);
}

// A failed allocation of any device array leaves the slice without it: the
// initial upload then does nothing (it used to write through the missing
// array and crash) and the failure stays pending for the set-up's check.
TEST_F(ElementModule, FailedAllocationUploadsNothing) {
  fill_patch(kHexl, 1);
  build();
  Slice& s = add_slice(kHexl, 1, 1);
  s.module->getMaterialInfo(init_of(s));
  int failed = 0;
  for (int after = 0; after < 80; ++after) {
    ::testing::internal::CaptureStderr();
    hostdev::fail_next_calls(cudaErrorMemoryAllocation, 1, after);
    s.module->allocateMemory();
    EXPECT_EQ(s.module->setDeviceMemoryInit(), 0) << after;
    hostdev::fail_next_calls(cudaSuccess, 0);
    ::testing::internal::GetCapturedStderr();
    if (getPendingTermination()) ++failed;
    setPendingTermination(false);
    s.module->releaseMemory();
  }
  EXPECT_GT(failed, 40);
}

// ---- Stiffness damping ------------------------------------------------------------------

// With a start time of 0.5 the damping stress is neither added nor taken off
// at the start time (it used to be taken off there), and later cycles give
// the CPU stage's stresses, forces and damping energy bit for bit.
TEST_F(ElementModule, StiffnessDampingFromAStartTimeNotZero) {
  fill_patch(kHexl, 2);
  build();
  const SolidArrays a = solid_arrays_(kHexl);
  const int64_t np = a.count * 8;
  std::vector<float> data(2 * a.count), sd(6 * np);
  for (int64_t e = 0; e < a.count; ++e) {
    data[2 * e] = 1e-4f * (1 + e % 3);
    data[2 * e + 1] = e % 2 == 0 ? 2e-6f : 0.0f;
  }
  for (int64_t k = 0; k < 6 * np; ++k) sd[k] = 1e3f * std::sin(0.3f * k);
  put(slot::ip_hexl_damp_data, data);
  put(slot::ip_hexl_damp_stress, sd);
  put(slot::ip_hexl_stiffness, std::vector<double>(6 * a.count, 0.0));
  ig(kStiffnessDamping) = 1;
  Slice& s = add_slice(kHexl, 0, 1);
  s.damp_data = data;
  s.damp_stress = sd;
  set_up(s);
  constexpr double start = 0.5, dt = 1e-6;
  rg(kStartTime) = start;
  rg(kTimeStep) = dt;
  double gpu_energy = 0.0;
  for (int cycle = 0; cycle < 3; ++cycle) {
    rg(kCurrentTime) = start + cycle * dt;
    move_nodes([&](const Vec3& x) { return warped(x, 0.1 * (cycle + 1)); });
    compute_dxi_dx_();
    compute_strain_();
    gpu_strains();
    point_stresses();
    const std::vector<double> before = s.stress;
    const double cpu_before = rg(kDampingEnergy);
    compute_internal_forces_();
    std::vector<double> forces;
    gpu_forces(forces, rg(kCurrentTime), start, dt);
    s.module->getDampingEnergy(&gpu_energy);
    const std::string what = "cycle " + std::to_string(cycle);
    if (cycle == 0) EXPECT_EQ(s.stress, before) << what;
    EXPECT_TRUE(same_bits(s.stress.data(), solid_arrays_(kHexl).stress, 6 * np)) << what;
    EXPECT_TRUE(same_bits(forces.data(), force(), 3 * node_count())) << what;
    EXPECT_EQ(gpu_energy, rg(kDampingEnergy)) << what;
    if (cycle > 0) EXPECT_NE(rg(kDampingEnergy), cpu_before) << what;
  }
}

}  // namespace

// ---- Planned host transfers -----------------------------------------------------------

// The host pool grows between two cycles, so every array of the force pass
// moves: the transfers planned in the first cycle write into the arrays the
// second cycle names (R, strain and the stress copy), never into the first
// cycle's, which keep what they held.
TEST_F(ElementModule, PlannedTransfersFollowTheArraysOfEachCycle) {
  fill_patch(kHexl, 6);
  build();
  Slice& s = add_slice(kHexl, 1);
  set_up(s);
  const std::vector<double> stress0 = s.stress;
  std::vector<double> forces;
  auto cycle = [&](double t) {
    move_nodes([t](const Vec3& x) { return warped(x, t); });
    compute_dxi_dx_();
    compute_strain_();
    gpu_strains();
    gpu_forces(forces);
  };
  cycle(0.5);
  // The arrays move: the first cycle's stay alive where they were.
  std::vector<double> old_rotation = std::move(s.rotation), old_strain = std::move(s.strain),
                      old_stress = std::move(s.stress), old_fmat = std::move(s.fmat);
  const std::vector<double> held_rotation = old_rotation, held_strain = old_strain,
                            held_stress = old_stress;
  s.rotation.assign(old_rotation.size(), -3.0);
  s.strain.assign(old_strain.size(), -3.0);
  s.stress.assign(old_stress.size(), -3.0);
  s.fmat.assign(old_fmat.size(), -3.0);
  rg(kCurrentTime) = 1e-6;
  cycle(1.0);
  // The host reads them back as the outputs do (a planned array is not
  // copied a second time).
  s.module->getDeviceMemoryArrayD(1, s.rotation.data());
  s.module->getDeviceMemoryArrayD(7, s.strain.data());
  s.module->getDeviceMemoryArrayD(6, s.stress.data());
  const SolidArrays a = solid_arrays_(kHexl);
  const int64_t np = s.ne * s.nq;
  EXPECT_TRUE(same_bits(s.rotation.data(), a.rmat, 9 * np)) << "R";
  EXPECT_TRUE(same_bits(s.strain.data(), a.strain, 6 * np)) << "strain";
  EXPECT_EQ(s.stress, stress0) << "stress";
  EXPECT_EQ(old_rotation, held_rotation);
  EXPECT_EQ(old_strain, held_strain);
  EXPECT_EQ(old_stress, held_stress);
}

// Stresses on the device with stiffness damping from time 0: the first force
// pass (no damping at the start time) plans the transfers, the later ones add
// and take off the damping stress. After every pass the host holds the
// device's stresses, bit for bit, whether the planned transfer read them in
// place or from the copy taken before the damping stress. The device reports a
// copy engine, so that the transfers are planned behind the force pass;
// without one nothing is planned and the host's array keeps what it held.
TEST_F(ElementModule, PlannedStressTransferWithAndWithoutDamping) {
  for (const int engines : {1, 0}) {
    hostdev::set_copy_engines(0, engines);
    fill_patch(kHexl, 2);
    build();
    const SolidArrays a = solid_arrays_(kHexl);
    const int64_t np = a.count * 8;
    std::vector<float> data(2 * a.count, 1e-4f), sd(6 * np);
    for (int64_t k = 0; k < 6 * np; ++k) sd[k] = 1e3f * std::sin(0.7f * k);
    put(slot::ip_hexl_damp_data, data);
    put(slot::ip_hexl_damp_stress, sd);
    ig(kStiffnessDamping) = 1;
    Slice& s = add_slice(kHexl, 1, 1);
    s.damp_data = data;
    s.damp_stress = sd;
    for (int64_t k = 0; k < 6 * np; ++k) s.stress[k] = 1e6 * std::cos(0.3 * k);
    set_up(s);
    constexpr double dt = 1e-6;
    std::vector<double> forces, held(8 * 6);
    for (int cycle = 0; cycle < 3; ++cycle) {
      const std::string what = "cycle " + std::to_string(cycle);
      move_nodes([&](const Vec3& x) { return warped(x, 0.1 * (cycle + 1)); });
      compute_dxi_dx_();
      compute_strain_();
      gpu_strains();
      std::fill(s.stress.begin(), s.stress.end(), -7.0);
      gpu_forces(forces, cycle * dt, 0.0, dt);
      for (int32_t e = 0; e < s.ne; ++e) {
        s.module->getDeviceMemoryElementD(6, e, held.data());
        if (engines == 0 && cycle == 0) {
          // No damping in the first pass: nothing writes the host's stresses.
          EXPECT_EQ(s.stress[48 * e], -7.0) << what << " element " << e;
          EXPECT_NE(held[0], -7.0) << what << " element " << e;
        } else {
          EXPECT_TRUE(same_bits(held.data(), s.stress.data() + 48 * e, 48))
              << what << " element " << e << " engines " << engines;
        }
      }
    }
    TearDown();
    SetUp();
  }
  hostdev::set_copy_engines(0, 0);
}
