// One frame of the result database: the frame file with every data record
// of the output, then the frame and min/max records appended to the main
// file; and the fragments of the SPH particles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "database.h"
#include "globals.h"
#include "numerics.h"
#include "output/resultdb/zek_output.h"

namespace {

// Writes one output in two stages: a frame file with the node, connector, fragment, element,
// particle, SPH and gas records, then the frame and min/max records in the main file. writeOutput
// drives this and calls the other methods, which share a set of extremes lists, one per slot, that
// the writer calls receive along with the data. The lists are merged and sorted for the main file
// once the frame file is parked. SPH data is addressed through an order array that maps positions
// in ID order to storage positions. The output levels in flags_ decide which node and element
// quantities appear.
template <class Slot>
auto address(Slot k) -> decltype(db_view(k).data()) {
  const DbView view = db_view(k);
  return view.empty() ? nullptr : view.data();
}

constexpr int32_t kFragmentsOfElements = 0;
constexpr int32_t kFragmentsOfParticles = 1;
constexpr int32_t kFragmentsOfSph = 2;
constexpr int32_t kSphFragmentFormulation = 1000;

// Level 0 writes everything and level 2 keeps the node scalars and velocities but drops the
// particle records; level 1 drops the node scalars and keeps the particle records.
bool shows_node_scalars(int32_t level) {
  return level == 0 || level == 2;
}

}  // namespace

// Gives a record a full array even when the model has none, so the set of records does not depend
// on which arrays exist. zeros_ gets its length of one value per node in writeOutput, which must
// happen before this is called.
const float* KestromOutput::nodeScalar(const float* values) const {
  return values != nullptr ? values : zeros_.data();
}

// The combined name covers two cases: both kinds of particles present, and neither.
const char* KestromOutput::impulseName() const {
  if (counts_.particles > 0 && sph_.count == 0) return "Blast impulse intensity";
  if (sph_.count > 0 && counts_.particles == 0) return "SPH impulse intensity";
  return "Blast and SPH impulse intensity";
}

