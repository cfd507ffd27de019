// The set-up stage of the GPU driver: device planning and its "gpu.info"
// sections, the memory prediction and check, the driver's buffers, the
// placement of every module, peer access, the usage section and the timing
// report.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "device/runtime.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/gpu_planner.h"
#include "gpu/kestrom_solver.h"
#include "gpu/nvml_dynlink.h"
#include "util.h"

namespace {

// Brings the driver from stored module objects to allocated memory on planned GPUs.
// setAndAllocateMemory leads: it plans the devices, starts one worker for each planned GPU,
// predicts and checks the memory, allocates the shared buffers, places the modules and finally
// splits the elements. The index g ties everything together: devicePlans[g], gpuWorkers[g],
// deviceCoords[g] and deviceForces[g] belong to the same GPU. Report text gathers in infoBuffer
// and is appended to gpu.info at fixed points, while the timing report at the end writes to the
// file directly.
constexpr const char* kTag = "src/kestrom_solver";
constexpr uint64_t kBytesPerUnit = 2u << 20;  // sizes are counted in whole 2-MB units

// Table row of a module code; -1 for codes without a row.
int moduleRow(GpuMemoryModules module) {
  switch (module) {
    case kGpuModuleContact:
      return 3;
    // Both nodal modules read row 0, so the table can only move them together. Row 1 is used by
    // the element processing and has its own treatment in the planner.
    case kGpuModuleConjugateGradient:
    case kGpuModuleTimeIntegration:
      return 0;
    case kGpuModuleParticles:
      return 2;
    case kGpuModuleElementProcessing:
      return 1;
    case kGpuModuleVaa:
      return 4;
    case kGpuModuleCfd:
      return 5;
  }
  return -1;
}

// "v/1000.(v mod 100)/10", as 11020 reads 11.2.
std::string versionText(int v) {
  return std::to_string(v / 1000) + "." + std::to_string((v % 100) / 10);
}

int asInt(uint64_t mb) {
  // The printf formats below use %d, which needs an int; a 64-bit argument there would be
  // undefined behaviour. Counts of 2^31 and above do not fit, far beyond any size in MB met here.
  return static_cast<int>(static_cast<int32_t>(mb));
}

// Right-aligns the number in five places, so the columns of the report line up: an empty label and
// 812 give two spaces and 812.
std::string row5(const char* label, uint64_t mb) {
  char text[64];
  std::snprintf(text, sizeof(text), "%s%5d", label, asInt(mb));
  return text;
}

}  // namespace

// ---- Device planning ---------------------------------------------------------------

