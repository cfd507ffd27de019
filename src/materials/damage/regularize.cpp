// Regularisation records of the elements of "REGULARIZE" regions.
#include "materials/damage/regularize.h"

#include <algorithm>
#include <array>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "keyword_ids.h"
#include "materials_entry.h"
#include "model/build/build_internal.h"
#include "model_sets.h"

namespace {

constexpr int32_t kClasses = 9;
// Distance between the records of successive commands; the routines here use the first six reals
// of each.
constexpr int32_t kRecordReals = 100;
constexpr int32_t kRecordWidth = 5;
// Corner integration points per class.
constexpr std::array<int32_t, kClasses + 1> kCornerPoints = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};

// Each class has its own array holding, per element, the number of its command. Entry 0 is a
// placeholder that lets the class number index the table directly.
slot::I command_array(int32_t cls) {
  static const std::array<slot::I, kClasses + 1> k = {
      slot::I{},         slot::ip_reg_tetl, slot::ip_reg_hexl, slot::ip_reg_tetq,
      slot::ip_reg_hexq, slot::ip_reg_tetc, slot::ip_reg_hexc, slot::ip_reg_pril,
      slot::ip_reg_priq, slot::ip_reg_pric};
  return k[static_cast<size_t>(cls)];
}
slot::R record_array(int32_t cls) {
  static const std::array<slot::R, kClasses + 1> k = {slot::R{},
                                                      slot::ip_reg_eps_tetl,
                                                      slot::ip_reg_eps_hexl,
                                                      slot::ip_reg_eps_tetq,
                                                      slot::ip_reg_eps_hexq,
                                                      slot::ip_reg_eps_tetc,
                                                      slot::ip_reg_eps_hexc,
                                                      slot::ip_reg_eps_pril,
                                                      slot::ip_reg_eps_priq,
                                                      slot::ip_reg_eps_pric};
  return k[static_cast<size_t>(cls)];
}

// Regularisation is on when the build made the command records.
bool regularisation_on() {
  return db_capacity(kPoolR, slot::ip_reg_rdata) > 0;
}

// The class range is tested first, as command_array would otherwise index beyond its table. The
// array must also have room for every element of the class.
bool has_records(int32_t cls) {
  return cls >= 1 && cls <= kClasses && regularisation_on() &&
         db_capacity(kPoolI, command_array(cls)) >= solid_element_count(cls);
}

}  // namespace

// Commands are applied in order and overwrite the element's entry, so the last command covering an
// element wins. The command and element arrays must already exist, since nothing here allocates
// them.
void init_regularize_() {
  const int32_t kw = kKeywordRegularize;
  const int32_t n = command_count(kw);
  for (int32_t c = 1; c <= n; ++c) {
    for (int32_t k = 1; k <= 6; ++k)
      db_at(slot::ip_reg_rdata, static_cast<int64_t>(kRecordReals) * (c - 1) + k) =
          command_record_real(kw, c, k);
    const int32_t type = command_record_integer(kw, c, 1);
    const int32_t id = command_record_integer(kw, c, 2);
    for (int32_t cls = 1; cls <= kClasses; ++cls) {
      const int32_t count = solid_element_count(cls);
      if (count <= 0) continue;
      // Fresh for each command and class, so marks from an earlier set cannot carry over.
      std::vector<int32_t> marked(static_cast<size_t>(count), 0);
      mark_elements_in_set_(type, id, cls, marked, kw);
      for (int32_t e = 1; e <= count; ++e)
        if (marked[static_cast<size_t>(e - 1)] != 0) db_at(command_array(cls), e) = c;
    }
  }
}

// Returns 0 for no command, and also for a class or element out of range, so callers can use it as
// their only test before touching the records.
int32_t regularize_id_(int32_t element, int32_t cls) {
  if (!has_records(cls) || element < 1 || element > solid_element_count(cls)) return 0;
  return db_at(command_array(cls), element);
}

void regularize_set_eps_min_max_(int32_t element, int32_t cls, double smallest, double largest,
                                 double split_max, double centre_strain, double centre_damage) {
  if (!has_records(cls)) return;
  // Element 1 owns entries 1 to 5, element 3 entries 11 to 15. The element number itself is not
  // checked here; the callers in this file have it checked by regularize_id_ first.
  const int64_t base = static_cast<int64_t>(kRecordWidth) * (element - 1);
  const slot::R r = record_array(cls);
  db_at(r, base + 1) = smallest;
  db_at(r, base + 2) = largest;
  // Only these two classes have centre values; split_max is needed solely to compare with the
  // centre damage, so it is stored for them alone.
  if (cls == kHexq || cls == kHexc) {
    db_at(r, base + 3) = split_max;
    db_at(r, base + 4) = centre_strain;
    db_at(r, base + 5) = centre_damage;
  }
}