// Step 3: nodes, connectors, fragments and elements.
void KestromOutput::nodeRecords(int f, MinMaxLists& lists) {
  const int32_t nodes = counts_.nodes;
  const NodeArrays n = nodes_.resolve();
  // The coordinates are written at every output level; the level test further down governs the
  // scalars and the velocity.
  writer_.setNodeDataVector(f, nodes, n.coordinate, "Coordinate", kVectorCoordinate);
  const MergeArrays ties = merges_.resolve();
  if (ties.count != 0) {
    writer_.setNodeMergeFailed(f, ties.count, ties.ties, ties.freeFlags);
    writer_.setNodeMergeFailedInterface(f, ties.count, ties.ties);
  }
  writer_.setNodeFree(f, nodes, n.freeFlags);
  if (counts_.springs != 0) {
    const DbView ids = db_view(slot::ip_spring_i2u), failed = db_view(slot::ip_spring_fail);
    writer_.setSpringConnectorFailed(f, counts_.springs, ids.data(), failed.data());
  }
  if (counts_.rivets != 0) {
    const SprConnectorObject rivets{db_view(slot::ip_spr_idata).data(),
                                    db_view(slot::ip_spr_rdata).data()};
    writer_.setSprConnectorRivet(f, counts_.rivets, rivets.rdata);
    writer_.setSprConnectorDataScalar(f, lists, counts_.rivets, rivets, 44, "Damage");
  }
  if (counts_.rebars > 0) {
    RebarObject rebar{counts_.rebars, db_view(slot::ip_rebar_itruss).data(),
                      db_view(slot::ip_rebar_rtruss).data(), rebarPartIds_};
    const int32_t parts = static_cast<int32_t>(rebarPartIds_.size());
    writer_.setRebarFailed(f, rebar.count, rebar.itruss);
    constexpr std::pair<int32_t, const char*> kColumns[] = {
        {3, "Diameter"},      {7, "Damage"},       {8, "Effective plastic strain"},
        {10, "Axial stress"}, {11, "Axial force"}, {17, "Shear stress"}};
    for (const auto& [column, name] : kColumns)
      writer_.setRebarDataScalar(f, lists, parts, rebar, column, name);
    // A null reference yields the quantity itself. The displacement call passes the initial
    // coordinates as the reference for the current ones.
    writer_.setRebarVectortMinMax(f, lists, parts, rebar, n.freeFlags, n.coordinate, nullptr,
                                  kVectorCoordinate);
    writer_.setRebarVectortMinMax(f, lists, parts, rebar, n.freeFlags, n.coordinate,
                                  n.initialCoordinate, kVectorDisplacement);
    writer_.setRebarVectortMinMax(f, lists, parts, rebar, n.freeFlags, n.velocity, nullptr,
                                  kVectorVelocity);
  }
  fragmentRecords(f, kFragmentsOfElements, ig(kElementFragmentCount), 0);
  for (int32_t line = 0; line < counts_.glueLines; ++line) {
    // Words 1 and 2 of a line record are its first and last point, 1-based and both included.
    // Points 4 to 6 give a count of 3 and start at 20 * 3 = 60 in the point array. The 100LL and
    // 20LL factors keep the offsets in 64 bits.
    const int32_t* record = db_view(slot::ip_glue_line_idata).data() + 100LL * line;
    writer_.setGlueLineConnector(
        f, record[0], record[2] - record[1] + 1, record[3],
        db_view(slot::ip_glue_point_rdata).data() + 20LL * (record[1] - 1));
  }
  // The pointer arrays hold 1-based starts with one closing entry. With e = {1, 4, 6} the first
  // material has 3 elements from offset 0 and the second has 2 from offset 3. Directions take
  // three doubles each, so d = {1, 4} means 9 values. Without a call of updateFiberObject the
  // material count is 0 and the loop is skipped. The pointers given there must still be valid
  // here.
  for (int32_t k = 0; k < fibers_.materials; ++k) {
    const int32_t* e = fibers_.elementPtr;
    const int32_t* d = fibers_.directionPtr;
    writer_.setMatDir(f, fibers_.materialIds[k], e[k + 1] - e[k], fibers_.elementIds + e[k] - 1);
    writer_.setMatDirVector(f, fibers_.materialIds[k], fibers_.perMaterial[k],
                            3LL * (d[k + 1] - d[k]), fibers_.directions + 3LL * (d[k] - 1));
  }
  for (int32_t weld = 0; weld < counts_.spotWelds; ++weld) {
    const int32_t* record = db_view(slot::ip_sw_idata).data() + 100LL * weld;
    const double* reals = db_view(slot::ip_sw_rdata).data() + 100LL * weld;
    // The integer and real point arrays share one index range, so both are offset by the weld's
    // 1-based first point, at 20 words per point.
    writer_.setSpotWeldConnector(f, record[0], record[2] - record[1] + 1,
                                 static_cast<float>(reals[6]), static_cast<float>(reals[7]),
                                 db_view(slot::ip_sw_point_idata).data() + 20LL * (record[1] - 1),
                                 db_view(slot::ip_sw_point_rdata).data() + 20LL * (record[1] - 1));
  }
  // The labels here are repeated in setElementInfo for the extremes of the same quantities, so a
  // renamed label has to change in both places to keep data and extremes under one name.
  if (shows_node_scalars(flags_.nodeOutputLevel)) {
    writer_.setNodeDataScalar(f, nodes, nodeScalar(n.surfacePressure), "Surface pressure");
    writer_.setNodeDataScalar(f, nodes, nodeScalar(n.contactPressure), "Contact pressure");
    writer_.setNodeDataScalar(f, nodes, nodeScalar(n.contactPenetration), "Contact penetration");
    writer_.setNodeDataScalar(f, nodes, nodeScalar(n.addedMass), "Added mass (%)");
    if (flags_.friction != 0) {
      writer_.setNodeDataScalar(f, nodes, nodeScalar(n.frictionStress), "Friction stress");
      writer_.setNodeDataScalar(f, nodes, nodeScalar(n.normalizedFriction), "Normalized friction");
      writer_.setNodeDataScalar(f, nodes, nodeScalar(n.frictionEnergy), "Friction energy");
    }
    if (flags_.contactWear != 0)
      writer_.setNodeDataScalar(f, nodes, nodeScalar(n.contactWear), "Contact wear");
    if (flags_.formingThickness != 0) {
      writer_.setNodeDataScalar(f, nodes, nodeScalar(n.thicknessReduction), "Thickness reduction");
      writer_.setNodeDataScalar(f, nodes, nodeScalar(n.thickness), "Thickness");
    }
    if (flags_.impulse != 0)
      writer_.setNodeDataScalar(f, nodes, nodeScalar(n.impulse), impulseName());
    writer_.setNodeDataVector(f, nodes, n.velocity, "Velocity", kVectorVelocity);
  }
}

