// The element side of the GPU driver: the slices of each element type over
// the element GPUs, their set-up on the GPUs' workers, the per-cycle passes,
// the element array transfers and the nodal force accumulators.
#include <omp.h>

#include <algorithm>

#include "device/runtime.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kestrom_solver.h"

namespace {

// Spreads the elements of each type over the element GPUs and runs them there. In set-up,
// splitElements turns free memory into weights, and each type's prototype is cut into slices,
// slice i living on gpuWorkers[i] with the coordinate and force buffers of GPU i. A pass or
// transfer queues one job per slice and then waits for the workers, so the GPUs work in parallel.
// The force cycle is setInitForce, the element passes, getTotalForce and finally
// getTotalForceSync, which completes the sum in host memory.
constexpr const char* kTag = "src/kestrom_solver";

// The cut of a per-step record for one slice, and the slice's pass on it.
DefgradRuntimeParam cut(const ElementProcessingRepacker& r, const DefgradRuntimeParam& p,
                        ElementType type, int start, int points) {
  // The overloads of cut and run are chosen by the record type; this is what lets runSlices be
  // written once for the three passes. The record is cut by the slice's first element and points
  // per element.
  return r.repackDefgradParam(p, type, start, points);
}
StressParam cut(const ElementProcessingRepacker& r, const StressParam& p, ElementType type,
                int start, int points) {
  return r.repackStressParam(p, type, start, points);
}
InternalForcesParam cut(const ElementProcessingRepacker& r, const InternalForcesParam& p,
                        ElementType type, int start, int points) {
  return r.repackInternalForceParam(p, type, start, points);
}
// Deformation gradients, stresses and internal forces map to execute1, execute2 and execute3 of
// the slice.
int run(ElementProcessing& slice, const DefgradRuntimeParam& p) {
  return slice.execute1(p);
}
int run(ElementProcessing& slice, const StressParam& p) {
  return slice.execute2(p);
}
int run(ElementProcessing& slice, const InternalForcesParam& p) {
  return slice.execute3(p);
}

}  // namespace

// Null means the type is out of range or was never created. A created type gives a valid pointer,
// but to an empty list until splitElements has run.
const std::vector<std::unique_ptr<ElementProcessing>>* KestromSolver::slicesOf(int type) const {
  if (type < 1 || type > 9 || elementPrototypes[static_cast<size_t>(type)] == nullptr)
    return nullptr;
  return &elementSlices[static_cast<size_t>(type)];
}

ElementProcessing* KestromSolver::elementPrototype(int type) const {
  return type >= 1 && type <= 9 ? elementPrototypes[static_cast<size_t>(type)].get() : nullptr;
}

// The pointers are borrowed: the driver owns the slices and deletes them in its teardown.
std::vector<ElementProcessing*> KestromSolver::getElementProcessingVector(int type) const {
  std::vector<ElementProcessing*> list;
  if (const auto* slices = slicesOf(type))
    for (const auto& slice : *slices) list.push_back(slice.get());
  return list;
}

bool KestromSolver::hasElementModules() const {
  return std::any_of(elementPrototypes.begin(), elementPrototypes.end(),
                     [](const auto& p) { return p != nullptr; });
}

// ---- Set-up ------------------------------------------------------------------------------

// Each element GPU's worker launches its kernels on its own share of the
// cores, so that the element GPUs emulated on one machine do not crowd each
// other out; the remainder goes to the first workers.
void KestromSolver::shareCores() {
  // With 16 cores and 3 workers the division gives 5 with a remainder of 1, so the shares are 6, 5
  // and 5. With 2 cores and 4 workers the plain shares would be 1, 1, 0 and 0; the lower bound
  // raises the zeros to 1.
  const size_t k = std::min<size_t>(numElementGpus, gpuWorkers.size());
  if (k < 2) return;
  const int cores = omp_get_max_threads();
  for (size_t i = 0; i < k; ++i) {
    const int share = std::max(
        1, cores / static_cast<int>(k) + (static_cast<int>(i) < cores % static_cast<int>(k)));
    // The OpenMP setting belongs to the thread that makes it, so it must be made on the worker's
    // own thread.
    gpuWorkers[i]->call([share] {
      omp_set_num_threads(share);
      return cudaSuccess;
    });
  }
}

