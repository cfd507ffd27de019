// Rebar trusses moved to another part by *CHANGE_PART_ID (with the new
// part's material and diameter) and the initial state of given trusses set
// by *INITIAL_STATE_REBAR.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "connectors/rebar/rebar_records.h"
#include "curves.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model/tables/tables_internal.h"
#include "model_entry.h"
#include "model_sets.h"
#include "model_tables.h"

using namespace rebar;

namespace {

constexpr int kInfoRebarCount = 5;  // the sixth word of a summary row

}  // namespace

void init_change_part_id_rebar_(std::span<int32_t> info, int32_t count) {
  constexpr int32_t kw = kKeywordChangePartId;
  for (int32_t k = 1; k <= count; ++k) {
    char title[kLongTitleWidth];
    int32_t non_blank = 0;
    set_title_(tables::title_text(kw, k, kLongTitleWidth), std::span<char>(title, kLongTitleWidth),
               non_blank, kLongTitleWidth);
    const int32_t card = 2 + non_blank;
    const int32_t from = tables::int_word(kw, k, 2), to = tables::int_word(kw, k, 3);
    const int32_t geometry = tables::int_word(kw, k, 4);
    const int32_t part = part_u2i_(to, 0);
    if (part == 0) error1_(kw, k, card, 2, kMsgInvalidPartId, 1, to, 0, 0);
    int32_t type = 0;
    GeoRecord data{};
    if (geometry != 0) {
      int32_t g = geometry;
      get_geo_data_(g, type, data, 0);
      if (g == -1) error1_(kw, k, card, 3, kMsgInvalidGeometryId, 1, geometry, 0, 0);
    }
    const int32_t m = part_mid_(part);
    const bool rebar_material =
        m >= 1 && m <= ig(kMaterialCount) && mat_type_(m) == kRebarMaterialType;
    int32_t moved = 0;
    for (int32_t t = 1; t <= trusses(); ++t) {
      if (itruss(t, kTrussPartId) != from) continue;
      const int32_t a = itruss(t, kTrussNode1), b = itruss(t, kTrussNode2);
      if (geometry != 0) {
        const double* xa = coord(a);
        const double* xb = coord(b);
        const double mid[3] = {0.5 * (xa[0] + xb[0]), 0.5 * (xa[1] + xb[1]), 0.5 * (xa[2] + xb[2])};
        int32_t inside = 0;
        geometry_inside_(std::span<const double, 3>(mid, 3), data, type, inside, 0.0);
        if (inside != 1) continue;
      }
      ++moved;
      if (!rebar_material) error0_(kw, k, card, 2, kMsgInvalidMaterialType, 1);
      const Material mat = material_of(m);
      // The diameter as the part's command gives it: its record holds 1 in
      // place of a missing one. Stops naming that command, as generation does.
      const double d = rebar_diameter(to);
      const double area = std::numbers::pi / 4.0 * d * d;
      const double old_mass = rtruss(t, kTrussMass);
      const double mass = mat.rho * area * rtruss(t, kTrussLength);
      itruss(t, kTrussCurve) = mat.curve;
      itruss(t, kTrussPartId) = to;
      rtruss(t, kTrussYoung) = mat.young;
      rtruss(t, kTrussDiameter) = d;
      rtruss(t, kTrussArea) = area;
      rtruss(t, kTrussMass) = mass;
      rtruss(t, kTrussWc) = mat.wc;
      // The bond strength as generation gives it: the bond curve at 0, a
      // tauf of 0 unlimited.
      rtruss(t, kTrussTauf) = bond_strength(mat);
      rtruss(t, kTrussRateC) = mat.rate_c;
      rtruss(t, kTrussRateEps0) = mat.rate_eps0;
      rtruss(t, kTrussNeckFactor) = mat.neck_factor;
      rtruss(t, kTrussTaufCurve) = mat.tauf_curve;
      rtruss(t, kTrussNecking) = mat.curve != 0 ? necking_strain_(mat.curve) : kUnlimited;
      // The new material's stable step bounds the rebar step as at generation.
      lower_rebar_step(rtruss(t, kTrussLength), d, mat, itruss(t, kTrussBend));
      // The end nodes carry the new mass.
      const double change = 0.5 * (mass - old_mass);
      db_at(slot::ip_node_mass, a) += change;
      db_at(slot::ip_node_mass, b) += change;
    }
    info[kChangePartIdInfoWords * static_cast<size_t>(k - 1) + kInfoRebarCount] = moved;
  }
}

void init_rebar_state_() {
  constexpr int32_t kw = kKeywordInitialStateRebar;
  const int32_t commands = keyword_command_count(kw);
  if (commands == 0 || trusses() == 0) return;
  // The table reaches the largest truss ID only: a larger commanded ID
  // matches no truss, and a table up to it could take gigabytes.
  int32_t largest_truss = 0;
  for (int32_t t = 1; t <= trusses(); ++t)
    largest_truss = std::max(largest_truss, itruss(t, kTrussId));
  int32_t largest = 0;
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t id = tables::int_word(kw, k, 1);
    if (id < 1) error1_(kw, k, 1, 1, kMsgInvalidElementId, 1, id, 0, 0);
    largest = std::max(largest, std::min(id, largest_truss));
  }
  std::vector<int32_t> command_of(static_cast<size_t>(largest) + 1, 0);
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t id = tables::int_word(kw, k, 1);
    if (id <= largest) command_of[static_cast<size_t>(id)] = k;
  }
  constexpr int kFields[5] = {kTrussDiameter, kTrussLength, kTrussDamage, kTrussPlasticStrain,
                              kTrussStress};
  for (int32_t t = 1; t <= trusses(); ++t) {
    const int32_t id = itruss(t, kTrussId);
    if (id < 1 || id > largest || command_of[id] == 0) continue;
    for (int f = 0; f < 5; ++f)
      rtruss(t, kFields[f]) = tables::real_word(kw, command_of[id], 1 + f);
  }
}