// Writes the fragments that the database already holds grouped: the ip_sph_frag arrays for
// kFragmentsOfParticles, the ip_frag arrays for the elements. Fragments of type kFragmentsOfSph do
// not pass through here; writeOutput writes them from getSPHFragments.
void KestromOutput::fragmentRecords(int f, int32_t type, int32_t count, int32_t offset) {
  if (count <= 0) return;
  const bool sph = type == kFragmentsOfParticles;
  const int32_t* num = address(sph ? slot::ip_sph_frag_num : slot::ip_frag_num);
  const int32_t* list = address(sph ? slot::ip_sph_frag_list : slot::ip_frag_list);
  const float* mass = address(sph ? slot::ip_sph_frag_mass : slot::ip_frag_mass);
  const float* velo = address(sph ? slot::ip_sph_frag_velo : slot::ip_frag_velo);
  const float* cog = address(sph ? slot::ip_sph_frag_cog : slot::ip_frag_cog);
  const float* spin = address(sph ? slot::ip_sph_frag_spin : slot::ip_frag_spin);
  const float* shape = address(sph ? slot::ip_sph_frag_shape : slot::ip_frag_shape);
  int64_t at = 0;
  for (int32_t k = 0; k < count && num != nullptr; ++k) {
    const int32_t m = num[k];
    // The member list is packed without gaps, so an empty fragment is skipped without moving at,
    // while the number still follows k. Sizes {3, 0, 2} give fragment 1 with members from 0 and
    // fragment 3 with members from 3.
    if (m <= 0) continue;
    writer_.setFragment(f, type, k + 1 + offset, m, mass[k], velo + 3LL * k, cog + 3LL * k,
                        spin + 3LL * k, shape + 9LL * k, list + at);
    at += m;
  }
}