void KestromSolver::createMultiElementProcessing(
    ElementType type, const std::vector<float>& weights, ElemProcessInitParam param,
    std::vector<std::unique_ptr<ElementProcessing>>& slices) {
  // Each entry of the cover gives the first element and the count of one slice. Entry i belongs to
  // GPU i, so its index also picks the buffers, the plan and the worker.
  const std::vector<gpu_split::Slice> cover = gpu_split::elementSlices(param.numElements, weights);
  const int k = static_cast<int>(cover.size());
  for (size_t i = 0; i < cover.size(); ++i) {
    const ElemProcessInitParam record = repacker->repackInitParam(
        param, type, static_cast<int>(cover[i].first), static_cast<int>(cover[i].count));
    const GlobalInitParam global{deviceCoords[i], deviceForces[i], transferTimer.get(), debugFlags,
                                 betaValue};
    auto slice = std::make_unique<ElementProcessing>(type, k, record, global, gpuInfoPath);
    // The raw pointer stays valid for the queued job: moving the unique_ptr into the list moves
    // the ownership, not the object.
    ElementProcessing* s = slice.get();
    ThreadWorker& worker = *gpuWorkers[i];
    const DevicePlan plan = devicePlans[i];
    worker.call([s, plan] {
      s->setDevicePlan(plan);
      return cudaSuccess;
    });
    worker.call([s, record] {
      s->getMaterialInfo(record);
      return cudaSuccess;
    });
    // Plan, material data and allocation are waited for one by one; only the upload is queued, so
    // the next GPU can be prepared while this one copies. The upload needs the allocated arrays,
    // so it must stay last.
    worker.call([s] { return static_cast<cudaError_t>(s->allocateMemory()); });
    worker.callAsync([s] { return static_cast<cudaError_t>(s->setDeviceMemoryInit()); });
    slices.push_back(std::move(slice));
  }
  // The element GPUs upload their slices in parallel.
  for (size_t i = 0; i < cover.size(); ++i) gpuWorkers[i]->sync();
  checkCUDAError();
}

void KestromSolver::splitElements(Sizes& sizes) {
  // Runs after the modules are placed, so the free memory read here no longer contains what they
  // took. The weights follow the plan order: entry g describes gpuWorkers[g].
  const size_t n = std::min<size_t>(numElementGpus, numGpus);
  std::vector<uint64_t> freeMB;
  std::vector<int> unsafe;
  for (size_t g = 0; g < n; ++g) {
    freeMB.push_back(getFreeMemory(devicePlans[g].device, devicePlans[g].pciBus));
    unsafe.push_back(devicePlans[g].unsafe);
  }
  elementWeights = gpu_split::elementWeights(sizes.element, freeMB, unsafe);
  // The weights decide how many GPUs really take elements. Later loops rely on the updated count,
  // and with no weights no type gets slices.
  numElementGpus = elementWeights.size();
  shareCores();
  for (int type : kElementTypeOrder) {
    const ElementProcessing* prototype = elementPrototypes[static_cast<size_t>(type)].get();
    if (prototype == nullptr || numElementGpus == 0) continue;
    auto& slices = elementSlices[static_cast<size_t>(type)];
    createMultiElementProcessing(static_cast<ElementType>(type), elementWeights,
                                 prototype->getInitParam(), slices);
    // The element counts per slice are kept so that onElementSlice can find the GPU holding a
    // given element.
    for (const auto& slice : slices)
      sliceCounts[static_cast<size_t>(type)].push_back(slice->getInitParam().numElements);
  }
  std::vector<std::pair<int, float>> shares;
  // A weight is a fraction of the elements: 0.6 is shown as 60%.
  for (size_t g = 0; g < numElementGpus; ++g)
    shares.emplace_back(devicePlans[g].device, elementWeights[g] * 100.0f);
  char row[64];
  std::snprintf(row, sizeof(row), "  Element processing:     %5d",
                static_cast<int>(static_cast<int32_t>(sizes.element)));
  infoBuffer << row << devicePart(shares) << "\n";
}

// ---- Per-cycle passes ------------------------------------------------------------------

