// The GPU time-integration module on the host device over small node models
// held in the model database (the records name its arrays, as the entry
// points do): free flight, constant force, boundary codes and rigid nodes,
// the speed cap, symmetry walls, petrified nodes, the work of the step, the
// hand-over through augmentation lists and merged nodes (against a
// double-precision computation of the host's rules written here), the
// merge-failure table, selective mass scaling, n = 0 and dt = 0, host
// coordinate changes, moved host arrays, timers and the size prediction.
#include "gpu/time_integration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database.h"
#include "globals.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/mat_interface.h"
#include "launch_fixture.h"
#include "node_update.h"

namespace {

using Vec = std::array<double, 3>;
using Entries = std::vector<std::pair<int32_t, double>>;  // (1-based node, weight)

// Velocity factors of the boundary codes 0..7 (1 x, 2 y, 3 z, 4 xy, 5 yz,
// 6 xz, 7 all fixed); other codes fix nothing.
constexpr double kMask[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0},
                                {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
double mask(int32_t code, int c) {
  return code >= 0 && code <= 7 ? kMask[code][c] : 1.0;
}
// Symmetry planes a node of membership code 0..7 lies on.
constexpr int kOnPlane[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};

// A node model: masses, merge levels, augmentation lists (the node itself
// with weight 1 unless given) and, for merged nodes, their merge targets.
struct TestModel {
  std::vector<double> mass;
  std::vector<int32_t> level;    // per node, 1 unless given
  std::vector<Entries> aug;      // per node; empty = {(node, 1)}
  std::vector<Entries> masters;  // per node; non-empty = a merged node
  int32_t merges = 0;            // merge-failure records
  bool damping = false;
  bool petrify = false;
  int32_t sms = 0;
  int32_t rebar = 0;
  int32_t planes[3] = {0, 0, 0};
  // Other force sources and masses.
  int32_t contacts = 0;  // contact definitions: float forces and added masses
  bool cforce = false, cforce_on_free = false, jforce = false, vecmass = false;
  // One node-split record: its entries (node, group), 1-based.
  std::vector<std::pair<int32_t, int32_t>> split;
};

// The host's working forces and masses after the hand-over, the
// accelerations and the merge-failure table.
struct Accelerated {
  std::vector<double> force, mass, acc, fail;
};

// The host arrays of the nodal stages, copied out of the database.
struct State {
  std::vector<double> force, acc, vel, coord, disp, mass, addmass, fail, vabs, dforce,
      petrify_coord;
  std::vector<int32_t> free, bc, rigid, n2f, petrify_node, symm;
  std::vector<double> plane_dir, plane_point;
  double ext = 0.0, damp = 0.0;
};

void expect_close(const std::vector<double>& got, const std::vector<double>& want, double rel,
                  const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  double scale = 0.0;
  for (double w : want) scale = std::max(scale, std::abs(w));
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], rel * std::max(std::abs(want[i]), 1e-3 * scale))
        << what << "[" << i << "]";
}

class TimeIntegrationModule : public GpuLaunchFixture {
 protected:
  void SetUp() override {
    GpuLaunchFixture::SetUp();
    gpu_api::resetForTesting();
    set_global_defaults_();
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
    info_path_ = "/tmp/kestrom_ti_" + std::to_string(getpid()) + ".info";
    std::remove(info_path_.c_str());
  }
  void TearDown() override {
    if (module_ != nullptr) module_->releaseMemory();
    module_.reset();
    coords_.reset();
    EXPECT_FALSE(getPendingTermination());
    db_reset_();
    std::remove(info_path_.c_str());
    GpuLaunchFixture::TearDown();
  }

  // ---- The model in the database ----

  void build(TestModel model) {
    model_ = std::move(model);
    const int32_t n = static_cast<int32_t>(model_.mass.size());
    n_ = n;
    model_.level.resize(n, 1);
    model_.aug.resize(n);
    model_.masters.resize(n);
    for (int32_t k = 1; k <= n; ++k)
      if (model_.aug[k - 1].empty()) model_.aug[k - 1] = {{k, 1.0}};
    ig(kNodeCount) = n;
    levels_ = 1;
    for (int32_t l : model_.level) levels_ = std::max(levels_, l);
    ig(kMergeLevelCount) = levels_;
    ig(kDampingOn) = model_.damping ? 1 : 0;
    ig(kMergeFailureCount) = model_.merges;
    ig(kPetrifyCount) = model_.petrify ? 1 : 0;
    for (slot::R s :
         {slot::ip_node_force, slot::ip_node_eforce, slot::ip_node_acc, slot::ip_node_velo,
          slot::ip_node_coord, slot::ip_node_old_coord, slot::ip_node_disp, slot::ip_node_dforce,
          slot::ip_node_mforce, slot::ip_petrify_coord})
      db_expand(s, 3 * n);
    for (slot::R s : {slot::ip_node_mass, slot::ip_node_addmass, slot::ip_node_vabs})
      db_expand(s, n);
    for (slot::I s : {slot::ip_node_free, slot::ip_node_bc, slot::ip_node_rigid, slot::ip_merge_n2f,
                      slot::ip_symm_plane_node, slot::ip_petrify_node})
      db_expand(s, n);
    db_expand(slot::ip_merge_rfail, 20 * std::max(1, model_.merges));
    db_expand(slot::ip_symm_plane_dir, 9);
    db_expand(slot::ip_symm_plane_coord, 9);
    for (slot::R s : {slot::ip_node_cforce, slot::ip_node_jforce, slot::ip_node_vecmass})
      db_expand(s, 3 * n);
    db_expand(slot::ip_csup_force, 3 * n);
    db_expand(slot::ip_csup_addmass, std::max(1, model_.contacts) * n);
    if (!model_.split.empty()) {
      const int32_t entries = static_cast<int32_t>(model_.split.size());
      db_append(slot::ip_split_ptr, std::vector<int32_t>{1, entries + 1});
      std::vector<int32_t> list(12 * entries, 0), data(10, 0);
      for (int32_t e = 0; e < entries; ++e) {
        list[12 * e] = model_.split[e].first;
        list[12 * e + 1] = model_.split[e].second;
        data[0] = std::max(data[0], model_.split[e].second);
      }
      db_append(slot::ip_split_list, list);
      db_append(slot::ip_split_idata, data);
    }
    for (int32_t k = 1; k <= n; ++k) db_at(slot::ip_node_mass, k) = model_.mass[k - 1];
    std::vector<int32_t> ptr_free{1}, list_free, ptr_node{1}, list_node;
    for (int32_t l = 1; l <= levels_; ++l) {
      for (int32_t k = 1; k <= n; ++k) {
        if (model_.level[k - 1] != l) continue;
        (model_.masters[k - 1].empty() ? list_free : list_node).push_back(k);
      }
      ptr_free.push_back(static_cast<int32_t>(list_free.size()) + 1);
      ptr_node.push_back(static_cast<int32_t>(list_node.size()) + 1);
    }
    merged_entries_ = static_cast<int32_t>(list_node.size());
    // Both lists hold n entries, 0 past the last listed node.
    list_free.resize(n, 0);
    list_node.resize(n, 0);
    db_append(slot::ip_jcon_ptr_free, ptr_free);
    db_append(slot::ip_jcon_free, list_free);
    db_append(slot::ip_jcon_ptr_node, ptr_node);
    db_append(slot::ip_jcon_node, list_node);
    std::vector<int32_t> icon1, icon2, jcon1, jcon2;
    std::vector<double> rcon2, scon2;
    for (int32_t k = 1; k <= n; ++k) {
      icon1.push_back(static_cast<int32_t>(icon2.size()) + 1);
      for (auto [a, w] : model_.aug[k - 1]) {
        icon2.push_back(a);
        rcon2.push_back(w);
      }
      jcon1.push_back(static_cast<int32_t>(jcon2.size()) + 1);
      jcon1.push_back(0);
      for (auto [m, w] : model_.masters[k - 1]) {
        jcon2.push_back(m);
        scon2.insert(scon2.end(), {w, 0.0, w});
      }
    }
    icon1.push_back(static_cast<int32_t>(icon2.size()) + 1);
    jcon1.push_back(static_cast<int32_t>(jcon2.size()) + 1);
    jcon1.push_back(0);
    db_append(slot::ip_icon1, icon1);
    db_append(slot::ip_icon2, icon2);
    db_append(slot::ip_rcon2, rcon2);
    db_append(slot::ip_jcon1, jcon1);
    if (!jcon2.empty()) {
      db_append(slot::ip_jcon2, jcon2);
      db_append(slot::ip_scon2, scon2);
    }
    internal_.assign(3 * n, 0.0);
    external_.assign(3 * n, 0.0);
    damping_.assign(3 * n, 0.0);
    mass_out_.assign(n, -1.0);
  }