// Step 6: the SPH records, in particle-ID order.
void KestromOutput::sphRecords(int f, MinMaxLists& lists, const std::vector<int32_t>& order) {
  const int32_t n = sph_.count;
  const FrameParticleInfo info{f, n, n + 1, counts_.parts, slots_};
  const float* coord = address(slot::ip_sph_coord);
  const float* velo = address(slot::ip_sph_velo);
  const int32_t* fail = address(slot::ip_sph_fail);
  const int32_t* slots = sphSlots_.data();
  const int32_t* ids = sphPartIds_.data();
  // The reference is taken once, at the first output that has coordinates, and kept for the later
  // frames. Four floats per particle are copied because the coordinate array carries a fourth
  // value in each entry.
  if (!sphReferenceSet_ && coord != nullptr) {
    // The displacements are measured from the positions of the first output.
    std::copy(coord, coord + 4LL * n, sphReference_.begin());
    sphReferenceSet_ = true;
  }
  writer_.setSphDataVector(info, lists, order.data(), fail, slots, ids, coord, nullptr,
                           "Coordinate", kVectorCoordinate);
  writer_.setSphDataVector(info, lists, order.data(), fail, slots, ids, coord, sphReference_.data(),
                           "Coordinate", kVectorDisplacement);
  if (flags_.nodeOutputLevel == 0)
    writer_.setSphDataVector(info, lists, order.data(), fail, slots, ids, velo, nullptr, "Velocity",
                             kVectorVelocity);
  bool freeSurface = false;
  const float* surface = address(slot::ip_sph_free_surface);
  // The fourth float of a coordinate entry is the smoothing length and that of a velocity entry is
  // the mass. They are gathered into arrays of one value per particle because the scalar record
  // takes such arrays.
  for (int32_t i = 0; i < n; ++i) {
    sphSmoothing_[static_cast<size_t>(i)] = coord == nullptr ? 0.0f : coord[4LL * i + 3];
    sphMass_[static_cast<size_t>(i)] = velo == nullptr ? 0.0f : velo[4LL * i + 3];
    freeSurface = freeSurface || (surface != nullptr && surface[i] > 0.0f);
  }
  auto scalar = [&](const float* values, const char* name, ScalarType type) {
    writer_.setSphDataScalar(info, lists, order.data(), fail, slots, ids, values, name, type);
  };
  // History and stress arrays are stored variable by variable, n values each, so variable k starts
  // at k * n: with 1000 particles, variable 2 starts at 2000. Both sets are written for this
  // formulation alone.
  if (sph_.formulation == kSphFragmentFormulation) {
    const float* history = address(slot::ip_sph_history);
    for (int32_t k = 0; k < sph_.historyCount; ++k) {
      if (sph_.historyFlags == nullptr || sph_.historyFlags[k] != 1 || history == nullptr) continue;
      scalar(history + static_cast<int64_t>(k) * n,
             frameLabel(sph_.historyNames + kNameField * static_cast<size_t>(k)), kScalarSph);
    }
    constexpr const char* kStress[6] = {"Stress XX", "Stress YY", "Stress ZZ",
                                        "Stress XY", "Stress YZ", "Stress ZX"};
    const float* stress = address(slot::ip_sph_stress);
    for (int j = 0; j < 6 && stress != nullptr; ++j)
      scalar(stress + static_cast<int64_t>(j) * n, kStress[j], kScalarSph);
  }
  scalar(address(slot::ip_sph_pres), "Pressure", kScalarSph);
  scalar(address(slot::ip_sph_density), "SPH density", kScalarSph);
  scalar(sphSmoothing_.data(), "SPH smoothing length", kScalarSph);
  // Mass and free surface are written when at least one particle has a free-surface value above 0.
  // This also ensures that surface is not null here.
  if (freeSurface) {
    scalar(sphMass_.data(), "SPH mass", kScalarSphMass);
    scalar(surface, "SPH free surface", kScalarSphFreeSurface);
  }
  const int32_t* ghost = address(slot::ip_sph_ghost);
  const bool ghosts =
      ghost != nullptr && std::any_of(ghost, ghost + n, [](int32_t g) { return g > 0; });
  const bool failed =
      fail != nullptr && std::any_of(fail, fail + n, [](int32_t s) { return s > 0; });
  // A frame gets at most one of the two records. Ghost particles take precedence, and their record
  // carries the failure array as well; with neither ghosts nor failed particles nothing is
  // written.
  if (ghosts)
    writer_.setSphErodeSpecialInfo(info, order.data(), fail, ghost);
  else if (failed)
    writer_.setSphErodeInfo(info, order.data(), fail);
}

// The gas grid: pressure, speed, explosive-products flag and density of
// every cell, one record each, for every gas group.
void KestromOutput::cfdRecords(int frame, MinMaxLists& lists) {
  const float* rdata = db_view(slot::ip_cfd_rdata).data();
  const int32_t* cells = db_view(slot::ip_cfd_idata).data() + 1;
  struct Quantity {
    const char* name;
    slot::S values;
    int32_t vector, attribute;
  };
  const Quantity quantities[] = {{"Pressure", slot::ip_cfd_pres, 0, 1},
                                 {"Velocity", slot::ip_cfd_velo, 1, 2},
                                 {"Liquid", slot::ip_cfd_mtype, 0, 3},
                                 {"Density", slot::ip_cfd_densg, 0, 4}};
  for (int32_t i = 0; i < counts_.cfdGroups; ++i)
    for (const Quantity& q : quantities)
      writer_.setCFDDataScalar(frame, lists[static_cast<size_t>(i)], i + 1, rdata + 11,
                               rdata + 14, cells, q.name, db_view(q.values).data(), q.vector, 1,
                               q.attribute);
}

const char* KestromOutput::frameLabel(const char* stored) {
  // The stored name fills a fixed field and may lack a terminator, so its length is bounded by
  // kNameField. The container has to be a deque: appending leaves existing elements where they
  // are, whereas a vector could move its strings and break the pointers already handed out.
  return frameLabels_.emplace_back(stored, strnlen(stored, kNameField)).c_str();
}

