// Powder-burn set-up at model build: the grains (connected groups of type-39
// corner nodes with the elements touching them), their lists and records, the
// info echo and the grain table of "slowburn.out", the ignition commands and
// the link of each grain to its particle-domain part entry.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "materials/powder/powder_burn.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "units.h"

namespace {

// The slot numbers below are 1-based word positions within a material or part record, matching the
// 1-based db_at.
constexpr int64_t kMatWords = 200;
constexpr int64_t kPartWords = 1000;
constexpr int kParticleCountSlot = 121;  // part real data: |discrete particles|
// Chemical energy per unit mass; it is multiplied by the element mass when the unreleased energy
// is summed.
constexpr int kE0Slot = 9;
constexpr int kT0Slot = 19;
constexpr int kTauSlot = 20;  // surface time constant of the face temperature
constexpr int32_t kClassSlots = 11;  // the nine solid classes and shells (slot 10)

double mat_value(int32_t m, int k) {
  return db_at(slot::ip_mat_parm, kMatWords * (m - 1) + k);
}

// Packs the shell class behind the nine solid classes, so marks can sit in a small array. Slot 0
// stays unused because the classes start at 1.
int32_t class_slot(int32_t c) {
  return c == kShell ? 10 : c;
}

int32_t class_count(int32_t c) {
  return c == kShell ? ig(kShellCount) : solid_element_count(c);
}

// Grain marks of the elements, per class.
struct ElementMarks {
  std::array<std::vector<int32_t>, kClassSlots> mark;
  ElementMarks() {
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      mark[c].assign(static_cast<size_t>(std::max(0, class_count(c))), 0);
    mark[10].assign(static_cast<size_t>(std::max(0, class_count(kShell))), 0);
  }
  // Takes a 1-based element index and returns null when it is outside its class, so the flood fill
  // can skip the element.
  int32_t* at(int32_t e, int32_t c) {
    std::vector<int32_t>& v = mark[class_slot(c)];
    return e >= 1 && e <= static_cast<int32_t>(v.size()) ? &v[e - 1] : nullptr;
  }
};

struct GrainElement {
  int32_t user_id, grain, index, cls;
};

// Does nothing when the result file is not open, as when log files are switched off.
void write_grain_table(int32_t grains) {
  if (!unit_is_open(kUnitSlowburn)) return;
  const std::string rule = "#--------------------------------------------------------------|--------|";
  const std::string head = "#                            title                             |   id   |";
  for (const std::string& line : {rule, head, rule}) fwrite_unit(kUnitSlowburn, "(a73)", {line});
  auto padded = [](std::string s) {
    // Pads or cuts the title to the 60 columns of the a60 field.
    s.resize(60, ' ');
    return s;
  };
  for (int32_t g = 1; g <= grains; ++g)
    fwrite_unit(kUnitSlowburn, "(a2,a60,i10)", {"#%", padded(std::to_string(g)), g});
  fwrite_unit(kUnitSlowburn, "(a2,a60,i10)", {"#%", padded("TOTAL"), 0});
  fwrite_unit(kUnitSlowburn, "(a1)", {"#"});
}

// Reads the part number from the grain records, so it has to run after the flood fill has written
// them.
void write_echo(int32_t grains, GrainSetup variant) {
  const bool gas = variant == GrainSetup::kGas;
  const std::string_view heading = gas ? "[ POWDER BURN CFD ]" : "[ POWDER BURN ]";
  write_iinfo_(heading, 0, static_cast<int32_t>(heading.size()), 0);
  write_blank_();
  for (int32_t p = 1; p <= ig(kPartCount); ++p) {
    if (part_mtype_(p) != kPowderBurnType) continue;
    int32_t count = 0;
    for (int32_t g = 1; g <= grains; ++g)
      if (grain_i(g, grain_int::kPart) == p) ++count;
    const double particles = db_at(slot::ip_part_rdata, kPartWords * (p - 1) + kParticleCountSlot);
    write_iinfo_(info_label("  Part ID"), part_i2u_(p), kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Number of grains"), count, kInfoLabelWidth, 1);
    if (!gas)
      write_iinfo_(info_label("  Number of particles"), static_cast<int32_t>(std::lround(particles)),
                 kInfoLabelWidth, 1);
    write_blank_();
  }
}

}  // namespace

// Grain records lie in two parallel arrays, one integer and one real, with the same stride. Both g
// and k are 1-based, and the returned reference allows writing in place.
int32_t& grain_i(int32_t g, int k) {
  return db_at(slot::ip_sburn_igrain, int64_t{kGrainWords} * (g - 1) + k);
}
double& grain_r(int32_t g, int k) {
  return db_at(slot::ip_sburn_rgrain, int64_t{kGrainWords} * (g - 1) + k);
}

// Returns one flag per entry of the grain element list, 1 for propellant. The flags are cached,
// since write_grain_history asks for them for each grain, and rebuilt when the database has been
// reset or the list has changed length. Changing list contents in place does not trigger a
// rebuild.
const std::vector<uint8_t>& grain_propellant_flags() {
  static std::vector<uint8_t> flags;
  // Starts at the largest value so that it does not match a real reset count before the first
  // build.
  static uint64_t built_for = ~uint64_t{0};
  const int64_t entries = static_cast<int64_t>(db_view(slot::ip_sburn_element).size()) / 2;
  if (built_for == db_reset_count() && static_cast<int64_t>(flags.size()) == entries) return flags;
  flags.assign(static_cast<size_t>(entries), 0);
  for (int64_t k = 1; k <= entries; ++k) {
    const int32_t e = db_at(slot::ip_sburn_element, 2 * k - 1);
    const int32_t c = db_at(slot::ip_sburn_element, 2 * k);
    flags[k - 1] = is_solid_class(c) && element_mat_type_(e, c) == kPowderBurnType ? 1 : 0;
  }
  built_for = db_reset_count();
  return flags;
}

// Runs in two modes that share the same flood fill, so their counts agree. Mode 1 returns the
// number of grains, node entries and element entries for sizing the arrays; mode 2 needs those
// arrays in place and fills them.
void slowburn_define_grains_(int32_t& grains, int32_t& node_entries, int32_t& element_entries,
                             int32_t mode, GrainSetup variant) {
  const bool gas = variant == GrainSetup::kGas;
  const int32_t n = ig(kNodeCount);
  const bool fill = mode == 2;
  // One extra word lets these arrays be indexed directly by 1-based node numbers.
  std::vector<int32_t> node_mat(static_cast<size_t>(n) + 1, 0), node_part(node_mat.size(), 0),
      mark(node_mat.size(), 0);
  ElementMarks emarks;
  int32_t nodes[kMaxElementNodes];

  // Corner nodes of the propellant elements carry its material and part.
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    for (int32_t e = 1; e <= class_count(c); ++e) {
      if (element_mat_type_(e, c) != kPowderBurnType) continue;
      element_nodes_(e, c, nodes);
      // Restricting this to corners leaves mid-side nodes without a material, so they neither
      // start a grain nor extend one. A corner shared by several propellant elements keeps the
      // values of the last one visited.
      for (int32_t j = 0; j < kClassCorners[c]; ++j) {
        const int32_t d = nodes[j];
        if (d < 1 || d > n) continue;
        node_mat[d] = element_mat_id_(e, c);
        node_part[d] = element_pid_(e, c);
      }
    }
  }

