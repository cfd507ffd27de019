// The MM concrete model (type 61) on the GPU: the properties, the run
// function and the launcher of its two kernels. kernel_eval gives every
// point of an active element the bulk viscosity of its step (the body's own
// formula, from its plastic strain, its length and its increment); kernel<C>
// runs the CPU stage's element body over the group's elements, one thread an
// element, with the MM concrete point body, which takes that viscosity and
// holds the elastic trial, the returns, the damage and the viscous stress.
// Instance C = 1 searches the strength-increase curves; C = 0, for a record
// that names neither, has no such search. (The registry's header is not
// included: its global `material` would hide the device namespace of the
// same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_mm_concrete.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::mm_concrete {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_mm_concrete";
constexpr uint32_t kBlock = 128;
constexpr int32_t kHistory = mm_concrete_hist::kCount;
constexpr int32_t kType = 61;
}  // namespace

__constant__ MatMMConcreteParams cmat;

// Point i: the bulk viscosity of its step; a point of an eroded element is
// left alone.
KESTROM_HD inline void point_viscosity(uint64_t i, const GroupArrays& g, double* out,
                                       const MatMMConcreteParams& p, uint64_t ngp) {
  if (out == nullptr || g.status[i / ngp] > 0) return;
  out[i] = mm_concrete_bulk_viscosity(g.deps + 6 * i, g.history + kHistory * i, p.density,
                                      p.bulk[0], p.dt);
}

__global__ void kernel_eval(GroupArrays g, double* stepViscosity, uint64_t ngp,
                            uint64_t numPoints) {
  KESTROM_THREAD_INDEX(i, numPoints) point_viscosity(i, g, stepViscosity, cmat, ngp);
}

// The MM concrete point call on the device: the point's bulk viscosity from
// the first kernel (points counted from the group's first; without that
// array the body evaluates it itself).
template <int32_t C>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  const double* stepViscosity;
  int32_t nip;
  KESTROM_HD void operator()(PointCall& c) const {
    const double* q =
        stepViscosity != nullptr
            ? stepViscosity + static_cast<int64_t>(c.element - 1) * nip + (c.point - 1)
            : nullptr;
    mat_mm_concrete_point<C == 1>(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1],
                                  c.acc[3], c.dt, c.time, c.start_time,
                                  TabulatedCurves{c.lc_idat, c.lc_val}, q);
  }
};

template <int32_t C>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const double* stepViscosity,
                               const MatMMConcreteParams& p, ElementUpdateContext c) {
  double record[kMMConcreteRecordWords];
  mmConcreteRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint<C>{stepViscosity, c.nip});
}

template <int32_t C>
__global__ void kernel(GroupArrays g, const double* stepViscosity, ElementUpdateContext c,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<C>(i, g, stepViscosity, cmat, c);
}

}  // namespace material::mm_concrete

MatMMConcreteParams matMMConcreteParams(const double* props, double dtPrev, double dt) {
  using namespace mm_concrete_slot;
  MatMMConcreteParams p{};
  p.density = props[kDensity];
  p.bulk[0] = props[kBulk0];
  p.bulk[1] = props[kBulkLocked];
  p.compactionCurve = recordCurve(props[kCompactionCurve]);
  for (int32_t k = 0; k < 14; ++k) p.cards[k] = props[kTensile + k];
  p.bulking[0] = props[kBulking];
  p.bulking[1] = props[kBulkingCap];
  p.rateCurves[0] = recordCurve(props[kRateCompression]);
  p.rateCurves[1] = recordCurve(props[kRateTension]);
  for (int32_t k = 0; k < 6; ++k) p.viscous[k] = props[kViscosity + k];
  p.nsplit = recordOption(props[kSplit]);
  for (int32_t k = 0; k < 5; ++k) p.derived[k] = props[kCap0 + k];
  p.shearModulus = props[kShearModulus];
  p.dtPrev = dtPrev;
  p.dt = dt;
  return p;
}

void kernelMatMMConcrete(const GroupArrays& group, double* stepViscosity,
                         const MatMMConcreteParams& params, const ElementUpdateContext& context,
                         uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::mm_concrete;
  launch::copy_record(cmat, params, stream);
  if (ngp > 0)
    launch::launch_only<kernel_eval, false>(numPoints, kBlock, stream, group, stepViscosity, ngp,
                                            numPoints);
  __checkMsg("material::mm_concrete::kernel_eval", kTag, __LINE__);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  if (mmConcreteRateCurves(params))
    launch::launch_only<kernel<1>, false>(elements, kBlock, stream, group,
                                          static_cast<const double*>(stepViscosity), context,
                                          elements);
  else
    launch::launch_only<kernel<0>, false>(elements, kBlock, stream, group,
                                          static_cast<const double*>(stepViscosity), context,
                                          elements);
  __checkMsg("material::mm_concrete::kernel", kTag, __LINE__);
}

const void* mmConcreteKernel(int32_t instance) {
  using namespace material::mm_concrete;
  if (instance < 0) return reinterpret_cast<const void*>(&kernel_eval);
  return instance == 1 ? reinterpret_cast<const void*>(&kernel<1>)
                       : reinterpret_cast<const void*>(&kernel<0>);
}

MatProperties getPropertiesMatMMConcrete() {
  return {false, true, 0};
}

// The run of one group. The point body holds the elastic trial, the bulk
// modulus (stiffness word 1) and the relaxation factor (word 3); the routine
// counts no failed points, so the status needs no failure check. The plastic
// strain and the damage go out after it.
void runMatMMConcrete(MatArray array, MatParam param, cudaStream_t stream) {
  using material::mm_concrete::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::mm_concrete::kHistory);
  const MatMMConcreteParams record = matMMConcreteParams(array.props, param.dtPrev, param.dt);
  kernelMatMMConcrete(group, array.strainRate, record, c, param.ngp, param.numPoints, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamageSplit(array.damageOut, array.history, param.numPoints, kType, stream);
}
