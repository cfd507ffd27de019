// The contour catalogue of the result database.
#include "output/resultdb/zek_contour.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// Maps contour numbers to positions in the flat history array and decides which contours an
// element class can offer. A material type selects a list of locations, and getHistoryOffset
// searches that list for the contour. The other methods build on this lookup: getHistoryData turns
// the offset into a value, containsHistory asks about one contour, and getContourInfo answers for
// the whole fixed list after one pass over the elements. The tables are constant and the class
// keeps no state, so element and material arrays are resolved anew in each call that scans
// elements.
struct ContourName {
  int32_t number;  // tensor type of the first four entries, else the contour
  const char* name;
};

// The fixed contour list: four tensors, then the scalars, in writing order.
constexpr ContourName kContours[kContourCount] = {
    {kTensorStress, "Stress"},
    {kTensorStrain, "Strain"},
    {kTensorBackStress, "Back Stress"},
    {kTensorStrainRate, "Effective strain rate"},
    {1, "Effective plastic strain"},
    {2, "Volumetric strain"},
    {45, "Densification"},
    {3, "Temperature"},
    {4, "Damage"},
    {41, "Damage tensile"},
    {86, "Damage ductile"},
    {42, "Damage spalling"},
    {43, "Damage crushing"},
    {44, "Damage initial"},
    {52, "Damage viscous"},
    {53, "Damage Mullins"},
    {54, "Damage shear"},
    {55, "Damage fiber direction 1"},
    {56, "Damage fiber direction 2"},
    {57, "Damage fiber direction 3"},
    {58, "Damage fiber direction 4"},
    {5, "Bulking pressure"},
    {6, "Creep strain"},
    {23, "Yield surface radius"},
    {21, "Back stress magnitude"},
    {51, "Effective plastic strain rate"},
    {59, "Burn fraction"},
    {60, "Burn rate"},
    {61, "Flaw size"},
    {62, "Stress intensity factor"},
    {63, "Martensite fraction"},
    {64, "Void ratio"},
    {65, "Dynamic softening strain"},
    {66, "Dynamic softening"},
    {67, "Viscous energy density"},
    {68, "Dislocation density (deformed)"},
    {69, "Dislocation density (recrystallized)"},
    {70, "Fraction of vacancies (deformed)"},
    {71, "Fraction of vacancies (recrystallized)"},
    {72, "Grain size (deformed)"},
    {73, "Grain size (recrystallized)"},
    {74, "Grain size (average)"},
    {75, "Fraction of recrystallized material"},
    {76, "Component thickness"},
    {83, "Bulking strain"},
    {84, "Artificial dilatation"},
    {85, "Geometric inelastic strain"},
    {87, "Local plastic strain"},
    {88, "Surface Pressure"},
    {89, "Dynamic recrystallization"},
    {90, "Erosion flow velocity"},
    {91, "Grain strain (average)"},
    {92, "Grain strain (spread)"},
    {93, "Recrystallization rate"},
    {94, "Crack tip"},
    {95, "Precipitation hardening"},
    {96, "Particle fraction"},
    {97, "State variable 1"},
    {98, "State variable 2"},
    {99, "State variable 3"},
    {100, "State variable 4"},
    {101, "State variable 5"},
    {102, "State variable 6"},
    {103, "State variable 7"},
    {104, "State variable 8"},
    {105, "Damage function"},
    {106, "Region"},
    {107, "Smoothed pressure"},
    {108, "Internal energy density"},
    {24, "JC Field density"},
    {25, "JC Field shear modulus"},
    {26, "JC Field bulk modulus"},
    {27, "JC Field A"},
    {28, "JC Field B"},
    {29, "JC Field n"},
    {30, "JC Field C"},
    {31, "JC Field m"},
    {32, "JC Field T0"},
    {33, "JC Field Tm"},
    {34, "JC Field eps0"},
    {35, "JC Field Cp"},
    {36, "JC Field k"},
    {37, "JC Field Wc0"},
    {38, "JC Field c1"},
    {39, "JC Field C2"},
    {40, "JC Field Wc"},
    {7, "Strength tensile A"},
    {8, "Strength tensile B"},
    {9, "Strength compress A"},
    {10, "Strength compress B"},
    {11, "Strength matrix A"},
    {12, "Strength matrix B"},
    {13, "Delamination"},
    {14, "Damage_a"},
    {15, "Damage_b"},
    {16, "Damage_c"},
    {17, "Damage_ab"},
    {18, "Damage_bc"},
    {19, "Damage_ca"},
    {46, "Damage_tf"},
    {47, "Damage_cf"},
    {48, "Damage_tm"},
    {49, "Damage_cm"},
    {77, "Damage tensile fill direction"},
    {78, "Damage tensile wrap direction"},
    {79, "Damage compression fill direction"},
    {80, "Damage compression wrap direction"},
    {81, "Damage in-plane Matrix"},
    {82, "Damage matrix"},
};
// getContourInfo tells tensors from scalars by index alone, so the tensor entries must stay at the
// front of kContours and this count must change with them.
constexpr int kTensorEntries = 4;