  // Flood fill from the lowest unassigned propellant node, breadth-first.
  const int32_t* ccon1 = db_view(slot::ip_node_ccon1).data();
  const int32_t* ccon2 = db_view(slot::ip_node_ccon2).data();
  const double* node_mass = db_view(slot::ip_node_mass).data();
  // The seed only moves forward, because the nodes behind it are either not propellant or already
  // in a grain. Grains are therefore numbered by their lowest node.
  int32_t g = 0, seed = 1;
  std::vector<int32_t> front, next;
  while (true) {
    while (seed <= n && (node_mat[seed] == 0 || mark[seed] != 0)) ++seed;
    if (seed > n) break;
    ++g;
    if (fill) {
      grain_i(g, grain_int::kMaterial) = node_mat[seed];
      grain_i(g, grain_int::kPart) = node_part[seed];
      grain_r(g, grain_real::kEnergy) = mat_value(node_mat[seed], kE0Slot);
      // The mass is added to what the record holds, so the field must be zero before mode 2 runs.
      grain_r(g, grain_real::kInitialMass) += node_mass[seed - 1];
    }
    mark[seed] = g;
    front.assign(1, seed);
    while (true) {
      next.clear();
      for (int32_t d : front) {
        // ccon1 gives the 1-based range of entries of node d, and ccon2 holds an element index and
        // class for each entry.
        for (int32_t j = ccon1[d - 1]; j < ccon1[d]; ++j) {
          const int32_t e = ccon2[2 * (j - 1)], c = ccon2[2 * j - 1];
          // Elements of any material at the node are marked and crossed. Two propellant bodies
          // that touch a common element of another material therefore become one grain.
          if (int32_t* m = emarks.at(e, c)) *m = g;
          const int32_t count = element_nodes_(e, c, nodes);
          for (int32_t k = 0; k < count; ++k) {
            const int32_t q = nodes[k];
            if (q < 1 || q > n || node_mat[q] == 0 || mark[q] != 0) continue;
            // The negative mark shows that the node is already queued, so it is not pushed again
            // when another element of this front reaches it. It turns positive once the front is
            // complete.
            mark[q] = -g;
            next.push_back(q);
          }
        }
      }
      if (next.empty()) break;
      // Ascending order makes the mass sum independent of the order in which elements were
      // visited.
      std::sort(next.begin(), next.end());
      for (int32_t q : next) {
        mark[q] = g;
        if (fill) grain_r(g, grain_real::kInitialMass) += node_mass[q - 1];
      }
      front.swap(next);
    }
  }
  grains = g;
  // In mode 2 these totals also serve as the running write positions in the lists.
  node_entries = element_entries = 0;
  // The gas solver needs a grain to burn.
  if (gas && g == 0) error0_(kKeywordPowderBurnIgnite, 0, 0, 0, kMsgNoElementsToIgnite, 1);
  if (fill) {
    db_at(slot::ip_sburn_idata, 1) = grains;
    // The pointer arrays are 1-based: the entries of grain g run from ptr(g) to ptr(g + 1) - 1.
    // Two grains with 8 and 12 nodes give 1, 9, 21.
    db_at(slot::ip_sburn_ptr_node, 1) = 1;
    db_at(slot::ip_sburn_ptr_element, 1) = 1;
    write_echo(grains, variant);
    write_grain_table(grains);
  }

