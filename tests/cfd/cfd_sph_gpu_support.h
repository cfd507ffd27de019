// The particle module's device arrays and a gas module coupled to them on
// the host device, for the tests and the benchmark of the gas coupling of
// the SPH particles.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "cfd.h"
#include "cfd_sph_support.h"
#include "device/host_runtime.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/module_params.h"
#include "particles/sph/particle_sph_surface.h"

namespace cfd_sph_test {

// Allocates count elements (not bytes) on the device and fills them from host, or with zero bytes
// when host is null, so a null pointer is the way to ask for a cleared array. The caller owns the
// result and must release it with cudaFree.
template <class T>
inline T* device_copy(const T* host, size_t count) {
  void* d = nullptr;
  cudaMalloc(&d, count * sizeof(T));
  if (host != nullptr) cudaMemcpy(d, host, count * sizeof(T), cudaMemcpyHostToDevice);
  else cudaMemset(d, 0, count * sizeof(T));
  return static_cast<T*>(d);
}
template <class T>
inline std::vector<T> host_copy(const T* device, size_t count) {
  std::vector<T> h(count);
  cudaMemcpy(h.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost);
  return h;
}

// The surface data the particle module computes (normal and surface
// weight), by its own body over all particles.
inline std::vector<float> module_surface(const Cloud& c) {
  // The walk ignores the position and radius it is given and offers all n particles, particle i
  // itself included, so no bins or sorting are needed. The cost is n * n visits per pass: 1000
  // particles make 3 million calls over the three passes.
  const int64_t n = c.size();
  std::vector<float> first(4 * n, 0.0f), second(4 * n, 0.0f);
  const auto walk = [n](const double*, double, auto&& fn) {
    for (int64_t j = 0; j < n; ++j) fn(j);
  };
  const pdomain::SurfaceConstants k{};
  // The pass is the outer loop, so a pass has run over all particles before the next one starts.
  // Both arrays carry over between passes; only the first, four floats per particle, is returned.
  for (int pass = 0; pass < 3; ++pass)
    for (int64_t i = 0; i < n; ++i)
      pdomain::sph_surface_body(pass, i, walk, c.coord.data(), first.data(), second.data(), k);
  return first;
}

// The particle module's device arrays of the SPH particles of a cloud.
struct DeviceCloud {
  // Owns its device arrays through raw pointers that the destructor frees, so a copy of this
  // object would free them twice.
  uint64_t np = 0;
  uint32_t *state = nullptr, *keys[2] = {}, *indices[2] = {};
  float4 *position = nullptr, *velocity = nullptr, *force = nullptr, *normal = nullptr,
         *correction = nullptr;
  float *surface = nullptr, *weights = nullptr, *energy = nullptr;
  devlib::DoubleBuffer<uint32_t> key_buffer, index_buffer;
  cudaEvent_t event{};
  bool allocated = true;
  DeviceCloud(const Cloud& c, const std::vector<float>& normals) : np(uint64_t(c.size())) {
    std::vector<uint32_t> s(c.leak.begin(), c.leak.end());
    state = device_copy(s.data(), np);
    // Keys and indices come in pairs because a double buffer switches between two arrays of equal
    // length.
    for (int b = 0; b < 2; ++b) {
      keys[b] = device_copy<uint32_t>(nullptr, np);
      indices[b] = device_copy<uint32_t>(nullptr, np);
    }
    // The buffers only refer to the arrays. The destructor therefore frees through keys and
    // indices, which stay valid whichever half is current.
    key_buffer = devlib::DoubleBuffer<uint32_t>(keys[0], keys[1]);
    index_buffer = devlib::DoubleBuffer<uint32_t>(indices[0], indices[1]);
    position = device_copy(reinterpret_cast<const float4*>(c.coord.data()), np);
    velocity = device_copy(reinterpret_cast<const float4*>(c.velo.data()), np);
    force = device_copy<float4>(nullptr, np);
    correction = device_copy<float4>(nullptr, np);
    // normals must hold 4 * np floats, the layout module_surface returns; a shorter vector would
    // be read past its end.
    normal = device_copy(reinterpret_cast<const float4*>(normals.data()), np);
    surface = device_copy<float>(nullptr, np);
    weights = device_copy<float>(nullptr, np);
    energy = device_copy<float>(nullptr, np);
    cudaEventCreate(&event);
  }
  ~DeviceCloud() {
    cudaEventDestroy(event);
    for (void* p : {(void*)state, (void*)keys[0], (void*)keys[1], (void*)indices[0],
                    (void*)indices[1], (void*)position, (void*)velocity, (void*)force,
                    (void*)correction, (void*)normal, (void*)surface, (void*)weights,
                    (void*)energy})
      cudaFree(p);
  }
  // Hands out addresses of members (both buffers, the event, the allocated flag), so this object
  // must neither move nor be destroyed while a module still uses the result.
  CFDParticleParam param() {
    CFDParticleParam p;
    p.state = state, p.keys = &key_buffer, p.indices = &index_buffer, p.position = position;
    p.force = force, p.velocity = velocity, p.surfacePressure = surface, p.weightSum = weights;
    p.normal = normal, p.forceCorrection = correction, p.energy = energy;
    p.numSph = int64_t(np), p.firstSph = 0, p.event = &event, p.allocated = &allocated;
    return p;
  }
};

// A gas module on the grid and arrays of g, coupled to the cloud.
struct Module {
  // The host arrays are declared before cfd and so are destroyed after it, which keeps the
  // pointers given to the constructor valid for the module's lifetime.
  std::vector<float> prop, ohm, eoff, tdet, eta, enrg, dbuf;
  std::unique_ptr<CFD> cfd;
  Module(Gas& g, Cloud& c, DeviceCloud& d) {
    const size_t n = size_t(g.count());
    prop.assign(9 * n, 0.0f), ohm.assign(n, 0.4f), eoff.assign(n, 0.0f), tdet.assign(n, 1e20f);
    eta.assign(n, 0.0f), enrg.assign(n, 0.0f), dbuf.assign(n, 0.0f);
    // These settings go into the caller's own Gas and stay there after the module is gone.
    g.idata[cfd::idata::kGeometryUpdateOn - 1] = 1;
    g.idata[cfd::idata::kGeometryUpdateInterval - 1] = 2;
    const int32_t zero = 0, one = 1;
    cfd = std::make_unique<CFD>(
        packCFDInitParam(g.rdata.data(), g.idata.data(), g.block.data(), g.densg.data(),
                         g.pres.data(), enrg.data(), prop.data(), ohm.data(), eoff.data(),
                         tdet.data(), eta.data(), g.velo.data(), dbuf.data(), g.ebuf.data(),
                         c.leak.data(), c.coord.data(), &zero, &one),
        0, 0, false, "");
    cfd->allocateMemory();
    cfd->setDeviceMemoryInit(d.param());
  }
  void pressure(Gas& g, Cloud& c, float dt) {
    CFDPressureParam p{g.ebuf.data(), c.surfpres.data(), c.force.data(), dt, 0.0f};
    cfd->executeCFDPressure(p);
  }
  ~Module() {
    if (cfd) cfd->releaseMemory();
  }
};

}  // namespace cfd_sph_test
