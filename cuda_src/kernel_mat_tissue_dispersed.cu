// The TISSUE_DISPERSED model (type 30) on the GPU: the run function and the
// launcher of its kernel (the properties stay with the registry). The kernel
// runs the CPU stage's element body (materials/element_update.h) over the
// group's elements, one thread an element, with the tissue point body, which
// reads each point's stretch tensor; the fibre families and the fibre law
// are compile-time instances. (The registry's header is not included: its
// global `material` would hide the device namespace of the same name.)
#include <cmath>

#include "gpu/kernel_mat_tissue_dispersed.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::tissue_dispersed {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_tissue_dispersed";
constexpr uint32_t kBlock = 256;
constexpr int32_t kHistory = tissue_hist::kCount;
constexpr int32_t kType = 30;
}  // namespace

__constant__ MatTissueDispersedParams cmat;

// The tissue point call on the device: the time-step moduli are the body's
// shear and bulk accumulators; the history is read only.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_tissue_dispersed_point(c.stress, c.fmat, c.umat, c.history, c.record, c.acc[0], c.acc[1]);
  }
};

template <int32_t Families, int32_t Law>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatTissueDispersedParams& p,
                               ElementUpdateContext c) {
  double record[kTissueRecordWords];
  tissueRecord(p, Families, Law, record);
  c.record = record;
  group_element_update(g, i, c, DevicePoint{});
}

template <int32_t Families, int32_t Law>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<Families, Law>(i, g, cmat, c);
}

template <int32_t Families, int32_t Law>
void launch_instance(const GroupArrays& g, const ElementUpdateContext& c, uint64_t elements,
                     cudaStream_t stream) {
  launch::launch_only<kernel<Families, Law>, false>(elements, kBlock, stream, g, c, elements);
}

}  // namespace material::tissue_dispersed

MatTissueDispersedParams matTissueDispersedParams(const double* props) {
  namespace s = tissue_slot;
  MatTissueDispersedParams p{};
  p.shearModulus = props[s::kMu];
  p.zeta = props[s::kZeta];
  p.inPlaneShare = props[s::kInPlaneShare];
  p.kappa = props[s::kKappa];
  p.fibreModel = recordOption(props[s::kLaw]);
  p.a = props[s::kA];
  p.b = props[s::kB];
  p.fibreModulus = props[s::kFibreModulus];
  p.k1 = props[s::kA];
  p.k2 = props[s::kB];
  p.fibreFamilies = recordOption(props[s::kFamilies]);
  const double theta = props[s::kTheta];
  p.separationAngle = theta;
  p.sinTheta = std::sin(theta);
  p.cosTheta = std::cos(theta);
  p.sinMinusTheta = std::sin(-theta);
  p.cosMinusTheta = std::cos(theta);
  p.stiffnessOption = recordOption(props[s::kStiffness]);
  p.texture = recordOption(props[s::kTexture]);
  return p;
}

void kernelMatTissueDispersed(const GroupArrays& group, const MatTissueDispersedParams& params,
                              const ElementUpdateContext& context, bool cpu, uint64_t ngp,
                              uint64_t numPoints, cudaStream_t stream) {
  using namespace material::tissue_dispersed;
  const int32_t families = tissueFamilies(params.fibreFamilies, cpu);
  if (params.separationAngle == 0.0 && families > 1) {
    reportPendingError(kTissueZeroSeparation);
    return;
  }
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  const bool helical = params.fibreModel == 1;
  if (families == 1)
    helical ? launch_instance<1, 1>(group, context, elements, stream)
            : launch_instance<1, 2>(group, context, elements, stream);
  else
    helical ? launch_instance<2, 1>(group, context, elements, stream)
            : launch_instance<2, 2>(group, context, elements, stream);
  __checkMsg("kernel_mat_tissue_disp", kTag, __LINE__);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the largest shear and bulk moduli of its points into
// stiffness words 1 and 2 (in place of the per-point arrays and their
// maxima). The model keeps no state of its own: no plastic strain and no
// damage to hand out.
void runMatTissueDispersed(MatArray array, MatParam param, cudaStream_t stream) {
  using material::tissue_dispersed::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::tissue_dispersed::kHistory);
  kernelMatTissueDispersed(group, matTissueDispersedParams(array.props), c, gpuCpuArithmetic(),
                           param.ngp, param.numPoints, stream);
}