// Where a contour lies: attribute -> 0-based offset within one point.
struct Location {
  // A contour number as in kContours, or 20 for the back stress, which has no scalar entry there.
  int32_t attribute;
  int32_t offset;
};
// Types with the same layout share one list: 51 and 60 use kType34, and 63 uses kType40.
struct TypeLocations {
  int32_t type;
  std::span<const Location> entries;
};

// clang-format off
constexpr Location kType1[] = {{3, 6}, {4, 7}, {41, 8}};
// Contours 4 and 86 both point at offset 3, so this one variable is offered as "Damage" and as
// "Damage ductile". Other types repeat the pattern.
constexpr Location kType2[] = {{1, 0}, {3, 2}, {4, 3}, {86, 3}, {41, 4}, {23, 6}};
constexpr Location kType3[] = {{1, 0}, {3, 1}, {4, 2}, {86, 2}, {41, 3}, {23, 7}, {21, 14},
                               {94, 26}, {76, 27}, {84, 28}, {107, 30}};
constexpr Location kType4[] = {{3, 0}};
// Number 20 is not in kContours, so offset 7 is found only by asking getHistoryOffset for it;
// getContourInfo never looks it up.
constexpr Location kType6[] = {{1, 0}, {20, 7}, {4, 14}, {3, 16}};
constexpr Location kType7[] = {{1, 0}, {45, 1}, {4, 4}};
constexpr Location kType9[] = {{46, 6}, {47, 7}, {48, 8}, {49, 9}};
constexpr Location kType20[] = {{1, 0}, {5, 1}, {4, 3}, {45, 4}};
constexpr Location kType21[] = {{1, 0}, {4, 1}, {41, 3}, {45, 4}, {102, 5}};
constexpr Location kType22[] = {{1, 7}, {4, 8}, {86, 8}, {41, 9}};
constexpr Location kType23[] = {{7, 13}, {8, 14}, {9, 15}, {10, 16}, {11, 17}, {12, 18}, {13, 19},
                                {14, 20}, {15, 21}, {16, 22}, {17, 23}, {18, 24}, {19, 25}};
constexpr Location kType24[] = {{1, 0}, {6, 1}, {3, 3}, {4, 4}, {86, 4}, {41, 5}, {23, 12}};
constexpr Location kType26[] = {{4, 0}};
constexpr Location kType27[] = {{1, 0}, {45, 1}, {23, 3}, {4, 4}};
// The largest offset is 61, so a point of this type needs at least 62 variables for the read in
// getHistoryData to stay within that point.
constexpr Location kType28[] = {{67, 60}, {3, 61}};
constexpr Location kType29[] = {{24, 0}, {25, 1}, {26, 2}, {27, 3}, {28, 4}, {29, 5}, {30, 6},
                                {31, 7}, {32, 8}, {33, 9}, {34, 10}, {35, 11}, {36, 12}, {37, 13},
                                {38, 14}, {39, 15}, {1, 16}, {4, 17}, {3, 18}, {40, 20}, {23, 21}};