  static double* reals(slot::R s) { return db_view(s).data(); }
  static int32_t* ints(slot::I s) { return db_view(s).data(); }
  static double& x(int32_t k, int c) { return db_at(slot::ip_node_coord, 3 * (k - 1) + c + 1); }
  static double& v(int32_t k, int c) { return db_at(slot::ip_node_velo, 3 * (k - 1) + c + 1); }
  static int32_t& bc(int32_t k) { return db_at(slot::ip_node_bc, k); }
  static int32_t& rigid(int32_t k) { return db_at(slot::ip_node_rigid, k); }
  static int32_t& free_flag(int32_t k) { return db_at(slot::ip_node_free, k); }
  static int32_t& n2f(int32_t k) { return db_at(slot::ip_merge_n2f, k); }
  void set_position(int32_t k, Vec p) {
    for (int c = 0; c < 3; ++c) x(k, c) = p[c];
  }
  void set_velocity(int32_t k, Vec p) {
    for (int c = 0; c < 3; ++c) v(k, c) = p[c];
  }
  void set_external(int32_t k, Vec f) {
    for (int c = 0; c < 3; ++c) external_[3 * (k - 1) + c] = f[c];
  }
  static std::vector<double> copy(slot::R s) {
    const DbView<double> view = db_view(s);
    return {view.begin(), view.end()};
  }
  static std::vector<int32_t> copy(slot::I s) {
    const DbView<int32_t> view = db_view(s);
    return {view.begin(), view.end()};
  }

  // ---- The module and its records ----

  TimeIntegrationInitParam init_record() const {
    TimeIntegrationInitParam p{};
    if (n_ > 0) {
      p.jconFree = ints(slot::ip_jcon_free);
      p.jconNode = ints(slot::ip_jcon_node);
      p.nodeRigid = ints(slot::ip_node_rigid);
      p.icon1 = ints(slot::ip_icon1);
      p.icon2 = ints(slot::ip_icon2);
      p.rcon2 = reals(slot::ip_rcon2);
      p.jcon1 = ints(slot::ip_jcon1);
      p.jcon2 = db_capacity(kPoolI, slot::ip_jcon2) > 0 ? ints(slot::ip_jcon2) : nullptr;
      p.scon2 = db_capacity(kPoolR, slot::ip_scon2) > 0 ? reals(slot::ip_scon2) : nullptr;
      p.symmPlaneNode = ints(slot::ip_symm_plane_node);
      p.symmPlaneDir = reals(slot::ip_symm_plane_dir);
      p.symmPlaneCoord = reals(slot::ip_symm_plane_coord);
    }
    p.numNodes = n_;
    p.numMerges = model_.merges;
    p.numLevels = n_ > 0 ? levels_ : 0;
    p.petrify = model_.petrify ? 1 : 0;
    p.rebar = model_.rebar;
    p.dampingForces = model_.damping ? 1 : 0;
    p.numMergedEntries = merged_entries_;
    p.selectiveMassScaling = model_.sms;
    p.symmetryPlane1 = model_.planes[0];
    p.symmetryPlane2 = model_.planes[1];
    p.symmetryPlane3 = model_.planes[2];
    p.numContacts = model_.contacts;
    p.cforceOn = model_.cforce ? 1 : 0;
    p.cforceOnFreeNodes = model_.cforce_on_free ? 1 : 0;
    p.jforceOn = model_.jforce ? 1 : 0;
    p.vectorMass = model_.vecmass ? 1 : 0;
    if (!model_.split.empty()) {
      p.numSplitRecords = 1;
      p.splitPtr = ints(slot::ip_split_ptr);
      p.splitList = ints(slot::ip_split_list);
    }
    return p;
  }

  void create() {
    module_ = std::make_unique<TimeIntegration>(init_record(), 0, 0, info_path_);
    module_->allocateMemory();
    module_->setDevicePlan(DevicePlan{});
    if (n_ == 0) {
      module_->setDeviceMemoryInit(nullptr);
      return;
    }
    coords_ = std::make_unique<DeviceArray<double>>(copy(slot::ip_node_coord));
    module_->setDeviceMemoryInit(coords_->get());
  }

  AccelerationSetupParam setup_record() const {
    AccelerationSetupParam p{};
    p.nodeFree = ints(slot::ip_node_free);
    p.eforce = reals(slot::ip_node_eforce);
    if (model_.damping) p.dforce = reals(slot::ip_node_dforce);
    if (model_.merges > 0) p.mforce = reals(slot::ip_node_mforce);
    if (model_.contacts > 0) p.contactForce = db_view(slot::ip_csup_force).data();
    if (model_.cforce) p.cforce = reals(slot::ip_node_cforce);
    if (model_.jforce) p.jforce = reals(slot::ip_node_jforce);
    return p;
  }

  AccelerationParam acceleration_record() {
    AccelerationParam p{};
    p.jconPtrFree = ints(slot::ip_jcon_ptr_free);
    p.jconPtrNode = ints(slot::ip_jcon_ptr_node);
    p.mergeState = ints(slot::ip_merge_n2f);
    p.mergeFail = reals(slot::ip_merge_rfail);
    p.nodeMass = reals(slot::ip_node_mass);
    p.addMass = reals(slot::ip_node_addmass);
    p.acc = reals(slot::ip_node_acc);
    p.force = reals(slot::ip_node_force);
    p.massOut = mass_out_.data();
    if (model_.vecmass) p.vecMass = reals(slot::ip_node_vecmass);
    if (model_.contacts > 0) p.contactMass = db_view(slot::ip_csup_addmass).data();
    p.contactMassOn = model_.contacts > 0 ? 1 : 0;
    if (!model_.split.empty()) {
      p.splitList = ints(slot::ip_split_list);
      p.splitData = ints(slot::ip_split_idata);
    }
    p.splitChanged = split_changed_;
    return p;
  }

  TimeintParam integration_record(double dt_prev, double dt) {
    TimeintParam p{};
    p.jconPtrFree = ints(slot::ip_jcon_ptr_free);
    p.jconPtrNode = ints(slot::ip_jcon_ptr_node);
    p.nodeBc = ints(slot::ip_node_bc);
    p.petrifyNode = ints(slot::ip_petrify_node);
    p.mergeState = ints(slot::ip_merge_n2f);
    p.acc = reals(slot::ip_node_acc);
    p.vel = reals(slot::ip_node_velo);
    p.coord = reals(slot::ip_node_coord);
    p.coordOld = reals(slot::ip_node_old_coord);
    p.petrifyCoord = reals(slot::ip_petrify_coord);
    p.eforce = reals(slot::ip_node_eforce);
    p.dforce = reals(slot::ip_node_dforce);
    p.mforce = reals(slot::ip_node_mforce);
    p.externalWork = &ext_;
    p.dampingWork = &damp_;
    p.velAbs = reals(slot::ip_node_vabs);
    p.velocityCap = cap_;
    p.dtPrev = dt_prev;
    p.dt = dt;
    p.petrifyChanged = petrify_changed_;
    p.coordChanged = coord_changed_;
    p.disp = reals(slot::ip_node_disp);
    return p;
  }

  // The host's per-cycle inputs: internal forces, external and damping forces.
  void load_forces() {
    std::copy(internal_.begin(), internal_.end(), reals(slot::ip_node_force));
    std::copy(external_.begin(), external_.end(), reals(slot::ip_node_eforce));
    std::copy(damping_.begin(), damping_.end(), reals(slot::ip_node_dforce));
  }

