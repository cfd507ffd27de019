// The attribute-name table of the result database.
#include "output/resultdb/zek_attribute_names.h"

#include <cstring>
#include <string_view>

namespace {

// Copies compile-time names into buffers that the table object owns and hands out plain character
// pointers to them. The constructor fills two pointer arrays, one indexed by attribute number and
// one by ResultName, so later lookups are simple index reads. Numbers without a name share one
// static pointer instead of owning a buffer, and GetDynamicChar adds further copies on request.
constexpr char kEmpty[] = "";

// Names of AttributeType 0..62; empty entries have no name.
constexpr std::string_view kNumbered[kLastAttribute + 1] = {
    "Stress XX",
    "Stress YY",
    "Stress ZZ",
    "Stress XY",
    "Stress YZ",
    "Stress ZX",
    "Strain XX",
    "Strain YY",
    "Strain ZZ",
    "Strain XY",
    "Strain YZ",
    "Strain ZX",
    "Backstress XX",
    "Backstress YY",
    "Backstress ZZ",
    "Backstress XY",
    "Backstress YZ",
    "Backstress ZX",
    "Coordinate X",
    "Coordinate Y",
    "Coordinate Z",
    "Displacement X",
    "Displacement Y",
    "Displacement Z",
    "Displacement Magnitude",
    "Velocity X",
    "Velocity Y",
    "Velocity Z",
    "Velocity Magnitude",
    "Acceleration X",
    "Acceleration Y",
    "Acceleration Z",
    "Acceleration Magnitude",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Pressure",
    "Effective stress",
    "First principal stress",
    "Second principal stress",
    "Third principal stress",
    "First deviatoric principal stress",
    "Second deviatoric principal stress",
    "Third deviatoric principal stress",
    "Max shear stress",
    "Stress triaxiality ratio",
    "Normalized lode angle",
    "Lode angle",
    "Generic scalar",
    "Generic node scalar",
    "Generic vector X",
    "Generic vector Y",
    "Generic vector Z",
    "Generic vector magnitude",
    "",
    "Volumetric strain",
    "Effective geometric strain",
    "Erosion flow velocity",
};

// The further names, in the order of ResultName.
constexpr std::string_view kNamed[kResultNameCount] = {
    "Structure",
    "Stress",
    "Back Stress",
    "Strain",
    "Coordinate",
    "Coordinate Magnitude",
    "Velocity",
    "Acceleration",
    "SPH smoothing length",
    "SPH mass",
    "SPH pressure",
    "SPH density",
    "SPH free surface",
    "SPH effective plastic strain",
    "SPH effective stress",
    "SPH state",
    "SPH Stress XX",
    "SPH Stress YY",
    "SPH Stress ZZ",
    "SPH Stress XY",
    "SPH Stress YZ",
    "SPH Stress ZX",
    "Blast impulse intensity",
    "SPH impulse intensity",
    "Blast and SPH impulse intensity",
    "Surface pressure",
    "Contact pressure",
    "Contact penetration",
    "Friction stress",
    "Normalized friction",
    "Friction energy",
    "Contact wear",
    "Thickness reduction",
    "Thickness",
    "Added mass (%)",
    "Damage",
    "Density",
    "Effective plastic strain",
    "Temperature",
    "Bulking pressure",
    "Creep strain",
    "Burn fraction",
    "Component thickness",
    "Geometric inelastic strain",
    "Effective strain rate",
};

}  // namespace

// Position is the only link between an enum value and its text: index 24 of the numbered list must
// stay the text for kDisplacementMagnitude. A name inserted in the middle shifts all later ones.
ZekAttributeNames::ZekAttributeNames() {
  // Passing data() without a length works because each named view covers a whole string literal,
  // which ends in a terminator.
  for (size_t v = 0; v < numbered_.size(); ++v)
    numbered_[v] = kNumbered[v].empty() ? kEmpty : GetDynamicChar(kNumbered[v].data());
  for (size_t k = 0; k < named_.size(); ++k) named_[k] = GetDynamicChar(kNamed[k].data());
}

// The range test comes before the cast to size_t, so kAttributeNone (-1) and 63 both get kEmpty.
const char* ZekAttributeNames::GetNameFromAttribute(int32_t value) const {
  if (value < 0 || value > kLastAttribute) return kEmpty;
  return numbered_[static_cast<size_t>(value)];
}

const char* ZekAttributeNames::GetDynamicChar(const char* text) {
  // Each copy is its own heap block, so growth of copies_ moves only the owning pointers and
  // addresses handed out earlier stay good.
  auto copy = std::make_unique<std::array<char, kCopyBytes>>();
  // strncpy adds no terminator when it copies 40 characters, so the last byte must already be
  // zero.
  copy->fill('\0');
  if (text != nullptr) std::strncpy(copy->data(), text, kCopyBytes - 1);
  copies_.push_back(std::move(copy));
  // The local pointer is null after the move, so the address is read from the vector.
  return copies_.back()->data();
}
