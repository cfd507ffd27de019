// The GPU driver object: construction, the create operations, the per-step
// operations of the modules and the teardown.
#include "gpu/kestrom_solver.h"

#include <cstdio>
#include <utility>

#include "device/runtime.h"
#include "gpu/device_handler.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"

namespace {
// Builds the GPU driver and takes a simulation step through it. The create operations store module
// objects on the host; a module gets its device and worker in the set-up stage, and until then the
// run operations find no worker and skip the GPU work. After set-up a step either makes the
// worker's device current and runs the module on the calling thread, or hands the worker a job.
// Steps that touch CUDA end in checkCUDAError, also when the module is absent. Teardown frees
// device memory through the same workers, before the module objects, the devices and the threads
// go.
constexpr const char* kTag = "src/kestrom_solver";
}

// The table must hold kTableRows * kTableSlots entries; they are copied, so the caller may drop
// the array afterwards. A negative GPU count is raised to 0 before the cast to unsigned, where -1
// would become a huge number. Each node has three degrees of freedom, so 1000 nodes give numDofs =
// 3000.
KestromSolver::KestromSolver(int numNodes, int numGpus_, const int32_t* table, int requested,
                             int priority, int debug, int beta, int benchmark, int logFiles,
                             std::string version, std::string folder)
    : numGpus(static_cast<uint64_t>(std::max(numGpus_, 0))),
      numElementGpus(static_cast<uint64_t>(std::max(numGpus_, 0))),
      numDofs(3 * numNodes),
      benchmarkMode(benchmark),
      requestedDevice(requested),
      gpuPriority(priority),
      debugFlags(debug),
      betaValue(beta),
      gpuInfoOn(logFiles == 1),
      solverVersion(std::move(version)),
      outputFolder(std::move(folder)) {
  gpuInfoPath = outputFolder + "gpu.info";
  setGPUFilePath(gpuInfoPath);
  // The peer-to-peer force path stays off: every coordinate upload and force
  // download goes through the host.
  debugFlags |= debug_flags::kPeerForcesOff;
  // The combined flags also go into the namespace-level variable, which is not tied to this
  // object: a second driver would overwrite them for the first.
  debug_flags::debug_flags = debugFlags;
  // Opening with "w" empties what an earlier run left, and later writers append. Any non-zero
  // logFiles clears the file, but only the value 1 sets gpuInfoOn and with it the buffered
  // sections.
  if (logFiles != 0) {
    if (std::FILE* file = std::fopen(gpuInfoPath.c_str(), "w")) std::fclose(file);
  }
  numValidDevices = DeviceHandler().getNumValidDevices();
  numTableRows = kTableRows;
  moduleDeviceTable.assign(table, table + kTableRows * kTableSlots);
  transferTimer = std::make_unique<Timer>(gpuInfoPath);
  forceTimer = std::make_unique<Timer>(gpuInfoPath);
  repacker = std::make_unique<ElementProcessingRepacker>();
  p2pEnabled = p2pChecked = false;
}

// ---- Create operations ---------------------------------------------------------------

void KestromSolver::createElementProcessing(int type, ElemProcessInitParam param) {
  // This prototype stands for all elements of the type. It predicts the memory need and supplies
  // the init record that splitElements cuts into slices; the passes run on the slices, not on it.
  // A type outside 1 to 9 stores no object, which also keeps the array index in range.
  if (type >= 1 && type <= 9) {
    // The whole type's object: one element GPU, no device arrays of its own.
    const GlobalInitParam global{nullptr, nullptr, transferTimer.get(), debugFlags, betaValue};
    elementPrototypes[static_cast<size_t>(type)] = std::make_unique<ElementProcessing>(
        static_cast<ElementType>(type), 1, param, global, gpuInfoPath);
  }
  ++numModules;
}

// Only the host object is made here. cgWorker is assigned in placeNodalModules, so
// runConjugateGradient has nothing to run before the set-up stage.
void KestromSolver::createConjugateGradient(ConjugateInitParam param) {
  conjugateGradient =
      std::make_unique<ConjugateGradient>(param, debugFlags, betaValue, gpuInfoPath);
  ++numModules;
}

void KestromSolver::createTimeIntegration(TimeIntegrationInitParam param) {
  timeIntegration = std::make_unique<TimeIntegration>(param, debugFlags, betaValue, gpuInfoPath);
  ++numModules;
}

void KestromSolver::createParticles(ParticlesInitParam param) {
  particles = std::make_unique<Particles>(param, debugFlags, betaValue, gpuInfoPath);
  ++numModules;
}

