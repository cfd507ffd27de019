// A block of solid elements ready for the stable-time-step stage: the
// element tables and faces of the surface fixture, element sizes from the
// face areas, isotropic moduli in the stiffness records, densities, masses,
// part records and the step words of a fresh run.
#pragma once

#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "cfd_entry.h"
#include "class_arrays.h"
#include "connectors_entry.h"
#include "element_state.h"
#include "elements_entry.h"
#include "loads_entry.h"
#include "particles_entry.h"
#include "sph_entry.h"
#include "surface_mesh.h"
#include "time_step.h"

namespace solid_test {

struct Steel {
  double young = 210e9, poisson = 0.3, density = 7850.0;
  double shear() const { return young / (2.0 * (1.0 + poisson)); }
  double bulk() const { return young / (3.0 * (1.0 - 2.0 * poisson)); }
};

class TimeStepMesh : public SurfaceMesh {
 protected:
  void SetUp() override {
    SurfaceMesh::SetUp();
    part_types_ = {1, 1};
  }
  void TearDown() override {
    omp_set_num_threads(threads_);
    SurfaceMesh::TearDown();
  }

  // n hexl cubes of edge `length` in a row along x.
  void row_of_cubes(int32_t n, double length) {
    for (int32_t k = 0; k < n; ++k) box_element(kHexl, length, {k * length, 0.0, 0.0});
  }

  // Builds the tables, sizes the elements and gives every element of part p
  // the moduli and density of material[p - 1].
  void assemble(const std::vector<Steel>& materials) {
    faces_from_elements();
    build_surface();
    compute_face_area_(0);
    compute_element_size_();
    const int32_t parts = static_cast<int32_t>(part_types_.size());
    ig(kPartCount) = parts;
    ig(kMaterialCount) = parts;
    std::vector<double> parm(200 * parts, 0.0);
    for (int32_t p = 0; p < parts; ++p)
      parm[200 * p] = materials[std::min<size_t>(p, materials.size() - 1)].density;
    put(slot::ip_mat_parm, parm);
    put(slot::ip_part_rdata, std::vector<double>(1000 * parts, 0.0));
    for (int32_t c = 1; c <= 9; ++c) {
      const int64_t ne = static_cast<int64_t>(elements_[c].size());
      if (ne == 0) continue;
      const ClassArrays& a = class_arrays(c);
      std::vector<int32_t> ids(ne);
      std::vector<double> stiff(6 * ne, 0.0), mass(ne, 0.0);
      const SolidArrays s = solid_arrays_(c);
      for (int64_t e = 0; e < ne; ++e) {
        ids[e] = static_cast<int32_t>(e + 1);
        const Steel& m = materials[std::min<size_t>(parts_[c][e] - 1, materials.size() - 1)];
        stiff[6 * e] = m.shear();
        stiff[6 * e + 1] = m.bulk();
        double v = 0.0;
        for (int q = 0; q < kClassPoints[c]; ++q) v += s.volume[kClassPoints[c] * e + q];
        mass[e] = m.density * v;
      }
      put(a.i2u, ids);
      put(a.stiffness, stiff);
      put(a.mass, mass);
      put(a.mscale, std::vector<double>(2 * ne, 0.0));
      put(a.tstiff, std::vector<double>(ne, 0.0));
      put(a.sms, std::vector<float>(2 * ne, 0.0f));
    }
    put(slot::ip_node_addstat, std::vector<double>(node_count(), 0.0));
    fresh_run();
  }

  // The step words as a fresh run finds them: defaults of *TIME, no step
  // yet, and the stages not built give no limit.
  void fresh_run() {
    rg(kTerminationTime) = 1.0;
    rg(kTimeStepScaleFactor) = 0.9;
    rg(kTimeStepMin) = 0.0;
    rg(kTimeStepMax) = 1e10;
    rg(kMassScalingLimit) = 1e20;
    rg(kStartTime) = rg(kCurrentTime) = 0.0;
    rg(kTimeStep) = rg(kPreviousTimeStep) = kStepFirstCycle;
    for (int k = 0; k < 20; ++k) rg(kTimeStepHistoryFirst + k) = kStepFirstCycle;
    rg(kSphTimeStepLimit) = 1e20;
    rg(kContactTimeStep) = 1e20;
    rg(kThermalTimeStepLimit) = 1e20;
    rg(kAsciiInterval) = 1.0;
    rg(kAsciiAccumulator) = 0.0;
    rigid_body_(1);
    joint_();
    damper_();
    // The spring pass resets the connector step every cycle; the damper
    // bound is set once by the model build.
    spring_forces_();
    rg(kDamperTimeStep) = 1e20;
    rebar_force_update_();  // no bars: no rebar limit
    load_pressure_sph_();
    process_input_data_sph_(0);
    cfd_(1);
    ig(kLogFilesFlag) = 0;
  }

  // Element sizes h of class c.
  double size(int32_t c, int32_t e) { return db_at(class_arrays(c).esize, e); }
  double& stiffness(int32_t c, int32_t e, int k) {
    return db_at(class_arrays(c).stiffness, 6LL * (e - 1) + k);
  }
  double& factor(int32_t c, int32_t e, int k) {
    return db_at(class_arrays(c).mscale, 2LL * (e - 1) + k);
  }
  double& part(int32_t p, int k) { return db_at(slot::ip_part_rdata, 1000LL * (p - 1) + k); }
  int32_t& fail(int32_t c, int32_t e) { return db_at(class_arrays(c).fail, e); }

  // One call of the stage; returns the smallest element step of the cycle as
  // "dt.out" would show it (its previous-cycle word).
  void step() { compute_time_step_size_(); }

  int threads_ = omp_get_max_threads();
};

}  // namespace solid_test
