// The test model of the GPU contact search and a fixture that drives the
// polygon and contact modules as the GPU driver does, on the host device:
// two axis-aligned blocks whose surfaces are split into triangles (each
// triangle a three-node face) with contact points on them.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "gpu/contact.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/module_params.h"
#include "gpu/point.h"
#include "gpu/poly.h"
#include "gpu/gpu_api_test_support.h"
#include "keyword_directory.h"

namespace contact_test {

template <class Slot, class T>
inline void put(Slot s, const std::vector<T>& values) {
  const int64_t have = db_capacity(DbView<T>::kPool, s);
  const int64_t need = static_cast<int64_t>(values.size()) + 1;
  if (have < need) db_expand(s, need - have);
  T* p = db_view(s).data();
  for (size_t k = 0; k < values.size(); ++k) p[k] = values[k];
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Points on a triangle by barycentric weights of its three corners; the
// face parametric coordinates of a three-node face are (weight 1, weight 2).
constexpr double kWeights[6][3] = {{1. / 3, 1. / 3, 1. / 3}, {0.6, 0.2, 0.2}, {0.2, 0.6, 0.2},
                                   {0.2, 0.2, 0.6},          {0.4, 0.4, 0.2}, {0.2, 0.4, 0.4}};

// The surfaces of two boxes: the lower one [0, 1]^3 in k cells per edge, the
// upper one [0.1, 0.9]^2 x [z0, z0 + 0.8] in k + 1 cells, parts 1 and 2.
// Every exterior quadrilateral is two triangles with outward normals.
struct TwoBlocks {
  std::vector<double> x;
  std::vector<int32_t> conn, part, faceOf, face1, face4, ptr, edge, element, active, nactive;
  std::vector<int32_t> partMatId{1, 1}, matType{1};
  std::vector<float> parloc, pene, crv;
  std::vector<double> xi, xc, xc0;
  int32_t triangles = 0, nodes = 0, faces = 0;
  int64_t points = 0;

  // With lowerQuads the lower block's faces are four-node quadrilaterals,
  // each shared by its two triangles.
  TwoBlocks(int k, double z0, int pointsPerTriangle, int64_t totalPoints = -1,
            bool lowerQuads = false) {
    box({0, 0, 0}, {1, 1, 1}, k, 1, lowerQuads);
    box({0.1, 0.1, z0}, {0.9, 0.9, z0 + 0.8}, k + 1, 2, false);
    triangles = static_cast<int32_t>(conn.size() / 3);
    nodes = static_cast<int32_t>(x.size() / 3);
    // pointsPerTriangle each; when a total is asked for, the first
    // triangles take one more (or the last ones one fewer) to reach it.
    std::vector<int> count(triangles, pointsPerTriangle);
    if (totalPoints >= 0) {
      int64_t have = int64_t{pointsPerTriangle} * triangles;
      for (int32_t t = 0; have < totalPoints && t < triangles; ++t) ++count[t], ++have;
      for (int32_t t = triangles - 1; have > totalPoints && t >= 0; --t) --count[t], --have;
    }
    ptr.push_back(1);
    for (int32_t t = 0; t < triangles; ++t) {
      for (int p = 0; p < count[t]; ++p) {
        const double* w = kWeights[p % 6];
        const float* c = &parloc[6 * t];
        xi.insert(xi.end(), {w[0] * c[0] + w[1] * c[2] + w[2] * c[4],
                             w[0] * c[1] + w[1] * c[3] + w[2] * c[5], 0.0});
        for (int i = 0; i < 3; ++i) {
          double v = 0.0;
          for (int c = 0; c < 3; ++c) v += w[c] * x[3 * (conn[3 * t + c] - 1) + i];
          xc.push_back(v);
        }
      }
      ptr.push_back(ptr.back() + count[t]);
      edge.insert(edge.end(), {0, 0, 0});
      element.insert(element.end(), {t + 1, 2});
    }
    faces = static_cast<int32_t>(face1.size() / 6);
    face4.assign(faces + 1, 1);
    points = ptr.back() - 1;
    xc0 = xc;
    active.assign(triangles, 1);
    nactive.assign(nodes, 1);
    pene.assign(triangles, 0.0f);
    crv.assign(2 * triangles, 0.0f);
  }

  void box(std::array<double, 3> lo, std::array<double, 3> hi, int k, int32_t partId, bool quads) {
    std::map<std::array<int, 3>, int32_t> ids;
    auto at = [&](int i, int j, int l) {
      auto [it, fresh] = ids.try_emplace({i, j, l}, 0);
      if (fresh) {
        x.insert(x.end(), {lo[0] + (hi[0] - lo[0]) * i / k, lo[1] + (hi[1] - lo[1]) * j / k,
                           lo[2] + (hi[2] - lo[2]) * l / k});
        it->second = static_cast<int32_t>(x.size() / 3);
      }
      return it->second;
    };
    // a, b, c, d counter-clockwise seen from outside.
    // As triangles a, b, c and a, c, d: each its own three-node face (node
    // order (1, 0), (0, 1), (0, 0)), or both on the four-node face a, b, c,
    // d (node order (-1, -1), (1, -1), (1, 1), (-1, 1)).
    auto quad = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
      conn.insert(conn.end(), {a, b, c, a, c, d});
      part.insert(part.end(), {partId, partId});
      const int32_t next = static_cast<int32_t>(face1.size() / 6) + 1;
      if (quads) {
        face1.insert(face1.end(), {a, b, c, d, 2, 0});
        faceOf.insert(faceOf.end(), {next, next});
        parloc.insert(parloc.end(), {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1});
      } else {
        face1.insert(face1.end(), {a, b, c, 0, 1, 0, a, c, d, 0, 1, 0});
        faceOf.insert(faceOf.end(), {next, next + 1});
        parloc.insert(parloc.end(), {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0});
      }
    };
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        quad(at(i, j, 0), at(i, j + 1, 0), at(i + 1, j + 1, 0), at(i + 1, j, 0));
        quad(at(i, j, k), at(i + 1, j, k), at(i + 1, j + 1, k), at(i, j + 1, k));
        quad(at(i, 0, j), at(i + 1, 0, j), at(i + 1, 0, j + 1), at(i, 0, j + 1));
        quad(at(i, k, j), at(i, k, j + 1), at(i + 1, k, j + 1), at(i + 1, k, j));
        quad(at(0, i, j), at(0, i, j + 1), at(0, i + 1, j + 1), at(0, i + 1, j));
        quad(at(k, i, j), at(k, i + 1, j), at(k, i + 1, j + 1), at(k, i, j + 1));
      }
  }
};

