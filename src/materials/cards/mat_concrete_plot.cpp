// Failure-surface file of the concrete cards: the meridians of the undamaged
// shear strength with the cap at p_0, in MPa-scaled columns.
#include <cmath>
#include <string>

#include "fortio.h"
#include "materials/cards/material_derivations.h"
#include "messages.h"
#include "units.h"

namespace {

// Record slots of the values the file is drawn from, per material type.
struct PlotSlots {
  int p0, fc, eccentricity, xi, ps, eta;
};

// Types whose record holds the values, and where; false for the others.
bool plot_slots(int32_t type, PlotSlots& slots) {
  if (type == 60) {
    slots = {8, 13, 15, 16, 31, 32};
    return true;
  }
  // Type 51 keeps other quantities in those slots; its rows are not known yet.
  return false;
}

void add_row(std::string& text, double p, double s1, double s2) {
  text += fortran_format("(3e14.6)", {p / 1e6, s1 / 1e6, s2 / 1e6});
  text += '\n';
}

}  // namespace

std::string concrete_plot_text(const double* record, int32_t type) {
  PlotSlots at{};
  if (!plot_slots(type, at)) return {};
  const double p0 = record[at.p0], fc = record[at.fc], ecc = record[at.eccentricity];
  const double xi = record[at.xi], ps = record[at.ps], eta = record[at.eta];
  const double cap_start = xi * p0;
  std::string text = "#.p\n#!s1\n#!s2\n";
  auto lode = [&](double p) {
    const double rp = (p - ps) / (cap_start - ps);
    return 1.0 + ecc * (1.0 - rp) * (1.0 - rp);
  };
  for (int i = 0; i <= 10; ++i) {
    const double p = ps + i * (fc / 3.0 - ps) / 10.0;
    const double t = eta * (p - ps);
    add_row(text, p, -t, lode(p) * t);
  }
  double t_end = 0.0;
  for (int j = 1; j <= 100; ++j) {
    const double p = fc / 3.0 + j * (cap_start - fc / 3.0) / 100.0;
    const double t =
        eta * (p - ps - (p - fc / 3.0) * (p - fc / 3.0) / (2.0 * (cap_start - fc / 3.0)));
    add_row(text, p, -t, lode(p) * t);
    t_end = t;
  }
  for (int k = 1; k <= 100; ++k) {
    const double p = cap_start + k * (1.0 - xi) * p0 / 100.0;
    const double c = std::sqrt(1.00001 - k * k / 1e4);
    add_row(text, p, -c * t_end, c * t_end);
  }
  return text;
}

void mat_concrete_plot_(const double* record, int32_t material_id, int32_t type) {
  const std::string text = concrete_plot_text(record, type);
  if (text.empty()) return;
  const std::string name = "mat_concrete_" + std::to_string(material_id) + ".out";
  if (!write_file_whole(name, text)) {
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  }
}
