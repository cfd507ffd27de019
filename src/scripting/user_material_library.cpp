// The compiled user-material library: opening, routine lookup through the
// per-kind caches, the argument buffers and the four entry routines the
// start-up, the model build and the material driver call.
#include "scripting/user_material_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "globals.h"
#include "material_layout.h"
#include "model/build/build_placeholders.h"
#include "scripting_entry.h"
#include "util.h"

LoadUserMaterial* user_mat = nullptr;

namespace {

[[noreturn]] void stop_with(const char* text, const char* name = nullptr) {
  if (name != nullptr)
    std::fprintf(stderr, text, name);
  else
    std::fputs(text, stderr);
  std::fflush(stderr);
  stop_code_(1);
}

// The library in use, or the run stops: no "dll=" on the command line, or a
// library that did not open.
LoadUserMaterial& library() {
  if (ig(kUserMaterialLibrary) != 1 || user_mat == nullptr)
    stop_with(" Error, user material file not specified!\n");
  if (!user_mat->checkPath()) stop_with(" Error, couldn't find user material file!\n");
  return *user_mat;
}

// History values of the user type a routine name ends in ("..._N", N 1-5:
// type 9 + N); each call exchanges its own type's count, never more than the
// buffer holds.
int32_t own_history_count(const char* name, int32_t buffer) {
  const size_t n = std::strlen(name);
  if (n == 0) return buffer;
  const char last = name[n - 1];
  if (last < '1' || last > '5') return buffer;
  const int32_t type = kFirstCompiledUserType + (last - '1');
  return std::clamp(number_of_state_variables_[type - 1], 0, buffer);
}

template <class T>
void copy_in(const T* from, std::vector<T>& to, int32_t n) {
  if (from != nullptr) std::copy_n(from, n, to.data());
}
template <class T>
void copy_out(const std::vector<T>& from, T* to, int32_t n) {
  if (to != nullptr) std::copy_n(from.data(), n, to);
}

}  // namespace

LoadUserMaterial::LoadUserMaterial(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle_ == nullptr) {
    std::printf(" Error loading %s\n", path.c_str());
    std::fflush(stdout);
    const char* why = dlerror();
    if (why != nullptr) std::fprintf(stderr, " Error: %s\n", why);
    std::fflush(stderr);
    stop_code_(1);
  }
  loaded_ = true;
}

void LoadUserMaterial::allocateArrays() {
  strain_.assign(n_six_, 0.0);
  deps_.assign(n_six_, 0.0);
  stress_.assign(n_six_, 0.0);
  umat_.assign(n_six_, 0.0);
  fmat_.assign(n_fmat_, 0.0);
  props_.assign(n_props_, 0.0);
  stiffness_.assign(4, 0.0);
  coord_.assign(3, 0.0);
  // One word at least, so that the routine always receives an address.
  history_.assign(std::max(n_history_, 1), 0.0);
}

void LoadUserMaterial::freeArrays() {
  for (auto* v : {&strain_, &deps_, &stress_, &umat_, &fmat_, &props_, &stiffness_, &coord_,
                  &history_}) {
    v->clear();
    v->shrink_to_fit();
  }
}

void LoadUserMaterial::setMemory(const double* strain, const double* deps, const double* stress,
                                 const double* fmat, const double* umat, const double* history,
                                 int32_t history_words, const double* props,
                                 const double* stiffness, const double* coord,
                                 const int32_t* failed, const int32_t* erosion,
                                 const int32_t* element, const int32_t* point,
                                 const int32_t* element_class, const double* dt,
                                 const double* time) {
  if (strain_.empty()) allocateArrays();
  copy_in(strain, strain_, n_six_);
  copy_in(deps, deps_, n_six_);
  copy_in(stress, stress_, n_six_);
  copy_in(fmat, fmat_, n_fmat_);
  copy_in(umat, umat_, n_six_);
  copy_in(history, history_, std::min(history_words, n_history_));
  copy_in(props, props_, n_props_);
  copy_in(stiffness, stiffness_, 4);
  copy_in(coord, coord_, 3);
  if (failed != nullptr) failed_ = *failed;
  if (erosion != nullptr) erosion_ = *erosion;
  if (element != nullptr) element_ = *element;
  if (point != nullptr) point_ = *point;
  if (element_class != nullptr) class_ = *element_class;
  if (dt != nullptr) dt_ = *dt;
  if (time != nullptr) time_ = *time;
}