  void accelerate() {
    load_forces();
    module_->executeAccelerationSetup(setup_record());
    module_->executeAcceleration(acceleration_record());
  }

  void integrate(double dt_prev, double dt) {
    module_->executeTimeIntegration(integration_record(dt_prev, dt));
  }

  void cycle(double dt_prev, double dt) {
    accelerate();
    integrate(dt_prev, dt);
  }

  // ---- The host's rules in double precision ----

  State state() const {
    State s;
    s.force = internal_;
    s.acc = copy(slot::ip_node_acc);
    s.vel = copy(slot::ip_node_velo);
    s.coord = copy(slot::ip_node_coord);
    s.disp = copy(slot::ip_node_disp);
    s.mass = copy(slot::ip_node_mass);
    s.addmass = copy(slot::ip_node_addmass);
    s.fail = copy(slot::ip_merge_rfail);
    s.vabs = copy(slot::ip_node_vabs);
    s.dforce = damping_;
    s.petrify_coord = copy(slot::ip_petrify_coord);
    s.free = copy(slot::ip_node_free);
    s.bc = copy(slot::ip_node_bc);
    s.rigid = copy(slot::ip_node_rigid);
    s.n2f = copy(slot::ip_merge_n2f);
    s.petrify_node = copy(slot::ip_petrify_node);
    s.symm = copy(slot::ip_symm_plane_node);
    s.plane_dir = copy(slot::ip_symm_plane_dir);
    s.plane_point = copy(slot::ip_symm_plane_coord);
    s.ext = ext_;
    s.damp = damp_;
    return s;
  }

  template <class Visit>
  void each(bool merged, int32_t level, Visit visit) const {
    for (int32_t k = 1; k <= n_; ++k)
      if (model_.level[k - 1] == level && model_.masters[k - 1].empty() != merged) visit(k - 1);
  }

  // Force sum, masses, hand-over from the last level to the first, a = F / m.
  Accelerated reference_acceleration(const State& s) const {
    const int64_t n = n_;
    Accelerated r;
    std::vector<double> f(3 * n), own(n);
    for (int64_t k = 0; k < n; ++k)
      for (int c = 0; c < 3; ++c) {
        const int64_t i = 3 * k + c;
        f[i] = (s.free[k] == 1 ? 0.0 : s.force[i]) + external_[i] +
               (model_.damping ? s.dforce[i] : 0.0);
      }
    r.force = f;
    r.mass.resize(n);
    for (int64_t k = 0; k < n; ++k) r.mass[k] = own[k] = s.mass[k] + s.addmass[k];
    r.fail = s.fail;
    const auto transfer = [&](int64_t j) {
      for (auto [a, w] : model_.aug[j])
        for (int c = 0; c < 3; ++c) {
          r.force[3 * (a - 1) + c] += w * f[3 * j + c];
          r.force[3 * j + c] -= w * f[3 * j + c];
        }
    };
    for (int32_t l = levels_; l >= 1; --l) {
      each(false, l, [&](int64_t j) {
        if (s.free[j] != 1) transfer(j);
      });
      each(true, l, [&](int64_t j) {
        if (s.free[j] != 1 && s.n2f[j] < 0) transfer(j);
      });
      each(true, l, [&](int64_t j) {
        if (s.free[j] == 1 || s.n2f[j] < 0) return;
        if (s.n2f[j] > 0)
          for (int c = 0; c < 3; ++c) r.fail[20 * (s.n2f[j] - 1) + 9 + c] = r.force[3 * j + c];
        for (auto [m, w] : model_.masters[j]) {
          for (int c = 0; c < 3; ++c) r.force[3 * (m - 1) + c] += w * r.force[3 * j + c];
          r.mass[m - 1] += w * r.mass[j];
        }
        for (int c = 0; c < 3; ++c) r.force[3 * j + c] = 0.0;
      });
    }
    r.acc.assign(3 * n, 0.0);
    for (int64_t k = 0; k < n; ++k)
      if (r.mass[k] > 0.0)
        for (int c = 0; c < 3; ++c) r.acc[3 * k + c] = r.force[3 * k + c] / r.mass[k];
    return r;
  }

  // Velocities, the moves by levels, petrified nodes, walls and the work.
  State reference_integration(State s, double dt_prev, double dt) const {
    const int64_t n = n_;
    const double h = 0.5 * (dt_prev + dt);
    const std::vector<double> x0 = s.coord;
    if (model_.rebar == 0)
      for (int64_t k = 0; k < n; ++k) {
        double* u = &s.vel[3 * k];
        for (int c = 0; c < 3; ++c) {
          if (s.rigid[k] == 0) u[c] += s.acc[3 * k + c] * h;
          u[c] *= mask(s.bc[k], c);
        }
        const double speed = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (cap_ > 0.0 && speed > cap_)
          for (int c = 0; c < 3; ++c) u[c] *= cap_ / speed;
      }
    for (int32_t l = 1; l <= levels_; ++l)
      each(true, l, [&](int64_t j) {
        if (s.n2f[j] < 0) return;
        for (auto [m, w] : model_.masters[j])
          if (s.free[m - 1] == 1) {
            s.n2f[j] = -1;
            return;
          }
      });
    const auto displace = [&](int64_t k) {
      for (int c = 0; c < 3; ++c) s.disp[3 * k + c] += mask(s.bc[k], c) * s.vel[3 * k + c] * dt;
    };
    const auto move = [&](int64_t k) {
      for (int c = 0; c < 3; ++c) s.coord[3 * k + c] += s.vel[3 * k + c] * dt;
    };
    const auto move_aug = [&](int64_t k) {
      for (auto [a, w] : model_.aug[k])
        for (int c = 0; c < 3; ++c) s.coord[3 * k + c] += w * s.vel[3 * (a - 1) + c] * dt;
    };
    for (int32_t l = 1; l <= levels_; ++l) {
      each(false, l, displace);
      each(true, l, [&](int64_t j) {
        if (s.n2f[j] < 0) displace(j);
      });
      each(true, l, [&](int64_t j) {
        if (s.free[j] == 1) return move(j);
        if (s.n2f[j] < 0) return move_aug(j);
        Vec u{0, 0, 0}, d{0, 0, 0};
        for (auto [m, w] : model_.masters[j])
          for (int c = 0; c < 3; ++c) {
            u[c] += w * s.vel[3 * (m - 1) + c];
            d[c] += w * s.disp[3 * (m - 1) + c];
          }
        for (int c = 0; c < 3; ++c) {
          s.vel[3 * j + c] = u[c];
          s.disp[3 * j + c] = d[c];
        }
        // A tied node's inertia after the step is the one its motion
        // implies: its masters' accelerations.
        Vec a{0, 0, 0};
        for (auto [m, w] : model_.masters[j])
          for (int c = 0; c < 3; ++c) a[c] += w * s.acc[3 * (m - 1) + c];
        for (int c = 0; c < 3; ++c) s.acc[3 * j + c] = a[c];
        move(j);
      });
      each(false, l, [&](int64_t j) {
        if (s.rigid[j] != 0 || s.free[j] != 0)
          move(j);
        else
          move_aug(j);
      });
    }
    if (model_.petrify)
      for (int64_t i = 0; i < n && s.petrify_node[i] != 0; ++i)
        for (int c = 0; c < 3; ++c)
          s.coord[3 * (s.petrify_node[i] - 1) + c] = s.petrify_coord[3 * i + c];
    for (int i = 0; i < 3; ++i) {
      if (model_.planes[i] == 0) continue;
      const double* p = &s.plane_point[3 * i];
      const double* d = &s.plane_dir[3 * i];
      for (int64_t k = 0; k < n; ++k) {
        if ((s.symm[k] >= 0 && s.symm[k] <= 7 && kOnPlane[s.symm[k]][i]) || s.rigid[k] != 0)
          continue;
        double s0 = 0.0, s1 = 0.0;
        for (int c = 0; c < 3; ++c) {
          s0 += (x0[3 * k + c] - p[c]) * d[c];
          s1 += (s.coord[3 * k + c] - p[c]) * d[c];
        }
        if (!(s0 * s1 < 0.0)) continue;
        double vn = 0.0;
        for (int c = 0; c < 3; ++c) vn += s.vel[3 * k + c] * d[c];
        for (int c = 0; c < 3; ++c) {
          s.coord[3 * k + c] -= 1.01 * s1 * d[c];
          s.vel[3 * k + c] -= vn * d[c];
        }
      }
    }
    if (dt > 0.0) {
      double ext = 0.0, damp = 0.0;
      for (int64_t k = 0; k < n; ++k) {
        double du[3];
        for (int c = 0; c < 3; ++c) du[c] = s.coord[3 * k + c] - x0[3 * k + c];
        s.vabs[k] = std::sqrt(du[0] * du[0] + du[1] * du[1] + du[2] * du[2]) / dt;
        for (int c = 0; c < 3; ++c) {
          ext += external_[3 * k + c] * du[c];
          damp += s.dforce[3 * k + c] * du[c];
        }
      }
      s.ext += ext;
      if (model_.damping) s.damp -= damp;
    }
    return s;
  }

