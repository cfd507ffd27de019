// The GPU gas module tests: gas domains built by the set-up of small decks,
// the module created, sized, allocated and stepped through the GPU driver
// on the host device, and its state fetched into the named arrays.
#pragma once

#include <omp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "cfd.h"
#include "cfd_step_support.h"
#include "device/host_runtime.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_api_test_support.h"
#include "gpu/kestrom_solver.h"
#include "gpu/module_params.h"

namespace cfd_test {

class CfdGpu : public CfdStep {
 protected:
  std::unique_ptr<KestromSolver> solver;
  int32_t countdown = -1;  // the geometry update countdown of the steps

  // Four threads: the launches of small grids on a loaded machine wait for
  // threads more than they gain from them.
  int saved_threads = 0;
  void SetUp() override {
    if (saved_threads == 0) saved_threads = omp_get_max_threads();
    omp_set_num_threads(std::min(saved_threads, 4));
    CfdStep::SetUp();
    gpu_test::reset_layer(1);
    setGPUFilePath((folder_ / "gpu.info").string());
  }
  void TearDown() override {
    solver.reset();
    gpu_test::reset_layer(1);
    setGPUFilePath("");
    CfdStep::TearDown();
    omp_set_num_threads(saved_threads);
  }

  template <class T>
  static T* first(slot::S k) {
    return &db_at(k, 1);
  }
  static int32_t* first(slot::I k) { return &db_at(k, 1); }

  // The record the model build's creation step passes.
  static CFDInitParam init_record(int32_t particle_domains = 0) {
    const int32_t zero = 0;
        return packCFDInitParam(
        first<float>(slot::ip_cfd_rdata), first(slot::ip_cfd_idata), first(slot::ip_cfd_block),
        first<float>(slot::ip_cfd_densg), first<float>(slot::ip_cfd_pres), first<float>(slot::ip_cfd_enrg),
        first<float>(slot::ip_cfd_prop), first<float>(slot::ip_cfd_ohm), first<float>(slot::ip_cfd_eoff),
        first<float>(slot::ip_cfd_tdet), first<float>(slot::ip_cfd_eta), first<float>(slot::ip_cfd_velo),
        first<float>(slot::ip_cfd_dbuf), first<float>(slot::ip_cfd_ebuf), nullptr, nullptr, &zero,
        &particle_domains);
  }

  // A driver on host device 0 with the gas module of the built domain,
  // sized, allocated and filled.
  void start_module() {
    std::array<int32_t, 70> table;
    table.fill(-1);
    solver = std::make_unique<KestromSolver>(0, 1, table.data(), -1, 0, 0, 0, 0, 1, "test",
                                             folder_.string() + "/");
    solver->createCFD(init_record());
    solver->setAndAllocateMemory();
  }
  void build_module(const std::string& deck_text) {
    build_gas(deck_text);
    start_module();
  }

  // One gas step of size a ending at t + a on the module, with the energy
  // accounts, the next gas step and the largest speeds where the CPU step
  // keeps them.
  void gpu_step(double a) {
    t += a;
    rg(kCurrentTime) = t;
    const float length = static_cast<float>(a), unused = 0.0f;
        solver->runCFD(packCFDParam(
        first(slot::ip_cfd_block), first<float>(slot::ip_cfd_ohm), first<float>(slot::ip_cfd_eoff),
        first<float>(slot::ip_cfd_tdet), first<float>(slot::ip_cfd_densg),
        first<float>(slot::ip_cfd_enrg), first<float>(slot::ip_cfd_dbuf),
        first<float>(slot::ip_cfd_ebuf), &rg(kCfdEnergyFirst + 2), &rg(kCfdEnergyFirst + 3),
        &rg(kCfdEnergyFirst), &rg(kCfdEnergyFirst + 1), &rg(kCfdTimeStep), &length,
        &db_at(slot::ip_cfd_rdata, cfd::rdata::kMaxSoundSpeed),
        &db_at(slot::ip_cfd_rdata, cfd::rdata::kMaxGasSpeed), &t, &unused, &countdown));
    ++steps;
  }
  // The module's state into the named arrays.
  void fetch() {
    const int32_t wait = 1;
        solver->getCFDData(packCFDGetDataParam(
        first<float>(slot::ip_cfd_densg), first<float>(slot::ip_cfd_pres), first<float>(slot::ip_cfd_velo),
        first<float>(slot::ip_cfd_eta), first<float>(slot::ip_cfd_enrg),
        &db_at(slot::ip_cfd_rdata, cfd::rdata::kTotalMomentum), &wait));
  }
  // Steps of 0.9 times the stable gas step up to t_end (at most `limit`),
  // fetching the state and calling after() after each.
  template <class After>
  void gpu_run_to(double t_end, int64_t limit, After after) {
    while (t < t_end && steps < limit) {
      gpu_step(std::min(0.9 * rg(kCfdTimeStep), t_end - t));
      fetch();
      after();
    }
  }
  void gpu_run_to(double t_end, int64_t limit = 1000000) {
    while (t < t_end && steps < limit) gpu_step(std::min(0.9 * rg(kCfdTimeStep), t_end - t));
    fetch();
  }
  CFD& module() { return *solver->cfdModule(); }
};

}  // namespace cfd_test