constexpr Location kType31[] = {{1, 0}, {44, 2}, {43, 3}, {41, 4}, {4, 5}};
constexpr Location kType32[] = {{1, 0}, {4, 1}, {86, 1}, {41, 2}, {3, 3}};
constexpr Location kType33[] = {{1, 0}, {4, 2}, {86, 2}, {41, 3}, {20, 13}, {23, 19}, {76, 20}};
constexpr Location kType34[] = {{41, 2}, {43, 3}, {45, 4}, {44, 5}, {51, 6}, {4, 7}, {1, 9},
                                {23, 18}};
constexpr Location kType35[] = {{1, 0}, {4, 1}};
constexpr Location kType37[] = {{77, 13}, {78, 14}, {79, 15}, {80, 16}, {43, 17}, {81, 18}};
constexpr Location kType39[] = {{3, 0}, {88, 1}, {60, 2}, {90, 3}, {1, 4}, {4, 5}, {86, 5},
                                {41, 6}};
constexpr Location kType40[] = {{53, 0}, {52, 1}, {1, 4}};
constexpr Location kType41[] = {{1, 0}, {23, 1}, {3, 2}, {4, 3}, {86, 3}, {41, 4}};
constexpr Location kType42[] = {{1, 0}, {45, 1}};
constexpr Location kType43[] = {{4, 10}, {54, 11}, {53, 12}};
constexpr Location kType44[] = {{1, 0}, {82, 2}, {55, 12}, {56, 13}, {57, 14}, {58, 15}};
constexpr Location kType45[] = {{45, 8}, {4, 9}, {76, 17}};
constexpr Location kType46[] = {{1, 0}, {59, 1}, {45, 14}};
constexpr Location kType47[] = {{4, 0}, {61, 7}, {62, 12}};
constexpr Location kType48[] = {{3, 4}, {63, 7}, {23, 19}, {1, 20}, {85, 23}, {87, 27}};
constexpr Location kType49[] = {{1, 0}, {2, 2}, {23, 3}, {64, 6}};
constexpr Location kType50[] = {{1, 0}, {3, 1}, {4, 2}, {86, 2}, {41, 3}, {23, 5}, {65, 6},
                                {66, 7}, {94, 22}, {107, 23}};
constexpr Location kType52[] = {{1, 0}, {3, 1}, {4, 2}, {68, 4}, {69, 5}, {70, 7}, {71, 8},
                                {72, 9}, {73, 10}, {75, 12}};
// Without damage model 2 or 12, "Damage" for this type is taken from offsets 3 and 4 (crushing and
// tensile), not from offset 5; see getHistoryData.
constexpr Location kType53[] = {{1, 0}, {83, 1}, {43, 3}, {41, 4}, {4, 5}};
constexpr Location kType54[] = {{1, 0}, {3, 2}, {51, 6}, {89, 7}};
constexpr Location kType55[] = {{1, 0}, {83, 1}, {44, 2}, {43, 3}, {41, 4}, {4, 5}};
constexpr Location kType56[] = {{1, 0}, {91, 1}, {3, 2}, {23, 5}, {51, 6}, {92, 7}, {95, 9},
                                {93, 10}, {75, 11}, {72, 12}, {73, 13}, {74, 14}, {96, 15}};
constexpr Location kType61[] = {{41, 2}, {43, 3}, {45, 4}, {51, 6}, {4, 7}, {1, 9}, {23, 12},
                                {106, 15}};
constexpr Location kType62[] = {{4, 0}, {3, 1}, {53, 3}, {67, 4}};
constexpr Location kType64[] = {{97, 0}, {98, 1}, {99, 2}, {100, 3}, {101, 4}, {102, 5}, {103, 6},
                                {104, 7}, {1, 8}, {3, 9}, {105, 11}, {4, 13}, {41, 14}, {83, 15}};