  // One cycle of the module against the host's rules (forces, masses and
  // moves to 1e-6 relative: the hand-over slots are floats).
  void check_cycle(double dt_prev, double dt, double rel = 1e-6) {
    State before = state();
    const Accelerated want = reference_acceleration(before);
    accelerate();
    expect_close(copy(slot::ip_node_force), want.force, rel, "force");
    expect_close(mass_out_, want.mass, rel, "mass");
    expect_close(copy(slot::ip_merge_rfail), want.fail, rel, "merge failure table");
    if (model_.sms == 0) expect_close(copy(slot::ip_node_acc), want.acc, rel, "acc");
    before.acc = model_.sms == 0 ? want.acc : copy(slot::ip_node_acc);
    const State after = reference_integration(before, dt_prev, dt);
    integrate(dt_prev, dt);
    expect_close(copy(slot::ip_node_acc), after.acc, rel, "acc after the moves");
    expect_close(copy(slot::ip_node_velo), after.vel, rel, "velocity");
    expect_close(copy(slot::ip_node_coord), after.coord, rel, "coordinates");
    expect_close(copy(slot::ip_node_disp), after.disp, rel, "displacements");
    expect_close(copy(slot::ip_node_old_coord), before.coord, 0.0, "old coordinates");
    expect_close(copy(slot::ip_node_vabs), after.vabs, rel, "speeds");
    EXPECT_EQ(copy(slot::ip_merge_n2f), after.n2f);
    EXPECT_NEAR(ext_, after.ext, 1e-6 * std::max(1.0, std::abs(after.ext)));
    EXPECT_NEAR(damp_, after.damp, 1e-6 * std::max(1.0, std::abs(after.damp)));
  }

  TestModel model_;
  int32_t n_ = 0, levels_ = 1, merged_entries_ = 0;
  std::vector<double> internal_, external_, damping_, mass_out_;
  double ext_ = 0.0, damp_ = 0.0, cap_ = 0.0;
  int32_t petrify_changed_ = 0, coord_changed_ = 0, split_changed_ = 0;
  std::string info_path_;
  std::unique_ptr<TimeIntegration> module_;
  std::unique_ptr<DeviceArray<double>> coords_;
};

// ---- Free flight and constant force ----------------------------------------------------------

// Without forces a node moves x0 + v0 t over steps of any size, its
// displacement is v0 t and the old coordinates are those before the step.
TEST_F(TimeIntegrationModule, FreeNodeMovesWithItsVelocity) {
  build({.mass = {2.0, 3.0}});
  set_position(1, {1.0, -2.0, 0.5});
  set_position(2, {0.0, 0.0, 0.0});
  set_velocity(1, {3.0, -1.5, 0.25});
  set_velocity(2, {0.0, 0.0, -7.0});
  create();
  const double steps[] = {1e-3, 2.5e-3, 0.5e-3, 1e-3};
  double t = 0.0, previous = 0.0;
  for (double dt : steps) {
    const Vec x1{x(1, 0), x(1, 1), x(1, 2)};
    cycle(previous, dt);
    t += dt;
    previous = dt;
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(db_at(slot::ip_node_old_coord, c + 1), x1[c]);
  }
  const Vec x0{1.0, -2.0, 0.5}, v0{3.0, -1.5, 0.25};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(x(1, c), x0[c] + v0[c] * t, 1e-14);
    EXPECT_DOUBLE_EQ(v(1, c), v0[c]);
    EXPECT_NEAR(db_at(slot::ip_node_disp, c + 1), v0[c] * t, 1e-14);
  }
  EXPECT_NEAR(x(2, 2), -7.0 * t, 1e-14);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_node_vabs, 2), 7.0);
}

// A failed allocation of any device array leaves the module without it: the
// initial upload then does nothing (it used to build the scatter map into
// the missing arrays and crash) and the failure stays pending.
TEST_F(TimeIntegrationModule, FailedAllocationUploadsNothing) {
  build({.mass = {2.0, 3.0}});
  const DeviceArray<double> coords(copy(slot::ip_node_coord));
  int failed = 0;
  for (int after = 0; after < 60; ++after) {
    TimeIntegration module(init_record(), 0, 0, info_path_);
    ::testing::internal::CaptureStderr();
    hostdev::fail_next_calls(cudaErrorMemoryAllocation, 1, after);
    module.allocateMemory();
    module.setDevicePlan(DevicePlan{});
    module.setDeviceMemoryInit(coords.get());
    hostdev::fail_next_calls(cudaSuccess, 0);
    ::testing::internal::GetCapturedStderr();
    if (getPendingTermination()) ++failed;
    setPendingTermination(false);
    module.releaseMemory();
  }
  EXPECT_GT(failed, 30);
}

// A constant force gives dv = a (dt + dtPrev) / 2 each step, then x += v dt;
// the summed force, the mass and a = F / m go back to the host, and the
// external force is cleared after the step.
TEST_F(TimeIntegrationModule, ConstantForceAdvancesByTheHalfStepSum) {
  build({.mass = {2.0}});
  set_velocity(1, {0.5, 0.0, -1.0});
  create();
  const Vec force{1.0, -2.0, 3.0};
  const double steps[] = {1e-3, 2e-3, 1.5e-3, 1.5e-3};
  double previous = 0.0;
  for (double dt : steps) {
    set_external(1, force);
    const Vec v0{v(1, 0), v(1, 1), v(1, 2)}, x0{x(1, 0), x(1, 1), x(1, 2)};
    cycle(previous, dt);
    for (int c = 0; c < 3; ++c) {
      const double a = force[c] / 2.0;
      EXPECT_DOUBLE_EQ(db_at(slot::ip_node_acc, c + 1), a);
      EXPECT_DOUBLE_EQ(db_at(slot::ip_node_force, c + 1), force[c]);
      EXPECT_NEAR(v(1, c), v0[c] + a * (dt + previous) / 2.0, 1e-15);
      EXPECT_NEAR(x(1, c), x0[c] + v(1, c) * dt, 1e-15);
      EXPECT_EQ(db_at(slot::ip_node_eforce, c + 1), 0.0);
    }
    EXPECT_DOUBLE_EQ(mass_out_[0], 2.0);
    previous = dt;
  }
}

// ---- Boundary codes, rigid nodes, speed cap --------------------------------------------------

