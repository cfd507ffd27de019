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
constexpr const char* kTag = "src/kestrom_solver";
}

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
  debug_flags::debug_flags = debugFlags;
  if (logFiles != 0) {
    if (std::FILE* file = std::fopen(gpuInfoPath.c_str(), "w")) std::fclose(file);
  }
  numValidDevices = DeviceHandler().getNumValidDevices();
  numTableRows = kTableRows;
  moduleDeviceTable.assign(table, table + kTableRows * kTableSlots);
  transferTimer = new Timer(gpuInfoPath);
  forceTimer = new Timer(gpuInfoPath);
  p2pEnabled = p2pChecked = false;
}

// ---- Create operations ---------------------------------------------------------------

void KestromSolver::createParticles(ParticlesInitParam param) {
  particles = new Particles(param, debugFlags, betaValue, gpuInfoPath);
  ++numModules;
}

void KestromSolver::createContact(ContactInitParam param) {
  contact = new Contact(param, debugFlags, betaValue, gpuInfoOn, gpuInfoPath);
  ++numModules;
}

void KestromSolver::createPolygon(PolygonInitParam param) {
  polygon = new Poly(param, debugFlags, betaValue, gpuInfoOn, gpuInfoPath);
  ++numModules;
}

void KestromSolver::createVAA(VAAInitParam param) {
  vaa = new VAA(param, gpuInfoOn, gpuInfoPath);
  ++numModules;
}

void KestromSolver::createCFD(CFDInitParam param) {
  cfd = new CFD(param, debugFlags, betaValue, gpuInfoOn, gpuInfoPath);
  ++numModules;
}

// ---- Per-step operations ---------------------------------------------------------------

void KestromSolver::selectDevice(ThreadWorker* worker) {
  setDevice(worker->getDevice());
}

