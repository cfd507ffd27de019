// Specimen tables (*SPECIMEN): a test specimen turned into a hardening table
// of flow stress against plastic strain in steps of 0.01, read by the
// expression built-in "specimen".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "analyses_entry.h"
#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"
#include "units.h"
#include "util.h"

namespace {

constexpr int kUnitSpecimenSlope = 322;
constexpr int kUnitSpecimenVoce = 323;
constexpr int32_t kFilled = 500;  // values of the table, plastic strains 0 .. 4.99
constexpr double kStep = 0.01;

// Card lines and fields of the command, for its messages.
constexpr int32_t kCard2 = 2, kCard3 = 3;

// The two files go to the working folder, whatever the output folder.
void open_with_heads(int unit, const char* name, std::initializer_list<std::string_view> heads) {
  const std::string path = name;
  if (!unit_open(unit, path, UnitMode::kWrite)) {
    list_write(kUnitScreen, "Error: Could not open " + path);
    stop_code_(1);
  }
  for (std::string_view h : heads) unit_write_line(unit, h);
  unit_flush(unit);
}

}  // namespace

void init_specimen_1_(std::span<const int32_t> irec, std::span<const double> rrec,
                      std::span<double> table) {
  auto integer = [&](size_t k) { return k < irec.size() ? irec[k] : 0; };
  auto real = [&](size_t k) { return k < rrec.size() ? rrec[k] : 0.0; };
  open_with_heads(kUnitSpecimenSlope, "specimen_slope.out", {"#.time", "#!slope"});
  open_with_heads(kUnitSpecimenVoce, "specimen_voce.out",
                  {"#.time", "#!sigy", "#!Q1", "#!Q2", "#!C1", "#!C2", "#!H"});
  const int32_t curve_id = integer(2);
  const int32_t curve = curve_u2i_(curve_id, 0);
  const double sigma0 = real(0), k0 = real(1), length = real(2), area = real(3), delta = real(4);
  double k = k0;
  if (length != 0.0) {
    // The slope over the interval after the first strain whose true stress
    // F(L e) / A (1 + e) exceeds the initial yield stress.
    if (curve == 0) {
      error_note_(" *SPECIMEN: the force curve F of a specimen with a length L.");
      error1_(kKeywordSpecimen, 1, kCard2, 2, kMsgInvalidCurveFunctionId, 1, curve_id, 0, 0);
      stop_code_(1);
    }
    if (area == 0.0) {
      error_note_(" *SPECIMEN: the cross-section A of a specimen with a length L is not 0.");
      error0_(kKeywordSpecimen, 1, kCard2, 8, kMsgInvalidValue, 1);
    }
    if (!(delta > 0.0)) {
      error_note_(" *SPECIMEN: the strain interval of a specimen with a length L is positive.");
      error0_(kKeywordSpecimen, 1, kCard3, 1, kMsgInvalidValue, 1);
    }
    auto true_stress = [&](double e) {
      double force = 0.0;
      load_curve_(curve, length * e, force);
      return force / area * (1.0 + e);
    };
    for (int i = 0; i <= 99; ++i) {
      const double e = kStep * i;
      if (!(sigma0 < true_stress(e))) continue;
      const double e1 = e + delta / 2.0, e2 = e + delta;
      k = (true_stress(e2) - true_stress(e1)) / (e2 - e1);
      break;
    }
  }
  const size_t n = std::min<size_t>(kFilled, table.size());
  for (size_t j = 0; j < n; ++j) table[j] = sigma0 + k * kStep * static_cast<double>(j);
}

void specimen_function_(double strain, double& stress) {
  // The table holds one straight line; beyond its ends (strains below 0 and
  // at 4.99 and above) that line goes on through the two nearest values.
  const double b_real = std::isnan(strain) ? 0.0 : std::trunc(strain / kStep);
  const int32_t b = static_cast<int32_t>(std::clamp(b_real, 0.0, double{kFilled - 2}));
  const double t = (strain - static_cast<double>(static_cast<float>(b)) * kStep) / kStep;
  const double v1 = db_at(slot::ip_specimen_val, b + 1), v2 = db_at(slot::ip_specimen_val, b + 2);
  stress = (1.0 - t) * v1 + t * v2;
}