// Every boundary code masks its components; a rigid node is masked but not
// accelerated.
TEST_F(TimeIntegrationModule, BoundaryCodesAndRigidNodes) {
  struct Row {
    int32_t code, rigid;
    Vec factor;
  };
  const Row rows[] = {{0, 0, {1, 1, 1}}, {1, 0, {0, 1, 1}}, {2, 0, {1, 0, 1}}, {3, 0, {1, 1, 0}},
                      {4, 0, {0, 0, 1}}, {5, 0, {1, 0, 0}}, {6, 0, {0, 1, 0}}, {7, 0, {0, 0, 0}},
                      {9, 0, {1, 1, 1}}, {0, 1, {1, 1, 1}}, {4, 1, {0, 0, 1}}};
  const int32_t n = static_cast<int32_t>(std::size(rows));
  build({.mass = std::vector<double>(n, 0.5)});
  const Vec v0{1.0, 2.0, 3.0}, f{2.0, 2.5, 3.0};  // a = (4, 5, 6)
  for (int32_t k = 1; k <= n; ++k) {
    bc(k) = rows[k - 1].code;
    rigid(k) = rows[k - 1].rigid;
    set_velocity(k, v0);
    set_external(k, f);
  }
  create();
  const double dt = 0.01, previous = 0.03, h = 0.02;
  cycle(previous, dt);
  for (int32_t k = 1; k <= n; ++k)
    for (int c = 0; c < 3; ++c) {
      const double a = rows[k - 1].rigid != 0 ? 0.0 : f[c] / 0.5;
      EXPECT_NEAR(v(k, c), rows[k - 1].factor[c] * (v0[c] + a * h), 1e-14)
          << "code " << rows[k - 1].code << " rigid " << rows[k - 1].rigid << " c " << c;
      EXPECT_NEAR(x(k, c), v(k, c) * dt, 1e-15);
    }
}

// A positive cap scales a faster node down to the cap and leaves a node at
// or below it; a cap of 0 or below is no cap.
TEST_F(TimeIntegrationModule, SpeedCap) {
  struct Row {
    double cap;
    Vec velocity, want;
  };
  const Row rows[] = {{5.0, {6.0, 8.0, 0.0}, {3.0, 4.0, 0.0}},
                      {10.0, {6.0, 8.0, 0.0}, {6.0, 8.0, 0.0}},
                      {12.0, {6.0, 8.0, 0.0}, {6.0, 8.0, 0.0}},
                      {0.0, {60.0, 80.0, 0.0}, {60.0, 80.0, 0.0}},
                      {-1.0, {60.0, 80.0, 0.0}, {60.0, 80.0, 0.0}}};
  for (const Row& row : rows) {
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
    build({.mass = {1.0}});
    set_velocity(1, row.velocity);
    create();
    cap_ = row.cap;
    cycle(1e-3, 1e-3);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(v(1, c), row.want[c], 1e-14) << "cap " << row.cap;
    module_->releaseMemory();
  }
}

// ---- Symmetry walls and petrified nodes ------------------------------------------------------

// A node that crossed the plane x = 0 goes back to its start side by 1 % of
// its overshoot and loses its normal velocity; members of the plane, rigid
// nodes, nodes that stay on one side and a node ending on the plane are left.
TEST_F(TimeIntegrationModule, SymmetryWall) {
  build({.mass = {1, 1, 1, 1, 1}, .planes = {1, 0, 0}});
  double* dir = reals(slot::ip_symm_plane_dir);
  dir[0] = 1.0;
  dir[4] = 1.0;
  dir[8] = 1.0;
  const double dt = 0.25;
  for (int32_t k = 1; k <= 5; ++k) set_position(k, {0.05, 1.0, 2.0});
  set_velocity(1, {-0.4, 1.0, 0.0});  // crosses to -0.05
  set_velocity(2, {-0.4, 1.0, 0.0});  // member of the plane
  db_at(slot::ip_symm_plane_node, 2) = 1;
  set_velocity(3, {-0.4, 1.0, 0.0});  // rigid
  rigid(3) = 1;
  set_velocity(4, {0.4, 0.0, 0.0});  // moves away
  set_position(5, {0.5, 0.0, 0.0});
  set_velocity(5, {-2.0, 0.0, 0.0});  // ends on the plane
  create();
  cycle(dt, dt);
  EXPECT_NEAR(x(1, 0), -0.05 + 1.01 * 0.05, 1e-15);
  EXPECT_DOUBLE_EQ(x(1, 1), 1.25);
  EXPECT_EQ(v(1, 0), 0.0);
  EXPECT_EQ(v(1, 1), 1.0);
  for (int32_t k : {2, 3}) {
    EXPECT_NEAR(x(k, 0), -0.05, 1e-15) << k;
    EXPECT_EQ(v(k, 0), -0.4) << k;
  }
  EXPECT_NEAR(x(4, 0), 0.15, 1e-15);
  EXPECT_EQ(x(5, 0), 0.0);
  EXPECT_EQ(v(5, 0), -2.0);
}

// The petrified list up to its first 0 takes its frozen coordinates; a list
// change counts only with its flag, and a list that starts with 0 freezes
// nothing.
TEST_F(TimeIntegrationModule, PetrifiedNodes) {
  build({.mass = {1, 1, 1}, .petrify = true});
  for (int32_t k = 1; k <= 3; ++k) set_velocity(k, {1.0, 0.0, 0.0});
  int32_t* list = ints(slot::ip_petrify_node);
  double* frozen = reals(slot::ip_petrify_coord);
  list[0] = 2, list[1] = 0, list[2] = 3;
  for (int c = 0; c < 3; ++c) frozen[c] = 9.0 + c, frozen[3 + c] = -5.0, frozen[6 + c] = -6.0;
  create();
  cycle(0.1, 0.1);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(x(2, c), 9.0 + c);
  EXPECT_NEAR(x(3, 0), 0.1, 1e-15);
  EXPECT_NEAR(x(1, 0), 0.1, 1e-15);
  // A new list without its flag is not read.
  list[0] = 3, list[1] = 1, list[2] = 0;
  cycle(0.1, 0.1);
  EXPECT_EQ(x(2, 0), 9.0);
  EXPECT_NEAR(x(3, 0), 0.2, 1e-15);
  petrify_changed_ = 1;
  cycle(0.1, 0.1);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(x(3, c), 9.0 + c);
    EXPECT_EQ(x(1, c), -5.0);
  }
  EXPECT_NEAR(x(2, 0), 9.1, 1e-14);
  list[0] = 0;
  cycle(0.1, 0.1);
  EXPECT_NEAR(x(3, 0), 9.1, 1e-14);
  EXPECT_NEAR(x(1, 0), -4.9, 1e-14);
}

// ---- Work of the step ------------------------------------------------------------------------

// The external work F.du and the damping work (subtracted: a damping force
// against the motion dissipates) of the step, summed in single precision,
// are added to the totals; the speeds are |du| / dt.
TEST_F(TimeIntegrationModule, ExternalAndDampingWork) {
  build({.mass = {2.0, 1.0, 4.0}, .damping = true});
  const Vec velocity[3] = {{1.0, -2.0, 0.5}, {0.0, 3.0, 1.0}, {-1.5, 0.25, 2.0}};
  const Vec force[3] = {{10.0, 5.0, -2.0}, {-3.0, 7.0, 1.0}, {0.5, -4.0, 6.0}};
  const double c = 0.3;
  for (int32_t k = 1; k <= 3; ++k) {
    set_velocity(k, velocity[k - 1]);
    set_external(k, force[k - 1]);
    for (int i = 0; i < 3; ++i) damping_[3 * (k - 1) + i] = -c * velocity[k - 1][i];
  }
  ext_ = 5.0;
  damp_ = 1.0;
  create();
  const double dt = 1e-2, previous = 1e-2;
  cycle(previous, dt);
  double ext = 0.0, damp = 0.0;
  for (int32_t k = 1; k <= 3; ++k) {
    double speed = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double f = force[k - 1][i] - c * velocity[k - 1][i];
      const double u = velocity[k - 1][i] + f / db_at(slot::ip_node_mass, k) * dt;
      ext += force[k - 1][i] * u * dt;
      damp += -c * velocity[k - 1][i] * u * dt;
      speed += u * u;
      EXPECT_EQ(db_at(slot::ip_node_dforce, 3 * (k - 1) + i + 1), 0.0);
    }
    // The forces pass the single-precision hand-over slots of the own list.
    EXPECT_NEAR(db_at(slot::ip_node_vabs, k), std::sqrt(speed), 1e-7 * std::sqrt(speed));
  }
  EXPECT_NEAR(ext_, 5.0 + ext, 1e-6 * std::abs(ext));
  EXPECT_NEAR(damp_, 1.0 - damp, 1e-6 * std::abs(damp));
  EXPECT_GT(damp_, 1.0);
}

