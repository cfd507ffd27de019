// Material commands whose stages are not all built yet: their damage and
// equation-of-state links are named before the first build phase, their
// types once the cards are read, so no model runs with part of its material
// input left out.
#include <cmath>

#include "database.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "materials/cards/material_cards_internal.h"
#include "materials_entry.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "sph/build/sph_explosive_rows.h"
#include "text.h"
#include "util.h"

namespace {

int32_t rounded(double x) {
  return static_cast<int32_t>(std::lround(x));
}

bool damage_group(int32_t t) {
  for (int32_t g : {1, 2, 3, 6, 10, 11, 12, 13, 14, 22, 24, 32, 33, 39, 41, 50, 54, 56, 57, 64, 65})
    if (g == t) return true;
  return false;
}
int32_t eos_slot(int32_t t) {
  if (t == 8) return 4;
  for (int32_t g : {2, 3, 10, 11, 12, 13, 14, 41, 54, 57, 62, 63, 68})
    if (g == t) return 5;
  return -1;
}

constexpr int32_t kFirstUndefinedFailureType = 8;

// 1 when damage property command d has a title line.
int32_t property_title(int32_t d) {
  constexpr int64_t kTitleWidth = 80;
  return trim_blanks(command_text(kKeywordPropDamage, kTitleWidth * (d - 1) + 1, kTitleWidth))
                 .empty()
             ? 0
             : 1;
}

// Position of the command of keyword kw whose first integer is id; 0 when none.
int32_t command_with_id(int32_t kw, int32_t id) {
  for (int32_t c = 1; c <= command_count(kw); ++c)
    if (command_record_integer(kw, c, 1) == id) return c;
  return 0;
}

void refuse(int32_t shown, int32_t command) {
  error0_(shown, command, 0, 0, kMsgCommandNotAvailable, 0);
}

// Refuses the equation of state `id` named by a material or part: the EOS
// command is named when it exists, else the naming command.
void refuse_eos(int32_t id, int32_t shown, int32_t command) {
  const int32_t e = command_with_id(kKeywordEos, id);
  if (e != 0)
    refuse(kKeywordEos, e);
  else
    refuse(shown, command);
}

// Equation-of-state type of the records the material stage applies.
constexpr int32_t kEosGruneisen = 1;
constexpr int32_t kRebarMaterialType = 38;

// Types whose dispatch row applies an equation of state after the routine.
bool eos_column(int32_t t) {
  for (int32_t g : {2, 3, 8, 10, 11, 12, 13, 14, 41, 54, 62, 63, 68})
    if (g == t) return true;
  return false;
}

// The equation of state `id` named by a material or part of material type
// `type` runs when it is a Mie-Grueneisen record and the type applies one.
bool eos_accepted(int32_t id, int32_t type) {
  if (!eos_column(type) || !material_type_built(type)) return false;
  const int32_t e = command_with_id(kKeywordEos, id);
  return e != 0 && command_record_integer(kKeywordEos, e, 2) == kEosGruneisen;
}

// Material type of the material command with ID id; 0 when none.
int32_t material_type_of(int32_t id) {
  const int32_t c = command_with_id(kKeywordMat, id);
  return c != 0 ? command_record_integer(kKeywordMat, c, 2) : 0;
}

// The damage property of material command c of a built type: parameters
// given as field references (no built type hands its point fields to the
// damage step) are refused by the property's name; a failure type of 8 or
// more, which names no failure handling, stops the build at that field. Models 9 and 10 need
// material axes, which Johnson-Cook, creep, visco-plastic, Zerilli-Armstrong and the plasticity
// from functions do not pass: an invalid damage type there.
bool refuse_unbuilt_damage(int32_t type, int32_t c) {
  const int32_t id = rounded(command_record_real(kKeywordMat, c, 4));
  const int32_t d = id != 0 ? command_with_id(kKeywordPropDamage, id) : 0;
  if (d == 0) return false;  // a missing property is reported with the material
  const int32_t kw = kKeywordPropDamage;
  const int32_t model = command_record_integer(kw, d, 4);
  const bool hot_forming = type == 54 || type == 56;
  if ((type == 2 || type == 24 || type == 32 || type == 41 || type == 64 || hot_forming) &&
      (model == 9 || model == 10)) {
    constexpr int64_t kTitleWidth = 160;
    const int32_t title =
        trim_blanks(command_text(kKeywordMat, kTitleWidth * (c - 1) + 1, kTitleWidth)).empty() ? 0
                                                                                               : 1;
    error0_(1000 + type, c, 1 + title, 5, kMsgInvalidDamageType, 1);
  }
  bool fields = false;
  const int64_t length = keyword_record_length(1, kw);
  for (int i = 0; i < 8; ++i)
    fields = fields || command_function(kw, length * (d - 1) + 3 + i) != 0.0;
  const int32_t failure_type = command_record_integer(kw, d, 2);
  if (failure_type >= kFirstUndefinedFailureType) {
    error_note_("Failure types 8 and above are not defined");
    error0_(6000 + model, d, 1 + property_title(d), 2, kMsgInvalidDamageType, 1);
  }
  // Models 14, 16 and 19 scale with the element size matrix, which the METAL
  // start-up reads and the hot-forming start-up does not yet; so does model
  // 17, which the FORMING_R start-up does not read yet.
  const bool needs_size =
      (hot_forming && (model == 14 || model == 16 || model == 19)) || (type == 33 && model == 17);
  // The hyperelastic material from an energy function has no damage.
  if (fields || needs_size || type == 65) {
    refuse(6000 + model, d);
    return true;
  }
  return false;
}
}  // namespace

