// Element erosion: the one routine that removes a solid element for good,
// the eroded-element list, the three per-part erosion criteria and the
// release of node-splitting links.
#include <array>
#include <cmath>
#include <string>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "energy_balance.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "gpu/kernel_strain_erosion.h"
#include "material_layout.h"
#include "materials/material_record.h"
#include "materials/material_services.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "particles_entry.h"
#include "units.h"

namespace {

// Unit of the eroded-element list (opened at the first erosion, kept open).
constexpr int kUnitErodedElements = 310;

// Written in full each time write_eroded_row opens the unit, before the first row. The codes
// listed here are the values passed as code, so a new erosion code needs a line here as well.
constexpr const char* kHeader[] = {
    "#",
    "# List of eroded elements",
    "#",
    "# Erosion codes:",
    "# 1  - small time step size                  ",
    "# 2  - large geometric strain                ",
    "# 3  - large volumetric strain               ",
    "# 4  - material failure                      ",
    "# 5  - negative volume                       ",
    "# 6  - programmed deactivation               ",
    "# 7  - invalid stress component              ",
    "# 8  - large strain increment                ",
    "# 9  - large effective plastic strain        ",
    "# 10 - bolt failure                          ",
    "#",
    "#------------|-----------|--------------|------|",
    "# element ID |  part ID  |     time     | code |",
    "#------------|-----------|--------------|------|",
};

// Lies above the limit of 100 in erode_element_, so a truss is listed and raises the erosion flags
// but gets no fail mark and no link release there.
constexpr int32_t kRebarTrussCode = 200;

// Opens the list on the first call and appends one row. If opening fails, the row is dropped and
// the next erosion tries again. An element that is neither solid nor a valid truss keeps its
// internal number as ID, with part 0.
void write_eroded_row(int32_t element, int32_t cls, int32_t code) {
  if (!unit_is_open(kUnitErodedElements)) {
    if (!unit_open(kUnitErodedElements, file_name_slot(kSlotErodedElements), UnitMode::kAppend))
      return;
    for (const char* line : kHeader) unit_write_line(kUnitErodedElements, line);
  }
  int32_t element_id = element, part_id = 0;
  if (is_solid_class(cls)) {
    element_id = db_at(class_arrays(cls).i2u, element);
    const int32_t part = db_at(class_arrays(cls).pid, element);
    if (part >= 1) part_id = db_at(slot::ip_part_i2u, part);
  } else if (cls == kRebarTrussCode && element >= 1 && element <= ig(kRebarTrussCount)) {
    // A rebar truss: its element and part IDs from its integer record.
    element_id = db_at(slot::ip_rebar_itruss, 100LL * (element - 1) + 12);
    // Truss records are 100 integers long: truss 3 has its element ID at entry 212 and its part ID
    // at entry 210.
    part_id = db_at(slot::ip_rebar_itruss, 100LL * (element - 1) + 10);
  }
  unit_write_line(kUnitErodedElements,
                  fortran_format("(a2,i8,a4,i8,a4,e13.6,i6)", {"  ", element_id, "    ", part_id,
                                                               "    ", rg(kCurrentTime), code}));
  // Flushed per row, so that rows already written are not left in the buffer if the run stops
  // abruptly.
  unit_flush(kUnitErodedElements);
}

void erode_from_criterion(int32_t element, int32_t cls, int32_t code) {
  erode_element_(element, cls, code);
}

}  // namespace

// True when the part record or the part's material can erode elements; a part or material number
// out of range counts as no criterion.
bool part_has_erosion_criterion_(int32_t part) {
  if (part < 1 || part > ig(kPartCount)) return false;
  // Part records hold 1000 values and positions count from 1, hence prt[k - 1]: position 6 of part
  // 2 is entry 1006.
  const double* prt = &db_at(slot::ip_part_rdata, 1000LL * (part - 1) + 1);
  // Positions 6-9: erosion time step, geometric, volumetric and plastic strain.
  for (int32_t k = 6; k <= 9; ++k)
    if (prt[k - 1] != 0.0) return true;
  const int32_t mat = db_at(slot::ip_part_matid, part);
  if (mat < 1 || mat > ig(kMaterialCount)) return false;
  const double* cmat = &db_at(slot::ip_mat_parm, 200LL * (mat - 1) + 1);
  return cmat[mat_slot::kDamageModel] != 0.0 || cmat[mat_slot::kFailureMode] != 0.0;
}

