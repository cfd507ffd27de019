// The material kernels shared by the GPU material models and their
// launchers. Each kernel is one index loop over the group's points calling
// its body (inc/gpu/kernel_mat_global.h). The per-element kernels have an
// instance per element class (block size and points per element fixed); the
// history copies an instance per material type (history stride and slot
// fixed).
#include "device/device.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"

namespace gpu_material::global {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_global";
}

template <bool A, bool B, bool C>
__global__ void kernel_mat_elastic_update(const int32_t* status, const double* increment,
                                          double* stress, double* aux, double g, double k,
                                          double dt, uint64_t ngp, uint64_t n) {
  KESTROM_THREAD_INDEX(p, n)
  elastic_update<A, B, C>(p, status, increment, stress, aux, g, k, dt, ngp);
}

__global__ void kernel_mat_elastic_update_jc_field(const int32_t* status, const double* increment,
                                                   double* stress, double* rate,
                                                   const double* history, double dt, uint64_t ngp,
                                                   uint64_t n) {
  KESTROM_THREAD_INDEX(p, n)
  elastic_update_jc_field(p, status, increment, stress, rate, history, dt, ngp);
}

__global__ void kernel_mat_elastic_update_foam(const int32_t* status, const double* increment,
                                               double* stress, double g, double k, uint64_t ngp,
                                               uint64_t n) {
  KESTROM_THREAD_INDEX(p, n)
  elastic_update<false, false, true>(p, status, increment, stress, nullptr, g, k, 0.0, ngp);
}

template <uint32_t Block, uint64_t Ngp, bool Max>
__global__ void kernel_mat_stiff_extreme(const double* values, double* out, int slot, uint64_t n) {
  KESTROM_THREAD_INDEX(p, n) stiff_extreme<Max>(p, values, out, slot, Ngp);
}

template <uint32_t Block, uint64_t Ngp>
__global__ void kernel_mat_stiff_max_elastic(const double* shear, const double* bulk,
                                             const double* third, double* out, uint64_t n) {
  KESTROM_THREAD_INDEX(p, n) stiff_max_elastic(p, shear, bulk, third, out, Ngp);
}

template <uint32_t Block, uint64_t Ngp>
__global__ void kernel_mat_check_failure(const int32_t* pointFailed, int32_t* status, uint64_t n) {
  KESTROM_THREAD_INDEX(p, n) check_failure(p, pointFailed, status, Ngp);
}

template <std::size_t Row>
__global__ void kernel_mat_extract_eps(float* out, const double* history, uint64_t n) {
  constexpr HistoryLayout L = kHistoryLayouts[Row];
  KESTROM_THREAD_INDEX(p, n) out[p] = static_cast<float>(history[p * L.nhv + L.plastic]);
}

template <std::size_t Row>
__global__ void kernel_mat_extract_thermal(double* temperature, const double* history, uint64_t n) {
  constexpr HistoryLayout L = kHistoryLayouts[Row];
  KESTROM_THREAD_INDEX(p, n) temperature[p] = history[p * L.nhv + L.temperature];
}

template <std::size_t Row>
__global__ void kernel_mat_modify_thermal(const double* temperature, double* history, uint64_t n) {
  constexpr HistoryLayout L = kHistoryLayouts[Row];
  KESTROM_THREAD_INDEX(p, n) history[p * L.nhv + L.temperature] = temperature[p];
}

template <std::size_t Row>
__global__ void kernel_mat_extract_damage(float* out, const double* history, int model,
                                          uint64_t n) {
  constexpr HistoryLayout L = kHistoryLayouts[Row];
  KESTROM_THREAD_INDEX(p, n) {
    const double* h = history + p * L.nhv;
    if constexpr (L.damage_b >= 0) {
      out[p] = static_cast<float>(damage_for_output(model, h[L.damage], h[L.damage_b]));
    } else {
      out[p] = static_cast<float>(h[L.damage]);
    }
  }
}

template <std::size_t Row>
__global__ void kernel_mat_extract_damage_split(float* out, const double* history, uint64_t n) {
  constexpr HistoryLayout L = kHistoryLayouts[Row];
  KESTROM_THREAD_INDEX(p, n) out[p] = static_cast<float>(history[p * L.nhv + L.split]);
}

