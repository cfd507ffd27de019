// Checks of CUDA results and kernel launches, the GPU log "gpu.info", the
// pending-stop mark and the debug flag word of the GPU layer.
//
// A failing result is reported once, on standard error and appended to the
// GPU log, and marks the stop as pending; the driver's next checkCUDAError
// (on the main thread) writes one last output and ends the run with exit
// code 1. While the mark is set, every check returns at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "device/runtime.h"

// The short check and the launch check are exported by the executable under
// these plain names for the SPH device library.
extern "C" void __gpuErrorCheck(cudaError_t result, const char* file, int line);
extern "C" void __checkMsg(const char* kernel, const char* file, int line);
// The check with the attempted allocation size in bytes (named by the
// out-of-memory report).
void __gpuErrorCheck(cudaError_t result, uint64_t size, const char* file, int line);

// A fault the GPU code finds in its own input (no CUDA result), reported as
// a failing result is, so that no worker thread ends the process: the first
// one only, `message` as a line of standard output (flushed) and appended to
// the GPU log under "[ GPU ERROR ]"; then the stop is pending. Nothing while
// a stop is already pending.
void reportPendingError(const char* message);

// When a stop is pending: on the main thread the last output, then exit
// code 1; on any other thread nothing (the main thread's next check ends
// the run). Otherwise nothing.
void checkCUDAError();

void setGPUFilePath(const std::string& path);
const std::string& getGPUFilePath();
bool getPendingTermination();
void setPendingTermination(bool pending);

// (bytes >> 20, "MB") above 1,048,575 bytes, else (bytes >> 10, "KB").
std::pair<uint64_t, std::string> memoryHumanReadable(uint64_t bytes);

namespace gpu_report {

// Where the reports send the user: the GPU vendor's driver download page
// and the support page.
inline constexpr std::string_view kDriverDownloadAddress = "https://www.nvidia.com/drivers";
inline constexpr std::string_view kSupportPageAddress = "https://kestrom.org/support";

// The three lines of the support note, each led by `indent`, then an empty
// line.
void write_support_note(std::FILE* stream, std::string_view indent);

// True on the thread that started the process (the solver's main thread).
bool on_main_thread();

// The routine checkCUDAError runs before it ends the process: the solver's
// last output by default; tests put their own.
using LastOutput = void (*)();
void set_last_output(LastOutput routine);

}  // namespace gpu_report

namespace debug_flags {

inline constexpr int kKernelSync = 1;       // synchronise and check after every launch
inline constexpr int kFunctionSync = 2;     // synchronise and check after every stream copy or fill
inline constexpr int kMemoryLeakage = 4;    // listed only
inline constexpr int kDebugLog = 8;         // extra sections in gpu.info, contact debug files
inline constexpr int kPinnedDisabled = 16;  // page-locked host memory becomes ordinary memory
inline constexpr int kPeerForcesOff = 32;   // always set by the driver
inline constexpr int kMultiGpuSimulation = 1024;  // repeat the first planned device

// The word; written once before any worker starts, read afterwards.
extern int debug_flags;
void setBits(int bits);
// True when any bit of `bits` is set in the word.
bool getFlag(int bits);

}  // namespace debug_flags
