// Reports of failing CUDA results and kernel launches, the pending-stop
// mark and the debug flag word.
#include "gpu/gpu_error.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "gpu/gpu_api.h"
#include "output_entry.h"
#include "util.h"

namespace {

// Stays empty until setGPUFilePath is called; append_log then returns at once, so earlier reports
// reach the console only.
std::string gpu_file;
// Set as the last step of a report. While it is set, __gpuErrorCheck, __checkMsg and
// reportPendingError return without output, and checkCUDAError ends the run at its next call on
// the main thread.
std::atomic<bool> pending_termination{false};
// Reports from several threads are written one at a time; only the first
// is written at all.
std::mutex report_lock;
// Run by checkCUDAError just before the stop; set_last_output replaces it, and null skips the
// step.
gpu_report::LastOutput last_output = output_zek_;
// Static initialisation runs on the thread that starts the process.
const std::thread::id main_thread = std::this_thread::get_id();

// Appends one report to the GPU log; a log that cannot be opened (or no log
// path yet) leaves the report on standard error alone.
template <class Writer>
void append_log(Writer&& write) {
  if (gpu_file.empty()) return;
  std::FILE* log = std::fopen(gpu_file.c_str(), "a");
  if (log == nullptr) return;
  write(log);
  std::fclose(log);
}

// The address is a string view, so its length goes in as the precision of %.*s rather than relying
// on a terminating null.
void driver_note(std::FILE* stream) {
  std::fprintf(stream, "        Please, visit %.*s and download the latest driver.\n\n",
               static_cast<int>(gpu_report::kDriverDownloadAddress.size()),
               gpu_report::kDriverDownloadAddress.data());
}

// Standard error gets one short line; the place, the requested size and the memory totals go to
// the log alone.
void report_allocation_failure(uint64_t size, const char* file, int line) {
  std::fprintf(stderr, " Error: Unable to allocate GPU memory");
  append_log([&](std::FILE* log) {
    std::fprintf(log, "\n[ CUDA MEMORY ALLOCATION ERROR ]\n\n");
    std::fprintf(log, "  Error: Unable to allocate enough memory or other resources.\n");
    std::fprintf(log, "         Termination at [%s], line %i.\n\n", file, line);
    // The shift drops the fraction: a request of 1500000 bytes is logged as 1 MB, and one under
    // 1048576 bytes as 0 MB.
    std::fprintf(log, "  Info:  Attempted to allocate %d MB.\n\n", static_cast<int>(size >> 20));
    const auto device = memoryHumanReadable(alloct::getAllocatedSize(alloct::kDevice));
    const auto host = memoryHumanReadable(alloct::getAllocatedSize(alloct::kPaged));
    std::fprintf(log, "         GPU memory allocated:  %5zu %s\n",
                 static_cast<std::size_t>(device.first), device.second.c_str());
    std::fprintf(log, "         Host memory allocated: %5zu %s\n",
                 static_cast<std::size_t>(host.first), host.second.c_str());
    if (!debug_flags::getFlag(debug_flags::kPinnedDisabled)) {
      // The two counters are added before conversion, so the unit is chosen from their sum.
      const auto pinned = memoryHumanReadable(alloct::getAllocatedSize(alloct::kPinned) +
                                              alloct::getPageLockedSize());
      std::fprintf(log, "         Paged-locked memory:   %5zu %s\n",
                   static_cast<std::size_t>(pinned.first), pinned.second.c_str());
    }
    std::fprintf(log, "\n");
  });
}

void report_old_driver() {
  int driver = 0;
  int runtime = 0;
  if (cudaDriverGetVersion(&driver) != cudaSuccess) driver = 0;
  const cudaError_t runtime_result = cudaRuntimeGetVersion(&runtime);
  if (runtime_result != cudaSuccess) runtime = 0;
  const auto write = [&](std::FILE* stream) {
    std::fprintf(stream,
                 " Error: This software requires a newer version of the graphics driver.\n");
    // CUDA packs a version as 1000 * major + 10 * minor, so 12040 prints as 12.4. The line is left
    // out when the runtime query gave no version to compare with.
    if (runtime_result != cudaErrorInsufficientDriver && runtime != 0) {
      std::fprintf(stream, "        Current driver supports CUDA %d.%d, required is %d.%d.\n",
                   driver / 1000, (driver % 100) / 10, runtime / 1000, (runtime % 100) / 10);
    }
    driver_note(stream);
  };
  write(stderr);
  // The same writer serves both streams, so the wording stays equal; only the log gets a heading.
  append_log([&](std::FILE* log) {
    std::fprintf(log, "[ CUDA ERROR ]\n\n");
    write(log);
  });
}

void report_unsupported_device() {
  const auto write = [](std::FILE* stream) {
    std::fprintf(stream,
                 " Error: The selected GPU is not supported. We no longer support graphics cards "
                 "with\n        compute capability 2.X or lower as they are no longer supported by "
                 "Nvidia.\n\n");
  };
  write(stderr);
  append_log([&](std::FILE* log) {
    std::fprintf(log, "[ CUDA ERROR ]\n\n");
    write(log);
  });
}

// Handles each code without a report of its own, so the CUDA text and the number are both printed
// to identify it.
void report_function_error(cudaError_t result, const char* file, int line) {
  const char* text = cudaGetErrorString(result);
  const int code = static_cast<int>(result);
  std::fprintf(stderr, " CUDA error in file [%s], line %i : %s [%d].\n", file, line, text, code);
  gpu_report::write_support_note(stderr, " ");
  std::fflush(stderr);
  append_log([&](std::FILE* log) {
    std::fprintf(log, "\n[ CUDA FUNCTION ERROR ]\n\n");
    std::fprintf(log, "  CUDA error in file [%s], line %i : %s [%d].\n", file, line, text, code);
    gpu_report::write_support_note(log, "  ");
  });
}

}  // namespace