// With the host's arithmetic (KESTROM_GPU_CPU_ARITHMETIC, read when the
// module is made) the work of the step is
// the host's sum bit for bit: per block of node_update::kWorkBlockNodes nodes
// in node order, the blocks in block order, in double. Three blocks, the
// last one short.
TEST_F(TimeIntegrationModule, HostArithmeticSumsTheWorkAsTheHost) {
  setenv("KESTROM_GPU_CPU_ARITHMETIC", "1", 1);
  ASSERT_TRUE(gpuCpuArithmetic());
  const int32_t n = 2 * static_cast<int32_t>(node_update::kWorkBlockNodes) + 52;
  std::vector<double> mass(n);
  for (int32_t k = 0; k < n; ++k) mass[k] = 1.0 + 0.37 * (k % 11);
  build({.mass = mass, .damping = true});
  for (int32_t k = 1; k <= n; ++k) {
    const double a = 0.001 * k;
    set_velocity(k, {std::sin(a) * 3.0, std::cos(3.0 * a) - 0.2, 0.7 * std::sin(7.0 * a)});
    set_external(k, {1.0 / (1.0 + a), -std::cos(5.0 * a) * 10.0, std::sin(2.0 * a) * 0.3});
    for (int i = 0; i < 3; ++i) damping_[3 * (k - 1) + i] = -0.3 * v(k, i);
  }
  ext_ = 5.0;
  damp_ = 1.0;
  create();
  const double dt = 1e-3;
  cycle(dt, dt);
  const std::vector<double> coord = copy(slot::ip_node_coord);
  const std::vector<double> start = copy(slot::ip_node_old_coord);
  std::vector<double> speed(n);
  double total[2] = {0.0, 0.0};
  for (int64_t b = 0; b * node_update::kWorkBlockNodes < n; ++b) {
    double sums[2] = {0.0, 0.0};
    const int64_t end = std::min<int64_t>(n, (b + 1) * node_update::kWorkBlockNodes);
    for (int64_t k = b * node_update::kWorkBlockNodes; k < end; ++k)
      node_update::node_work(k, coord.data(), start.data() + 3 * k, external_.data(),
                             damping_.data(), dt, speed.data(), sums);
    total[0] += sums[0];
    total[1] += sums[1];
  }
  EXPECT_EQ(ext_, 5.0 + total[0]);
  EXPECT_EQ(damp_, 1.0 - total[1]);
  for (int32_t k = 1; k <= n; ++k) ASSERT_EQ(db_at(slot::ip_node_vabs, k), speed[k - 1]) << k;
}

// dt = 0: no work is added, the speeds are those of the step before, nothing
// moves.
TEST_F(TimeIntegrationModule, ZeroStepAddsNoWork) {
  build({.mass = {1.0}, .damping = true});
  set_velocity(1, {2.0, 0.0, 0.0});
  set_external(1, {1.0, 0.0, 0.0});
  damping_[0] = -0.5;
  create();
  cycle(0.1, 0.1);
  const double ext = ext_, damp = damp_, speed = db_at(slot::ip_node_vabs, 1);
  EXPECT_GT(ext, 0.0);
  const Vec x1{x(1, 0), x(1, 1), x(1, 2)};
  db_at(slot::ip_node_vabs, 1) = -1.0;
  set_external(1, {100.0, 0.0, 0.0});
  damping_[0] = -50.0;
  cycle(0.1, 0.0);
  EXPECT_EQ(ext_, ext);
  EXPECT_EQ(damp_, damp);
  EXPECT_EQ(db_at(slot::ip_node_vabs, 1), speed);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(x(1, c), x1[c]);
}

// ---- Hand-over through augmentation lists and merged nodes -----------------------------------

// Nodes that hand shares of their force to other nodes, over two levels,
// with boundary codes, against the host's rules for several cycles.
TEST_F(TimeIntegrationModule, AugmentationListsOverLevels) {
  TestModel model{.mass = {1.0, 2.0, 1.5, 0.5, 3.0}, .level = {1, 1, 1, 2, 2}};
  model.aug.resize(5);
  model.aug[3] = {{1, 0.25}, {2, 0.5}, {4, 0.25}};
  model.aug[4] = {{2, 0.3}, {3, 0.7}};
  build(model);
  for (int32_t k = 1; k <= 5; ++k) {
    set_position(k, {0.1 * k, -0.2 * k, 0.3});
    set_velocity(k, {0.5 * k, 1.0 - k, 0.2});
    internal_[3 * (k - 1)] = 0.7 * k;
    internal_[3 * (k - 1) + 2] = -1.1 * k;
  }
  bc(2) = 3;
  for (int step = 0; step < 3; ++step) {
    for (int32_t k = 1; k <= 5; ++k) set_external(k, {1.0, 2.0 * k, -0.5});
    if (step == 0) create();
    check_cycle(1e-3, 1e-3);
  }
}

// A chain of merged nodes: node 4 is merged into node 3, node 3 into nodes
// 1 and 2. The forces and the working masses (own and received) go to the
// masters; the merged nodes follow them.
TEST_F(TimeIntegrationModule, MergedChainHandsOverForcesAndMasses) {
  TestModel model{.mass = {1.0, 3.0, 2.0, 4.0}, .level = {1, 1, 2, 3}};
  model.masters.resize(4);
  model.masters[2] = {{1, 0.5}, {2, 0.5}};
  model.masters[3] = {{3, 1.0}};
  build(model);
  set_velocity(1, {1.0, 0.0, 0.0});
  set_velocity(2, {0.0, 2.0, 0.0});
  const Vec f[4] = {{1.0, 0.0, 0.0}, {0.0, 3.0, 0.0}, {2.0, 2.0, 0.0}, {0.0, 0.0, 8.0}};
  for (int32_t k = 1; k <= 4; ++k) set_external(k, f[k - 1]);
  create();
  accelerate();
  // Closed forms: node 3 works with F3 + F4 and m3 + m4 = 6.
  const double m1 = 1.0 + 0.5 * 6.0, m2 = 3.0 + 0.5 * 6.0;
  EXPECT_NEAR(mass_out_[0], m1, 1e-6);
  EXPECT_NEAR(mass_out_[1], m2, 1e-6);
  EXPECT_NEAR(mass_out_[2], 6.0, 1e-6);
  const Vec f1{1.0 + 1.0, 1.0, 4.0}, f2{1.0, 3.0 + 1.0, 4.0};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(db_at(slot::ip_node_force, c + 1), f1[c], 1e-6);
    EXPECT_NEAR(db_at(slot::ip_node_force, 3 + c + 1), f2[c], 1e-6);
    EXPECT_EQ(db_at(slot::ip_node_force, 6 + c + 1), 0.0);
    EXPECT_EQ(db_at(slot::ip_node_force, 9 + c + 1), 0.0);
    EXPECT_NEAR(db_at(slot::ip_node_acc, c + 1), f1[c] / m1, 1e-6);
    EXPECT_EQ(db_at(slot::ip_node_acc, 6 + c + 1), 0.0);
  }
  const double dt = 0.1;
  integrate(dt, dt);
  for (int c = 0; c < 3; ++c) {
    const double v1 = (c == 0 ? 1.0 : 0.0) + f1[c] / m1 * dt;
    const double v2 = (c == 1 ? 2.0 : 0.0) + f2[c] / m2 * dt;
    EXPECT_NEAR(v(3, c), 0.5 * (v1 + v2), 1e-6);
    EXPECT_NEAR(v(4, c), 0.5 * (v1 + v2), 1e-6);
    EXPECT_NEAR(x(4, c), 0.5 * (v1 + v2) * dt, 1e-6);
    EXPECT_NEAR(db_at(slot::ip_node_disp, 9 + c + 1), 0.5 * (v1 + v2) * dt, 1e-6);
    // The tied nodes' accelerations are their masters' mean, as their
    // motion implies.
    const double a = 0.5 * (f1[c] / m1 + f2[c] / m2);
    EXPECT_NEAR(db_at(slot::ip_node_acc, 6 + c + 1), a, 1e-6);
    EXPECT_NEAR(db_at(slot::ip_node_acc, 9 + c + 1), a, 1e-6);
  }
}