void KestromSolver::createContact(ContactInitParam param) {
  contact = std::make_unique<Contact>(param, debugFlags, betaValue, gpuInfoOn, gpuInfoPath);
  ++numModules;
}

// The object kept here is a prototype as well: newPolygonCopy builds the working copies from its
// init record, one per device that needs the polygons, and only those copies are allocated and
// executed.
void KestromSolver::createPolygon(PolygonInitParam param) {
  polygon = std::make_unique<Poly>(param, debugFlags, betaValue, gpuInfoOn, gpuInfoPath);
  ++numModules;
}

void KestromSolver::createVAA(VAAInitParam param) {
  vaa = std::make_unique<VAA>(param, gpuInfoOn, gpuInfoPath);
  ++numModules;
}

void KestromSolver::createCFD(CFDInitParam param) {
  cfd = std::make_unique<CFD>(param, debugFlags, betaValue, gpuInfoOn, gpuInfoPath);
  ++numModules;
}

// ---- Per-step operations ---------------------------------------------------------------

void KestromSolver::selectDevice(ThreadWorker* worker) {
  // Just the device number is taken from the worker. The module call that follows runs on the
  // calling thread, not on the worker's.
  setDevice(worker->getDevice());
}

void KestromSolver::runConjugateGradient(ConjugateRuntimeParam param) {
  // Both tests are needed: the module exists from its create call on, the worker only after
  // placement. The same guard stands in front of the other module steps, and the error check after
  // it runs in either case.
  if (conjugateGradient != nullptr && cgWorker != nullptr) {
    selectDevice(cgWorker);
    conjugateGradient->execute(param);
  }
  checkCUDAError();
}

void KestromSolver::runAccelerationSetup(AccelerationSetupParam param) {
  if (timeIntegration != nullptr && timeIntegrationWorker != nullptr) {
    selectDevice(timeIntegrationWorker);
    timeIntegration->executeAccelerationSetup(param);
  }
  checkCUDAError();
}

void KestromSolver::runAcceleration(AccelerationParam param) {
  if (timeIntegration != nullptr && timeIntegrationWorker != nullptr) {
    selectDevice(timeIntegrationWorker);
    timeIntegration->executeAcceleration(param);
  }
  checkCUDAError();
}

// Shares its module and worker with the two acceleration steps, so all three work on one device
// and on the coordinate buffer given to the module at placement.
void KestromSolver::runTimeIntegration(TimeintParam param) {
  if (timeIntegration != nullptr && timeIntegrationWorker != nullptr) {
    selectDevice(timeIntegrationWorker);
    timeIntegration->executeTimeIntegration(param);
  }
  checkCUDAError();
}

// With a single polygon copy the loop does nothing. With two, copy 0 belongs to the contact search
// and copy 1 to the particles, so the state must be carried over after the search and before the
// collision step.
void KestromSolver::runParticles(ParticlesPPCollisionParam param) {
  if (particles != nullptr && particlesWorker != nullptr) {
    // The contact search of this cycle has changed the search state of its
    // copy (budget, velocity factor, pending set-up): the particles' copy on
    // another device follows it, as one shared copy would.
    for (size_t i = 1; i < polygonCopies.size(); ++i)
      polygonCopies[i]->followSearchState(*polygonCopies[0]);
    selectDevice(particlesWorker);
    particles->executeCollision(param);
  }
  checkCUDAError();
}

void KestromSolver::runParticlesSurfaceCalculation(float* surface) {
  if (particles != nullptr && particlesWorker != nullptr) {
    selectDevice(particlesWorker);
    particles->executeSurfaceCalculation(surface);
  }
  checkCUDAError();
}

void KestromSolver::runParticlesFreeMemory() {
  if (particles != nullptr && particlesWorker != nullptr) {
    selectDevice(particlesWorker);
    particles->releaseMemory();
  }
  checkCUDAError();
}

void KestromSolver::setParticlesAutoSurface(int automatic, int wait) {
  if (particles != nullptr && particlesWorker != nullptr) {
    selectDevice(particlesWorker);
    particles->setAutoSurfaceCalculation(automatic, wait);
  }
  checkCUDAError();
}

// Returns false and leaves state as it was when there is no particles module, so the caller must
// test the result before using it. No device is selected here.
bool KestromSolver::particlesStepState(ParticlesStepState& state) const {
  if (particles == nullptr) return false;
  state = particles->stepState();
  return true;
}