void regularize_get_eps_min_max_(int32_t element, int32_t cls, double& smallest, double& largest,
                                 double& split_max, double& centre_strain, double& centre_damage) {
  smallest = largest = split_max = centre_damage = 0.0;
  if (!has_records(cls)) return;
  const int64_t base = static_cast<int64_t>(kRecordWidth) * (element - 1);
  const slot::R r = record_array(cls);
  smallest = db_at(r, base + 1);
  largest = db_at(r, base + 2);
  if (cls == kHexq || cls == kHexc) {
    split_max = db_at(r, base + 3);
    centre_strain = db_at(r, base + 4);
    centre_damage = db_at(r, base + 5);
  }
}

// The command number must be at least 1, as a 0 from regularize_id_ would address entries before
// the first record.
void regularize_get_reg_data_(int32_t command, double* values) {
  for (int32_t k = 1; k <= 6; ++k)
    values[k - 1] =
        db_at(slot::ip_reg_rdata, static_cast<int64_t>(kRecordReals) * (command - 1) + k);
}

// Stores a snapshot of the current strains and damage. regularize_scale_damage_ reads that
// snapshot, so this has to run again whenever the scaling is to follow a newer state.
void regularize_compute_eps_min_max_() {
  if (!regularisation_on()) return;
  // Class 1 has one corner point, hence no spread between corners to record.
  for (int32_t cls = 2; cls <= kClasses; ++cls) {
    const int32_t count = solid_element_count(cls);
    for (int32_t e = 1; e <= count; ++e) {
      if (regularize_id_(e, cls) == 0) continue;
      // The start of 1e20 gives way to the first ordinary strain, while largest and split_max
      // cannot fall below 0.
      double smallest = 1e20, largest = 0.0, split_max = 0.0;
      for (int32_t j = 1; j <= kCornerPoints[static_cast<size_t>(cls)]; ++j) {
        const double eps = plastic_strain_level_cpu_(e, cls, j);
        smallest = std::min(smallest, eps);
        largest = std::max(largest, eps);
        split_max = std::max(split_max, damage_level_split_(e, cls, j));
      }
      double centre_strain = 0.0, centre_damage = 0.0;
      if (cls == kHexq) {
        // This class has a single centre point, the last of its 27.
        centre_damage = damage_level_split_(e, cls, 27);
        centre_strain = plastic_strain_level_cpu_(e, cls, 27);
      } else if (cls == kHexc) {
        // Here eight points stand for the centre. The maxima of damage and strain are taken
        // separately and may come from different points.
        for (int32_t j = 57; j <= 64; ++j) {
          centre_damage = std::max(centre_damage, damage_level_split_(e, cls, j));
          centre_strain = std::max(centre_strain, plastic_strain_level_cpu_(e, cls, j));
        }
      }
      regularize_set_eps_min_max_(e, cls, smallest, largest, split_max, centre_strain,
                                  centre_damage);
    }
  }
}

// Raises the damage by the strain spread within the element. Elements without a command keep their
// damage unchanged.
void regularize_scale_damage_(int32_t element, int32_t cls, double& damage) {
  const int32_t c = regularize_id_(element, cls);
  if (c == 0) return;
  double data[6];
  regularize_get_reg_data_(c, data);
  // centre_strain gets its 0 here because the getter assigns it only for the classes with centre
  // values.
  double smallest, largest, split_max, centre_damage, centre_strain = 0.0;
  regularize_get_eps_min_max_(element, cls, smallest, largest, split_max, centre_strain,
                              centre_damage);
  const double hi = std::max(largest, centre_strain);
  const double lo = std::min(smallest, centre_strain);
  // With a factor data[0] of 0.5 and strains between 0.1 and 0.3, x is 1 + 0.5 * 0.2 = 1.1.
  const double x = 1.0 + data[0] * (hi - lo);
  // The excess of the centre over the corners is added before scaling: damage 0.02, centre 0.5,
  // corners 0.4 and x = 1.1 give (0.02 + 0.1) * 1.1 = 0.132. Classes without centre values have
  // centre_damage 0 and therefore take the plain scaling.
  if (centre_damage > split_max)
    damage = (damage + centre_damage - split_max) * x;
  else
    damage *= x;
}
