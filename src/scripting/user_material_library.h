// The compiled user-material library named by "dll=": one object owns the
// library handle, a cache of looked-up routines per routine kind and the
// argument buffers through which every value passes to and from the library.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class LoadUserMaterial {
 public:
  // Opens the library with lazy binding and local symbols; a failure ends
  // the run.
  explicit LoadUserMaterial(const std::string& path);
  LoadUserMaterial(const LoadUserMaterial&) = delete;
  LoadUserMaterial& operator=(const LoadUserMaterial&) = delete;

  bool checkPath() const { return loaded_; }
  void allocateArrays();
  void freeArrays();
  int32_t historyCount() const { return n_history_; }
  // The counts the declaration routine has set so far (null outside it).
  const int32_t* declaringCounts() const { return declaring_; }

  // Point data into the buffers (null arguments are skipped) and back.
  // `history_words` is the caller's own history count (at most the buffer's).
  void setMemory(const double* strain, const double* deps, const double* stress,
                 const double* fmat, const double* umat, const double* history,
                 int32_t history_words, const double* props, const double* stiffness,
                 const double* coord, const int32_t* failed, const int32_t* erosion,
                 const int32_t* element, const int32_t* point, const int32_t* element_class,
                 const double* dt, const double* time);
  void getMemory(double* strain, double* deps, double* stress, double* fmat, double* umat,
                 double* history, int32_t history_words, double* stiffness, int32_t* failed,
                 int32_t* erosion) const;

  using InitRoutine = int16_t (*)(double*, double*, double*, double*, double*, double*, int32_t*,
                                  int32_t*, int32_t*);
  using RunRoutine = int16_t (*)(double*, double*, double*, double*, double*, int32_t*, int32_t*,
                                 double*, double*, double*, int32_t*, int32_t*, int32_t*, double*,
                                 double*);
  using SsvRoutine = int16_t (*)(int32_t*, int32_t*, int32_t*, int32_t*);

  InitRoutine getProcAddressInit(const std::string& name);
  RunRoutine getProcAddressRun(const std::string& name);
  SsvRoutine getProcAddressSSV(const std::string& name);

  // Resolve, copy in, call, copy out; false when the routine is missing.
  bool callFunctionInit(const std::string& name, double* history, int32_t history_words,
                        const double* props, const double* stress, const double* strain,
                        double* stiffness, const double* coord, int32_t element, int32_t point,
                        int32_t element_class);
  bool callFunctionRun(const char* name, double* strain, double* deps, double* stress,
                       double* fmat, double* umat, int32_t& failed, int32_t& erosion,
                       double* history, int32_t history_words, const double* props,
                       double* stiffness, int32_t element, int32_t point, int32_t element_class,
                       double dt, double time);
  bool callFunctionSSV(const std::string& name, int32_t* counts, int32_t* texture,
                       int32_t* curves, int32_t* temperature);

 private:
  using Cache = std::vector<std::pair<std::string, void*>>;
  void* lookup(Cache& cache, const std::string& name);

  void* handle_ = nullptr;
  bool loaded_ = false;
  InitRoutine init_ = nullptr;
  RunRoutine run_ = nullptr;
  // The name whose routine run_ holds, and its text.
  const char* run_name_ = nullptr;
  std::string run_key_;
  SsvRoutine ssv_ = nullptr;
  Cache init_cache_, run_cache_, ssv_cache_;
  int32_t n_six_ = 6;
  int32_t n_fmat_ = 9;
  int32_t n_props_ = 100;
  int32_t n_history_ = 0;
  const int32_t* declaring_ = nullptr;
  std::vector<double> strain_, deps_, stress_, umat_, fmat_, history_, props_, stiffness_, coord_;
  int32_t erosion_ = 0;
  int32_t failed_ = 0;
  int32_t element_ = 0;
  int32_t point_ = 0;
  int32_t class_ = 0;
  double dt_ = 0.0;
  double time_ = 0.0;
};

// The library object of the run (null without "dll=").
extern LoadUserMaterial* user_mat;
