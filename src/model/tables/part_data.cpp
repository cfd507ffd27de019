// Part masses, centres of gravity and element counts, and the
// "[ PART DATA ]" block of the info file.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "logs.h"
#include "mesh_access.h"
#include "model_masses.h"
#include "text.h"

namespace {

// Slots of a part's property record used here.
constexpr int kSlotShellThickness = 2;
constexpr int kSlotSmoothingAngle = 3;
constexpr int kSlotErosionTimeStep = 6;
constexpr int kSlotErosionStrain = 7;
constexpr int kSlotVolumetricErosionStrain = 8;
constexpr int kSlotMass = 10;
constexpr int kSlotParticles = 121;
constexpr int kSlotParticleRadius = 122;
constexpr int kSlotParticleLife = 123;
// Centre components below this share of the largest print as 0.
constexpr double kCentreCleanUp = 1.0e-4;

// Sums over the elements of one part: mass times centre, and the element count. The mass itself is
// summed in the part's property record, so the two must be built in the same loop to give a
// correct centre.
struct PartSums {
  double moment[3] = {0.0, 0.0, 0.0};
  int32_t count = 0;
};

// Each part has 1000 reals and slots count from 1, so slot 10 of part 2 is position 1010.
double& part_slot(int32_t part, int slot_number) {
  return db_at(slot::ip_part_rdata, 1000LL * (part - 1) + slot_number);
}

void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void rline(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
// A strain limit, or "not active" for 0.
void limit_line(std::string_view label, double value) {
  if (value == 0.0)
    write_cinfo_(info_label(label), "not active", kInfoLabelWidth, 10);
  else
    rline(label, value);
}

void write_part(int32_t part, const PartSums& sums) {
  const double mass = part_slot(part, kSlotMass);
  // The lower bound avoids a division by zero for a part without mass, such as one that holds
  // rebar trusses only; its moments are 0 and the centre prints as 0.
  const double m = std::max(mass, 1.0e-30);
  double centre[3];
  for (int i = 0; i < 3; ++i) centre[i] = sums.moment[i] / m;
  // The clean-up is relative to the largest component: with 50 as the largest, values below 0.005
  // in size print as 0. The strict comparison leaves a centre of three zeros unchanged.
  const double largest = std::max({std::abs(centre[0]), std::abs(centre[1]), std::abs(centre[2])});
  for (double& c : centre)
    if (std::abs(c) < kCentreCleanUp * largest) c = 0.0;

  iline("  PART ID", part_i2u_(part));
  // Titles lie end to end at 160 characters each, so part 2 starts at offset 160.
  std::span<char> title = db_view(slot::ip_part_title).span().subspan(160LL * (part - 1), 160);
  const std::string_view text = trimmed_fixed_text(title);
  write_cinfo_(info_label("  TITLE"), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
  const int32_t mat = part_mid_(part);
  // The tables hold internal indices; the file shows the user's IDs, with 0 where no index is set.
  iline("  Material ID", mat > 0 ? mat_i2u_(mat) : 0);
  const int32_t eos = db_at(slot::ip_part_eosid, part);
  iline("  Equation-of-state ID", eos > 0 ? eos_i2u_(eos) : 0);
  rline("  Shell thickness", part_slot(part, kSlotShellThickness));
  // The record keeps the angle in radians; init_part_info_ converts it from degrees when it fills
  // the slot.
  rline("  Smoothing angle", part_slot(part, kSlotSmoothingAngle) * 180.0 / std::numbers::pi);
  rline("  Erosion time step", part_slot(part, kSlotErosionTimeStep));
  limit_line("  Erosion strain (geometric)", part_slot(part, kSlotErosionStrain));
  limit_line("  Volumetric erosion strain", part_slot(part, kSlotVolumetricErosionStrain));
  iline("  Discrete particles", static_cast<int32_t>(std::lround(part_slot(part, kSlotParticles))));
  rline("  Discrete particle radius", part_slot(part, kSlotParticleRadius));
  rline("  Discrete particle life span", part_slot(part, kSlotParticleLife));
  rline("  Mass", mass);
  rline("  x-center of gravity", centre[0]);
  rline("  y-center of gravity", centre[1]);
  rline("  z-center of gravity", centre[2]);
  iline("  Number of elements", sums.count);
  write_blank_();
}

}  // namespace

// Gathers the sums over all elements first and prints afterwards, since a part's elements may be
// spread over the whole ID range. Without parts it returns before writing the heading.
void part_to_info_file_() {
  const int32_t parts = ig(kPartCount);
  if (parts <= 0) return;
  // One extra entry, so that part numbers from 1 index the vector directly; entry 0 stays unused.
  std::vector<PartSums> sums(static_cast<size_t>(parts) + 1);
  const int32_t largest = ig(kLargestElementId);
  for (int32_t id = 1; id <= largest; ++id) {
    int32_t index = 0, cls = 0;
    element_u2i_(id, index, cls);
    // IDs with no element have index 0. Of the rest, only solids and shells contribute mass here.
    if (index == 0 || (!is_solid_class(cls) && cls != kShell)) continue;
    const int32_t part = element_pid_(index, cls);
    if (part < 1 || part > parts) continue;
    const double m = element_mass_(index, cls);
    double c[3];
    element_center_(index, cls, c);
    PartSums& s = sums[static_cast<size_t>(part)];
    s.count += 1;
    for (int i = 0; i < 3; ++i) s.moment[i] += m * c[i];
    // Adds to what the slot already holds, so it has to be 0 on entry for the printed mass and
    // centre to agree.
    part_slot(part, kSlotMass) += m;
  }
  // Rebar trusses count as elements of their part, without mass.
  const int32_t trusses = ig(kRebarTrussCount);
  for (int32_t t = 1; t <= trusses; ++t) {
    // Word 10 of each 100-word truss record is a user part ID, at position 110 for truss 2. An ID
    // without a part gives no number from 1 up and is passed over.
    const int32_t part = part_u2i_(db_at(slot::ip_rebar_itruss, 100LL * (t - 1) + 10), 0);
    if (part >= 1) sums[static_cast<size_t>(part)].count += 1;
  }
  write_iinfo_("[ PART DATA ]", 0, 13, 0);
  write_blank_();
  for (int32_t p = 1; p <= parts; ++p) write_part(p, sums[static_cast<size_t>(p)]);
}