constexpr Location kType66[] = {{3, 0}, {1, 1}};
constexpr Location kType68[] = {{1, 0}, {107, 2}, {108, 6}, {59, 9}};
// Every type not listed keeps the plastic strain at offset 0 and nothing else.
constexpr Location kDefault[] = {{1, 0}};

// Searched from the front, so the order is free but a second entry for the same type would never
// be reached. Types must stay within 1..100, because getContourInfo treats everything outside that
// range as having the default layout.
constexpr TypeLocations kLocations[] = {
    {1, kType1},   {2, kType2},   {3, kType3},   {4, kType4},   {6, kType6},   {7, kType7},
    {9, kType9},   {20, kType20}, {21, kType21}, {22, kType22}, {23, kType23}, {24, kType24},
    {26, kType26}, {27, kType27}, {28, kType28}, {29, kType29}, {31, kType31}, {32, kType32},
    {33, kType33}, {34, kType34}, {35, kType35}, {37, kType37}, {39, kType39}, {40, kType40},
    {41, kType41}, {42, kType42}, {43, kType43}, {44, kType44}, {45, kType45}, {46, kType46},
    {47, kType47}, {48, kType48}, {49, kType49}, {50, kType50}, {51, kType34}, {52, kType52},
    {53, kType53}, {54, kType54}, {55, kType55}, {56, kType56}, {60, kType34}, {61, kType61},
    {62, kType62}, {63, kType40}, {64, kType64}, {66, kType66}, {68, kType68},
};
// clang-format on

std::span<const Location> locations_of(int32_t type) {
  for (const TypeLocations& t : kLocations)
    if (t.type == type) return t.entries;
  // Type 0, which partType returns for a part without a valid material, ends here too, and so do
  // the user-material types 10 to 19. That is why the scans over elements have to exclude user
  // materials themselves.
  return kDefault;
}

bool is_user_material(int32_t type) {
  return type >= 10 && type <= 19;
}

// The contours whose value getHistoryData floors at 0: numbers 4, 41, 42, 43, 44 and 86.
bool is_damage(HistoryAttribute a) {
  return a == kContourDamage || a == kContourDamageTensile || a == kContourDamageSpalling ||
         a == kContourDamageCrushing || a == kContourDamageInitial || a == kContourDamageDuctile;
}

}  // namespace

// Offset 0 is a valid answer, so callers must compare with -1 and not test for zero. Temperature
// (3) in type 28 gives 61, while plastic strain (1) in type 4 gives -1, because that type lists
// only temperature.
int32_t ZekContour::getHistoryOffset(HistoryAttribute attribute, int32_t materialType) {
  for (const Location& l : locations_of(materialType))
    if (l.attribute == attribute) return l.offset;
  return -1;
}

float ZekContour::getHistoryData(HistoryAttribute attribute, int32_t materialType,
                                 int32_t damageModel, int64_t start, int32_t point,
                                 int32_t perPoint, const double* history) {
  // "Damage" of a material whose damage model splits it is the larger of
  // the ductile and tensile parts; the type's own damage variable is read
  // too, so that a type keeping damage without a ductile part still shows it.
  HistoryAttribute list[3] = {attribute, 0, 0};
  // Unless one of the damage cases below applies, only the requested contour is read.
  int count = 1;
  if (attribute == kContourDamage) {
    // The damage model is tested before the material type, so type 53 with model 2 reads offsets 5
    // and 4 and skips the ductile part it does not keep. With type 3, the three contours give
    // offsets 2, 2 and 3, and reading offset 2 twice does not change the maximum.
    if (damageModel == 12 || damageModel == 2) {
      list[0] = kContourDamage;
      list[1] = kContourDamageDuctile;
      list[2] = kContourDamageTensile;
      count = 3;
    } else if (materialType == 53 || materialType == 55) {
      list[0] = kContourDamageCrushing;
      list[1] = kContourDamageTensile;
      count = 2;
    }
  }
  // Low enough to lose against ordinary values. If nothing can be read, this number is what a
  // non-damage contour returns, while a damage contour returns 0.
  double value = -1.0e20;
  for (int k = 0; k < count; ++k) {
    const int32_t o = getHistoryOffset(list[k], materialType);
    // A contour the type does not keep is skipped instead of counting as 0, which would otherwise
    // win over negative values.
    if (o < 0 || history == nullptr) continue;
    // Start is 1-based, hence the -1. With start 101, offset 3, point 2 and 10 variables per point
    // the index is 100 + 3 + 20 = 123. The cast makes the product 64-bit for large models.
    const double v = history[start - 1 + o + static_cast<int64_t>(point) * perPoint];
    // The argument order matters: std::max(value, v) returns value when v is NaN, so a NaN in the
    // history is ignored.
    value = std::max(value, v);
  }
  // Negative values, -0 and the untouched start value all become +0 here.
  if (is_damage(attribute)) return value > 0.0 ? static_cast<float>(value) : 0.0f;
  return static_cast<float>(value);
}

