// Models for the heat-transfer tests, built in-process from generated decks:
// bars of linear hexahedra one element across, elastic with a thermal
// property (no expansion), and the cycle driver that advances time the way
// the time loop does around the heat step.
#pragma once

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "thermal_entry.h"

// A bar of n hexahedra of edge h along x, element k (1-based) in part
// parts[k - 1]; material 1 (k1) for the parts with IDs 1 and 2, material 2 (k2)
// for ID 3.
struct BarDeck {
  int32_t n = 200;
  double h = 0.01;
  double rho = 1000.0, cap = 1.0, k1 = 1000.0, k2 = 1000.0;
  double young = 1.0e3;
  double t_end = 1.0;
  std::string extra;           // further commands
  std::vector<int32_t> parts;  // part of each element (1 when empty)
  std::string temperatures;    // INITIAL_TEMPERATURE commands

  std::string text() const {
    std::ostringstream d;
    d.precision(17);
    d << "*KEYWORD\n*TIME\n" << t_end << ", 0.9\n";
    d << "*PROP_THERMAL\n5, 0.0, " << cap << ", " << k1 << ", 0.0, 0.0, 0.0, 1\n";
    d << "*PROP_THERMAL\n6, 0.0, " << cap << ", " << k2 << ", 0.0, 0.0, 0.0, 1\n";
    d << "*MAT_ELASTIC\n1, " << rho << ", " << young << ", 0.0, 0, 5\n";
    d << "*MAT_ELASTIC\n2, " << rho << ", " << young << ", 0.0, 0, 6\n";
    d << "*PART\n\"left\"\n1, 1\n*PART\n\"right\"\n2, 1\n*PART\n\"second\"\n3, 2\n";
    d << "*NODE\n";
    for (int32_t i = 0; i <= n; ++i)
      for (int32_t c = 0; c < 4; ++c) {
        const double y = (c == 1 || c == 2) ? h : 0.0, z = c >= 2 ? h : 0.0;
        d << 4 * i + c + 1 << ", " << i * h << ", " << y << ", " << z << "\n";
      }
    d << "*ELEMENT_SOLID\n";
    for (int32_t i = 0; i < n; ++i) {
      const int32_t a = 4 * i + 1, b = 4 * (i + 1) + 1;
      const int32_t part = parts.empty() ? 1 : parts[static_cast<size_t>(i)];
      // Bottom face (z = 0): a, b, b+1, a+1; top face (z = h): a+3, b+3, b+2, a+2.
      d << i + 1 << ", " << part << ", " << a << ", " << b << ", " << b + 1 << ", " << a + 1 << ", "
        << a + 3 << ", " << b + 3 << ", " << b + 2 << ", " << a + 2 << "\n";
    }
    d << temperatures << extra << "*END\n";
    return d.str();
  }
};

inline std::string initial_temperature_of_part(int32_t part, double t) {
  char line[120];
  std::snprintf(line, sizeof line, "*INITIAL_TEMPERATURE\n6, %d, 0, %.17g\n", part, t);
  return line;
}

class HeatTest : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    int32_t work_size = 0;
    process_input_data_(work_size);
    // The values the time loop sets on a fresh start.
    rg(kCurrentTime) = rg(kStartTime);
    rg(kTimeStep) = 1e-20;
    rg(kPreviousTimeStep) = 1e-20;
    rg(kHeatFluxAccumulator) = 0.0;
    rg(kThermalTimeStepLimit) = 1e20;
    ig(kThermalCallCounter) = 0;
    // The limits of the stages the cycle here leaves out.
    for (int word : {kDamperTimeStep, kConnectorTimeStep, kContactTimeStep, kRebarTimeStep,
                     kParticleTimeStep, kSphTimeStepLimit, kJointTimeStepLimit, kCfdTimeStep})
      if (rg(word) == 0.0) rg(word) = 1e20;
  }
  // One cycle: the heat step between the strains and the stresses, then the
  // time step of the next cycle and the time advance.
  void cycle() {
    thermal_();
    compute_face_area_(0);
    compute_element_size_();
    compute_time_step_size_();
    rg(kCurrentTime) += rg(kTimeStep);
  }
  // Internal index of the hexahedron with user ID id (the build orders the
  // elements of a class by part).
  static int32_t index_of(int32_t id) { return db_at(slot::ip_element_u2i, 3LL * id - 2); }
  // Temperature of a point and mean temperature of the element with user ID id.
  static double temperature(int32_t id, int32_t point = 1) {
    double t = 0.0;
    get_history_variable_(index_of(id), kHexl, point, 7, t);
    return t;
  }
  static double mean_temperature(int32_t id) {
    double s = 0.0;
    for (int32_t p = 1; p <= 8; ++p) s += temperature(id, p);
    return s / 8.0;
  }
};