  // Grain elements in ascending user ID within each grain.
  std::vector<GrainElement> listed;
  for (int32_t c : {1, 2, 3, 4, 5, 6, 7, 8, 9, kShell}) {
    const std::vector<int32_t>& v = emarks.mark[class_slot(c)];
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == 0) continue;
      const int32_t e = static_cast<int32_t>(i) + 1;
      listed.push_back({element_i2u_(e, c), v[i], e, c});
    }
  }
  // The loop over the grains below walks this list once without going back, so the grain has to be
  // the first sort key.
  std::sort(listed.begin(), listed.end(), [](const GrainElement& a, const GrainElement& b) {
    return a.grain != b.grain ? a.grain < b.grain : a.user_id < b.user_id;
  });
  // The counting mode ends here, before anything is written to the grain lists.
  if (!fill) {
    element_entries = static_cast<int32_t>(listed.size());
    for (int32_t d = 1; d <= n; ++d)
      if (mark[d] > 0) ++node_entries;
    return;
  }
  // The particle variant holds the unburnt chemical energy in a global
  // real, the gas variant in entry 2 of the powder-burn real data.
  double& unreleased = gas ? db_at(slot::ip_sburn_rdata, 2) : rg(kUnburnedChemicalEnergy);
  unreleased = 0.0;
  size_t next_element = 0;
  for (int32_t k = 1; k <= grains; ++k) {
    for (; next_element < listed.size() && listed[next_element].grain == k; ++next_element) {
      const GrainElement& q = listed[next_element];
      ++element_entries;
      db_at(slot::ip_sburn_element, 2LL * element_entries - 1) = q.index;
      db_at(slot::ip_sburn_element, 2LL * element_entries) = q.cls;
      const bool solid = is_solid_class(q.cls);
      db_at(slot::ip_sburn_ip_vol, element_entries) =
          solid ? static_cast<float>(ip_volume_min_(q.index, q.cls)) : 0.0f;
      const int32_t count = element_nodes_(q.index, q.cls, nodes);
      // Covers all nodes of the touching elements, not just the grain's own. A node reached from
      // grains 1 and 2 ends with 2, since later grains overwrite earlier ones.
      for (int32_t j = 0; j < count; ++j)
        if (nodes[j] >= 1 && nodes[j] <= n) db_at(slot::ip_sburn_n2g, nodes[j]) = k;
      // Only propellant elements carry chemical energy and a grain temperature.
      if (!solid || element_mat_type_(q.index, q.cls) != kPowderBurnType) continue;
      const int32_t m = element_mat_id_(q.index, q.cls);
      unreleased += element_mass_(q.index, q.cls) * mat_value(m, kE0Slot);
      double t0 = mat_value(m, kT0Slot);
      if (gas && t0 == 0.0) {
        // Without T0 the grain starts at its element's temperature.
        get_history_variable_(q.index, q.cls, 1, 1, t0);
      } else {
        // The temperature goes to history variable 1, the same place that write_grain_history
        // updates during the run.
        for (int32_t p = 1; p <= kClassPoints[q.cls]; ++p)
          store_history_variable_(q.index, q.cls, p, 1, t0);
      }
      // Each propellant element overwrites this value, so the grain keeps the temperature of the
      // one with the highest user ID.
      grain_r(k, grain_real::kTemperature) = t0;
      if (!gas) continue;
      // Face temperatures start at the grain's and relax with the material's time constant.
      std::array<int32_t, 6> list{};
      int32_t count_faces = 0;
      element_face_list_(q.index, q.cls, list, count_faces);
      for (int32_t i = 0; i < count_faces; ++i) {
        // Entries below 1 do not refer to a stored face.
        if (list[i] < 1) continue;
        db_at(slot::ip_sburn_tface, list[i]) = t0;
        // Face data take five words per face, with the time constant first: face 3 writes entry
        // 11.
        db_at(slot::ip_sburn_fdata, 5LL * (list[i] - 1) + 1) = mat_value(m, kTauSlot);
      }
    }
    db_at(slot::ip_sburn_ptr_element, k + 1) = element_entries + 1;
    // Scanning all nodes in order lists the grain's nodes in ascending number, which also decides
    // the node slowburn_ignite_ finds first.
    for (int32_t d = 1; d <= n; ++d)
      if (mark[d] == k) db_at(slot::ip_sburn_node, ++node_entries) = d;
    db_at(slot::ip_sburn_ptr_node, k + 1) = node_entries + 1;
  }
}