// Reports a failing result and returns to the caller; the stop itself is left to checkCUDAError. A
// successful result costs one atomic load and never takes the lock.
void __gpuErrorCheck(cudaError_t result, uint64_t size, const char* file, int line) {
  if (pending_termination.load() || result == cudaSuccess) return;
  std::lock_guard<std::mutex> guard(report_lock);
  // Tested again under the lock, because another thread may have finished its report while this
  // one waited.
  if (pending_termination.load()) return;
  alloct::setMemoryLeakageOutput(false);
  switch (static_cast<int>(result)) {
    case 2:
      report_allocation_failure(size, file, line);
      break;
    case 35:
      report_old_driver();
      break;
    case 209:
      report_unsupported_device();
      break;
    default:
      report_function_error(result, file, line);
      break;
  }
  // Stored only after the report is written and with the lock still held: set earlier, it would
  // let the main thread stop the run in the middle of the report.
  pending_termination.store(true);
}

// Passes a size of zero, so an allocation failure arriving this way is logged as an attempt at 0
// MB.
extern "C" void __gpuErrorCheck(cudaError_t result, const char* file, int line) {
  __gpuErrorCheck(result, uint64_t{0}, file, line);
}

// Meant to follow a kernel launch on the same host thread, since cudaGetLastError returns that
// thread's last error and also clears it.
extern "C" void __checkMsg(const char* kernel, const char* file, int line) {
  if (pending_termination.load()) return;
  const cudaError_t result = cudaGetLastError();
  if (result != cudaSuccess) {
    std::lock_guard<std::mutex> guard(report_lock);
    if (pending_termination.load()) return;
    alloct::setMemoryLeakageOutput(false);
    int device = 0;
    // A failing device query must not hide the kernel error, so the report falls back to device 0.
    if (cudaGetDevice(&device) != cudaSuccess) device = 0;
    const char* text = cudaGetErrorString(result);
    const int code = static_cast<int>(result);
    std::fprintf(stderr, " CUDA error [device %d]: %s in file <%s>, line %i : %s [%d].\n", device,
                 kernel, file, line, text, code);
    gpu_report::write_support_note(stderr, " ");
    std::fflush(stderr);
    append_log([&](std::FILE* log) {
      std::fprintf(log, "\n[ CUDA KERNEL ERROR ]\n\n");
      std::fprintf(log, "  CUDA error [device %d]: %s in file <%s>, line %i : %s [%d].\n", device,
                   kernel, file, line, text, code);
      gpu_report::write_support_note(log, "  ");
    });
    pending_termination.store(true);
    return;
  }
  // Kernels run asynchronously, so a fault during execution would otherwise show up at some later
  // call. Waiting here ties it to this file and line. No lock is held at this point, which matters
  // because __gpuErrorCheck takes the non-recursive report_lock itself.
  if (debug_flags::getFlag(debug_flags::kKernelSync)) {
    __gpuErrorCheck(cudaDeviceSynchronize(), uint64_t{0}, file, line);
  }
}