// Needs the contour lists from writeInit. The order of the steps matters: labels and zeros are
// reset before any record uses them, the SPH order is built before the fragments and particle
// records that read it, and the lists are complete before the main file is opened.
void KestromOutput::writeOutput(float time, float dt, int f) {
  // The labels of the previous frame can go, because the extremes lists that pointed to them were
  // local to that call.
  frameLabels_.clear();
  zeros_.assign(static_cast<size_t>(std::max(counts_.nodes, 0)), 0.0f);
  writer_.openFile(getNumericFilename(f).c_str(), false);
  writer_.queueRecords();
  MinMaxLists lists(static_cast<size_t>(std::max(slots_, 0)));
  std::vector<int32_t> order;
  if (sph_.count != 0) createSPHReverseID(address(slot::ip_sph_id), sph_.count, order);
  if (counts_.nodes != 0) {
    nodeRecords(f, lists);
    for (size_t k = 0; k < kWritingOrder.size(); ++k) {
      const int32_t type = kWritingOrder[k];
      const int32_t count = counts_.elementCount(type);
      // An absent class is skipped before its table entry is read; the contour list is picked by
      // the same position k under which writeInit stored it.
      if (count == 0) continue;
      const ElementClassInfo* c = element_class_info(type);
      setElementInfo(lists, f, slots_, count, c->nodes, time, dt, c->points, c->reducedPoints,
                     materials_, ElementObject{type}, contours_[k], type);
    }
  }
  if (sph_.count > 0 && sph_.formulation == kSphFragmentFormulation) {
    SphFragments fragments;
    getSPHFragments(order, fragments);
    const int32_t c = ig(kElementFragmentCount);
    for (size_t i = 0; i < fragments.numbers.size(); ++i) {
      // Particles with fragment number 0 get no fragment record. The others are numbered after the
      // element fragments: with 5 of those, SPH fragment 2 is written as 7.
      if (fragments.numbers[i] == 0) continue;
      writer_.setFragment(f, kFragmentsOfSph, fragments.numbers[i] + c,
                          static_cast<int32_t>(fragments.members[i].size()), fragments.masses[i],
                          fragments.velocities[i].data(), fragments.centres[i].data(),
                          fragments.spins[i].data(), fragments.shapes[i].data(),
                          fragments.members[i].data());
    }
  }
  // Node level 2 leaves out the particle records even when particles are switched on.
  if (flags_.particles != 0 && (flags_.nodeOutputLevel == 0 || flags_.nodeOutputLevel == 1)) {
    particleRecords(f, lists);
    fragmentRecords(f, kFragmentsOfParticles, ig(kParticleFragmentCount), 0);
    std::fflush(stdout);
  }
  if (sph_.count != 0) sphRecords(f, lists, order);
  if (counts_.cfdGroups > 0) cfdRecords(f, lists);
  // The frame file is written while the run goes on; the main file's
  // records follow it once it is whole.
  writer_.parkFile();
  writer_.openFile(file_.c_str(), true);
  writer_.setFrame(f, time);
  // A writer of version 2 or lower gets the frame record without the extremes. For higher versions
  // the lists of all slots are joined into one and sorted before writing.
  if (writer_.version() > 2) {
    std::vector<MinMax> all;
    for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
    ZekWriter::sortMinMax(all, slots_);
    writer_.setDataMinMax(f, slots_, all);
  }
  writer_.closeFile();
}