// Applies each ignition sphere to the grains that have a node inside it. It needs the node lists
// from mode 2 and the grain temperatures set there, which it overwrites. Where several spheres
// reach a grain, its record keeps the values of the last command.
void slowburn_ignite_(GrainSetup variant) {
  const int32_t grains = db_at(slot::ip_sburn_idata, 1);
  const double* x = db_view(slot::ip_node_coord).data();
  for (int32_t c = 1; c <= command_count(kKeywordPowderBurnIgnite); ++c) {
    double v[8];
    for (int j = 0; j < 8; ++j) v[j] = command_record_real(kKeywordPowderBurnIgnite, c, j + 1);
    // This value in the first word ends the list of commands.
    if (v[0] == -1e20) break;
    for (int32_t g = 1; g <= grains; ++g) {
      int32_t inside = 0;  // the first grain node strictly inside the sphere
      for (int32_t k = db_at(slot::ip_sburn_ptr_node, g);
           k < db_at(slot::ip_sburn_ptr_node, g + 1) && inside == 0; ++k) {
        const int32_t d = db_at(slot::ip_sburn_node, k);
        const double* y = x + 3LL * (d - 1);
        const double dx = y[0] - v[0], dy = y[1] - v[1], dz = y[2] - v[2];
        // Words 1 to 3 are the centre and word 5 the radius. The comparison is strict, so a node
        // exactly on the sphere is outside and a zero radius ignites nothing.
        if (v[4] > std::sqrt(dx * dx + dy * dy + dz * dz)) inside = d;
      }
      if (inside == 0) continue;
      // The gas variant heats just the faces around the first node found, while the grain record
      // below changes for the whole grain.
      if (variant == GrainSetup::kGas)
        for (int32_t j = db_at(slot::ip_node_face_ptr, inside);
             j < db_at(slot::ip_node_face_ptr, inside + 1); ++j)
          db_at(slot::ip_sburn_tface, db_at(slot::ip_node_face_list, j)) = v[5];
      grain_i(g, grain_int::kIgnition) = -1;
      grain_r(g, grain_real::kIgnitionTime) = v[3];
      grain_r(g, grain_real::kTemperature) = v[5];
      grain_r(g, grain_real::kMinimumRate) = v[6];
      // A zero in the eighth word stands for the default of 1.
      grain_r(g, grain_real::kIgnitionEighth) = v[7] == 0.0 ? 1.0 : v[7];
    }
  }
}