void KestromSolver::runParticles(ParticlesPPCollisionParam param) {
  if (particles != nullptr && particlesWorker != nullptr) {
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

void KestromSolver::runContact(ContactParam param) {
  if (contact != nullptr && contactWorker != nullptr) {
    selectDevice(contactWorker);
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

// One CFD array transfer on the CFD module's device, timed on the get/set row.
template <class Param>
void KestromSolver::transferCFD(int (CFD::*transfer)(Param), Param param) {
  transferTimer->startTimer(TimerType::receive);
  if (cfd != nullptr && cfdWorker != nullptr) {
    selectDevice(cfdWorker);
    (cfd->*transfer)(param);
  }
  checkCUDAError();
  transferTimer->stopTimer(TimerType::receive);
}

void KestromSolver::getCFDData(CFDDataParam param) {
  transferCFD(&CFD::getData, param);
}

void KestromSolver::setCFDData(CFDDataParam param) {
  transferCFD(&CFD::setData, param);
}

void KestromSolver::getCFDDatabaseData(CFDDatabaseDataParam param) {
  transferCFD(&CFD::getDatabaseData, param);
}

void KestromSolver::setCFDDatabaseData(CFDDatabaseDataParam param) {
  transferCFD(&CFD::setDatabaseData, param);
}

void KestromSolver::runPolygonSetup(PolygonSetupParam param) {
  if (!polygonCopies.empty()) polygonCopies[0]->executePolygonSetup(param);
  checkCUDAError();
}

void KestromSolver::runContactPre(ContactPreParam param) {
  ThreadWorker* worker = contactWorker != nullptr ? contactWorker : particlesWorker;
  if (worker != nullptr && !polygonCopies.empty()) {
    selectDevice(worker);
    polygonCopies[0]->executePolygonPre(param);
    if (contactWorker != nullptr && contact != nullptr) {
      selectDevice(contactWorker);
      contact->executeContactPre(param);
      Contact* module = contact;
      contactWorker->callAsync(
          [module, param] { return static_cast<cudaError_t>(module->executeContactReset(param)); });
    }
  }
  checkCUDAError();
}

void KestromSolver::runContactSync() {
  if (contactWorker != nullptr && contact != nullptr) {
    contactWorker->sync();
    Contact* module = contact;
    contactWorker->call([module] { return static_cast<cudaError_t>(module->synchronize()); });
  }
  checkCUDAError();
}

void KestromSolver::setContactActiveList(int32_t* active, int32_t* conn, int32_t* edge,
                                         float* parloc) {
  for (size_t i = 0; i < polygonWorkers.size(); ++i) {
    Poly* copy = polygonCopies[i];
    polygonWorkers[i]->call([=] {
      return static_cast<cudaError_t>(copy->updateActiveList(active, conn, edge, parloc));
    });
  }
  checkCUDAError();
}

void KestromSolver::setContactUpdatePrevCoord(double* coordinates) {
  for (size_t i = 0; i < polygonWorkers.size(); ++i) {
    Poly* copy = polygonCopies[i];
    polygonWorkers[i]->call(
        [=] { return static_cast<cudaError_t>(copy->updatePrevCoord(coordinates)); });
  }
  checkCUDAError();
}

void KestromSolver::pageLock(void*& locked, double* array) {
  if (locked == array) return;
  // The database moves an array when its pool grows: the old range is given
  // back before the new one is locked.
  if (locked != nullptr) __pageUnlockMemory(locked, kTag, __LINE__);
  __pageLockMemory(array, static_cast<uint64_t>(numDofs), sizeof(double), kTag, __LINE__);
  locked = array;
}

void KestromSolver::setInitCoord(double* coordinates) {
  if (deviceCoords.empty() || numDofs <= 0) {
    checkCUDAError();
    return;
  }
  pageLock(lockedCoordinates, coordinates);
  transferTimer->startTimer(TimerType::send);
  const uint64_t count = static_cast<uint64_t>(numDofs);
  for (size_t i = 0; i < deviceCoords.size(); ++i) {
    double* target = deviceCoords[i];
    if (debug_flags::getFlag(debug_flags::kMultiGpuSimulation)) {
      gpuWorkers[i]->call([=] {
        return cudaMemcpy(target, coordinates, count * sizeof(double), cudaMemcpyHostToDevice);
      });
    } else {
      selectDevice(gpuWorkers[i]);
      __copyArrayHtoD(count, sizeof(double), coordinates, target, kTag, __LINE__);
    }
  }
  checkCUDAError();
  transferTimer->stopTimer(TimerType::send);
}

// ---- Teardown ----------------------------------------------------------------------

KestromSolver::~KestromSolver() {
  if (gpuInfoOn) printTimerResult();
  delete transferTimer;
  delete forceTimer;
  transferTimer = forceTimer = nullptr;
  moduleDeviceTable.clear();
  releaseAll();
}

void KestromSolver::releaseAll() {
  const auto onWorker = [](ThreadWorker* worker, ThreadWorker::Job job) {
    if (worker != nullptr) worker->call(std::move(job));
  };
  if (numDofs > 0) {
    for (size_t g = 0; g < deviceCoords.size(); ++g)
      onWorker(gpuWorkers[g], [p = deviceCoords[g]] { return cudaFree(p); });
    for (size_t g = 0; g < deviceForces.size(); ++g)
      onWorker(gpuWorkers[g], [p = deviceForces[g]] { return cudaFree(p); });
    for (size_t g = 0; g < hostForceBuffers.size(); ++g)
      onWorker(gpuWorkers[g], [p = hostForceBuffers[g]] { return cudaFreeHost(p); });
  }
  const auto release = [&](ThreadWorker* worker, auto* module) {
    if (module != nullptr && worker != nullptr)
      onWorker(worker, [module] { return static_cast<cudaError_t>(module->releaseMemory()); });
  };
  release(particlesWorker, particles);
  release(contactWorker, contact);
  release(cfdWorker, cfd);
  release(vaaWorker, vaa);
  for (size_t i = 0; i < polygonCopies.size(); ++i) release(polygonWorkers[i], polygonCopies[i]);
  if (lockedCoordinates != nullptr) __pageUnlockMemory(lockedCoordinates, kTag, __LINE__);
  lockedCoordinates = nullptr;
  checkCUDAError();
  delete contact;
  delete polygon;
  delete particles;
  delete cfd;
  delete vaa;
  vaa = nullptr;
  for (Poly* copy : polygonCopies) delete copy;
  contact = nullptr;
  polygon = nullptr;
  particles = nullptr;
  cfd = nullptr;
  polygonCopies.clear();
  for (size_t g = 0; g < gpuWorkers.size(); ++g) {
    if (forceStreams != nullptr)
      onWorker(gpuWorkers[g], [s = forceStreams[g]] { return cudaStreamDestroy(s); });
  }
  if (forceStreams != nullptr) __freeHostPinned(forceStreams, kTag, __LINE__);
  forceStreams = nullptr;
  for (ThreadWorker* worker : gpuWorkers) onWorker(worker, [] { return cudaDeviceReset(); });
  // The workers are stopped here, so that no thread outlives the driver.
  delete contactWorker;
  contactWorker = nullptr;
  for (ThreadWorker* worker : gpuWorkers) delete worker;
  gpuWorkers.clear();
  // A failing release after the first check still ends the run as failed.
  checkCUDAError();
}