// Takes a ready-made message and prints it to standard output, not standard error. It passes
// through %s, so percent signs in it are harmless.
void reportPendingError(const char* message) {
  if (pending_termination.load()) return;
  std::lock_guard<std::mutex> guard(report_lock);
  if (pending_termination.load()) return;
  alloct::setMemoryLeakageOutput(false);
  std::printf("%s\n", message);
  std::fflush(stdout);
  append_log([&](std::FILE* log) { std::fprintf(log, "\n[ GPU ERROR ]\n\n%s\n\n", message); });
  pending_termination.store(true);
}

// Does nothing on other threads: an error found by a worker stays pending until the main thread
// calls this.
void checkCUDAError() {
  if (!pending_termination.load() || !gpu_report::on_main_thread()) return;
  if (last_output != nullptr) last_output();
  stop_code_(1);
}

void setGPUFilePath(const std::string& path) {
  gpu_file = path;
}

const std::string& getGPUFilePath() {
  return gpu_file;
}

bool getPendingTermination() {
  return pending_termination.load();
}

// Setting the mark without a report silences later ones, as ThreadWorker::sync does after writing
// its own; clearing it lets reports through again.
void setPendingTermination(bool pending) {
  pending_termination.store(pending);
}

// Units are binary and fractions are cut off: 1048575 bytes give 1023 KB, 1048576 give 1 MB, and
// anything under 1024 gives 0 KB.
std::pair<uint64_t, std::string> memoryHumanReadable(uint64_t bytes) {
  if (bytes > 0xFFFFF) return {bytes >> 20, "MB"};
  return {bytes >> 10, "KB"};
}

namespace gpu_report {

// The indent lines the note up with the report above it: one space on standard error, two in the
// log.
void write_support_note(std::FILE* stream, std::string_view indent) {
  const int n = static_cast<int>(indent.size());
  std::fprintf(stream, "%.*sCheck if the problem is already answered on our support page.\n", n,
               indent.data());
  std::fprintf(stream, "%.*sIf not, please report this problem to your distributor.\n", n,
               indent.data());
  std::fprintf(stream, "%.*s%.*s\n\n", n, indent.data(),
               static_cast<int>(kSupportPageAddress.size()), kSupportPageAddress.data());
}

bool on_main_thread() {
  return std::this_thread::get_id() == main_thread;
}

void set_last_output(LastOutput routine) {
  last_output = routine;
}

}  // namespace gpu_report

namespace debug_flags {

int debug_flags = 0;

// Replaces the whole word instead of adding to it: setBits(1) followed by setBits(4) leaves only
// 4.
void setBits(int bits) {
  debug_flags = bits;
}

// True if at least one of the given bits is set: with the word at 4, asking for 6 yields true.
bool getFlag(int bits) {
  return (debug_flags & bits) != 0;
}

}  // namespace debug_flags
