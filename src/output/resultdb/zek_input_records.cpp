// Resolution of the result database's input records against the model
// database.
#include "output/resultdb/zek_input_records.h"

#include <cmath>

#include "class_arrays.h"
#include "element_classes.h"
#include "database.h"
#include "globals.h"
#include "material_layout.h"

namespace {

// The strain increments are not among the shared class arrays.
constexpr slot::R kStrainIncrement[10] = {
    slot::ip_tetl_deps, slot::ip_tetl_deps, slot::ip_hexl_deps, slot::ip_tetq_deps,
    slot::ip_hexq_deps, slot::ip_tetc_deps, slot::ip_hexc_deps, slot::ip_pril_deps,
    slot::ip_priq_deps, slot::ip_pric_deps};

// Turns an empty view into a null pointer, so users of the resolved arrays need only one test for
// an absent array. The return type follows the slot, which lets one helper serve slots of
// different element types.
template <class Slot>
auto address(Slot k) -> decltype(db_view(k).data()) {
  const DbView view = db_view(k);
  return view.empty() ? nullptr : view.data();
}

}  // namespace

// The result points into kRecordOrder itself, not at a copy; an unknown element type gives null.
const ElementClassInfo* element_class_info(int32_t elementType) {
  for (const ElementClassInfo& c : kRecordOrder)
    if (c.elementType == elementType) return &c;
  return nullptr;
}

// Code 0 stands for an unknown type. Callers here treat 1 to 9 as solid classes and 100 as shells.
int32_t element_class_code(int32_t elementType) {
  const ElementClassInfo* c = element_class_info(elementType);
  return c == nullptr ? 0 : c->classCode;
}

void require_strain_increments(int32_t elementType, int64_t elements) {
  const int32_t c = element_class_code(elementType);
  // Six values per integration point: 1000 elements with 8 points would ask for 48000. Shells and
  // unknown types ask for nothing.
  if (c >= 1 && c <= 9) db_require_(kPoolR, kStrainIncrement[c], 6 * elements * kClassPoints[c]);
}

ElementArrays ElementObject::resolve() const {
  ElementArrays a;
  const int32_t c = element_class_code(elementType);
  // Shells get only connectivity and part numbers; the remaining members keep their defaults.
  if (c == 100) {
    a.connectivity = address(slot::ip_shell_node);
    a.part = address(slot::ip_shell_pid);
    return a;
  }
  // Guards both class_arrays and the strain-increment table, which are indexed by the class code
  // below.
  if (c < 1 || c > 9) return a;
  const ClassArrays& s = class_arrays(c);
  a.history = address(s.history);
  a.historyStart = address(s.lochis);
  a.connectivity = address(s.node);
  a.part = address(s.pid);
  a.failure = address(s.fail);
  a.rotation = address(s.rmat);
  a.strain = address(s.strain);
  a.strainIncrement = address(kStrainIncrement[c]);
  a.stress = address(s.stress);
  return a;
}

MaterialArrays MaterialObject::resolve() const {
  MaterialArrays m;
  m.materialType = address(slot::ip_mat_type);
  m.stateVariables = number_of_state_variables_;
  m.partMaterial = address(slot::ip_part_matid);
  m.properties = address(slot::ip_mat_parm);
  // The address of the first entry of a multi-dimensional array, so readers have to compute flat
  // indices themselves.
  m.userFlags = &user_variable_.flags[0][0];
  m.userNames = &user_variable_.names[0][0][0];
  m.materialCount = ig(kMaterialCount);
  m.partCount = ig(kPartCount);
  return m;
}

// Takes a 1-based part number and returns a 1-based material number, with 0 for none. A part that
// refers to material 7 when only 5 exist also gives 0.
int32_t MaterialArrays::partMaterialIndex(int32_t p) const {
  if (p < 1 || p > partCount || partMaterial == nullptr) return 0;
  const int32_t mat = partMaterial[p - 1];
  return mat >= 1 && mat <= materialCount ? mat : 0;
}

int32_t MaterialArrays::partType(int32_t p) const {
  const int32_t mat = partMaterialIndex(p);
  return mat == 0 || materialType == nullptr ? 0 : materialType[mat - 1];
}

// Type 0 from partType falls outside the range and so has no variables.
int32_t MaterialArrays::variablesPerPoint(int32_t t) const {
  return t >= 1 && t <= kMaterialTypeSlots ? stateVariables[t - 1] : 0;
}

int32_t MaterialArrays::damageModel(int32_t mat) const {
  if (mat < 1 || mat > materialCount || properties == nullptr) return 0;
  // Each material owns 200 reals and the model is the 80th, so material 3 reads index 200 * 2 + 79
  // = 479. Rounding turns a stored 11.9999 into 12, where a plain cast would give 11.
  return static_cast<int32_t>(std::lround(properties[200LL * (mat - 1) + 79]));
}