// The arrays the solver core hands the module each step.
struct CoreArrays {
  std::vector<float> force, dist, norm, slide, gauss;
  std::vector<int32_t> coll, faceExt;
  std::vector<double> rdat = std::vector<double>(200, 0.0);
  double tolerance = 0.0;
  int32_t request = 0, width = 0, counter = 0;
};

class ContactSearch : public gpu_test::GpuLayerTest {
 protected:
  void SetUp() override {
    GpuLayerTest::SetUp();
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 16, pool);
    setDevice(0);
  }
  void TearDown() override {
    contact_.reset();
    poly_.reset();
    if (dCoord_ != nullptr) __freeDevice(dCoord_, "src/test", __LINE__);
    dCoord_ = nullptr;
    db_reset_();
    GpuLayerTest::TearDown();
  }

  // The model database's faces of a model (the blocks or a plate); the
  // fixture keeps the model's face of every triangle for the records.
  template <class Model>
  void writeFaces(const Model& m) {
    ig(kNodeCount) = m.nodes;
    ig(kFaceCount) = m.faces;
    put(slot::ip_face_1, m.face1);
    put(slot::ip_face_4, m.face4);
    put(slot::ip_face_5, std::vector<int32_t>{});
    faces_ = m.faceOf;
  }

  // The creation records of the two modules (after writeFaces), with
  // `capacity` candidates per point: the words both share, then the
  // record's own addresses.
  template <class Record, class Model, class... Own>
  Record initRecord(Model& m, int32_t algorithm, int32_t capacity, Own... own) {
    return Record{algorithm,
                  m.nodes,
                  m.faces,
                  m.triangles,
                  0,
                  static_cast<int32_t>(m.points),
                  capacity,
                  m.conn.data(),
                  m.edge.data(),
                  m.part.data(),
                  faces_.data(),
                  m.face1.data(),
                  own...};
  }
  PolygonInitParam polygonInit(TwoBlocks& m, int32_t algorithm, int32_t capacity) {
    return initRecord<PolygonInitParam>(m, algorithm, capacity, m.partMatId.data(),
                                        m.matType.data(), m.parloc.data());
  }
  template <class Model>
  ContactInitParam contactInit(Model& m, int32_t algorithm, int32_t capacity) {
    return initRecord<ContactInitParam>(m, algorithm, capacity, m.ptr.data(), m.parloc.data(),
                                        m.xi.data());
  }

  // The model database's faces and the two modules, allocated and filled as
  // the driver does on the contact worker.
  void build(TwoBlocks& m, int32_t algorithm = 900) {
    writeFaces(m);
    const int32_t capacity = contactSlotsPerPolygon(algorithm);
    const std::string info = path("gpu.info").string();
    poly_ = std::make_unique<Poly>(polygonInit(m, algorithm, capacity), 0, 0, true, info);
    contact_ = std::make_unique<Contact>(contactInit(m, algorithm, capacity), 0, 0, true, info);
    poly_->allocateMemory();
    poly_->setDevicePlan(DevicePlan{});
    dCoord_ =
        static_cast<double*>(__allocDevice(3 * m.nodes, sizeof(double), "src/test", __LINE__));
    __copyArrayHtoD(3 * m.nodes, sizeof(double), m.x.data(), dCoord_, "src/test", __LINE__);
    poly_->setDeviceMemoryInit(dCoord_);
    contact_->allocateMemory();
    contact_->setDevicePlan(DevicePlan{});
    contact_->setDeviceMemoryInit(poly_.get(), dCoord_);
    core_ = CoreArrays{};
    core_.force.assign(3 * m.nodes, 1.0f);
    core_.dist.assign(4 * m.points, 1.0f);
    core_.norm.assign(4 * m.triangles, 0.0f);
    core_.slide.assign(m.triangles, 0.0f);
    core_.gauss.assign(16 * m.points, 0.0f);
    core_.coll.assign(4 * m.points, 0);
    core_.faceExt.assign(m.triangles, 1);
  }

  // The records the driver hands the modules in one step.
  ContactPreParam preParam(TwoBlocks& m, double speed, double dt, int32_t forced = 0) {
    return ContactPreParam{core_.force.data(),
                           core_.dist.data(),
                           core_.norm.data(),
                           core_.slide.data(),
                           core_.faceExt.data(),
                           m.xc.data(),
                           m.xc0.data(),
                           core_.rdat.data(),
                           &core_.tolerance,
                           forced,
                           &core_.request,
                           speed,
                           dt};
  }
  static PolygonSetupParam setupParam(TwoBlocks& m) {
    return PolygonSetupParam{m.active.data(), m.element.data(), m.pene.data(), m.crv.data(),
                             m.x.data()};
  }
  ContactParam listParam(TwoBlocks& m, double time, double dt, int32_t forced = 0) {
    return ContactParam{core_.coll.data(),
                        core_.gauss.data(),
                        m.active.data(),
                        m.conn.data(),
                        m.nactive.data(),
                        m.x.data(),
                        m.crv.data(),
                        m.pene.data(),
                        core_.norm.data(),
                        m.element.data(),
                        0.0f,
                        &core_.width,
                        &core_.counter,
                        forced,
                        dt,
                        time};
  }

  // One step of the driver: preparation, reset, set-up upload, search and
  // the solver core's wait for the list.
  void step(TwoBlocks& m, double time, double speed, double dt, int32_t forced = 0) {
    const ContactPreParam pre = preParam(m, speed, dt, forced);
    poly_->executePolygonPre(pre);
    contact_->executeContactPre(pre);
    contact_->executeContactReset(pre);
    poly_->executePolygonSetup(setupParam(m));
    contact_->executeContactList(listParam(m, time, dt, forced));
    contact_->synchronize();
    std::swap(m.xc, m.xc0);
  }

  // Ends the modules of one table row; the next row starts from a fresh
  // device and memory layer.
  void dropModules() {
    contact_.reset();
    poly_.reset();
    if (dCoord_ != nullptr) __freeDevice(dCoord_, "src/test", __LINE__);
    dCoord_ = nullptr;
    gpu_test::reset_layer(1);
    setGPUFilePath(path("gpu.info").string());
    setDevice(0);
  }

  uint32_t largest_contact_count(int64_t points) {
    std::vector<uint32_t> counts(points);
    __copyArrayDtoH(points, sizeof(uint32_t), contact_->getContactCounts(), counts.data(),
                    "src/test", __LINE__);
    return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  }

  void failFineSearchOfSecondStep();
  void failHashOfFirstGroup(cudaError_t fault);
  void allocateInOneMegabyte(TwoBlocks& m);

  std::vector<int32_t> faces_;
  std::unique_ptr<Poly> poly_;
  std::unique_ptr<Contact> contact_;
  double* dCoord_ = nullptr;
  CoreArrays core_;
};

}  // namespace contact_test