void LoadUserMaterial::getMemory(double* strain, double* deps, double* stress, double* fmat,
                                 double* umat, double* history, int32_t history_words,
                                 double* stiffness, int32_t* failed, int32_t* erosion) const {
  copy_out(strain_, strain, n_six_);
  copy_out(deps_, deps, n_six_);
  copy_out(stress_, stress, n_six_);
  copy_out(fmat_, fmat, n_fmat_);
  copy_out(umat_, umat, n_six_);
  copy_out(history_, history, std::min(history_words, n_history_));
  copy_out(stiffness_, stiffness, 4);
  if (failed != nullptr) *failed = failed_;
  if (erosion != nullptr) *erosion = erosion_;
}

// Symbol = name + "_"; a symbol is asked of the library once, a missing one
// stays cached as null.
void* LoadUserMaterial::lookup(Cache& cache, const std::string& name) {
  const std::string symbol = name + "_";
  for (const auto& [s, p] : cache)
    if (s == symbol) return p;
  void* p = dlsym(handle_, symbol.c_str());
  cache.emplace_back(symbol, p);
  return p;
}

LoadUserMaterial::InitRoutine LoadUserMaterial::getProcAddressInit(const std::string& name) {
  init_ = reinterpret_cast<InitRoutine>(lookup(init_cache_, name));
  return init_;
}
LoadUserMaterial::RunRoutine LoadUserMaterial::getProcAddressRun(const std::string& name) {
  run_ = reinterpret_cast<RunRoutine>(lookup(run_cache_, name));
  return run_;
}
LoadUserMaterial::SsvRoutine LoadUserMaterial::getProcAddressSSV(const std::string& name) {
  ssv_ = reinterpret_cast<SsvRoutine>(lookup(ssv_cache_, name));
  return ssv_;
}

bool LoadUserMaterial::callFunctionSSV(const std::string& name, int32_t* counts, int32_t* texture,
                                       int32_t* curves, int32_t* temperature) {
  SsvRoutine f = getProcAddressSSV(name);
  if (f == nullptr) return false;
  int32_t c[10], t[10], u[500], h[10];
  std::copy_n(counts, 10, c);
  std::copy_n(texture, 10, t);
  std::copy_n(curves, 500, u);
  std::copy_n(temperature, 10, h);
  declaring_ = c;
  f(c, t, u, h);
  declaring_ = nullptr;
  std::copy_n(c, 10, counts);
  std::copy_n(t, 10, texture);
  std::copy_n(u, 500, curves);
  std::copy_n(h, 10, temperature);
  for (int k = 0; k < 10; ++k) n_history_ = std::max(n_history_, counts[k]);
  allocateArrays();
  return true;
}

bool LoadUserMaterial::callFunctionInit(const std::string& name, double* history,
                                        int32_t history_words, const double* props,
                                        const double* stress, const double* strain,
                                        double* stiffness, const double* coord, int32_t element,
                                        int32_t point, int32_t element_class) {
  InitRoutine f = getProcAddressInit(name);
  if (f == nullptr) return false;
  setMemory(strain, nullptr, stress, nullptr, nullptr, history, history_words, props, stiffness,
            coord, nullptr, nullptr, &element, &point, &element_class, nullptr, nullptr);
  f(history_.data(), props_.data(), stress_.data(), strain_.data(), stiffness_.data(),
    coord_.data(), &element_, &point_, &class_);
  copy_out(history_, history, std::min(history_words, n_history_));
  copy_out(stiffness_, stiffness, 4);
  return true;
}