std::vector<int> KestromSolver::requestedDeviceList() const {
  // Collects every device the table names, once each; -1 marks an empty slot. Row 1, the element
  // devices, is read first because splitElements uses the first numElementGpus plans. If row 1
  // names 2 and 3, row 0 names 0 and row 3 names 2, the list is 2, 3, 0.
  std::vector<int> list;
  const auto add = [&list](int id) {
    if (id != -1 && std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  };
  for (int slot = 0; slot < kTableSlots; ++slot) add(moduleDeviceTable[kTableSlots + slot]);
  for (int row : {0, 2, 3, 4, 5, 6})
    for (int slot = 0; slot < kTableSlots; ++slot)
      add(moduleDeviceTable[static_cast<size_t>(row * kTableSlots + slot)]);
  return list;
}

// Settles numGpus and numElementGpus, fills devicePlans, and starts the workers. Sizes, buffers
// and placement all depend on these values, so it must run before any of them.
void KestromSolver::gpuPlanner(int requested, int sortType) {
  const std::vector<int> named = requestedDeviceList();
  const bool simulated = debug_flags::getFlag(debug_flags::kMultiGpuSimulation);
  // Devices named in the table replace the GPU counts given to the constructor. With 2 and 3 in
  // row 1 and device 0 elsewhere, numGpus becomes 3 and numElementGpus 2. In the simulation the
  // requested counts stay, as the GPUs are not real ones.
  if (!named.empty() && !simulated) {
    numGpus = named.size();
    numElementGpus = 0;
    for (int slot = 0; slot < kTableSlots; ++slot)
      if (moduleDeviceTable[kTableSlots + slot] != -1) ++numElementGpus;
  }
  // Switches 6 to 8 make the driver without asking for a GPU count: it still
  // plans the one GPU its own buffers live on.
  numGpus = std::max<uint64_t>(numGpus, 1);
  const int sort = (numElementGpus == 2 || numElementGpus == 4) ? 6 : sortType;
  GPUPlanner planner(benchmarkMode, debugFlags);
  std::vector<DevicePlan> available;
  const int result = planner.getDevices(static_cast<uint64_t>(numValidDevices), requested, sort,
                                        numGpus, named, devicePlans, available);
  GPUPlanner::getErrorMsg(result);
  if (devicePlans.empty()) GPUPlanner::getErrorMsg(GPUPlanner::kNoFreeDevice);
  if (simulated && numGpus > 1) {
    // Every simulated GPU is the first planned device.
    devicePlans.resize(1);
    devicePlans.resize(numGpus, devicePlans[0]);
  }
  // The planner's list is now the authority: the count follows what was found, and there can never
  // be more element GPUs than planned ones.
  numGpus = devicePlans.size();
  numElementGpus = std::min(numElementGpus, numGpus);
  writePlannerReport(available);
  resetUnplannedDevices(available);
  startWorkers(available);
}

// Only fills infoBuffer; startWorkers adds the devices in use and then writes all of it out.
void KestromSolver::writePlannerReport(const std::vector<DevicePlan>& available) {
  infoBuffer << "[ GENERAL INFO ]\n\n";
  infoBuffer << "  Solver version: " << solverVersion << "\n";
  char driver[100] = {};
  char nvmlVersion[100] = {};
  GPUPlanner::getInfo(driver, sizeof(driver), nvmlVersion, sizeof(nvmlVersion));
  NvmlDynlink nvml;
  if (driver[0] != '\0') infoBuffer << "  Driver version: " << driver << "\n";
  if (driver[0] == '\0' && nvmlVersion[0] == '\0') {
    infoBuffer << "  Couldn't extract driver version.\n";
  } else {
    int driverCuda = 0;
    int runtimeCuda = 0;
    GPUPlanner::getInfoCUDA(driverCuda, runtimeCuda);
    infoBuffer << "  NVML version:   "
               << (nvml.getStatus() && nvmlVersion[0] != '\0' ? nvmlVersion : "-") << "\n";
    if (runtimeCuda != 0) infoBuffer << "  CUDA (runtime): " << versionText(runtimeCuda) << "\n";
    if (driverCuda != 0) infoBuffer << "  CUDA (driver):  " << versionText(driverCuda) << "\n";
  }
  // The constructor sets the peer-forces bit in every run, so it is masked out; otherwise this
  // section would appear without any option chosen by the user.
  if ((debugFlags & ~debug_flags::kPeerForcesOff) != 0) {
    infoBuffer << "\n[ DEBUG OPTION(S) ENABLED ]\n\n";
    const std::pair<int, const char*> names[] = {
        {debug_flags::kKernelSync, "  - CUDA kernel synchronization"},
        {debug_flags::kFunctionSync, "  - CUDA function synchronization"},
        {debug_flags::kMemoryLeakage, "  - Print memory leakage"},
        {debug_flags::kDebugLog, "  - Print debug data log"},
        {debug_flags::kPinnedDisabled, "  - Pinned memory disabled"},
        {debug_flags::kMultiGpuSimulation, "  - Simulation of multi-GPU on single-GPU"}};
    for (const auto& [bit, text] : names)
      if ((debugFlags & bit) != 0) infoBuffer << text << "\n";
  }
  infoBuffer << "\n[ AVAILABLE DEVICES ]\n\n";
  struct Ecc {
    // Points into the list of available devices, which is constant here and outlives the vector,
    // so the pointers stay valid.
    const DevicePlan* plan;
  };
  std::vector<Ecc> eccDevices;
  for (const DevicePlan& plan : available) {
    infoBuffer << "  Device " << plan.device << ": " << row5("", plan.freeMB) << " MB ["
               << plan.name << "]";
    if (plan.unsafe == 1) infoBuffer << " (unsafe)";
    // The values start at zero because a query that fills in nothing must read as a device without
    // ECC.
    int eccMode = 0;
    uint64_t corrected = 0;
    uint64_t uncorrected = 0;
    nvml.nvmlGetEccInfo(plan.pciBus, eccMode, 0, corrected, uncorrected);
    if (eccMode != 0) {
      eccDevices.push_back({&plan});
      if (uncorrected == 0)
        infoBuffer << " (ecc)";
      else
        infoBuffer << " (ecc - errors: " << uncorrected << ")";
    }
    infoBuffer << "\n";
  }
  if (!eccDevices.empty()) {
    infoBuffer << "\n[ ECC ERROR INFO ]\n\n";
    for (const Ecc& e : eccDevices) {
      infoBuffer << "  Device " << e.plan->device << " [" << e.plan->name << "]\n";
      // Type 0 asks for the volatile counts and type 1 for the aggregate ones, matching the
      // explanation printed below.
      for (int type : {0, 1}) {
        int eccMode = 0;
        uint64_t corrected = 0;
        uint64_t uncorrected = 0;
        nvml.nvmlGetEccInfo(e.plan->pciBus, eccMode, type, corrected, uncorrected);
        infoBuffer << (type == 0 ? "      Volatile\n" : "      Aggregate\n");
        infoBuffer << "          Correctable:   " << corrected << "\n";
        infoBuffer << "          Uncorrectable: " << uncorrected << "\n";
      }
      infoBuffer << "\n";
    }
    infoBuffer << "  Explanation:\n"
               << "    Volatile counts are reset each time the driver loads.\n"
               << "    Aggregate counts persist across reboots.\n";
  }
}

void KestromSolver::resetUnplannedDevices(const std::vector<DevicePlan>& available) {
  const bool debugLog = debug_flags::getFlag(debug_flags::kDebugLog);
  if (debugLog) infoBuffer << "\n[ DEVICE RESET ]\n\n";
  for (const DevicePlan& device : available) {
    for (uint64_t k = 0; k < numGpus && devicePlans[k].device != device.device; ++k) {
      if (debugLog) infoBuffer << "  cudaDeviceReset() on device " << device.device << "\n";
      setDevice(device.device);
      __gpuErrorCheck(cudaDeviceReset(), kTag, __LINE__);
    }
  }
}

// Creates the workers in plan order, so gpuWorkers[k] serves devicePlans[k]; the rest of the
// driver indexes both with the same number. It also measures contextSize, which predictSizes
// needs.
void KestromSolver::startWorkers(const std::vector<DevicePlan>& available) {
  setDevice(devicePlans[0].device);
  contextSize = 0;
  uint64_t reserved = 0;
  infoBuffer << "\n[ DEVICE(S) IN USE ]\n\n";
  std::string console;
  for (uint64_t k = 0; k < numGpus; ++k) {
    const DevicePlan& plan = devicePlans[k];
    gpuWorkers.push_back(std::make_unique<ThreadWorker>(plan.device));
    usedDeviceIds.push_back(plan.device);
    // The context has to exist before the memory is read, or its share would not be part of the
    // figure.
    createGPUContext(static_cast<int>(k));
    // The process's memory on the first planned GPU after each new context.
    const uint64_t used = getProcUsedMemory(0, devicePlans[0].pciBus);
    if (used != 0) {
      contextSize += used;
      reserved = std::max(reserved, used);
    }
    infoBuffer << "  Using device " << plan.device << " [" << plan.name << "]\n";
    if (!gpuInfoOn) console += std::string(" Using device [") + plan.name + "]\n";
  }
  if (available.size() >= 2) setReservedSize(reserved);
  infoBuffer << "\n";
  // The constructor emptied gpu.info; appending keeps a CUDA error reported
  // during the planning ahead of the sections instead of wiping it.
  if (gpuInfoOn) {
    appendToInfo();
  } else {
    // Writes 70 blanks and returns to the line start, which wipes a progress text left on the
    // console line before the device list is printed.
    std::printf("%70s\r%s\n", "", console.c_str());
    std::fflush(stdout);
  }
}

// CUDA sets up a device's context at the first call that needs it. Pinning a single byte is such a
// call, so the context exists afterwards and its memory can be measured.
void KestromSolver::createGPUContext(int k) {
  setDevice(gpuWorkers[static_cast<size_t>(k)]->getDevice());
  void* probe = nullptr;
  const cudaError_t result = cudaMallocHost(&probe, 1);
  __gpuErrorCheck(result, kTag, __LINE__);
  // Only a successful allocation is freed; after a failure there is no valid pointer to hand back.
  if (result == cudaSuccess) __gpuErrorCheck(cudaFreeHost(probe), kTag, __LINE__);
}

// Appends the gathered text and empties the buffer, so no section is written twice. The buffer is
// emptied even if the file cannot be opened; that text is then lost.
void KestromSolver::appendToInfo() {
  if (std::FILE* file = std::fopen(gpuInfoPath.c_str(), "a")) {
    const std::string text = infoBuffer.str();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  infoBuffer.str("");
}

// ---- Memory --------------------------------------------------------------------------

uint64_t KestromSolver::getAllocatedSize() const {
  // Without modules nobody uses the driver's buffers, so they are not counted.
  if (numModules == 0) return 0;
  const uint64_t bytes = 8u * static_cast<uint64_t>(std::max(numDofs, 0));
  // Rounds one array up to whole units. 100000 nodes have 300000 doubles, or 2400000 bytes, which
  // is more than 2097152 and therefore takes 2 units.
  const uint64_t units = (bytes + kBytesPerUnit - 1) / kBytesPerUnit;
  // Each GPU holds two such arrays, coordinates and forces, of 2 MB per unit, hence the 4. The
  // example above gives 8 MB on one GPU and 16 MB on two. The pinned host buffers are not device
  // memory and are left out.
  return numGpus * 4u * units;
}

// Works on the prototypes, before anything is placed or split, so the element figure covers all
// GPUs together. It needs contextSize and numGpus from the planning stage.
KestromSolver::Sizes KestromSolver::predictSizes() {
  Sizes s;
  int64_t elements = 0;
  for (int type : kElementTypeOrder) {
    if (ElementProcessing* prototype = elementPrototypes[static_cast<size_t>(type)].get()) {
      s.element += prototype->getAllocatedSize();
      elements += prototype->getInitParam().numElements;
    }
  }
  // Elements with a prediction of nothing still get their split.
  if (s.element == 0 && elements > 0) s.element = 1;
  if (particles != nullptr) s.particles = particles->getAllocatedSize();
  if (conjugateGradient != nullptr) s.conjugate = conjugateGradient->getAllocatedSize();
  if (timeIntegration != nullptr) s.timeIntegration = timeIntegration->getAllocatedSize();
  if (polygon != nullptr) s.polygon = polygon->getAllocatedSize();
  if (contact != nullptr) s.contact = contact->getAllocatedSize();
  if (vaa != nullptr) s.vaa = vaa->getAllocatedSize();
  if (cfd != nullptr) s.cfd = cfd->getAllocatedSize();
  s.general = getAllocatedSize();
  s.total = s.element + contextSize + s.general + s.particles + s.conjugate + s.timeIntegration +
            s.polygon + s.contact + s.cfd;
  return s;
}

void KestromSolver::writeMemoryRows(std::FILE* file, const char* prefix, const Sizes& s,
                                    uint64_t total) const {
  // Each format takes the prefix first, so the same rows can be indented in the error text and
  // flush in the debug log. Rows with 0 MB are dropped, while the total is printed in any case.
  const std::pair<const char*, uint64_t> rows[] = {
      {"%s  CUDA context:           %5d MB\n", contextSize},
      {"%s  General:                %5d MB\n", s.general},
      {"%s  Element processing:     %5d MB\n", s.element},
      {"%s  Polygon:                %5d MB\n", s.polygon},
      {"%s  Contact:                %5d MB\n", s.contact},
      {"%s  Selective mass scaling: %5d MB\n", s.conjugate},
      {"%s  Time integration:       %5d MB\n", s.timeIntegration},
      {"%s  Particles:              %5d MB\n", s.particles}};
  for (const auto& [format, mb] : rows)
    if (mb != 0) std::fprintf(file, format, prefix, asInt(mb));
  std::fprintf(file, "%s  Total:                  %5d MB\n\n", prefix, asInt(total));
}

// Has to run before the first large allocation, so that a run that does not fit can end with an
// explanation rather than with a failed CUDA call.
void KestromSolver::checkMemory(const Sizes& s, uint64_t freeTotal) {
  if (asInt(s.total) > asInt(freeTotal) && gpuInfoOn) {
    if (std::FILE* file = std::fopen(gpuInfoPath.c_str(), "a")) {
      std::fprintf(file, "[ MEMORY ALLOCATION ERROR ]\n\n");
      std::fprintf(file,
                   "  The total amount of required GPU memory exceeds the available memory\n");
      std::fprintf(file, "  for the specific device. If the reported available memory is larger\n");
      std::fprintf(file,
                   "  than the required, but the error still persists, one of the following\n");
      std::fprintf(file, "  reasons might explain the problem:\n\n");
      std::fprintf(file,
                   "  - Another process might have claimed some memory while this simulation was "
                   "still initializing.\n");
      std::fprintf(file,
                   "  - The reported amount of required memory (below) is an approximation and "
                   "not 100%% accurate.\n");
      std::fprintf(file,
                   "  - For TCC-enabled multi-GPU systems, the solver reserves some memory (%d MB) "
                   "for each device.\n",
                   asInt(getReservedSize()));
      std::fprintf(file,
                   "    This is due to prevent the CUDA context from failing when starting "
                   "additional simulations.\n\n");
      std::fprintf(file, "  Required GPU memory:\n");
      writeMemoryRows(file, "  ", s, s.total);
      std::fprintf(file, "  Free GPU memory:\n");
      std::fprintf(file, "    Total:                  %5d MB\n\n", asInt(freeTotal));
      // The file is closed before the run is stopped, so the full explanation is on disk when the
      // console message refers to it.
      std::fclose(file);
    }
    std::fprintf(stderr, " GPU memory allocation error. Please check gpu.info for information.");
    stop_code_(1);
  }
  // The debug log lists the prediction also when the memory suffices.
  if (debug_flags::getFlag(debug_flags::kDebugLog)) {
    if (std::FILE* file = std::fopen(gpuInfoPath.c_str(), "a")) {
      std::fprintf(file, "[ REQUIRED GPU MEMORY ]\n\n");
      writeMemoryRows(file, "", s, s.total);
      std::fclose(file);
    }
  }
}

// Gives every planned GPU a force stream, a pinned host buffer and device arrays for coordinates
// and forces. GPUs without elements get them too, because a nodal or particle module placed there
// works on the arrays of its GPU.
void KestromSolver::allocateDeviceMemory() {
  forceStreams =
      static_cast<cudaStream_t*>(__allocHostPinned(numGpus, sizeof(cudaStream_t), kTag, __LINE__));
  const size_t bytes = sizeof(double) * static_cast<size_t>(std::max(numDofs, 0));
  for (uint64_t g = 0; g < numGpus; ++g) {
    ThreadWorker* worker = gpuWorkers[g].get();
    cudaStream_t* stream = forceStreams != nullptr ? &forceStreams[g] : nullptr;
    double* host = nullptr;
    double* coords = nullptr;
    double* forces = nullptr;
    // The tag is set again before each job, so the source line stored with it belongs to that very
    // call.
    worker->setTag(kTag, __LINE__);
    if (stream != nullptr) worker->callAsync([stream] { return cudaStreamCreate(stream); });
    if (bytes > 0) {
      worker->setTag(kTag, __LINE__);
      worker->callAsync(
          [&host, bytes] { return cudaMallocHost(reinterpret_cast<void**>(&host), bytes); });
      worker->setTag(kTag, __LINE__);
      worker->callAsync(
          [&coords, bytes] { return cudaMalloc(reinterpret_cast<void**>(&coords), bytes); });
      worker->setTag(kTag, __LINE__);
      worker->callAsync(
          [&forces, bytes] { return cudaMalloc(reinterpret_cast<void**>(&forces), bytes); });
    }
    // The queued jobs write to the local pointers through references. The wait must come before
    // those are read below and before they go out of scope at the end of the iteration.
    worker->sync();
    // Pushed also when null, as with zero nodes, so that the position in the three lists stays
    // equal to the GPU index.
    hostForceBuffers.push_back(host);
    deviceCoords.push_back(coords);
    deviceForces.push_back(forces);
  }
}

// New device memory has undefined content. The coordinates are cleared here before any module is
// initialised with the buffer; the forces are cleared in setInitForce.
void KestromSolver::setDeviceMemory() {
  transferTimer->startTimer(TimerType::compute);
  const size_t bytes = sizeof(double) * static_cast<size_t>(std::max(numDofs, 0));
  for (uint64_t g = 0; g < numGpus; ++g) {
    double* coords = deviceCoords[g];
    if (coords != nullptr) gpuWorkers[g]->call([=] { return cudaMemset(coords, 0, bytes); });
  }
  transferTimer->stopTimer(TimerType::compute);
}

// ---- Placement -------------------------------------------------------------------------

int KestromSolver::getDeviceFromList(int device) const {
  for (size_t g = 0; g < devicePlans.size(); ++g)
    if (devicePlans[g].device == device) return static_cast<int>(g);
  return -1;
}

// Gives a plan index, not a device number. Only the first slot of a module's row counts; if it is
// -1 the free memory decides.
int KestromSolver::getModuleDevice(GpuMemoryModules module, uint64_t requiredMB) {
  const int row = moduleRow(module);
  if (row >= 0 && moduleDeviceTable[static_cast<size_t>(row * kTableSlots)] != -1) {
    const int g = getDeviceFromList(moduleDeviceTable[static_cast<size_t>(row * kTableSlots)]);
    // A module row naming a device outside the plan has no GPU to live on.
    if (g < 0) GPUPlanner::getErrorMsg(GPUPlanner::kRequestedMissing);
    return g;
  }
  // The last GPU is tried first, since the element slices fill the plan from the front.
  const int last = static_cast<int>(numGpus) - 1;
  const auto freeOf = [this](int g) {
    return getFreeMemory(devicePlans[static_cast<size_t>(g)].device,
                         devicePlans[static_cast<size_t>(g)].pciBus);
  };
  // For a need of 800 MB with 3000 MB free on GPU 0 and 500 MB on GPU 1, the last GPU fails and
  // GPU 0 is taken. If no GPU has enough room the last one is returned all the same, and the
  // allocation itself will show whether it fits.
  if (freeOf(last) >= requiredMB) return last;
  for (int g = 0; g < last; ++g)
    if (requiredMB < freeOf(g)) return g;
  return last;
}

// Builds a working copy from the prototype's record and readies it on the given worker. The two
// lists grow together, so polygonWorkers[i] always serves polygonCopies[i]. The returned pointer
// stays valid when the lists grow, because each copy is held by its own unique_ptr.
Poly* KestromSolver::newPolygonCopy(int g, ThreadWorker* worker) {
  polygonCopies.push_back(std::make_unique<Poly>(polygon->getInitParam(), debugFlags, betaValue,
                                                 gpuInfoOn, gpuInfoPath));
  polygonWorkers.push_back(worker);
  Poly* copy = polygonCopies.back().get();
  const DevicePlan plan = devicePlans[static_cast<size_t>(g)];
  double* coords = deviceCoords[static_cast<size_t>(g)];
  worker->call([copy] { return static_cast<cudaError_t>(copy->allocateMemory()); });
  worker->call([copy, plan] { return static_cast<cudaError_t>(copy->setDevicePlan(plan)); });
  worker->call(
      [copy, coords] { return static_cast<cudaError_t>(copy->setDeviceMemoryInit(coords)); });
  return copy;
}

// Places the modules one after another with jobs that are waited for. A module has its memory
// allocated before the next one looks for room, so the free memory read in getModuleDevice is up
// to date.
void KestromSolver::placeModules(Sizes& s) {
  const auto job = [](ThreadWorker* worker, auto work) {
    worker->call([work] { return static_cast<cudaError_t>(work()); });
  };
  if (contact != nullptr) {
    const int g = getModuleDevice(kGpuModuleContact, s.contact + s.polygon);
    // The contact module gets a thread of its own, even when its GPU already has a worker. The
    // reset queued in runContactPre can thus run beside the jobs of the GPU's other worker.
    contactWorker = std::make_unique<ThreadWorker>(devicePlans[static_cast<size_t>(g)].device);
    ThreadWorker* worker = contactWorker.get();
    // Contact is placed first, which makes its polygon copy number 0; runContactPre and
    // runParticles count on that. The search needs contact and polygons on one GPU, so room for
    // both was requested above.
    Poly* copy = polygon != nullptr ? newPolygonCopy(g, worker) : nullptr;
    Contact* module = contact.get();
    const DevicePlan plan = devicePlans[static_cast<size_t>(g)];
    double* coords = deviceCoords[static_cast<size_t>(g)];
    job(worker, [module] { return module->allocateMemory(); });
    job(worker, [module, plan] { return module->setDevicePlan(plan); });
    // The contact module keeps working with this polygon copy, so the copy had to be allocated and
    // initialised first.
    job(worker, [module, copy, coords] { return module->setDeviceMemoryInit(copy, coords); });
  }
  placeNodalModules(s);
  if (particles != nullptr) {
    const int g = getModuleDevice(kGpuModuleParticles, s.particles);
    particlesWorker = gpuWorkers[static_cast<size_t>(g)].get();
    Poly* copy = polygonCopies.empty() ? nullptr : polygonCopies[0].get();
    const bool sameDevice =
        contactWorker != nullptr && contactWorker->getDevice() == particlesWorker->getDevice();
    // Particles that touch the structure need polygons on their own GPU. If contact sits on the
    // same device its copy is shared; on another device, or without a contact module, a new copy
    // is made. Without contact that new copy becomes number 0.
    if (particles->getParticleStructureFlag() != 0 && !(copy != nullptr && sameDevice) &&
        polygon != nullptr)
      copy = newPolygonCopy(g, particlesWorker);
    Particles* module = particles.get();
    const DevicePlan plan = devicePlans[static_cast<size_t>(g)];
    double* forces = deviceForces[static_cast<size_t>(g)];
    // Switched on before the allocation and initialisation of the particles, and only when a CFD
    // module exists.
    if (cfd != nullptr)
      job(particlesWorker, [module] { return module->setAutoSurfaceCalculation(1, 0); });
    job(particlesWorker, [module] { return module->allocateMemory(); });
    job(particlesWorker, [module, plan] { return module->setDevicePlan(plan); });
    job(particlesWorker,
        [module, copy, forces] { return module->setDeviceMemoryInit(copy, forces); });
  }
  if (vaa != nullptr) {
    const int g = getModuleDevice(kGpuModuleVaa, s.vaa);
    vaaWorker = gpuWorkers[static_cast<size_t>(g)].get();
    VAA* module = vaa.get();
    const DevicePlan plan = devicePlans[static_cast<size_t>(g)];
    job(vaaWorker, [module, plan] { return module->setDevicePlan(plan); });
    job(vaaWorker, [module] { return module->allocateMemory(); });
    s.vaa = 0;
  }
  if (cfd != nullptr) {
    const int g = getModuleDevice(kGpuModuleCfd, s.cfd);
    cfdWorker = gpuWorkers[static_cast<size_t>(g)].get();
    // Stays zeroed when no coupling is asked for; the CFD module then sees numSph = 0.
    CFDParticleParam coupling{};
    if (cfd->getSPHCouplingFlag() != 0) {
      if (particles == nullptr) {
        std::fprintf(
            stderr, " GPU acceleration for Discrete Particles must be enabled of coupled with CFD");
        stop_code_(1);
      }
      // Read only now, after the particles have been placed and initialised; this is why CFD comes
      // after them.
      coupling = particles->getCFDParticleParams();
      // Coupled particles and CFD must share one GPU. The device numbers are compared rather than
      // the workers, since simulated GPUs have separate workers on one device. If numSph is 0 the
      // devices may differ.
      if (coupling.numSph != 0 && particlesWorker->getDevice() != cfdWorker->getDevice()) {
        std::fprintf(stderr,
                     " Discrete Particles and CFD must reside on the same GPU for this "
                     "functionality to work");
        stop_code_(1);
      }
    }
    CFD* module = cfd.get();
    const DevicePlan plan = devicePlans[static_cast<size_t>(g)];
    job(cfdWorker, [module] { return module->allocateMemory(); });
    job(cfdWorker, [module, plan] { return module->setDevicePlan(plan); });
    job(cfdWorker, [module, coupling] { return module->setDeviceMemoryInit(coupling); });
  }
}

// The conjugate gradient, then the time integration, each on the worker of
// the GPU its row of the table (or the free memory) gives.
void KestromSolver::placeNodalModules(const Sizes& s) {
  const auto job = [](ThreadWorker* worker, auto work) {
    worker->call([work] { return static_cast<cudaError_t>(work()); });
  };
  if (conjugateGradient != nullptr) {
    const int g = getModuleDevice(kGpuModuleConjugateGradient, s.conjugate);
    cgWorker = gpuWorkers[static_cast<size_t>(g)].get();
    ConjugateGradient* module = conjugateGradient.get();
    const DevicePlan plan = devicePlans[static_cast<size_t>(g)];
    job(cgWorker, [module] { return module->allocateMemory(); });
    // The job helper turns the result into a CUDA status, so the lambda returns 0, cudaSuccess,
    // after setting the plan.
    job(cgWorker, [module, plan] {
      module->setDevicePlan(plan);
      return 0;
    });
    job(cgWorker, [module] { return module->setDeviceMemoryInit(); });
  }
  if (timeIntegration != nullptr) {
    const int g = getModuleDevice(kGpuModuleTimeIntegration, s.timeIntegration);
    timeIntegrationWorker = gpuWorkers[static_cast<size_t>(g)].get();
    TimeIntegration* module = timeIntegration.get();
    const DevicePlan plan = devicePlans[static_cast<size_t>(g)];
    // The time integration works on the coordinate buffer of its own GPU, the same one
    // setInitCoord fills.
    double* coords = deviceCoords[static_cast<size_t>(g)];
    job(timeIntegrationWorker, [module] { return module->allocateMemory(); });
    job(timeIntegrationWorker, [module, plan] {
      module->setDevicePlan(plan);
      return 0;
    });
    job(timeIntegrationWorker, [module, coords] { return module->setDeviceMemoryInit(coords); });
  }
}

// Tries only the pairs of element GPUs. A pair without hardware support is left as it is.
void KestromSolver::enablePeerAccess() {
  for (const auto& [device, peer] : gpu_split::peerPairs(devicePlans, numElementGpus)) {
    int canAccess = 0;
    __gpuErrorCheck(cudaDeviceCanAccessPeer(&canAccess, device, peer), kTag, __LINE__);
    if (canAccess == 0) continue;
    // Peer access is granted to the current device and in one direction only, so the device must
    // be selected first, and the opposite direction is a pair of its own.
    setDevice(device);
    __gpuErrorCheck(cudaDeviceEnablePeerAccess(peer, 0), kTag, __LINE__);
  }
}

bool KestromSolver::checkP2P() {
  p2pChecked = true;
  return p2pEnabled;
}

// ---- Usage section ---------------------------------------------------------------------

std::string KestromSolver::devicePart(std::vector<std::pair<int, float>> shares) const {
  // Sorts by device number; the stable sort keeps the order of shares on the same device, as in
  // the simulation. Shares of 40 for device 1 and 60 for device 0 end as " MB [device 0 (60%), 1
  // (40%)]". A single device is printed without a percentage.
  std::stable_sort(shares.begin(), shares.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text = " MB [device";
  for (size_t i = 0; i < shares.size(); ++i) {
    if (i > 0) text += ",";
    text += ' ';
    text += std::to_string(shares[i].first);
    if (shares.size() > 1) {
      char share[32];
      std::snprintf(share, sizeof(share), " (%.0f%%)", static_cast<double>(shares[i].second));
      text += share;
    }
  }
  return text + "]";
}

// Needs the placement to be finished, because each row names the device of the module's worker.
void KestromSolver::writeUsageRows(const Sizes& s) {
  const auto single = [this](const char* label, uint64_t mb, const ThreadWorker* worker) {
    infoBuffer << row5(label, mb) << " MB [device " << worker->getDevice() << "]\n";
  };
  // These are the conditions under which placeModules makes a polygon copy; a polygon object
  // nobody uses gets no row.
  const bool polygonRow =
      polygon != nullptr &&
      (contact != nullptr || (particles != nullptr && particles->getParticleStructureFlag() != 0));
  if (polygonRow) {
    // The prediction is for one copy, so it is multiplied by the number of copies: 50 MB on two
    // GPUs are shown as 100.
    infoBuffer << row5("  Polygon:                ", polygonCopies.size() * s.polygon)
               << " MB [device";
    for (size_t i = 0; i < polygonWorkers.size(); ++i)
      infoBuffer << (i > 0 ? "," : "") << " " << polygonWorkers[i]->getDevice();
    infoBuffer << "]\n";
  }
  if (contact != nullptr) single("  Contact:                ", s.contact, contactWorker.get());
  if (conjugateGradient != nullptr) single("  Selective mass scaling: ", s.conjugate, cgWorker);
  if (timeIntegration != nullptr)
    single("  Time integration:       ", s.timeIntegration, timeIntegrationWorker);
  if (particles != nullptr) single("  Particles:              ", s.particles, particlesWorker);
  if (vaa != nullptr) single("  Vulnerability analysis: ", 0, vaaWorker);
  if (cfd != nullptr) single("  Fluid mechanics:        ", s.cfd, cfdWorker);
  if (s.total != 0) infoBuffer << row5("  Total:                  ", s.total) << " MB\n";
}

// ---- The set-up stage ------------------------------------------------------------------

void KestromSolver::setAndAllocateMemory() {
  if (setUp) return;
  setUp = true;
  gpuPlanner(requestedDevice, gpuPriority);
  Sizes sizes = predictSizes();
  uint64_t freeTotal = 0;
  // Read after the contexts were created, so their memory is no longer part of the free figure.
  for (const DevicePlan& plan : devicePlans) freeTotal += getFreeMemory(plan.device, plan.pciBus);
  checkMemory(sizes, freeTotal);
  allocateDeviceMemory();
  setDeviceMemory();
  infoBuffer << "[ INITIAL MEMORY USAGE ]\n\n";
  std::vector<std::pair<int, float>> equal;
  // Context and general buffers are the same on each GPU, so the shares are equal: with four GPUs
  // each line shows 25%.
  for (int id : usedDeviceIds) equal.emplace_back(id, 100.0f / static_cast<float>(numGpus));
  if (contextSize != 0)
    infoBuffer << row5("  CUDA context            ", contextSize) << devicePart(equal) << "\n";
  if (sizes.general != 0)
    infoBuffer << row5("  General:                ", sizes.general) << devicePart(equal) << "\n";
  // The modules come before the elements, so that the split weighs the GPUs by the memory that is
  // really left. Peer access follows the split because that may lower the number of element GPUs.
  placeModules(sizes);
  if (sizes.element != 0) {
    splitElements(sizes);
    enablePeerAccess();
  }
  writeUsageRows(sizes);
  if (gpuInfoOn) appendToInfo();
  checkCUDAError();
}

// Writes what has gathered since the last append; with an empty buffer the file stays untouched.
void KestromSolver::printRemainingBuffer() {
  if (!gpuInfoOn || infoBuffer.str().empty()) return;
  infoBuffer << "\n";
  appendToInfo();
}

// Must run while the timers and modules still exist, so the destructor calls it first.
float KestromSolver::printTimerResult() {
  // The file is opened and closed for each row because the modules' own printTimerResult calls
  // write in between. Closing flushes the text, which keeps the rows in order.
  const auto open = [this] { return std::fopen(gpuInfoPath.c_str(), "a"); };
  // Hides the function of the same name above, which finds table rows; inside this method the name
  // prints a line.
  const auto moduleRow = [&](const char* label, float seconds) {
    if (std::FILE* file = open()) {
      std::fprintf(file, "  %-22s%10.3f\n", label, static_cast<double>(seconds));
      std::fclose(file);
    }
  };
  if (std::FILE* file = open()) {
    std::fprintf(file, "\n[ GPU TIMING INFO ]\n\n");
    std::fprintf(file, "  --------------------------------------------------------------------\n");
    std::fprintf(file, "  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n");
    std::fprintf(file, "  --------------------------------------------------------------------\n");
    std::fclose(file);
  }
  const float general = transferTimer->getTotalTime() + forceTimer->getTotalTime();
  moduleRow("General", general);
  transferTimer->printTimerResult(1, "get/set");
  forceTimer->printTimerResult(1, "forces");
  float total = general;
  float elements = 0.0f;
  for (int type : kElementTypeOrder) {
    for (const auto& slice : elementSlices[static_cast<size_t>(type)]) {
      float seconds = 0.0f;
      float strainsAndStress = 0.0f;
      slice->getTimerTotal(seconds, strainsAndStress);
      // Adds the seconds of all slices, so GPUs working at the same time count separately: two
      // slices of 3 s each give 6 s.
      elements += seconds;
    }
  }
  // With no time recorded the element block is left out, unlike the module rows below, which
  // depend only on the module being there.
  if (elements != 0.0f) {
    moduleRow("Element processing", elements);
    for (int type : kElementTypeOrder)
      for (const auto& slice : elementSlices[static_cast<size_t>(type)]) slice->printTimerResult();
    total += elements;
  }
  if (contact != nullptr) {
    const float seconds = contact->getTimerTotal();
    moduleRow("Contact", seconds);
    contact->printTimerResult();
    total += seconds;
  }
  if (polygon != nullptr) {
    float seconds = 0.0f;
    // The time is taken from the copies, since the prototype itself never executes.
    for (const auto& copy : polygonCopies) seconds += copy->getTimerTotal();
    moduleRow("Polygon", seconds);
    for (const auto& copy : polygonCopies) copy->printTimerResult();
  }
  if (particles != nullptr) {
    const float seconds = particles->getTimerTotal();
    moduleRow("Particles", seconds);
    particles->printTimerResult();
    total += seconds;
  }
  if (timeIntegration != nullptr || conjugateGradient != nullptr) {
    // The two nodal modules share one row, so a missing one simply adds 0.
    const float seconds =
        (timeIntegration != nullptr ? timeIntegration->getTimerTotal() : 0.0f) +
        (conjugateGradient != nullptr ? conjugateGradient->getTimerTotal() : 0.0f);
    moduleRow("Time integration", seconds);
    if (timeIntegration != nullptr) timeIntegration->printTimerResult();
    if (conjugateGradient != nullptr) conjugateGradient->printTimerResult();
    total += seconds;
  }
  if (vaa != nullptr) {
    const float seconds = vaa->getTimerTotal();
    moduleRow("Vulnerable analysis", seconds);
    vaa->printTimerResult();
    total += seconds;
  }
  if (cfd != nullptr) {
    const float seconds = cfd->getTimerTotal();
    moduleRow("Fluid mechanics", seconds);
    cfd->printTimerResult();
    total += seconds;
  }
  if (std::FILE* file = open()) {
    std::fprintf(file, "  %-22s%10.3f\n\n", "Total time", static_cast<double>(total));
    std::fclose(file);
  }
  return total;
}