// The merge-failure table receives the working force of a merged node with a
// failure record (words 10..12 of its 20); a node with state 0 hands over
// without touching it; a released node (state < 0) keeps its force and mass
// and moves by its own list.
TEST_F(TimeIntegrationModule, MergeStatesAndTheFailureTable) {
  TestModel model{.mass = {1.0, 3.0, 2.0, 4.0, 1.0}, .level = {1, 1, 2, 2, 3}, .merges = 2};
  model.masters.resize(5);
  model.masters[2] = {{1, 0.5}, {2, 0.5}};
  model.masters[3] = {{1, 0.25}, {2, 0.75}};
  model.masters[4] = {{4, 1.0}};
  build(model);
  n2f(3) = 2;   // record 2
  n2f(4) = -1;  // released
  n2f(5) = 0;
  std::fill_n(reals(slot::ip_merge_rfail), 40, 7.0);
  for (int32_t k = 1; k <= 5; ++k) {
    set_velocity(k, {0.2 * k, -0.1, 0.3 * k});
    set_external(k, {1.0 * k, 2.0, -1.0 * k});
  }
  create();
  for (int step = 0; step < 2; ++step) {
    for (int32_t k = 1; k <= 5; ++k) set_external(k, {1.0 * k, 2.0, -1.0 * k});
    check_cycle(0.01, 0.01);
  }
  // Node 3's working force is its own (3, 2, -3).
  EXPECT_NEAR(db_at(slot::ip_merge_rfail, 20 + 10), 3.0, 1e-6);
  EXPECT_NEAR(db_at(slot::ip_merge_rfail, 20 + 12), -3.0, 1e-6);
  EXPECT_EQ(db_at(slot::ip_merge_rfail, 10), 7.0);
  EXPECT_EQ(db_at(slot::ip_merge_rfail, 20 + 13), 7.0);
}

// A master that became free releases its merged node (state -1 back on the
// host), which from then on moves by its own list.
TEST_F(TimeIntegrationModule, FreeMasterReleasesTheMerge) {
  TestModel model{.mass = {1.0, 1.0, 2.0}, .level = {1, 1, 2}};
  model.masters.resize(3);
  model.masters[2] = {{1, 0.5}, {2, 0.5}};
  build(model);
  for (int32_t k = 1; k <= 3; ++k) set_velocity(k, {1.0 * k, 0.0, -1.0});
  internal_ = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  create();
  check_cycle(0.01, 0.01);
  EXPECT_EQ(n2f(3), 0);
  free_flag(1) = 1;
  check_cycle(0.01, 0.01);
  EXPECT_EQ(n2f(3), -1);
  check_cycle(0.01, 0.01);
}

// Every force source and added mass: internal, particle-contact, contact
// (floats, in the velocity buffer), external and damper forces; own, added
// and contact masses; the directional added mass in the divisor. A free
// node keeps only the external, damper and contact forces (the contact pass's
// reaction on a node freed in the cycle), and the particle-contact force
// where it reaches free nodes. The velocities are the host's again
// for the integration.
TEST_F(TimeIntegrationModule, ForceSourcesAndMasses) {
  for (bool on_free : {false, true}) {
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
    build({.mass = {1.0, 2.0},
           .contacts = 2,
           .cforce = true,
           .cforce_on_free = on_free,
           .jforce = true,
           .vecmass = true});
    free_flag(2) = 1;
    float* contact = db_view(slot::ip_csup_force).data();
    float* contact_mass = db_view(slot::ip_csup_addmass).data();
    double* cforce = reals(slot::ip_node_cforce);
    double* jforce = reals(slot::ip_node_jforce);
    double* vecmass = reals(slot::ip_node_vecmass);
    for (int i = 0; i < 6; ++i) {
      internal_[i] = 1.0 + i;
      contact[i] = 0.5f * static_cast<float>(i + 1);
      cforce[i] = 0.25 * (i + 1);
      jforce[i] = -0.125 * (i + 1);
      external_[i] = 2.0;
      vecmass[i] = 0.5 * (i % 3);
    }
    for (int32_t k = 1; k <= 2; ++k) {
      db_at(slot::ip_node_addmass, k) = 0.5;
      contact_mass[2 * (k - 1)] = 0.25f;
      contact_mass[2 * (k - 1) + 1] = 0.5f;
      set_velocity(k, {1.0, -1.0, 0.5});
    }
    create();
    cycle(0.1, 0.1);
    for (int32_t k = 1; k <= 2; ++k) {
      const double m = db_at(slot::ip_node_mass, k) + 0.5 + 0.75;
      EXPECT_DOUBLE_EQ(mass_out_[k - 1], m);
      for (int c = 0; c < 3; ++c) {
        const int i = 3 * (k - 1) + c;
        const bool free = k == 2;
        const double f = (free ? 0.0 : 1.0 + i) + (free && !on_free ? 0.0 : 0.25 * (i + 1)) +
                         0.5 * (i + 1) + 2.0 - 0.125 * (i + 1);
        const double a = f / (0.5 * c + m);
        EXPECT_DOUBLE_EQ(db_at(slot::ip_node_force, i + 1), f) << k << " " << c << " " << on_free;
        EXPECT_DOUBLE_EQ(db_at(slot::ip_node_acc, i + 1), a) << k << " " << c;
        const Vec v0{1.0, -1.0, 0.5};
        EXPECT_DOUBLE_EQ(v(k, c), v0[c] + a * 0.1) << k << " " << c;
      }
    }
    module_->releaseMemory();
  }
}

// The forces of each copy group of a split node go to the group's last
// merged entry (state > 0) from the entries whose state is not positive,
// for every copy number up to the record's copy count, as the split data
// stand at the first step and after each change; the hand-over snapshot is
// taken after that. Nodes 3 and 5
// are merged into node 2 with failure records 1 and 2: group 1 is {1, 3},
// group 2 is {4, 5}, and node 2 ends with the forces of all five.
TEST_F(TimeIntegrationModule, SplitGroupForcesGoToTheMergedEntry) {
  TestModel model{.mass = {1, 1, 1, 1, 1}, .level = {1, 1, 2, 1, 2}, .merges = 2};
  model.masters.resize(5);
  model.masters[2] = {{2, 1.0}};
  model.masters[4] = {{2, 1.0}};
  model.split = {{1, 1}, {3, 1}, {4, 2}, {5, 2}};
  build(model);
  n2f(3) = 1;
  n2f(5) = 2;
  const Vec f[5] = {{1, 2, 3}, {10, 0, 0}, {0, 20, 0}, {0, 0, 5}, {0, 0, 7}};
  for (int32_t k = 1; k <= 5; ++k) set_external(k, f[k - 1]);
  // At the model build no record has copy groups yet: nothing is merged,
  // and a later count counts only with its change flag.
  int32_t& copies = db_at(slot::ip_split_idata, 1);
  copies = 0;
  create();
  accelerate();
  copies = 2;
  accelerate();
  EXPECT_EQ(db_at(slot::ip_node_force, 1), 1.0);
  EXPECT_EQ(db_at(slot::ip_node_force, 12), 5.0);
  EXPECT_EQ(db_at(slot::ip_node_force, 6), 0.0 + 0.0 + 7.0);
  split_changed_ = 1;
  for (bool restart : {false, true}) {
    if (restart) {  // copy groups held from the first step on
      split_changed_ = 0;
      module_->releaseMemory();
      create();
    }
    accelerate();
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(db_at(slot::ip_node_force, c + 1), 0.0);
      EXPECT_EQ(db_at(slot::ip_node_force, 9 + c + 1), 0.0);
      double sum = 0.0;
      for (const Vec& fk : f) sum += fk[c];
      EXPECT_EQ(db_at(slot::ip_node_force, 3 + c + 1), sum);
      EXPECT_EQ(db_at(slot::ip_merge_rfail, 10 + c), f[0][c] + f[2][c]);
      EXPECT_EQ(db_at(slot::ip_merge_rfail, 20 + 10 + c), f[3][c] + f[4][c]);
    }
  }
}