bool LoadUserMaterial::callFunctionRun(const char* name, double* strain, double* deps,
                                       double* stress, double* fmat, double* umat,
                                       int32_t& failed, int32_t& erosion, double* history,
                                       int32_t history_words, const double* props,
                                       double* stiffness, int32_t element, int32_t point,
                                       int32_t element_class, double dt, double time) {
  // Every point of a run calls the same routine: resolved once per name
  // (the text is compared too, in case a caller's buffer is reused).
  if (name != run_name_ || run_key_ != name) {
    getProcAddressRun(name);
    run_name_ = name;
    run_key_ = name;
  }
  RunRoutine f = run_;
  if (f == nullptr) return false;
  setMemory(strain, deps, stress, fmat, umat, history, history_words, props, stiffness, nullptr,
            &failed, &erosion, &element, &point, &element_class, &dt, &time);
  f(strain_.data(), deps_.data(), stress_.data(), fmat_.data(), umat_.data(), &failed_, &erosion_,
    history_.data(), props_.data(), stiffness_.data(), &element_, &point_, &class_, &dt_, &time_);
  getMemory(strain, deps, stress, fmat, umat, history, history_words, stiffness, &failed,
            &erosion);
  return true;
}

// ---- Entry routines ------------------------------------------------------------------

int32_t mat_user_declared_count_(int32_t type) {
  if (user_mat == nullptr || user_mat->declaringCounts() == nullptr) return 0;
  if (type < kFirstCompiledUserType || type > kFirstCompiledUserType + 9) return 0;
  return user_mat->declaringCounts()[type - kFirstCompiledUserType];
}

void mat_user_create_(std::string_view library_path) {
  // The object lives until the process ends: the library is never closed.
  user_mat = new LoadUserMaterial(std::string(library_path));
}

void mat_user_ssv_(std::string_view entry_point, std::span<int32_t> counts,
                   std::span<int32_t> texture, std::span<int32_t> temperature,
                   std::span<int32_t> exchange) {
  const std::string name(entry_point);
  // The routine sees whole arrays of 10, 10, 500 and 10 words; shorter
  // spans of the caller take the leading words back.
  std::array<int32_t, 10> c{}, t{}, h{};
  std::array<int32_t, 500> u{};
  auto in = [](std::span<int32_t> from, auto& to) {
    std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
  };
  auto out = [](const auto& from, std::span<int32_t> to) {
    std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
  };
  in(counts, c);
  in(texture, t);
  in(exchange, u);
  in(temperature, h);
  if (!library().callFunctionSSV(name, c.data(), t.data(), u.data(), h.data()))
    stop_with(" Error, couldn't find subroutine: %s\n", name.c_str());
  out(c, counts);
  out(t, texture);
  out(u, exchange);
  out(h, temperature);
}

void mat_user_init_(const char* name, double* hist, const double* cmat, double* stress,
                    const double* strain, double* stiffness, const double* node_coord,
                    int32_t element, int32_t point, int32_t element_class) {
  LoadUserMaterial& lib = library();
  if (!lib.callFunctionInit(name, hist, own_history_count(name, lib.historyCount()), cmat, stress,
                            strain, stiffness, node_coord, element, point, element_class))
    stop_with(" Error, couldn't find subroutine: %s\n", name);
}

void mat_user_calc_(const char* name, double* strain, double* deps, double* stress, double* fmat,
                    double* umat, int32_t& counter, int32_t& status_changed, double* hist,
                    const double* cmat, double* results, int32_t element, int32_t point,
                    int32_t element_class, double dt, double time) {
  LoadUserMaterial& lib = library();
  if (!lib.callFunctionRun(name, strain, deps, stress, fmat, umat, counter, status_changed, hist,
                           own_history_count(name, lib.historyCount()), cmat, results, element,
                           point, element_class, dt, time))
    stop_with(" Error, couldn't find subroutine: %s\n", name);
}
