// Start-up of the material state before the first cycle: the start-up routine
// of every integration point's material type and the start values of every
// element's stiffness record, walked by part runs like the per-cycle dispatch.
#include <algorithm>
#include <array>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "material_layout.h"
#include "materials/mat_elastic.h"
#include "materials/mat_jc.h"
#include "materials/material_dispatch.h"
#include "materials/material_models.h"
#include "materials/models/mat_ceramic_explosive_cpu.h"
#include "materials/models/mat_concrete_cpu.h"
#include "materials/models/mat_composite.h"
#include "materials/models/mat_composite_damage.h"
#include "materials/models/mat_creep_cpu.h"
#include "materials/models/mat_foam_fabric_cpu.h"
#include "materials/models/mat_bb.h"
#include "materials/models/mat_bergstrom_boyce.h"
#include "materials/models/mat_forming.h"
#include "materials/models/mat_forming_cpu.h"
#include "materials/models/mat_forming_r.h"
#include "materials/models/mat_forming_r_cpu.h"
#include "materials/models/mat_hot_forming_cpu.h"
#include "materials/models/mat_function_cpu.h"
#include "materials/models/mat_hss.h"
#include "materials/models/mat_hss_cpu.h"
#include "materials/models/mat_hybrix.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_ml_orthotropic.h"
#include "materials/models/mat_orthotropic.h"
#include "materials/models/mat_visco_plastic_cpu.h"
#include "materials/models/mat_za_cpu.h"
#include "materials_entry.h"
#include "scripting_entry.h"

// Prepares every solid element's material state by running record set-up first and then point
// start-up, class by class. A material's type picks a row of the start-up table, which says what
// goes into the first three stiffness columns before and after the element's points run. The point
// routines pass results back through a small four-value array that lives for one element, and the
// second half of the row copies from it. Records must be complete before any class is walked,
// because the rows and the point routines read them. This array collects over all classes which of
// the types 10 to 19 have a live element, and the entry routine uses it at the end to clear the
// flags of the idle ones.
int32_t active_umat_[10] = {};