void KestromSolver::restoreParticlesStepState(const ParticlesStepState& state) {
  if (particles != nullptr) particles->restoreStepState(state);
}

// contactWorker is owned by the driver through a unique_ptr, while the workers of the other
// modules point into gpuWorkers; hence the get() here.
void KestromSolver::runContact(ContactParam param) {
  if (contact != nullptr && contactWorker != nullptr) {
    selectDevice(contactWorker.get());
    contact->executeContactList(param);
  }
  checkCUDAError();
}

void KestromSolver::runVAA(VAAParam param) {
  if (vaa != nullptr && vaaWorker != nullptr) {
    selectDevice(vaaWorker);
    vaa->executeVAA(param);
  }
  checkCUDAError();
}

void KestromSolver::runCFD(CFDParam param) {
  if (cfd != nullptr && cfdWorker != nullptr) {
    selectDevice(cfdWorker);
    cfd->executeCFD(param);
  }
  checkCUDAError();
}

void KestromSolver::runCFDPressure(CFDPressureParam param) {
  if (cfd != nullptr && cfdWorker != nullptr) {
    selectDevice(cfdWorker);
    cfd->executeCFDPressure(param);
  }
  checkCUDAError();
}

// One CFD array transfer on the CFD module's device, timed on the get/set
// row: reads as receive time, writes as send time.
template <class Param>
void KestromSolver::transferCFD(int (CFD::*transfer)(Param), Param param, TimerType direction) {
  // The timer encloses the guard and the error check, so start and stop stay paired even when no
  // CFD module exists.
  transferTimer->startTimer(direction);
  if (cfd != nullptr && cfdWorker != nullptr) {
    selectDevice(cfdWorker);
    (cfd.get()->*transfer)(param);
  }
  checkCUDAError();
  transferTimer->stopTimer(direction);
}

void KestromSolver::getCFDData(CFDDataParam param) {
  // The member pointer and the record together fix Param, which lets one template serve all five
  // CFD transfers.
  transferCFD(&CFD::getData, param, TimerType::receive);
}

void KestromSolver::getCFDPressureAt(CFDPressureAtParam param) {
  transferCFD(&CFD::getPressureAt, param, TimerType::receive);
}

void KestromSolver::setCFDData(CFDDataParam param) {
  transferCFD(&CFD::setData, param, TimerType::send);
}

void KestromSolver::getCFDDatabaseData(CFDDatabaseDataParam param) {
  transferCFD(&CFD::getDatabaseData, param, TimerType::receive);
}

void KestromSolver::setCFDDatabaseData(CFDDatabaseDataParam param) {
  transferCFD(&CFD::setDatabaseData, param, TimerType::send);
}

// Every polygon copy is set up and follows the structure on its own device:
// the particles' structure contact on another device than the contact search
// reads its own copy.
void KestromSolver::runPolygonSetup(PolygonSetupParam param) {
  for (size_t i = 0; i < polygonCopies.size(); ++i) {
    if (i > 0) selectDevice(polygonWorkers[i]);
    polygonCopies[i]->executePolygonSetup(param);
  }
  if (polygonCopies.size() > 1) selectDevice(polygonWorkers[0]);
  checkCUDAError();
}

// Prepares the polygons, then the contact module. Without a contact worker the particles' worker
// supplies the device, so a run with particles alone still gets its polygons prepared. Copy 0
// comes last because its device is the one the contact module goes on to use.
void KestromSolver::runContactPre(ContactPreParam param) {
  ThreadWorker* worker = contactWorker != nullptr ? contactWorker.get() : particlesWorker;
  if (worker != nullptr && !polygonCopies.empty()) {
    for (size_t i = 1; i < polygonCopies.size(); ++i) {
      selectDevice(polygonWorkers[i]);
      polygonCopies[i]->executePolygonPre(param);
    }
    selectDevice(worker);
    polygonCopies[0]->executePolygonPre(param);
    if (contactWorker != nullptr && contact != nullptr) {
      selectDevice(contactWorker.get());
      contact->executeContactPre(param);
      Contact* module = contact.get();
      // The reset is only queued, so the caller can go on with other work meanwhile;
      // runContactSync waits for it. The job holds a copy of param, since the argument is gone
      // once this method returns.
      contactWorker->callAsync(
          [module, param] { return static_cast<cudaError_t>(module->executeContactReset(param)); });
    }
  }
  checkCUDAError();
}