// Does not test whether the element has already eroded: a second call would write a second row, so
// the criterion loops below skip elements whose state is 1.
void erode_element_(int32_t element, int32_t cls, int32_t code) {
  // Inversion or an invalid stress where the part itself erodes nothing: a
  // sign that the mesh is tearing itself apart, for the energy watch.
  if ((code == kErosionNegativeVolume || code == kErosionInvalidStress) && is_solid_class(cls) &&
      !part_has_erosion_criterion_(db_at(class_arrays(cls).pid, element)))
    note_torn_element_(element_i2u_(element, cls), code);
  // The energies are fetched before the conversion to particles on the next line, and only while
  // kEnergiesPulled is still 0.
  if (ig(kParticleErosion) == 1 && ig(kEnergiesPulled) == 0) solid_2_particles_get_set_energy_(1);
  if (code >= 1 && code <= 10 && ig(kParticleErosion) == 1) solid_2_particles_(element, cls);
  if (ig(kLogFilesFlag) != 0) write_eroded_row(element, cls, code);
  // These flags are set before the class is looked at, so classes from 100 up raise them too.
  ig(kErosionFlag) = 1;
  ig(kMaterialStageErosionCounter) = 1;  // the split step of this cycle detaches the element
  ig(kTopologyChanged) = 1;
  ig(kErosionPending) = 1;
  const bool splitting = ig(kNodeSplitting) != 0;
  if (is_solid_class(cls)) {
    db_at(class_arrays(cls).fail, element) = 1;
  } else if (cls >= 100) {
    return;
  }
  if (splitting)
    reset_split_face_neighbor_(element, cls, db_view(slot::ip_split_face_neigh).data(),
                               db_view(slot::ip_split_n2g).data());
}

// An erosion after this call reopens the list in append mode and writes the header again.
void close_eroded_element_list_() {
  unit_close(kUnitErodedElements);
}

// Clears the links of the element's faces and nodes. A class that is not solid has no faces here,
// so only its node entries are reset.
void reset_split_face_neighbor_(int32_t element, int32_t cls, int32_t* face_links,
                                int32_t* node_links) {
  std::array<int32_t, 6> faces{};
  int32_t nfaces = 0;
  if (is_solid_class(cls)) element_face_list_(element, cls, faces, nfaces);
  for (int32_t f = 0; f < nfaces; ++f) {
    const int32_t face = faces[f];
    if (face < 1) continue;
    // Links are stored from both sides: if face 12 is linked to 40, entry 11 holds 40, and both
    // entry 11 and entry 39 become 0. A negative link has no partner entry, so only its own side
    // is cleared.
    const int32_t other = face_links[face - 1];
    if (other == 0) continue;
    face_links[face - 1] = 0;
    if (other >= 1) face_links[other - 1] = 0;
  }
  std::array<int32_t, 64> nodes{};
  const int32_t n = element_nodes_(element, cls, nodes);
  for (int32_t k = 0; k < n; ++k) {
    if (nodes[k] < 1) continue;
    // Each node owns two consecutive entries; node 5 has indices 8 and 9.
    node_links[2 * (nodes[k] - 1)] = 0;
    node_links[2 * (nodes[k] - 1) + 1] = 0;
  }
}

// Elements first to last are numbered from 1, both ends included. Strains lie as 6 components per
// point, nip points per element: with nip 8, element 3 starts at offset 96. The 64-bit cast keeps
// that product from overflowing on large meshes.
void geometric_strain_erosion_(const double* strain, const int32_t* states, double limit,
                               int32_t nip, int32_t first, int32_t last, int32_t cls,
                               int32_t code) {
  for (int32_t e = first; e <= last; ++e) {
    if (states[e - 1] == 1) continue;
    const int32_t c = erosion::geometric_strain_code(strain + 6 * static_cast<int64_t>(e - 1) * nip,
                                                     nip, limit, code);
    // The code returned by the check is recorded, not the argument; 0 leaves the element in place.
    if (c != 0) erode_from_criterion(e, cls, c);
  }
}

void volumetric_strain_erosion_(const double* strain, const int32_t* states, double limit,
                                int32_t nip, int32_t first, int32_t last, int32_t cls,
                                int32_t code) {
  for (int32_t e = first; e <= last; ++e) {
    if (states[e - 1] == 1) continue;
    if (erosion::volumetric_strain_exceeds(strain + 6 * static_cast<int64_t>(e - 1) * nip, nip,
                                           limit))
      erode_from_criterion(e, cls, code);
  }
}

void effective_plastic_strain_erosion_(const int32_t* states, int32_t type, double limit,
                                       int32_t nip, int32_t first, int32_t last, int32_t cls,
                                       int32_t code) {
  // The index of the history variable holding plastic strain for this material type; 0 means there
  // is none, and the criterion is skipped.
  const int32_t k = material_type_entry(location_of_plastic_strain_level_, type);
  if (k == 0) return;
  for (int32_t e = first; e <= last; ++e) {
    if (states[e - 1] == 1) continue;
    for (int32_t p = 1; p <= nip; ++p) {
      double value = 0.0;
      get_history_variable_(e, cls, p, k, value);
      if (erosion::plastic_strain_reaches(value, limit)) {
        erode_from_criterion(e, cls, code);
        // One point at the limit is enough, and leaving the loop keeps the element from being
        // eroded again by its other points.
        break;
      }
    }
  }
}