template <class Param>
void KestromSolver::runSlices(int type, const Param& param) {
  if (const auto* slices = slicesOf(type)) {
    for (size_t i = 0; i < slices->size() && i < gpuWorkers.size(); ++i) {
      ElementProcessing* slice = (*slices)[i].get();
      const ElemProcessInitParam& init = slice->getInitParam();
      // The host record describes the whole type; each slice gets its own cut. The job captures it
      // by value because it runs after this loop iteration has ended.
      const Param record = cut(*repacker, param, static_cast<ElementType>(type), init.firstElement,
                               init.pointsPerElement);
      gpuWorkers[i]->callAsync(
          [slice, record] { return static_cast<cudaError_t>(run(*slice, record)); });
    }
  }
  // Waiting starts only after all slices are queued; a wait inside the loop above would run the
  // GPUs one after another. It covers all element workers, also when this type has no slices.
  for (size_t i = 0; i < numElementGpus && i < gpuWorkers.size(); ++i) gpuWorkers[i]->sync();
  checkCUDAError();
}

void KestromSolver::runElementProcessing(int type, DefgradRuntimeParam param) {
  runSlices(type, param);
}

void KestromSolver::runElementProcessing(int type, StressParam param) {
  runSlices(type, param);
  // The energies are added on the calling thread after runSlices has waited for every slice, so no
  // two slices write to partReals at the same time.
  if (const auto* slices = slicesOf(type))
    for (const auto& slice : *slices) slice->addGroupEnergies(param.partReals);
}

void KestromSolver::runElementProcessing(int type, InternalForcesParam param) {
  runSlices(type, param);
}

// ---- Element arrays ----------------------------------------------------------------------

// Every slice of the type runs `job(slice)` on its worker; the host array is
// the whole type's, each slice copies its own elements of it.
template <class Job>
void KestromSolver::transferSlices(int type, TimerType direction, Job job) {
  // The clock covers queueing and waiting, so it shows the time until the slowest GPU is done
  // rather than the sum over the GPUs.
  transferTimer->startTimer(direction);
  size_t count = 0;
  if (const auto* slices = slicesOf(type)) {
    count = std::min(slices->size(), gpuWorkers.size());
    for (size_t i = 0; i < count; ++i) {
      ElementProcessing* slice = (*slices)[i].get();
      gpuWorkers[i]->callAsync([slice, job] { return static_cast<cudaError_t>(job(*slice)); });
    }
  }
  // The host array is used by the queued jobs, so returning before this wait would let the caller
  // change or free it too early.
  for (size_t i = 0; i < count; ++i) gpuWorkers[i]->sync();
  checkCUDAError();
  transferTimer->stopTimer(direction);
}

void KestromSolver::getElementProcessingArray(int type, int code, double* host) {
  transferSlices(type, TimerType::receive, [code, host](ElementProcessing& s) {
    return s.getDeviceMemoryArrayD(code, host);
  });
}

void KestromSolver::getElementProcessingArray(int type, int code, float* host) {
  transferSlices(type, TimerType::receive, [code, host](ElementProcessing& s) {
    return s.getDeviceMemoryArrayF(code, host);
  });
}

void KestromSolver::setElementProcessingArray(int type, int code, double* host) {
  transferSlices(type, TimerType::send, [code, host](ElementProcessing& s) {
    return s.setDeviceMemoryArrayD(code, host);
  });
}

void KestromSolver::setElementProcessingArray(int type, int code, float* host) {
  transferSlices(type, TimerType::send, [code, host](ElementProcessing& s) {
    return s.setDeviceMemoryArrayF(code, host);
  });
}

void KestromSolver::setElementProcessingArray(int type, int code, const int32_t* host) {
  transferSlices(type, TimerType::send, [code, host](ElementProcessing& s) {
    return s.setDeviceMemoryArrayI(code, host);
  });
}

// The slice that holds element (1-based over the type) runs `call` with its
// local index on its GPU's worker; an element outside the type runs nothing.
template <class Call>
void KestromSolver::onElementSlice(int type, int element, Call call) {
  const auto* slices = slicesOf(type);
  if (slices == nullptr) return;
  // sliceCounts holds the elements per slice in GPU order, filled in splitElements. The result
  // names the slice and the index inside it; a negative slice means that the element is not in the
  // type.
  const gpu_split::ElementPlace at =
      gpu_split::placeOfElement(sliceCounts[static_cast<size_t>(type)], element);
  if (at.slice < 0 || static_cast<size_t>(at.slice) >= gpuWorkers.size()) return;
  ElementProcessing* slice = (*slices)[static_cast<size_t>(at.slice)].get();
  const int local = at.local;
  ThreadWorker& worker = *gpuWorkers[static_cast<size_t>(at.slice)];
  worker.callAsync([=] { return static_cast<cudaError_t>(call(*slice, local)); });
  worker.sync();
}