namespace {

// Position of the PART command that defines the part with this user ID.
int32_t part_command_of(int32_t user_id) {
  const int32_t parts = command_count(kKeywordPart);
  if (parts <= 0) return 0;
  const slot::I records = db_sub(slot::ip_ikey, kKeywordPart);
  int64_t start = 1;
  for (int32_t k = 1; k <= parts; ++k) {
    const int32_t count = db_at(records, start);
    for (int32_t i = 1; i <= count; ++i)
      if (db_at(records, start + i) == user_id) return k;
    // A record holds its count, the user IDs and three further words. With a count of 2 at
    // position 1, the IDs are at 2 and 3 and the next record starts at 7.
    start += count + 4;
  }
  return 0;
}

}  // namespace

// Stores in each grain the 1-based row of its part in the particle-domain table, or 0 when there
// is none. It uses the part numbers set by the flood fill, so the grains must be defined first.
void slowburn_subdomain_() {
  const int32_t grains = db_at(slot::ip_sburn_idata, 1);
  const DbView<int32_t> table = db_view(slot::ip_pdomain_ipart);
  // The table has ten words per row, with the user ID in the first.
  const int64_t entries = static_cast<int64_t>(table.size()) / 10;
  for (int32_t g = 1; g <= grains; ++g) {
    const int32_t part = grain_i(g, grain_int::kPart);
    const int32_t user_id = part_i2u_(part);
    int32_t found = 0;
    for (int64_t k = 1; k <= entries && found == 0; ++k)
      if (user_id != 0 && table[10 * (k - 1)] == user_id) found = static_cast<int32_t>(k);
    grain_i(g, grain_int::kParticlePart) = found;
    // A part that asks for gas particles must have its entry.
    const double particles =
        db_at(slot::ip_part_rdata, kPartWords * (part - 1) + kParticleCountSlot);
    // A part without particles may lack a row; the command position is looked up just for the
    // error message.
    if (found == 0 && particles > 0.0)
      error0_(kKeywordPart, part_command_of(user_id), 1, 1, kMsgInvalidNumberParticles, 1);
  }
}

void slowburn_open_history_() {
  // With the log flag off the unit stays closed, and write_grain_table then skips its output.
  if (ig(kLogFilesFlag) != 1) return;
  const std::string name = file_name_slot(kSlotSlowburn);
  if (!unit_open(kUnitSlowburn, name, UnitMode::kWrite)) {
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  }
  write_unit_system_out_(kUnitSlowburn);
}

// The passes must run in order. Pass 1 opens the result file and counts, the caller then sizes the
// arrays, pass 2 fills them, writes the grain table and applies ignition, and pass 3 links the
// grains to the particle parts. Pass 3 leaves the three counts untouched.
void init_slowburn_(int32_t& grains, int32_t& nodes, int32_t& elements, int32_t pass) {
  switch (pass) {
    case 1:
      slowburn_open_history_();
      slowburn_define_grains_(grains, nodes, elements, 1);
      break;
    case 2:
      slowburn_define_grains_(grains, nodes, elements, 2);
      slowburn_ignite_();
      break;
    case 3:
      slowburn_subdomain_();
      break;
    default:
      break;
  }
}