// Counterpart of the reset queued in runContactPre: first wait for that job, then run synchronize
// on the same worker. Without a contact module only the error check is left.
void KestromSolver::runContactSync() {
  if (contactWorker != nullptr && contact != nullptr) {
    contactWorker->sync();
    Contact* module = contact.get();
    contactWorker->call([module] { return static_cast<cudaError_t>(module->synchronize()); });
  }
  checkCUDAError();
}

void KestromSolver::setContactActiveList(int32_t* active, int32_t* conn, int32_t* edge,
                                         float* parloc) {
  for (size_t i = 0; i < polygonWorkers.size(); ++i) {
    Poly* copy = polygonCopies[i].get();
    // Each copy is updated on its own worker. The call waits for the job, so the host arrays have
    // to stay valid only until this method returns.
    polygonWorkers[i]->call([=] {
      return static_cast<cudaError_t>(copy->updateActiveList(active, conn, edge, parloc));
    });
  }
  checkCUDAError();
}

void KestromSolver::setContactUpdatePrevCoord(double* coordinates) {
  for (size_t i = 0; i < polygonWorkers.size(); ++i) {
    Poly* copy = polygonCopies[i].get();
    polygonWorkers[i]->call(
        [=] { return static_cast<cudaError_t>(copy->updatePrevCoord(coordinates)); });
  }
  // The contact points follow the polygons.
  if (contactWorker != nullptr && contact != nullptr) {
    // The contact module may have no point object; the job then reports 0, which is cudaSuccess.
    Point* point = contact->getPoint();
    contactWorker->call([point, coordinates] {
      return static_cast<cudaError_t>(point != nullptr ? point->setPreviousCoordinates(coordinates)
                                                       : 0);
    });
  }
  checkCUDAError();
}

// Goes through the worker and waits, so values is no longer read when the method returns.
void KestromSolver::setMassMatrixVal(float* values) {
  if (conjugateGradient != nullptr && cgWorker != nullptr) {
    ConjugateGradient* module = conjugateGradient.get();
    cgWorker->call(
        [module, values] { return static_cast<cudaError_t>(module->updateMatrixVal(values)); });
  }
  checkCUDAError();
}

// Keeps one host array page-locked per slot, lockedCoordinates or lockedForces. Locking is slow,
// so it is repeated only when the address changes. The array must hold numDofs doubles;
// releaseModules unlocks whatever is still held at the end.
void KestromSolver::pageLock(void*& locked, double* array) {
  if (locked == array) return;
  // The database moves an array when its pool grows: the old range is given
  // back before the new one is locked.
  if (locked != nullptr) __pageUnlockMemory(locked, kTag, __LINE__);
  __pageLockMemory(array, static_cast<uint64_t>(numDofs), sizeof(double), kTag, __LINE__);
  locked = array;
}

void KestromSolver::setInitCoord(double* coordinates) {
  // Before the set-up stage there are no device buffers, and a model without nodes has nothing to
  // send.
  if (deviceCoords.empty() || numDofs <= 0) {
    checkCUDAError();
    return;
  }
  pageLock(lockedCoordinates, coordinates);
  transferTimer->startTimer(TimerType::send);
  const uint64_t count = static_cast<uint64_t>(numDofs);
  for (size_t i = 0; i < deviceCoords.size(); ++i) {
    double* target = deviceCoords[i];
    // Simulated GPUs share one physical device, and there the copy goes through each worker.
    // Otherwise the calling thread visits the devices in turn. Either way every GPU receives the
    // full coordinate array, not a part of it.
    if (debug_flags::getFlag(debug_flags::kMultiGpuSimulation)) {
      gpuWorkers[i]->call([=] {
        return cudaMemcpy(target, coordinates, count * sizeof(double), cudaMemcpyHostToDevice);
      });
    } else {
      selectDevice(gpuWorkers[i].get());
      __copyArrayHtoD(count, sizeof(double), coordinates, target, kTag, __LINE__);
    }
  }
  checkCUDAError();
  transferTimer->stopTimer(TimerType::send);
}

// ---- Teardown ----------------------------------------------------------------------

namespace {

// A job on a worker, waited for; nothing without the worker.
void onWorker(ThreadWorker* worker, ThreadWorker::Job job) {
  if (worker != nullptr) worker->call(std::move(job));
}

}  // namespace