namespace {

// Where a stiffness column's start or end value comes from.
enum Source : uint8_t {
  // Being the first enumerator it has value zero, so a table row left out of the initialiser would
  // leave all three columns unchanged.
  kKeep,
  kZero,
  kSlot42,
  kSlot43,
  // Sum of record slots 42 and 21, used for the first column of type 50 only.
  kSlot42Plus21,
  // The kOut sources read the element's out array, which is still all zero before the points run,
  // so they carry a result only in an after list.
  kOutA,
  kOutB,
  kOutC,
  kOutXi
};

// The two lists exist because some point routines are handed the stiffness record and must find it
// filled, while other columns depend on results that exist only once the points have run.
struct StartupRow {
  Source before[3];  // columns 1..3 before the element's points
  Source after[3];   // columns 1..3 after them
};

constexpr StartupRow kNone{{kKeep, kKeep, kKeep}, {kKeep, kKeep, kKeep}};
constexpr StartupRow kStd{{kSlot42, kSlot43, kKeep}, {kKeep, kKeep, kKeep}};
// Xi comes from out[3], not out[2], so a routine paired with this row has to return its value in
// the fourth entry.
constexpr StartupRow kModuliXi{{kKeep, kKeep, kKeep}, {kSlot42, kSlot43, kOutXi}};
constexpr StartupRow kModuliZero{{kKeep, kKeep, kKeep}, {kSlot42, kSlot43, kZero}};
constexpr StartupRow kAb{{kKeep, kKeep, kKeep}, {kOutA, kOutB, kKeep}};
constexpr StartupRow kAbc{{kKeep, kKeep, kKeep}, {kOutA, kOutB, kOutC}};

// The start-up table, one row per type 0..68.
constexpr StartupRow kStartupTable[kMaxMaterialType + 1] = {
    kNone,      // 0
    kModuliXi,  // 1 elastic
    kStd,
    kStd,   // 2, 3
    kNone,  // 4 rigid
    kStd,
    kStd,
    kStd,
    kStd,                                              // 5..8
    {{kSlot42, kKeep, kKeep}, {kKeep, kOutA, kOutB}},  // 9 orthotropic
    kStd,
    kStd,
    kStd,
    kStd,
    kStd,  // 10..14 user
    kStd,
    kStd,
    kStd,
    kStd,
    kStd,  // 15..19 Python user
    kStd,
    kStd,
    kStd,
    kStd,
    kStd,                                                 // 20..24
    kAb,                                                  // 25 orthotropic 2
    {{kSlot42, kSlot43, kKeep}, {kKeep, kKeep, kOutXi}},  // 26 multilayer
    kAb,                                                  // 27 granular cap
    kModuliXi,                                            // 28 Mooney-Rivlin
    {{kZero, kZero, kKeep}, {kKeep, kKeep, kKeep}},       // 29 JC field
    kStd,
    kStd,
    kStd,
    kStd,       // 30..33
    kModuliXi,  // 34 concrete legacy
    kAb,
    kAb,
    kAb,  // 35 cable, 36, 37
    kNone,
    kStd,  // 38, 39
    kAbc,
    kAb,
    kStd,
    kAb,
    kAbc,
    kAbc,
    kAb,
    kAbc,
    kAb,
    kAb,                                                       // 40..49
    {{kSlot42Plus21, kSlot43, kKeep}, {kKeep, kKeep, kKeep}},  // 50 HSS
    kModuliXi,
    kModuliZero,
    kModuliXi,
    kAb,
    kModuliXi,
    kAb,  // 51..56
    kNone,
    kNone,  // 57, 58
    kStd,
    kModuliXi,
    kModuliXi,
    kModuliXi,
    kAb,
    kAb,
    kAb,  // 59..65
    kModuliZero,
    kAbc,                                                // 66, 67
    {{kSlot42, kSlot43, kZero}, {kKeep, kKeep, kKeep}},  // 68 explosive
};

// Slot numbers are zero-based offsets into the material's 200-word record. A kept column gets its
// own current value written back, so the caller can assign all three columns without testing.
double source_value(Source s, const double* record, const double* out, double current) {
  switch (s) {
    case kZero:
      return 0.0;
    case kSlot42:
      return record[42];
    case kSlot43:
      return record[43];
    case kSlot42Plus21:
      return record[42] + record[21];
    case kOutA:
      return out[0];
    case kOutB:
      return out[1];
    case kOutC:
      return out[2];
    case kOutXi:
      return out[3];
    default:
      return current;
  }
}

// Start-up routines built so far, by type; one call per point.
void startup_point(int32_t type, const double* record, double* stress, const double* strain,
                   double* history, const double* fields, double* out, int32_t element, int32_t cls,
                   int32_t material, int32_t point, double* stiff) {
  // The out entries a case passes have to match the type's table row: type 9 fills out[0] and
  // out[1], which its row puts in columns 2 and 3, while type 41 fills the same two entries for
  // columns 1 and 2.
  switch (type) {
    case 1:
      init_mat_elastic_(record, stress, strain, history, out[3], element, cls);
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: {
      // The library's "init_mat_user_n" with the point's position.
      static constexpr const char* kNames[5] = {"init_mat_user_1", "init_mat_user_2",
                                                "init_mat_user_3", "init_mat_user_4",
                                                "init_mat_user_5"};
      // The coordinates are looked up per point and have to be fetched before the user routine is
      // called, since it receives them through this local array.
      std::array<double, 3> xyz{};
      ip_coord_(element, cls, point, xyz);
      // Type 12, for example, gives index 2 and so the name init_mat_user_3. The stiffness record
      // already holds slots 42 and 43 here, and the row keeps whatever it holds after the call.
      mat_user_init_(kNames[type - 10], history, record, stress, strain, stiff, xyz.data(), element,
                     point, cls);
      break;
    }
    case 2:
      init_mat_jc_(record, stress, history);
      break;
    case 3:
      init_mat_metal_(record, stress, history, fields, element, cls);
      break;
    case 22:
      init_mat_foam_(history);
      break;
    case 35:
      init_mat_cable_(record, out[0], out[1]);
      break;
    case 44:
      init_mat_fabric_(record, history, out[0], out[1], out[2]);
      break;
    case 45:
      init_mat_viscous_foam_(record, history, out[0], out[1], out[2]);
      break;
    case 67:
      init_mat_fabric_isotropic_(record, history, out[0], out[1], out[2]);
      break;
    case 26:
      init_mat_ml_orthotropic_(record, history, out[3]);
      break;
    case 9:
      init_mat_orthotropic_(record, history, out[0], out[1]);
      break;
    case 23:
      init_mat_composite_damage_(record, history, nullptr, element, 0, cls);
      break;
    case 25:
      // The whole array is handed over here, but the type's row stores only the first two entries.
      init_mat_orthotropic_2_(record, history, out, nullptr, element, cls);
      break;
    case 36:
      init_mat_composite_(record, history, out[0], out[1], element, 0);
      break;
    case 37:
      init_mat_composite_woven_(record, history, out[0], out[1], element, 0);
      break;
    case 28:
      init_mat_mooney_rivlin_(record, out[3]);
      break;
    case 62:
      init_mat_yeoh_(record, out[3]);
      break;
    case 30:
      init_mat_tissue_dispersed_(history, record, material);
      break;
    case 63:
      init_mat_bergstrom_boyce_classic_(record, history, out[0], out[1]);
      break;
    case 40:
      init_mat_bergstrom_boyce_(record, history, out[0], out[1], out[2]);
      break;
    case 24:
      init_mat_creep_(record, stress, history);
      break;
    case 48:
      init_mat_trip_(record, stress, history, out[0], out[1]);
      break;
    case 29:
      // The function table is addressed from 1 with 200 entries per material, so material 3 starts
      // at entry 401. The row has zeroed the first two stiffness columns before this call.
      init_mat_jc_field_(record, &db_at(slot::ip_mat_fcn, 200LL * (material - 1) + 1), history,
                         stiff, element, point, cls);
      break;
    case 32:
      init_mat_visco_plastic_(record, stress, history, out[3]);
      break;
    case 41:
      init_mat_za_(record, history, out[0], out[1]);
      break;
    case 6:
      init_mat_forming_(record, stress, history);
      break;
    case 33:
      init_mat_forming_r_(record, history, nullptr, nullptr, element, 0, cls);
      break;
    case 50:
      init_mat_hss_element_(record, history, element, cls);
      break;
    case 20:
      init_mat_jhc_point(history);
      break;
    case 68:
      init_mat_undetonated_explosive_(record, history, element, point, cls);
      break;
    case 21:
      init_mat_jhc_concrete_(record, history, element, point, cls);
      break;
    case 59:
      init_mat_mhjc_concrete_(record);
      break;
    case 60:
      init_mat_concrete_2021_(record, history, out[3], element, point, kClassPoints[cls], cls);
      break;
    case 46:
      init_lee_tarver_point_(record, history, element, point, cls, out[0], out[1]);
      break;
    case 56:
      init_mat_hot_forming_(record, history, out[0], out[1]);
      break;
    case 54:
      init_mat_hot_forming_legacy_(record, history, out[0], out[1]);
      break;
    case 52:
      init_mat_ostrel_(record, history);
      break;
    case 49:
      init_mat_modified_cam_clay_(record, stress, history, out[0], out[1]);
      break;
    case 43:
      init_mat_hybrix_(record, history, out[0], out[1]);
      break;
    case 47:
      init_mat_glass_(record, history, out[0], out[1], out[2]);
      break;
    case 7:
      init_mat_soil_(history);
      break;
    case 27:
      init_mat_granular_cap_(record, history, out[0], out[1]);
      break;
    case 53:
      init_mat_mmc_(record, history, out[3]);
      break;
    case 8:
      init_mat_fluid_(record, stress, history, element, cls);
      break;
    case 64:
      init_mat_function_(record, history, out[0], out[1], element, point, cls);
      break;
    case 65:
      init_mat_function_hyper_(record, history, out[0], out[1], element, point, cls);
      break;
    case 66:
      init_mat_battery_(record, history, element, point);
      break;
    case 34:
      init_mat_concrete_(record, history, out[3], element, point, cls);
      break;
    case 51:
      init_mat_concrete_2018_(record, history, out[3], element, point, cls);
      break;
    case 55:
      init_mat_mmc_ost_(record, out[3]);
      break;
    case 61:
      init_mat_mm_concrete_(record, history, out[3], element, point, cls);
      break;
    // Types without a case, such as 5, 31 or 42, get only what their table row stores. Types 15 to
    // 19 also land here, because the caller starts them in blocks after the element loop.
    default:
      break;
  }
}

// Walks one element class by part runs. Material, type, table row and state variable count are
// looked up once per run from its first element, so all elements of a run must share one part.
void init_mat_main_2_(int32_t cls) {
  const int32_t nel = solid_element_count(cls);
  if (nel <= 0) return;
  const int32_t nip = kClassPoints[cls];
  const ClassArrays& s = class_arrays(cls);
  const int32_t* group = db_view(slot::ip_solid_group).data();
  const int32_t* pid = db_view(s.pid).data();
  const int32_t* lochis = db_view(s.lochis).data();
  const int32_t* fail = db_view(s.fail).data();
  const int32_t* matid = db_view(slot::ip_part_matid).data();
  const int32_t* types = db_view(slot::ip_mat_type).data();
  const double* parm = db_view(slot::ip_mat_parm).data();
  const double* strain = db_view(s.strain).data();
  double* stress = db_view(s.stress).data();
  double* history = db_view(s.history).data();
  double* stiffness = db_view(s.stiffness).data();
  const double* field = db_view(s.field).data();
  // At least one field value per point is assumed, so the stride through the field array never
  // becomes zero.
  const int32_t nfield = std::max(1, ig(kFieldValueCount));
  const int32_t runs = ig(kSolidGroupFirst + cls - 1);
  for (int32_t g = 1; g <= runs; ++g) {
    // The run table has ten columns, one used per class, and a run ends just before the next one
    // starts. For class 2 and run 3 the entries are group[21] and group[31]; values 41 and 61 give
    // elements 41 to 60. The table therefore needs one more row than there are runs.
    const int32_t e1 = group[10 * (g - 1) + cls - 1];
    const int32_t e2 = std::min(group[10 * g + cls - 1] - 1, nel);
    if (e1 < 1 || e2 < e1) continue;
    if (pid[e1 - 1] < 1) continue;
    const int32_t material = matid[pid[e1 - 1] - 1];
    const int32_t type = types[material - 1];
    // This check keeps the type inside the start-up table and has to come before the row is taken.
    if (type < 0 || type > kMaxMaterialType) continue;
    const StartupRow& row = kStartupTable[type];
    const double* record = parm + 200LL * (material - 1);
    const int32_t nsv = material_type_entry(number_of_state_variables_, type);
    for (int32_t e = e1; e <= e2; ++e) {
      // A failed element keeps its stored state and does not mark its user type as active.
      if (fail[e - 1] == 1) continue;
      double* stiff = stiffness + 6LL * (e - 1);
      // Zeroed for each element but shared by its points, so when every point writes an entry the
      // last point's value reaches the stiffness record.
      double out[4] = {0.0, 0.0, 0.0, 0.0};
      for (int i = 0; i < 3; ++i) stiff[i] = source_value(row.before[i], record, out, stiff[i]);
      for (int32_t p = 1; p <= nip; ++p) {
        // Zero-based point number within the class: element 3 with 8 points per element and point
        // 2 gives 17, so its six stresses start at offset 102. The 64-bit type keeps the offsets
        // from overflowing in large models.
        const int64_t k = static_cast<int64_t>(e - 1) * nip + p - 1;
        // History is located by the element's own 1-based start, not by k, since record lengths
        // differ between types. A start of 101 with 5 variables puts point 3 at offset 110.
        startup_point(type, record, stress + 6 * k, strain + 6 * k,
                      history + (lochis[e - 1] - 1) + static_cast<int64_t>(p - 1) * nsv,
                      field + static_cast<int64_t>(nfield) * k, out, e, cls, material, p, stiff);
      }
      for (int i = 0; i < 3; ++i) stiff[i] = source_value(row.after[i], record, out, stiff[i]);
      if (type >= 10 && type <= 19) active_umat_[type - 10] = 1;
    }
    // The script of a Python user material starts the run's points at once,
    // in blocks whose history records follow each other.
    if (type >= 15 && type <= 19) {
      const int64_t words = static_cast<int64_t>(nip) * nsv;
      for (int32_t first = e1; first <= e2;) {
        // Extends the block while the next element's history starts exactly one element record
        // later. With 8 points and 5 variables that is 40 words, so starts 1, 41, 81, 201 form a
        // block of three elements and then a block of one.
        int32_t last = first;
        while (last < e2 && lochis[last] == lochis[last - 1] + words) ++last;
        // Types 15 to 19 become script numbers 1 to 5.
        python_engine_mat_user_init_(type - 14, history + (lochis[first - 1] - 1), record, nsv,
                                     last - first + 1, nip, cls);
        first = last + 1;
      }
    }
  }
}

// The record start-up of a material type, once per material before its points.
void init_material_record_(int32_t type, double* record) {
  // These two calls run for every type and are given it, before the switch handles the types
  // listed there.
  init_foam_fabric_cable_records_(type, record);
  init_ceramic_explosive_records_(type, record);
  switch (type) {
    case 9:
      init_mat_orthotropic_cmat_(record);
      break;
    case 23:
      init_mat_composite_damage_cmat_(record);
      break;
    case 36:
    case 37:
      init_mat_composite_cmat_(record);
      break;
    case 2:
      init_mat_jc_cmat_(record);
      break;
    case 6:
      init_mat_forming_cmat_(record);
      break;
    case 24:
      init_mat_creep_cmat_(record);
      break;
    case 26:
      init_mat_ml_orthotropic_cmat_(record);
      break;
    case 32:
      init_mat_visco_plastic_cmat_(record);
      break;
    case 33:
      init_mat_forming_r_cmat_(record);
      break;
    case 41:
      init_mat_za_cmat_(record);
      break;
    case 63:
      bb_material_constants(record);
      break;
    case 40:
      bergstrom_boyce_material_constants(record);
      break;
    case 50:
      init_mat_hss_cmat_(record);
      break;
    case 56:
      init_mat_hot_forming_cmat_(record);
      break;
    case 54:
      init_mat_hot_forming_legacy_cmat_(record);
      break;
    case 43:
      init_mat_hybrix_cmat_(record);
      break;
    // This type has no point routine, so its work here and the two record slots copied by its
    // table row make up its start-up.
    case 42:
      init_mat_hoek_brown_(record);
      break;
    case 53:
      init_mat_mmc_cmat_(record);
      break;
    case 64:
      init_mat_function_cmat_(record);
      break;
    case 21:
      init_mat_jhc_concrete_cmat_(record);
      break;
    default:
      break;
  }
}

}  // namespace