// Writes one element class in one frame: structure, volume, the extremes of the node quantities
// over its elements, then the element data and the failed elements. Shells stop after the node
// extremes, since they have neither stresses nor failure flags.
void KestromOutput::setElementInfo(MinMaxLists& lists, int32_t f, int32_t slots, int32_t count,
                                   int32_t nodes, float time, float dt, int32_t points,
                                   int32_t reduced, const MaterialObject& materials,
                                   const ElementObject& object, const ContourList& contours,
                                   int32_t type) {
  const ElementArrays a = object.resolve();
  int32_t active = count;
  if (type != kTypeShell) {
    active = 0;
    // Counts the live elements: each comparison adds 0 or 1, and without a failure array every
    // element is live. Flags {0, 2, 0} give 2 of 3. Shells keep active equal to count.
    for (int32_t e = 0; e < count; ++e) active += a.failure == nullptr || a.failure[e] == 0;
  }
  // The values are matched to the members by position, so their order must follow the declaration
  // of FrameInfo.
  const FrameInfo info{f,       counts_.parts, slots, count, active, points,
                       reduced, nodes,         type,  time,  dt};
  const NodeArrays n = nodes_.resolve();
  if (flags_.nodeSplitting != 0)
    writer_.setElementDataStructure(info, n.splitMap, a.connectivity, flags_.nodeSplitting);
  writer_.setElementVolume(info, a.connectivity);
  const int32_t level = flags_.nodeOutputLevel;
  auto vector = [&](const double* values, const double* reference, VectorType v) {
    writer_.calculateNodeVectorMinMax(info, lists, object, n.freeFlags, values, reference, type, v);
  };
  auto scalar = [&](const float* values, const char* name) {
    writer_.calculateNodeScalarMinMax(info, lists, object, n.freeFlags, nodeScalar(values), name,
                                      type, kScalarNode);
  };
  // Levels 0 and 2 give the extremes of all node quantities, level 1 those of coordinates and
  // displacements, and any other level none.
  if (shows_node_scalars(level)) {
    vector(n.coordinate, nullptr, kVectorCoordinate);
    vector(n.coordinate, n.initialCoordinate, kVectorDisplacement);
    vector(n.velocity, nullptr, kVectorVelocity);
    scalar(n.surfacePressure, "Surface pressure");
    scalar(n.contactPressure, "Contact pressure");
    scalar(n.contactPenetration, "Contact penetration");
    scalar(n.addedMass, "Added mass (%)");
    if (flags_.friction != 0) {
      scalar(n.frictionStress, "Friction stress");
      scalar(n.normalizedFriction, "Normalized friction");
      scalar(n.frictionEnergy, "Friction energy");
    }
    if (flags_.contactWear != 0) scalar(n.contactWear, "Contact wear");
    if (flags_.formingThickness != 0) {
      scalar(n.thicknessReduction, "Thickness reduction");
      scalar(n.thickness, "Thickness");
    }
    if (flags_.impulse != 0) scalar(n.impulse, impulseName());
  } else if (level == 1) {
    vector(n.coordinate, nullptr, kVectorCoordinate);
    vector(n.coordinate, n.initialCoordinate, kVectorDisplacement);
  }
  if (type != kTypeShell) {
    const int32_t elementLevel = flags_.elementOutputLevel;
    // Turns one contour entry into a record: scalars by attribute, the strain rate as a scalar
    // derived from its tensor, and the remaining tensors in full.
    auto entry = [&](const ContourHistory& h) {
      if (h.kind == kRecordElementScalar)
        writer_.setElementDataScalar(info, lists, object, materials, h.name, h.attribute);
      else if (h.tensorType == kTensorStrainRate)
        writer_.setElementDataScalarFromTensor(info, lists, object, materials, h.name,
                                               kTensorStrainRate);
      else
        writer_.setElementDataTensor(info, lists, object, materials, h.name,
                                     static_cast<TensorType>(h.tensorType));
    };
    // Level 0 writes each enabled contour and each flagged user variable. Level 1 writes the
    // effective stress and strain rate, plus plastic strain and damage where the class has them
    // enabled. Any other level writes no element data.
    if (elementLevel == 0) {
      for (const ContourHistory& h : contours)
        if (h.enabled) entry(h);
      const MaterialArrays m = materials.resolve();
      for (int32_t u = 0; u < 500; ++u) {
        if (m.userFlags == nullptr || m.userFlags[u] != 1) continue;
        // User variables are passed by their 0-based index with a final true, unlike the contour
        // scalars, which pass an attribute. The name goes through frameLabel because the extremes
        // keep a pointer to it.
        writer_.setElementDataScalar(info, lists, object, materials,
                                     frameLabel(m.userNames + kNameField * static_cast<size_t>(u)),
                                     u, true);
      }
    } else if (elementLevel == 1) {
      writer_.setElementDataScalarFromTensor(info, lists, object, materials, "Effective stress",
                                             kTensorStress);
      writer_.setElementDataScalarFromTensor(info, lists, object, materials,
                                             "Effective strain rate", kTensorStrainRate);
      for (const ContourHistory& h : contours)
        if (h.enabled && h.kind == kRecordElementScalar &&
            (h.attribute == kContourPlasticStrain || h.attribute == kContourDamage))
          entry(h);
    }
  }
  if (active < count && a.failure != nullptr) writer_.setElementErode(info, a.failure);
}