bool material_type_built(int32_t type) {
  return type == 1 || type == 2 || type == 3 || type == 4 || type == 6 || type == 7 || type == 8 ||
         type == 9 || (type >= 10 && type <= 19) || type == 20 || type == 21 || type == 22 || type == 23 || type == 24 ||
         type == 25 || type == 26 || type == 27 || type == 28 || type == 29 || type == 30 ||
         type == 31 || type == 32 || type == 33 || type == 34 || type == 35 || type == 36 ||
         type == 37 || type == 39 || type == 40 || type == 41 || type == 42 || type == 43 ||
         type == 44 || type == 45 || type == 46 || type == 47 || type == 48 || type == 49 ||
         type == 50 || type == 51 || type == 52 || type == 53 || type == 54 || type == 55 ||
         type == 56 || type == 59 || type == 60 || type == 61 || type == 62 || type == 63 ||
         type == 64 || type == 65 || type == 66 || type == 67 || type == 68;
}

bool material_type_accepted(int32_t type) {
  return material_type_built(type) || type == kRebarMaterialType;
}

// Types whose stress update is not built are refused after their cards have
// been read, checked and echoed (refuse_unbuilt_material_types_); their
// damage and equation-of-state links are refused here, before the first phase.
bool refuse_unbuilt_materials_() {
  card_state().refuse_unbuilt_types = true;
  bool refused = false;
  for (int32_t c = 1; c <= command_count(kKeywordMat); ++c) {
    const int32_t type = command_record_integer(kKeywordMat, c, 2);
    const int32_t shown = 1000 + type;
    if (!material_type_built(type)) {
      // The type's cards are read, checked and echoed first; a damage
      // property it names is refused here, before the first phase.
      if (damage_group(type)) {
        const int32_t id = rounded(command_record_real(kKeywordMat, c, 4));
        if (id != 0) {
          const int32_t d = command_with_id(kKeywordPropDamage, id);
          if (d != 0)
            refuse(6000 + command_record_integer(kKeywordPropDamage, d, 4), d);
          else
            refuse(shown, c);
          refused = true;
        }
      }
    } else if (damage_group(type)) {
      refused = refuse_unbuilt_damage(type, c) || refused;
    }
    const int32_t es = eos_slot(type);
    if (es >= 0) {
      const int32_t id = rounded(command_record_real(kKeywordMat, c, es + 1));
      if (id != 0 && !eos_accepted(id, type)) {
        refuse_eos(id, shown, c);
        refused = true;
      }
    }
  }
  // Parts naming an equation of state (record: count, IDs, material, EOS, ...).
  const int32_t parts = command_count(kKeywordPart);
  if (parts > 0) {
    const slot::I records = db_sub(slot::ip_ikey, kKeywordPart);
    int64_t start = 1;
    for (int32_t k = 1; k <= parts; ++k) {
      const int32_t n = db_at(records, start);
      const int32_t eos = db_at(records, start + n + 2);
      if (eos != 0 && !eos_accepted(eos, material_type_of(db_at(records, start + n + 1))) &&
          !sph::sph_row_takes_eos_(db_at(records, start + 1), eos)) {
        refuse_eos(eos, kKeywordPart, k);
        refused = true;
      }
      start += n + 4;
    }
  }
  return refused;
}

void refuse_unbuilt_material_types_() {
  if (!card_state().refuse_unbuilt_types) return;
  card_state().refuse_unbuilt_types = false;
  bool refused = false;
  for (int32_t c = 1; c <= command_count(kKeywordMat); ++c) {
    const int32_t type = command_record_integer(kKeywordMat, c, 2);
    if (material_type_built(type)) continue;
    // Rebar materials run on their trusses.
    if (type == kRebarMaterialType) continue;
    refuse(1000 + type, c);
    refused = true;
  }
  if (!refused) return;
  gpu_destroy_();
  stop_code_(2);
}