// The order matters: the flags are cleared once, all records are completed, the classes are
// walked, and only then are unused user slots known.
void init_mat_main_() {
  std::fill(std::begin(active_umat_), std::end(active_umat_), 0);
  // Record defaults, once per material before its points.
  const int32_t materials = ig(kMaterialCount);
  // Materials count from 1 and each owns 200 words, so the record of material 2 begins at entry
  // 201.
  for (int32_t m = 1; m <= materials; ++m)
    init_material_record_(db_at(slot::ip_mat_type, m),
                          &db_at(slot::ip_mat_parm, 200LL * (m - 1) + 1));
  for (int32_t c = 1; c <= kSolidClassCount; ++c) init_mat_main_2_(c);
  // Runs after the last class, because a slot is idle only if no class had a live element of its
  // type.
  for (int k = 0; k < kUserMaterialSlots; ++k)
    if (active_umat_[k] == 0)
      std::fill(std::begin(user_variable_.flags[k]), std::end(user_variable_.flags[k]), 0);
}

// Turns a 1-based position into a row and column, both counted from 1. The first row takes six
// positions in columns 2 to 7, and each later row takes eight.
void mat_pos2row_and_col_(int32_t position, int32_t& row, int32_t& column) {
  if (position <= 6) {
    row = 1;
    column = position + 1;
  } else {
    // Adding 1 makes position 7 the start of a full row: 8 / 8 + 1 is row 2 and 8 % 8 + 1 is
    // column 1. Position 14 gives row 2, column 8, and 15 opens row 3. The formula would put
    // position 6 in column 8, which is why the first row has its own branch.
    row = (position + 1) / 8 + 1;
    column = (position + 1) % 8 + 1;
  }
}