namespace {

// The instance of a per-element kernel for a run-time element class, on
// `stream`, with the class's block size; no launch outside classes 1 to 9.
// The launch check runs either way.
template <template <uint32_t, uint64_t> class Kernel, class... A>
void run_by_class(const launch::Site& site, uint64_t elementType, uint64_t n, cudaStream_t stream,
                  const A&... args) {
  const int32_t type = elementType <= 9 ? static_cast<int32_t>(elementType) : 0;
  launch::for_element_type(type, [&](auto t) {
    constexpr launch::PointBlock pb = launch::kPointBlock<decltype(t)::value>;
    launch::launch_only<Kernel<pb.block, static_cast<uint64_t>(pb.points)>::kernel, false>(
        n, pb.block, stream, args...);
  });
  __checkMsg(site.kernel, site.file, site.line);
}

// Kernel templates as class templates, for run_by_class.
template <bool Max>
struct StiffExtreme {
  template <uint32_t B, uint64_t N>
  struct Of {
    static constexpr auto kernel = &kernel_mat_stiff_extreme<B, N, Max>;
  };
};
template <uint32_t B, uint64_t N>
struct StiffMaxElastic {
  static constexpr auto kernel = &kernel_mat_stiff_max_elastic<B, N>;
};
template <uint32_t B, uint64_t N>
struct CheckFailure {
  static constexpr auto kernel = &kernel_mat_check_failure<B, N>;
};

// The instance of a history copy for the type's layout row when Has(row)
// holds; the launch check runs either way.
template <template <std::size_t> class Kernel, class Has, class... A>
void run_by_type(const launch::Site& site, int materialType, Has, uint64_t n, cudaStream_t stream,
                 const A&... args) {
  for_history_layout(materialType, [&](auto row) {
    if constexpr (Has{}(kHistoryLayouts[decltype(row)::value])) {
      launch::launch_only<Kernel<decltype(row)::value>::kernel, false>(n, 256, stream, args...);
    }
  });
  __checkMsg(site.kernel, site.file, site.line);
}

template <std::size_t R>
struct ExtractEps {
  static constexpr auto kernel = &kernel_mat_extract_eps<R>;
};
template <std::size_t R>
struct ExtractThermal {
  static constexpr auto kernel = &kernel_mat_extract_thermal<R>;
};
template <std::size_t R>
struct ModifyThermal {
  static constexpr auto kernel = &kernel_mat_modify_thermal<R>;
};
template <std::size_t R>
struct ExtractDamage {
  static constexpr auto kernel = &kernel_mat_extract_damage<R>;
};
template <std::size_t R>
struct ExtractDamageSplit {
  static constexpr auto kernel = &kernel_mat_extract_damage_split<R>;
};

}  // namespace

}  // namespace gpu_material::global

using namespace gpu_material::global;

void kernelMatElasticUpdate(const int32_t* elementStatus, const double* increment, double* stress,
                            double* rate, int flag, uint64_t ngp, double G, double K, double dt,
                            uint64_t n, cudaStream_t stream) {
  const launch::Site site{"kernel_mat_elastic_update", kTag, __LINE__};
  if (flag != 0) {
    launch::run<kernel_mat_elastic_update<true, false, true>>(
        site, n, 256, stream, elementStatus, increment, stress, rate, G, K, dt, ngp, n);
  } else {
    launch::run<kernel_mat_elastic_update<false, false, true>>(
        site, n, 256, stream, elementStatus, increment, stress, rate, G, K, dt, ngp, n);
  }
}

void kernelMatElasticUpdateGranular(const int32_t* elementStatus, const double* increment,
                                    double* stress, double* volumetric, uint64_t ngp, uint64_t n,
                                    double G, cudaStream_t stream) {
  launch::run<kernel_mat_elastic_update<false, true, false>>(
      {"kernel_mat_elastic_update", kTag, __LINE__}, n, 192, stream, elementStatus, increment,
      stress, volumetric, G, 0.0, 0.0, ngp, n);
}

void kernelMatElasticUpdateHJCConcrete(const int32_t* elementStatus, const double* increment,
                                       double* stress, double* rate, uint64_t ngp, uint64_t n,
                                       double G, double dt, cudaStream_t stream) {
  launch::run<kernel_mat_elastic_update<true, false, false>>(
      {"kernel_mat_elastic_update", kTag, __LINE__}, n, 256, stream, elementStatus, increment,
      stress, rate, G, 0.0, dt, ngp, n);
}