// Stops at the first element that qualifies, so the cost is a full scan only when the answer is
// false.
bool ZekContour::containsHistory(const ElementObject& elements, const MaterialObject& materials,
                                 HistoryAttribute attribute, int32_t elementCount) const {
  const ElementArrays e = elements.resolve();
  const MaterialArrays m = materials.resolve();
  if (e.part == nullptr) return false;
  for (int32_t i = 0; i < elementCount; ++i) {
    // A missing failure array means that all elements count as live; otherwise any nonzero entry
    // removes the element.
    if (e.failure != nullptr && e.failure[i] != 0) continue;
    const int32_t t = m.partType(e.part[i]);
    // Must precede the offset lookup, which would give a user material the default layout and
    // report plastic strain for it.
    if (is_user_material(t)) continue;
    if (getHistoryOffset(attribute, t) != -1) return true;
  }
  return false;
}

// Gives each scalar the answer containsHistory would give, but collects the material types first,
// so the elements are scanned once and not once per contour. A change to the filter in one method
// has to be made in the other.
ContourList ZekContour::getContourInfo(const ElementObject& elements,
                                       const MaterialObject& materials,
                                       int32_t elementCount) const {
  // One pass over the class: the material types of its live elements.
  const ElementArrays e = elements.resolve();
  const MaterialArrays m = materials.resolve();
  // Indexed directly by type 1..100; element 0 stays unused.
  bool live_type[101] = {};
  bool other_type = false;  // a live type outside 1..100 (the default layout)
  bool tensors = false;
  // Without a part array the loop does not run, and the list still comes back with all names
  // filled in and everything disabled.
  for (int32_t i = 0; e.part != nullptr && i < elementCount; ++i) {
    if (e.failure != nullptr && e.failure[i] != 0) continue;
    const int32_t t = m.partType(e.part[i]);
    // One live element of any type but 4 enables all four tensors, and here user materials count
    // as well. A class made only of type 4 offers just the temperature contour.
    tensors = tensors || t != 4;
    if (t >= 1 && t <= 100)
      live_type[t] = true;
    else
      other_type = true;
  }
  ContourList list;
  for (int k = 0; k < kContourCount; ++k) {
    ContourHistory& c = list[static_cast<size_t>(k)];
    c.name = kContours[k].name;
    if (k < kTensorEntries) {
      c.kind = kRecordElementTensor;
      c.tensorType = kContours[k].number;
      c.enabled = tensors;
      continue;
    }
    c.kind = kRecordElementScalar;
    // Only scalars set the attribute and only tensors set tensorType; the other field keeps its
    // default 0.
    c.attribute = kContours[k].number;
    // As containsHistory: user-material elements enable nothing.
    c.enabled = other_type && getHistoryOffset(c.attribute, 0) != -1;
    // The loop ends as soon as one type delivers the contour, and it is not entered when the
    // default layout already did.
    for (int32_t t = 1; t <= 100 && !c.enabled; ++t)
      c.enabled = live_type[t] && !is_user_material(t) && getHistoryOffset(c.attribute, t) != -1;
  }
  return list;
}