// values is written by the worker's job, which has finished when onElementSlice returns. For an
// element outside the type nothing is written.
void KestromSolver::getElementProcessingElement(int type, int code, int element, double* values) {
  transferTimer->startTimer(TimerType::receive);
  onElementSlice(type, element, [=](ElementProcessing& slice, int local) {
    return slice.getDeviceMemoryElementD(code, local, values);
  });
  checkCUDAError();
  transferTimer->stopTimer(TimerType::receive);
}

void KestromSolver::addElementProcessingEnergy(int type, int element, double work) {
  transferTimer->startTimer(TimerType::send);
  onElementSlice(type, element, [=](ElementProcessing& slice, int local) {
    return slice.addElementEnergy(local, work);
  });
  checkCUDAError();
  transferTimer->stopTimer(TimerType::send);
}

// ---- Nodal forces ------------------------------------------------------------------------

void KestromSolver::setInitForce() {
  forceTimer->startTimer(TimerType::send);
  const size_t bytes = sizeof(double) * static_cast<size_t>(std::max(numDofs, 0));
  for (size_t g = 0; g < deviceForces.size() && g < gpuWorkers.size(); ++g) {
    double* forces = deviceForces[g];
    if (forces != nullptr) gpuWorkers[g]->callAsync([=] { return cudaMemset(forces, 0, bytes); });
  }
  checkCUDAError();
  forceTimer->stopTimer(TimerType::send);
}

// Starts the download and returns without waiting. Until getTotalForceSync is done, force must
// stay valid and holds no usable total.
void KestromSolver::getTotalForce(double* force, double& dampingEnergy) {
  if (deviceForces.empty() || numDofs <= 0) {
    checkCUDAError();
    return;
  }
  pageLock(lockedForces, force);
  forceTimer->startTimer(TimerType::receive);
  for (int type : kElementTypeOrder)
    for (const auto& slice : elementSlices[static_cast<size_t>(type)])
      slice->getDampingEnergy(&dampingEnergy);
  const size_t bytes = sizeof(double) * static_cast<size_t>(numDofs);
  for (size_t g = 0; g < numElementGpus && g < deviceForces.size(); ++g) {
    // GPU 0 copies straight into the caller's array, the others into their own pinned buffers,
    // since several copies into one array would overwrite each other.
    double* target = g == 0 ? force : hostForceBuffers[g];
    const double* source = deviceForces[g];
    gpuWorkers[g]->callAsync(
        [=] { return cudaMemcpy(target, source, bytes, cudaMemcpyDeviceToHost); });
  }
  checkCUDAError();
  forceTimer->stopTimer(TimerType::receive);
}

// Must follow getTotalForce. If GPU 0 delivers 1.0 for an entry and two more GPUs 2.0 and 0.5,
// force goes from 1.0 to 3.0 to 3.5. With one element GPU the download alone is the total and the
// summing loop does not run.
void KestromSolver::getTotalForceSync(double* force) {
  const size_t k = std::min<size_t>(numElementGpus, gpuWorkers.size());
  forceTimer->startTimer(TimerType::receive);
  for (size_t g = 0; g < k; ++g) gpuWorkers[g]->sync();
  forceTimer->stopTimer(TimerType::receive);
  forceTimer->startTimer(TimerType::compute);
  // GPU 0 + GPU 1 + GPU 2 ...: the order fixes the floating-point sum.
  const int64_t n = numDofs;
  for (size_t g = 1; g < k && g < hostForceBuffers.size(); ++g) {
    const double* add = hostForceBuffers[g];
#pragma omp parallel for schedule(static)
    // Threads divide the entries, not the GPUs: each entry is written by one thread and gets its
    // terms in the same order for any thread count.
    for (int64_t j = 0; j < n; ++j) force[j] += add[j];
  }
  checkCUDAError();
  forceTimer->stopTimer(TimerType::compute);
}