void kernelMatElasticUpdateJCField(const int32_t* elementStatus, const double* increment,
                                   double* stress, double* rate, const double* history,
                                   uint64_t ngp, double dt, uint64_t n, cudaStream_t stream) {
  launch::run<kernel_mat_elastic_update_jc_field>(
      {"kernel_mat_elastic_update_jc_field", kTag, __LINE__}, n, 192, stream, elementStatus,
      increment, stress, rate, history, dt, ngp, n);
}

void kernelMatElasticUpdateFoam(const int32_t* elementStatus, const double* increment,
                                double* stress, uint64_t ngp, uint64_t n, cudaStream_t stream,
                                double G, double K) {
  launch::run<kernel_mat_elastic_update_foam>({"kernel_mat_elastic_update_foam", kTag, __LINE__}, n,
                                              192, stream, elementStatus, increment, stress, G, K,
                                              ngp, n);
}

void kernelMatStiffMax(const double* values, double* elementStiffness, int slot, uint64_t,
                       uint64_t n, uint64_t elementType, cudaStream_t stream) {
  run_by_class<StiffExtreme<true>::Of>({"kernel_mat_stiff_max", kTag, __LINE__}, elementType, n,
                                       stream, values, elementStiffness, slot, n);
}

void kernelMatStiffMin(const double* values, double* elementStiffness, int slot, uint64_t,
                       uint64_t n, uint64_t elementType, cudaStream_t stream) {
  run_by_class<StiffExtreme<false>::Of>({"kernel_mat_stiff_min", kTag, __LINE__}, elementType, n,
                                        stream, values, elementStiffness, slot, n);
}

void kernelMatStiffMaxElastic(const double* shearStiffness, const double* bulkStiffness,
                              const double* stiffnessSlot3, double* elementStiffness, uint64_t,
                              uint64_t n, uint64_t elementType) {
  run_by_class<StiffMaxElastic>({"kernel_mat_stiff_max_elastic", kTag, __LINE__}, elementType, n,
                                nullptr, shearStiffness, bulkStiffness, stiffnessSlot3,
                                elementStiffness, n);
}

void kernelMatCheckFailure(const int32_t* pointFailed, int32_t* elementStatus, uint64_t, uint64_t n,
                           uint64_t elementType, cudaStream_t) {
  run_by_class<CheckFailure>({"kernel_mat_check_failure", kTag, __LINE__}, elementType, n, nullptr,
                             pointFailed, elementStatus, n);
}

void kernelMatExtractEqPlStrain(float* plasticStrainOut, const double* history, uint64_t n,
                                int materialType, cudaStream_t stream) {
  run_by_type<ExtractEps>(
      {"kernel_mat_extract_eps", kTag, __LINE__}, materialType,
      [](HistoryLayout l) constexpr { return l.plastic >= 0; }, n, stream, plasticStrainOut,
      history, n);
}

void kernelMatExtractThermal(double* temperature, const double* history, uint64_t n,
                             int materialType, cudaStream_t stream) {
  run_by_type<ExtractThermal>(
      {"kernel_mat_extract_thermal", kTag, __LINE__}, materialType,
      [](HistoryLayout l) constexpr { return l.temperature >= 0 && l.temperature_out; }, n, stream,
      temperature, history, n);
}

void kernelMatModifyThermal(const double* temperature, double* history, uint64_t n,
                            int materialType, cudaStream_t stream) {
  run_by_type<ModifyThermal>(
      {"kernel_mat_modify_thermal", kTag, __LINE__}, materialType,
      [](HistoryLayout l) constexpr { return l.temperature >= 0; }, n, stream, temperature, history,
      n);
}

void kernelMatExtractDamage(float* damageOut, const double* history, uint64_t n, int materialType,
                            int damageModel, cudaStream_t stream) {
  run_by_type<ExtractDamage>(
      {"kernel_mat_extract_damage", kTag, __LINE__}, materialType,
      [](HistoryLayout l) constexpr { return l.damage >= 0; }, n, stream, damageOut, history,
      damageModel, n);
}

void kernelMatExtractDamageSplit(float* damageOut, const double* history, uint64_t n,
                                 int materialType, cudaStream_t stream) {
  run_by_type<ExtractDamageSplit>(
      {"kernel_mat_extract_damage_split", kTag, __LINE__}, materialType,
      [](HistoryLayout l) constexpr { return l.split >= 0; }, n, stream, damageOut, history, n);
}