NodeArrays NodeObject::resolve() const {
  NodeArrays n;
  n.velocity = address(slot::ip_node_velo);
  n.coordinate = address(slot::ip_node_coord);
  n.initialCoordinate = address(slot::ip_node_ini_coord);
  n.surfacePressure = address(slot::ip_node_pressure);
  n.contactPressure = address(slot::ip_node_c_pressure);
  n.contactPenetration = address(slot::ip_csup_penetration);
  // Blocks of one value per node: thickness first, thickness reduction third.
  const DbView thick = db_view(slot::ip_forming_thick);
  const int64_t nodes = ig(kNodeCount);
  // With 1000 nodes the view needs 3000 values, and the reduction starts at 2000. The nodes > 0
  // test keeps an empty view from passing as 0 >= 0. If the test fails, both pointers keep their
  // defaults.
  if (nodes > 0 && thick.size() >= 3 * nodes) {
    n.thickness = thick.data();
    n.thicknessReduction = thick.data() + 2 * nodes;
  }
  n.impulse = address(slot::ip_node_impulse);
  n.frictionStress = address(slot::ip_node_tfric);
  n.frictionEnergy = address(slot::ip_node_fricenrg);
  n.contactWear = address(slot::ip_node_wear);
  n.normalizedFriction = address(slot::ip_node_nfric);
  n.addedMass = address(slot::ip_node_mscale);
  n.freeFlags = address(slot::ip_node_free);
  n.splitMap = address(slot::ip_split_n2m);
  return n;
}

MergeArrays MergeObject::resolve() const {
  MergeArrays m;
  m.freeFlags = address(slot::ip_node_free);
  m.ties = address(slot::ip_merge_ifail);
  // The count is forced to 0 without the array, so a loop over it never touches a null pointer.
  m.count = m.ties == nullptr ? 0 : ig(kMergeFailureCount);
  return m;
}

namespace {
constexpr int kConvertedParticleParts = 1197;
}  // namespace

NumObject NumObject::current() {
  NumObject n;
  n.parts = ig(kPartCount);
  n.nodes = ig(kNodeCount);
  // Class codes 1 to 9 are stored at indices 0 to 8; elementCount applies the same shift.
  for (int c = 1; c <= 9; ++c) n.solids[static_cast<size_t>(c - 1)] = solid_element_count(c);
  n.shells = ig(kShellCount);
  // The sub-domain list: sub-domain commands and parts turned into particles.
  n.particleParts = ig(kParticleSubdomainCount) + ig(kConvertedParticleParts);
  n.particles = ig(kParticleCount);
  n.sphParticles = 0;  // no SPH particles exist before the SPH set-up is built
  n.springs = ig(kSpringCount);
  n.rivets = ig(kSprCount);
  n.rebars = ig(kRebarTrussCount);
  n.glueLines = ig(kGlueLineCount);
  n.spotWelds = ig(kSpotWeldCount);
  n.refineInterfaces = ig(kRefineInterfaceFaceCount);
  // One gas grid when the gas domain is on.
  n.cfdGroups = ig(kCfdOn);
  return n;
}

// Unknown element types count as 0 elements, so a loop over the result does nothing.
int32_t NumObject::elementCount(int32_t elementType) const {
  const int32_t c = element_class_code(elementType);
  if (c == 100) return shells;
  return c >= 1 && c <= 9 ? solids[static_cast<size_t>(c - 1)] : 0;
}

// Some settings become 0 or 1 and others are passed on unchanged. The tests differ: a setting of 2
// switches impulse on, but leaves formingThickness and contactWear at 0.
FlagsObject FlagsObject::current() {
  FlagsObject f;
  f.benchmark = ig(kBenchmarkRun) != 0 ? 1 : 0;
  f.compression = ig(kCompressFlag);
  f.fullPointOutput = ig(kOutputAllPoints);
  f.nodeOutputLevel = ig(kOutputOption1);
  f.elementOutputLevel = ig(kOutputOption2);
  f.formingThickness = ig(kFormingOutput) == 1 ? 1 : 0;
  f.impulse = ig(kNodeImpulseOutput) != 0 ? 1 : 0;
  f.nodeSplitting = ig(kNodeSplitting);
  f.contactWear = ig(kContactWear) == 1 ? 1 : 0;
  f.particles = ig(kParticleDomainRun);
  f.vulnerableArea = ig(kVulnerableAreaMode);
  return f;
}

// Bit 0 is set only when compression is exactly 1. Bit 1 is inverted: it is set when full point
// output is off. Compression 1 without full output gives 3; compression 0 with full output gives
// 0.
int32_t result_header_flags(const FlagsObject& flags) {
  int32_t word = 0;
  if (flags.compression == 1) word |= 1;
  if (flags.fullPointOutput == 0) word |= 2;
  return word;
}