// A list entry without a node (0) takes the spare node: node 2 hands half
// its force to nobody and moves by half its velocity; node 1 is left alone.
TEST_F(TimeIntegrationModule, MissingListEntryGoesToTheSpareNode) {
  TestModel model{.mass = {1.0, 1.0}};
  model.aug = {{}, {{2, 0.5}, {0, 0.5}}};
  build(model);
  set_external(1, {1.0, 2.0, 3.0});
  set_external(2, {4.0, 6.0, 8.0});
  set_velocity(1, {1.0, 0.0, 0.0});
  set_velocity(2, {2.0, 0.0, 0.0});
  create();
  cycle(0.5, 0.5);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(db_at(slot::ip_node_force, c + 1), 1.0 + c);
    EXPECT_EQ(db_at(slot::ip_node_force, 3 + c + 1), 2.0 + c);
  }
  EXPECT_EQ(v(2, 0), 2.0 + 2.0 * 0.5);
  EXPECT_EQ(x(2, 0), 0.5 * 3.0 * 0.5);
  EXPECT_EQ(x(1, 0), (1.0 + 0.5) * 0.5);
}

// ---- Switches --------------------------------------------------------------------------------

// With selective mass scaling the module hands forces and masses back and
// leaves the accelerations to the solve.
TEST_F(TimeIntegrationModule, SelectiveMassScalingWritesNoAccelerations) {
  TestModel model{.mass = {1.0, 2.0, 2.0}, .level = {1, 1, 2}, .sms = 1};
  model.masters.resize(3);
  model.masters[2] = {{1, 0.5}, {2, 0.5}};
  build(model);
  for (int32_t k = 1; k <= 3; ++k) set_external(k, {1.0, 2.0, 3.0});
  std::fill_n(reals(slot::ip_node_acc), 9, 42.0);
  create();
  accelerate();
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(db_at(slot::ip_node_acc, i), 42.0);
  EXPECT_NEAR(mass_out_[0], 2.0, 1e-6);
  EXPECT_NEAR(mass_out_[2], 2.0, 1e-6);
  EXPECT_NEAR(db_at(slot::ip_node_force, 1), 1.5, 1e-6);
  EXPECT_EQ(db_at(slot::ip_node_force, 7), 0.0);
}

// With rebar the host's velocities are used unchanged.
TEST_F(TimeIntegrationModule, RebarKeepsTheHostVelocities) {
  build({.mass = {1.0}, .rebar = 1});
  set_velocity(1, {1.0, 2.0, 3.0});
  set_external(1, {100.0, 0.0, 0.0});
  create();
  cycle(0.1, 0.1);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(v(1, c), 1.0 + c);
    EXPECT_NEAR(x(1, c), 0.1 * (1.0 + c), 1e-15);
  }
}

// Without nodes every call returns at once and nothing is allocated.
TEST_F(TimeIntegrationModule, NoNodes) {
  build({});
  const size_t device = alloct::list_device_ptr.size(),
               pinned = alloct::list_host_pinned_ptr.size();
  module_ = std::make_unique<TimeIntegration>(init_record(), 0, 0, info_path_);
  EXPECT_EQ(module_->getAllocatedSize(), 0u);
  module_->allocateMemory();
  module_->setDeviceMemoryInit(nullptr);
  EXPECT_EQ(module_->executeAccelerationSetup(AccelerationSetupParam{}), nullptr);
  EXPECT_EQ(module_->executeAcceleration(AccelerationParam{}), nullptr);
  TimeintParam p{};
  p.externalWork = &ext_;
  p.dt = 1.0;
  EXPECT_EQ(module_->executeTimeIntegration(p), nullptr);
  EXPECT_EQ(ext_, 0.0);
  EXPECT_EQ(alloct::list_device_ptr.size(), device);
  EXPECT_EQ(alloct::list_host_pinned_ptr.size(), pinned);
  module_->releaseMemory();
}

// The host's own coordinate change goes up with its flag: the step starts
// from it, and the old coordinates are the changed ones. Without the flag
// the device's coordinates stand.
TEST_F(TimeIntegrationModule, HostCoordinateChange) {
  build({.mass = {1.0}});
  set_velocity(1, {1.0, 0.0, 0.0});
  create();
  cycle(0.1, 0.1);
  x(1, 1) = 5.0;
  cycle(0.1, 0.1);
  EXPECT_EQ(x(1, 1), 0.0);
  EXPECT_NEAR(x(1, 0), 0.2, 1e-15);
  x(1, 1) = 5.0;
  coord_changed_ = 1;
  cycle(0.1, 0.1);
  EXPECT_EQ(db_at(slot::ip_node_old_coord, 2), 5.0);
  EXPECT_EQ(x(1, 1), 5.0);
  EXPECT_NEAR(x(1, 0), 0.3, 1e-15);
}

// A host array that moved (the database grew) is used at its new address and
// page-locked there; the old range is given back.
TEST_F(TimeIntegrationModule, MovedHostArraysAreFollowed) {
  build({.mass = {1.0, 1.0}});
  set_velocity(1, {1.0, 0.0, 0.0});
  create();
  cycle(0.1, 0.1);
  double* old_velocity = reals(slot::ip_node_velo);
  EXPECT_TRUE(alloct::pageLockedFindPtr(old_velocity));
  std::vector<double> velocity(old_velocity, old_velocity + 6);
  velocity[1] = 3.0;
  accelerate();
  TimeintParam p = integration_record(0.1, 0.1);
  p.vel = velocity.data();
  module_->executeTimeIntegration(p);
  EXPECT_TRUE(alloct::pageLockedFindPtr(velocity.data()));
  EXPECT_FALSE(alloct::pageLockedFindPtr(old_velocity));
  EXPECT_NEAR(x(1, 1), 0.3, 1e-15);
  EXPECT_EQ(velocity[1], 3.0);
}

// ---- Size prediction and timers --------------------------------------------------------------

// The prediction allocates nothing and gives what the allocation takes, in
// whole 2-MB units (with the sort pool); the release gives it all back.
TEST_F(TimeIntegrationModule, SizePredictionMatchesTheAllocation) {
  const int32_t n = 40000;
  TestModel model{.mass = std::vector<double>(n, 1.0), .damping = true, .petrify = true};
  model.level.assign(n, 1);
  model.level[n - 1] = 2;
  model.masters.resize(n);
  model.masters[n - 1] = {{1, 1.0}};
  build(model);
  module_ = std::make_unique<TimeIntegration>(init_record(), 0, 0, info_path_);
  const size_t blocks = alloct::list_device_ptr.size();
  const uint64_t predicted = module_->getAllocatedSize();
  EXPECT_EQ(alloct::list_device_ptr.size(), blocks);
  EXPECT_EQ(module_->printAllocatedSize(nullptr), predicted);
  const uint64_t before = alloct::getAllocatedSize(alloct::kDevice);
  module_->allocateMemory();
  const uint64_t bytes = alloct::getAllocatedSize(alloct::kDevice) - before;
  const uint64_t pool = (2ULL * n + 17536) * 4;
  EXPECT_GT(bytes, 100ULL * n);
  EXPECT_EQ(predicted, 2 * ((bytes + pool + (2u << 20) - 1) / (2u << 20)));
  module_->releaseMemory();
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kDevice), before);
}

// One timing row "acceleration" and one "time integration" in the log.
TEST_F(TimeIntegrationModule, TimingRows) {
  build({.mass = {1.0}});
  create();
  cycle(0.1, 0.1);
  EXPECT_GE(module_->getTimerTotal(), 0.0f);
  module_->printTimerResult();
  std::ifstream log(info_path_);
  std::string first, second;
  std::getline(log, first);
  std::getline(log, second);
  EXPECT_EQ(first.rfind("   acceleration ", 0), 0u) << first;
  EXPECT_EQ(second.rfind("   time integration ", 0), 0u) << second;
}

}  // namespace