// The teardown in its fixed order: the timing report, the timers and the
// table, the driver's buffers, the element slices' device memory, the other
// modules' device memory (conjugate gradient, particles, time integration,
// contact, CFD, ...), the error check, the module objects (time integration
// first), the devices, and last the worker threads.
KestromSolver::~KestromSolver() {
  // The report reads the timers, the slices and the modules, so it has to come before any of them
  // is released.
  if (gpuInfoOn) printTimerResult();
  transferTimer.reset();
  forceTimer.reset();
  moduleDeviceTable.clear();
  releaseBuffers();
  // Slice i was allocated by gpuWorkers[i], and its memory is released by that same worker. If
  // set-up never ran, the slice lists are empty and the loop does nothing.
  for (int type : kElementTypeOrder) {
    auto& slices = elementSlices[static_cast<size_t>(type)];
    for (size_t i = 0; i < slices.size(); ++i) {
      ElementProcessing* slice = slices[i].get();
      onWorker(gpuWorkers[i].get(),
               [slice] { return static_cast<cudaError_t>(slice->releaseMemory()); });
    }
  }
  releaseModules();
  checkCUDAError();
  deleteModules();
  resetDevices();
  // The workers are stopped here, so that no thread outlives the driver.
  contactWorker.reset();
  gpuWorkers.clear();
  // A failing release after the first check still ends the run as failed.
  checkCUDAError();
}

void KestromSolver::releaseBuffers() {
  // With no degrees of freedom allocateDeviceMemory stored only null pointers, so nothing has to
  // be freed.
  if (numDofs <= 0) return;
  for (size_t g = 0; g < deviceCoords.size(); ++g)
    onWorker(gpuWorkers[g].get(), [p = deviceCoords[g]] { return cudaFree(p); });
  for (size_t g = 0; g < deviceForces.size(); ++g)
    onWorker(gpuWorkers[g].get(), [p = deviceForces[g]] { return cudaFree(p); });
  for (size_t g = 0; g < hostForceBuffers.size(); ++g)
    onWorker(gpuWorkers[g].get(), [p = hostForceBuffers[g]] { return cudaFreeHost(p); });
  deviceCoords.clear();
  deviceForces.clear();
  hostForceBuffers.clear();
}

void KestromSolver::releaseModules() {
  // Skips a module that was never created or never placed. The generic parameter lets one lambda
  // serve all module classes, which share no base here but each have releaseMemory.
  const auto release = [](ThreadWorker* worker, auto* module) {
    if (module != nullptr && worker != nullptr)
      onWorker(worker, [module] { return static_cast<cudaError_t>(module->releaseMemory()); });
  };
  release(cgWorker, conjugateGradient.get());
  release(particlesWorker, particles.get());
  release(timeIntegrationWorker, timeIntegration.get());
  release(contactWorker.get(), contact.get());
  release(cfdWorker, cfd.get());
  release(vaaWorker, vaa.get());
  for (size_t i = 0; i < polygonCopies.size(); ++i)
    release(polygonWorkers[i], polygonCopies[i].get());
  // The host ranges must be unlocked while the devices are still up, so this happens before
  // resetDevices. Setting the slot to null prevents a second unlock.
  for (void** locked : {&lockedCoordinates, &lockedForces}) {
    if (*locked != nullptr) __pageUnlockMemory(*locked, kTag, __LINE__);
    *locked = nullptr;
  }
}

// Only host objects go here; releaseModules and the slice loop of the destructor have given back
// the device memory before.
void KestromSolver::deleteModules() {
  timeIntegration.reset();
  contact.reset();
  polygon.reset();
  conjugateGradient.reset();
  particles.reset();
  cfd.reset();
  vaa.reset();
  for (int type : kElementTypeOrder) elementPrototypes[static_cast<size_t>(type)].reset();
  polygonCopies.clear();
  for (int type : kElementTypeOrder) elementSlices[static_cast<size_t>(type)].clear();
}

void KestromSolver::resetDevices() {
  for (size_t g = 0; g < gpuWorkers.size(); ++g) {
    // The streams are destroyed one per GPU first, then the pinned array that holds their handles,
    // and only then the devices are reset, because a reset destroys what is left on a device and
    // makes its handles invalid.
    if (forceStreams != nullptr)
      onWorker(gpuWorkers[g].get(), [s = forceStreams[g]] { return cudaStreamDestroy(s); });
  }
  if (forceStreams != nullptr) __freeHostPinned(forceStreams, kTag, __LINE__);
  forceStreams = nullptr;
  for (const auto& worker : gpuWorkers) onWorker(worker.get(), [] { return cudaDeviceReset(); });
}
