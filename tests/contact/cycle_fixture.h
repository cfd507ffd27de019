// Set-up of the per-cycle contact tests: contact decks built in-process
// through the last build phase, then driven cycle by cycle as the time loop
// drives them (the node coordinates of the last cycle kept as the previous
// ones, blocks moved, the clock advanced, the set-up called), with readers of
// the contact state the set-up leaves.
#pragma once

#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands_fixture.h"
#include "contact/contact_cycle.h"
#include "contact/contact_records.h"
#include "contact_entry.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"

class ContactCycleTest : public ContactCommandsTest {
 protected:
  using Vec3 = std::array<double, 3>;

  void SetUp() override {
    ContactCommandsTest::SetUp();
    threads_ = omp_get_max_threads();
  }
  void TearDown() override {
    omp_set_num_threads(threads_);
    ContactCommandsTest::TearDown();
  }

  // Builds the deck through the end of the model build and starts the clock
  // at t0 with step dt, as the time loop's entry leaves it; edit changes the
  // model before the contact phase.
  void build_model(const std::string& deck, double t0 = 0.0, double dt = 1e-6,
                   const std::function<void()>& edit = {}) {
    prepare(deck);
    if (edit) edit();
    contact();
    build_loads_outputs(state_);
    build_mass_scaling(state_);
    build_particles(state_);
    build_connectors(state_);
    int32_t work_size = 0;
    build_end(state_, work_size);
    rg(kStartTime) = rg(kCurrentTime) = t0;
    rg(kTimeStep) = dt;
    ig(kRunCycleCounter) = 0;
    ig(kContactRebuild) = 1;
  }

  // ---- Driving the cycles ----
  // The set-up of the current cycle, then the clock and the cycle counter
  // advanced as the time loop advances them.
  static void cycle() {
    csup_setup_();
    ig(kRunCycleCounter) += 1;
    rg(kCurrentTime) += rg(kTimeStep);
  }
  // Every node's coordinates become the previous ones (the time
  // integration's step); then the nodes with user IDs first .. last move by d.
  static void move(int32_t first, int32_t last, const Vec3& d) {
    const int64_t n = ig(kNodeCount);
    for (int64_t i = 1; i <= 3 * n; ++i)
      db_at(slot::ip_node_old_coord, i) = db_at(slot::ip_node_coord, i);
    for (int32_t id = first; id <= last; ++id)
      for (int k = 0; k < 3; ++k) x(id)[k] += d[static_cast<size_t>(k)];
  }
  static void hold() { move(1, 0, {0.0, 0.0, 0.0}); }
  static void set_velocity(int32_t first, int32_t last, const Vec3& v) {
    for (int32_t id = first; id <= last; ++id)
      for (int k = 0; k < 3; ++k)
        db_at(slot::ip_node_velo, 3LL * node_u2i_(id, 0) - 2 + k) = v[static_cast<size_t>(k)];
  }

  // ---- Readers ----
  static double* x(int32_t id) { return &db_at(slot::ip_node_coord, 3LL * node_u2i_(id, 0) - 2); }
  static bool searched() { return contact_idat(1, csup_idat::kCyclesSinceSearch) == 0; }
  static int32_t triangles() { return ig(kContactTriangleCount); }
  static int32_t flags(int32_t t) { return db_at(slot::ip_csup_active, t); }
  static float dens(int32_t t) { return db_at(slot::ip_csup_dens, t); }
  static int32_t face_of(int32_t t) { return db_at(slot::ip_csup_face, t); }
  static std::array<int32_t, 3> conn(int32_t t) {
    return {db_at(slot::ip_csup_conn, 3LL * t - 2), db_at(slot::ip_csup_conn, 3LL * t - 1),
            db_at(slot::ip_csup_conn, 3LL * t)};
  }
  static std::array<float, 6> parloc(int32_t t) {
    std::array<float, 6> p{};
    for (int k = 0; k < 6; ++k)
      p[static_cast<size_t>(k)] = db_at(slot::ip_csup_parloc, 6LL * t - 5 + k);
    return p;
  }
  static std::array<int32_t, 2> element(int32_t t) {
    return {db_at(slot::ip_csup_element, 2LL * t - 1), db_at(slot::ip_csup_element, 2LL * t)};
  }
  static std::vector<int32_t> triangles_of(int32_t f) {
    std::vector<int32_t> list;
    for (int32_t t = 1; t <= triangles(); ++t)
      if (face_of(t) == f) list.push_back(t);
    return list;
  }
  int threads_ = 1;
};

// Area of the triangles of a square face of edge a, as stored (single
// precision).
inline double half_square(double a) {
  return static_cast<double>(static_cast<float>(0.5 * a * a));
}