// Divides the cofactors by the determinant. The three cofactors of the first row are computed
// first because the determinant is their sum weighted by xx, xy and zx. For the diagonal 2, 4, 5
// it is 40, and the inverse has 20/40 = 0.5, 10/40 = 0.25 and 8/40 = 0.2.
void invert_tensor(const double* t, double* out) {
  const double xx = t[0], yy = t[1], zz = t[2], xy = t[3], yz = t[4], zx = t[5];
  const double c0 = yy * zz - yz * yz, c3 = yz * zx - zz * xy, c5 = xy * yz - yy * zx;
  const double det = xx * c0 + xy * c3 + zx * c5;
  if (det == 0.0) return;
  out[0] = c0 / det;
  out[1] = (xx * zz - zx * zx) / det;
  out[2] = (xx * yy - xy * xy) / det;
  out[3] = c3 / det;
  out[4] = (xy * zx - xx * yz) / det;
  out[5] = c5 / det;
}

// The components are held in locals until all three are known, so out may be the same array as a
// or b.
void cross(const float* a, const float* b, float* out) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// Groups the particles by fragment number and derives each group's mass, mean velocity, centre,
// spin and shape. A first pass over a group yields the centre and mean velocity, which the second
// needs for inertia and angular momentum. Without the fragment variable, or without history,
// coordinates or velocities, out is left empty; a null density just leaves the shape unscaled.
void KestromOutput::getSPHFragments(const std::vector<int32_t>& order, SphFragments& out) const {
  out = SphFragments{};
  const int32_t n = std::min<int32_t>(sph_.count, static_cast<int32_t>(order.size()));
  int32_t variable = -1;
  for (int32_t k = 0; k < sph_.historyCount && sph_.historyNames != nullptr; ++k) {
    // The view spans the whole name field, so no terminator is needed. The search does not stop at
    // a match: if several names contain the text, the last one is used.
    const std::string_view name(sph_.historyNames + kNameField * static_cast<size_t>(k),
                                kNameField);
    if (name.find("Fragment Id") != std::string_view::npos) variable = k;
  }
  const float* history = address(slot::ip_sph_history);
  const float* coord = address(slot::ip_sph_coord);
  const float* velo = address(slot::ip_sph_velo);
  const float* density = address(slot::ip_sph_density);
  if (variable < 0 || history == nullptr || coord == nullptr || velo == nullptr) return;
  std::vector<std::pair<int32_t, int32_t>> pairs;  // (fragment number, position)
  for (int32_t p = 0; p < n; ++p) {
    // History is stored per variable in storage order, so the position p in ID order is translated
    // through order first. The value is a float and the cast below drops its fraction.
    const float g = history[static_cast<int64_t>(variable) * n + order[static_cast<size_t>(p)]];
    pairs.emplace_back(static_cast<int32_t>(g), p);
  }
  // The stable sort keeps the particles of a fragment in ID order, so the first one of each group
  // has the lowest ID.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t first = 0; first < pairs.size();) {
    size_t last = first;
    while (last < pairs.size() && pairs[last].first == pairs[first].first) ++last;
    double mass = 0.0, mv[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    std::vector<int32_t> members;
    for (size_t k = first; k < last; ++k) {
      const int64_t i = order[static_cast<size_t>(pairs[k].second)];
      const double m = velo[4 * i + 3];
      mass += m;
      for (int c = 0; c < 3; ++c) {
        mv[c] += m * velo[4 * i + c];
        mx[c] += m * coord[4 * i + c];
      }
      members.push_back(pairs[k].second);
    }
    float v[3], centre[3];
    for (int c = 0; c < 3; ++c) {
      // Mass-weighted means: masses 1 and 3 at x = 0 and x = 4 give a centre of 12 / 4 = 3. With a
      // total mass of 0 the plain sums are kept, which avoids a division by zero.
      v[c] = static_cast<float>(mass > 0.0 ? mv[c] / mass : mv[c]);
      centre[c] = static_cast<float>(mass > 0.0 ? mx[c] / mass : mx[c]);
    }
    // The density of the fragment's first particle stands for the whole fragment; 0 means unknown
    // and turns the volume scaling off.
    const double rho =
        density == nullptr ? 0.0 : density[order[static_cast<size_t>(pairs[first].second)]];
    double inertia[6] = {0, 0, 0, 0, 0, 0};
    float moment[3] = {0, 0, 0};
    for (size_t k = first; k < last; ++k) {
      const int64_t i = order[static_cast<size_t>(pairs[k].second)];
      const double m = velo[4 * i + 3];
      double d[3];
      float r[3], w[3], rw[3];
      for (int c = 0; c < 3; ++c) {
        // The inertia uses differences in double precision, while the angular momentum is built
        // from the float offsets r and w.
        d[c] = static_cast<double>(coord[4 * i + c]) - centre[c];
        r[c] = coord[4 * i + c] - centre[c];
        w[c] = velo[4 * i + c] - v[c];
      }
      inertia[0] += m * (d[1] * d[1] + d[2] * d[2]);
      inertia[1] += m * (d[2] * d[2] + d[0] * d[0]);
      inertia[2] += m * (d[0] * d[0] + d[1] * d[1]);
      // The products of inertia are subtracted, and the components are in the order xx, yy, zz,
      // xy, yz, zx that invert_tensor expects.
      inertia[3] -= m * d[0] * d[1];
      inertia[4] -= m * d[1] * d[2];
      inertia[5] -= m * d[2] * d[0];
      cross(r, w, rw);
      for (int c = 0; c < 3; ++c) moment[c] += static_cast<float>(m) * rw[c];
    }
    // The zeros matter: invert_tensor writes nothing when the determinant is 0, as for a single
    // particle, and the spin then comes out as 0.
    double j[6] = {0, 0, 0, 0, 0, 0};
    invert_tensor(inertia, j);
    // J is symmetric: rows (xx xy zx), (xy yy yz), (zx yz zz).
    const std::array<float, 3> spin = {
        static_cast<float>(j[0] * moment[0] + j[3] * moment[1] + j[5] * moment[2]),
        static_cast<float>(j[3] * moment[0] + j[1] * moment[1] + j[4] * moment[2]),
        static_cast<float>(j[5] * moment[0] + j[4] * moment[1] + j[2] * moment[2])};
    std::array<float, 9> shape{};
    if (mass > 0.0) {
      double t[6];
      std::copy(inertia, inertia + 6, t);
      // A small share of the largest diagonal term is added to all three. This raises the
      // eigenvalues equally and keeps the axes, but gives thin fragments some thickness: a line
      // with inertia 0, 2, 2 becomes 0.002, 2.002, 2.002, so its two short half-lengths are about
      // 0.045 instead of 0.
      const double shift = 0.001 * std::max({t[0], t[1], t[2]});
      for (int c = 0; c < 3; ++c) t[c] += shift;
      double values[3], vectors[9];
      eigval_3x3_symm_(t, values);
      eigvec_3x3_symm_(t, values, vectors);
      // Each length comes from the sum of the other two principal inertias minus its own, so the
      // axis with the smallest inertia gets the longest extent. Eigenvalues 2, 5, 5 give roots of
      // 8, 2 and 2. A negative argument gives NaN, which fails the product test below and ends as
      // 0 in the shape.
      double a[3] = {std::sqrt(values[1] + values[2] - values[0]),
                     std::sqrt(values[0] - values[1] + values[2]),
                     std::sqrt(values[0] + values[1] - values[2])};
      const double product = a[0] * a[1] * a[2];
      if (product > 0.0 && rho > 0.0) {
        // Scales the lengths so that their product equals mass / rho while their proportions stay.
        // A product of 8 and a volume of 1 give a factor of 0.5.
        const double scale = std::cbrt((mass / rho) / product);
        if (std::isfinite(scale))
          for (double& x : a) x *= scale;
      }
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) {
          // Row k of the shape is eigenvector k times length k, so the order of the lengths must
          // match that of the eigenvalues.
          const double value = vectors[3 * k + c] * a[k];
          shape[static_cast<size_t>(3 * k + c)] =
              std::isfinite(value) ? static_cast<float>(value) : 0.0f;
        }
    }
    std::sort(members.begin(), members.end());
    // The vectors in out run in parallel: entry i of each belongs to the same fragment, so all
    // seven must be appended together.
    out.numbers.push_back(pairs[first].first);
    out.members.push_back(std::move(members));
    out.masses.push_back(static_cast<float>(mass));
    out.velocities.push_back({v[0], v[1], v[2]});
    out.centres.push_back({centre[0], centre[1], centre[2]});
    out.spins.push_back(spin);
    out.shapes.push_back(shape);
    first = last;
  }
}
