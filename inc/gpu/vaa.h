// The GPU module of the vulnerable-area assessment. It is created, sized,
// placed and timed like every GPU module, but the assessment itself runs on
// the CPU: its compute operation does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/runtime.h"
#include "gpu/device_plan.h"
#include "gpu/timer.h"

// The BETA value that makes the solver create and call this module.
inline constexpr int32_t kVaaGpuBetaCode = 7001;

struct VAAInitParam {};

// One view of the assessment; the module reads none of it.
struct VAAParam {
  int32_t horizontalFrame, verticalFrame;  // 1-based view indices
  double psi, theta;                       // view angles (radians)
  int32_t coreCount1, coreCount2, coreCount3, coreCount4, coreCount5, coreCount6, coreCount7;
  int32_t* intParams;  // "ip_va_idata"
  double* work1;
  double* work2;
  double* work3;
  int32_t* layerPtr;    // "ip_va_layer_ptr"
  int32_t* faceExt;     // "ip_face_ext"
  int32_t* tableIdata;  // "ip_table_idata"
  double* work4;
  int32_t* fragList;  // "ip_frag_list"
  double* work5;
  int32_t* layerMat;     // "ip_va_layer_mat"
  int32_t* layerPid;     // "ip_va_layer_pid"
  int32_t* elementId;    // "ip_va_element_id"
  int32_t* searchPtr;    // "ip_va_search_ptr"
  int32_t* searchList;   // "ip_va_search_list"
  int32_t* elementType;  // "ip_va_element_type"
  double* realParams;    // "ip_va_sdata"
  double* elementRha;    // "ip_va_element_rha"
  double* work6;
  double* layerThick;    // "ip_va_layer_thick"
  double* layerLof;      // "ip_va_layer_lof"
  double* layerAng;      // "ip_va_layer_ang"
  double* vaCoord;       // "ip_va_coord"
  double* vaDir;         // "ip_va_dir"
  double* damage;        // "ip_va_damage"
  double* hitCoord;      // "ip_va_hit_coord"
  double* faceNorm;      // "ip_face_norm"
  double* tableVal;      // "ip_table_val"
  double* frameResults;  // 21 doubles per frame
};

class VAA {
 public:
  VAA(VAAInitParam init, bool log_files, std::string gpu_file);
  int setDevicePlan(DevicePlan plan);
  int allocateMemory();
  void allocateHostMemory(bool real);
  void allocateDeviceMemory(bool real);
  // MB the module allocates on its device: 0.
  uint64_t getAllocatedSize();
  int executeVAA(const VAAParam& view);
  float getTimerTotal() const;
  // The timer's row "timer" appended to the GPU log.
  void printTimerResult() const;
  int setDeviceMemoryInit(const VAAParam& view);
  int setDeviceMemory(const VAAParam& view);
  int getDeviceMemory(const VAAParam& view);
  int releaseMemory();

 private:
  DevicePlan plan_{};
  int stream_count_ = 10;
  bool log_files_;
  std::string gpu_file_;
  cudaStream_t* streams_ = nullptr;
  std::unique_ptr<Timer> timer_;
};
