// Part tables: the part count, the part order by user ID, the element list
// of each part, the completed part information and the title table of
// "part.out".
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "tables_internal.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace {

constexpr int32_t kw = kKeywordPart;
constexpr int32_t kNoCandidate = 1000000000;
constexpr int kPartReals = 8;
constexpr int kPartRdataWords = 1000;
constexpr int kMatParmWords = 200;
constexpr int kPowderBurnType = 39;

// One part entry: a list position of a PART command, up to the list's first 0.
struct PartEntry {
  int32_t command;   // position of the PART command
  int32_t position;  // running position over all visited list entries
  int32_t user_id;   // listed ID + the include part-ID offset
  int32_t material;  // material ID written on the command
  int32_t eos;       // equation-of-state ID written on the command
  int32_t transform;
};

// Visits the PART commands and their lists in order; raises the largest
// part ID for every entry visited.
std::vector<PartEntry> part_entries() {
  std::vector<PartEntry> entries;
  const slot::I records = db_sub(slot::ip_ikey, kw);
  int64_t start = 1;
  int32_t position = 0;
  const int32_t commands = keyword_command_count(kw);
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t n = db_at(records, start);
    const int32_t material = db_at(records, start + n + 1);
    const int32_t eos = db_at(records, start + n + 2);
    const int32_t transform = db_at(records, start + n + 3);
    int32_t node_offset, element_offset, part_offset;
    include_transform_id_off_(node_offset, element_offset, part_offset, transform);
    for (int32_t j = 1; j <= n; ++j) {
      const int32_t listed = db_at(records, start + j);
      if (listed == 0) break;
      const int32_t id = listed + part_offset;
      ig(kLargestPartId) = std::max(ig(kLargestPartId), id);
      entries.push_back({k, ++position, id, material, eos, transform});
    }
    start += n + 4;
  }
  return entries;
}

// The entries in the order of a repeated minimum search: smallest positive
// user ID below 1,000,000,000 first, ties in visiting order. Entries never
// selected are left out.
std::vector<PartEntry> selection_order(std::vector<PartEntry> entries) {
  std::erase_if(entries,
                [](const PartEntry& e) { return e.user_id <= 0 || e.user_id >= kNoCandidate; });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PartEntry& a, const PartEntry& b) { return a.user_id < b.user_id; });
  return entries;
}

// The command of the first entry that can never be selected (its ID), or
// the last command when a list was cut by a 0.
void report_missing_part(const std::vector<PartEntry>& all) {
  for (const PartEntry& e : all)
    if (e.user_id <= 0 || e.user_id >= kNoCandidate)
      error1_(kw, e.command, 1, 1, kMsgInvalidPartId, 1, e.user_id, e.transform, 3);
  error0_(kw, keyword_command_count(kw), 1, 1, kMsgInvalidPartId, 1);
}


// Erosion values of one part: time step, geometric strain, volumetric strain,
// c4, c5.
struct Erosion {
  double value[5] = {};
};

// Part lists of the erosion criteria (user part IDs); an empty list with
// `all` set covers every part.
struct Criterion {
  bool all = false;
  std::vector<int32_t> parts;
  double value[5] = {};
};

std::vector<Criterion> erosion_criteria() {
  constexpr int32_t ckw = kKeywordErosionCriterion;
  std::vector<Criterion> criteria;
  const int32_t commands = keyword_command_count(ckw);
  for (int32_t k = 1; k <= commands; ++k) {
    Criterion c;
    const int32_t type = tables::int_word(ckw, k, 2);
    const int32_t id = tables::int_word(ckw, k, 3);
    for (int i = 0; i < 5; ++i) c.value[i] = tables::real_word(ckw, k, i + 1);
    if (type == 100) {
      c.all = true;
    } else {
      error_code_(ckw, k, 1, 1);
      int32_t count = 0;
      mark_parts_in_entity_(c.parts, count, type, id, ckw);
      c.parts.resize(static_cast<size_t>(std::max(count, 0)));
    }
    criteria.push_back(std::move(c));
  }
  return criteria;
}

void write_title_table_head() {
  constexpr std::string_view rule =
      "#-------------------------------------------------------------------------------------------"
      "-|--------|";
  constexpr std::string_view head =
      "#                                           title                                           "
      " |   id   |";
  unit_open(kUnitPartOut, file_name_slot(kSlotPart), UnitMode::kWrite);
  write_unit_system_out_(kUnitPartOut);
  for (std::string_view line : {rule, head, rule}) fwrite_unit(kUnitPartOut, "(a103)", {line});
}

}  // namespace

int32_t part_data_line(int32_t command) {
  return trim_blanks(tables::title_text(kw, command, kLongTitleWidth)).empty() ? 1 : 2;
}

void count_parts_() {
  const slot::I records = db_sub(slot::ip_ikey, kw);
  int64_t start = 1;
  int32_t total = 0;
  const int32_t commands = keyword_command_count(kw);
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t n = db_at(records, start);
    total += n;
    start += n + 4;
  }
  ig(kPartCount) = total;
}

void init_part_i2u_(std::span<int32_t> part_i2u, std::span<int32_t> scratch,
                    std::span<int32_t> part_matid) {
  const std::vector<PartEntry> order = selection_order(part_entries());
  const int32_t parts = ig(kPartCount);
  for (int32_t k = 1; k <= parts; ++k) {
    if (static_cast<size_t>(k) <= order.size()) {
      const PartEntry& e = order[k - 1];
      part_i2u[k - 1] = e.user_id;
      part_matid[k - 1] = e.material;
      scratch[e.position - 1] = 1;
    } else {
      part_i2u[k - 1] = kNoCandidate;
      part_matid[k - 1] = 0;
    }
  }
}

void init_part_element_list_(std::span<int32_t> part_eptr, std::span<int32_t> part_elist) {
  const int32_t parts = ig(kPartCount);
  // Counts per part, then the running sums.
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    if (n == 0) continue;
    const int32_t* pid = db_view(class_arrays(c).pid).data();
    for (int32_t e = 0; e < n; ++e)
      if (pid[e] >= 1) ++part_eptr[pid[e] - 1];
  }
  for (int32_t p = 2; p <= parts + 1; ++p) part_eptr[p - 1] += part_eptr[p - 2];
  // Each part's segment filled from its end.
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    if (n == 0) continue;
    const int32_t* pid = db_view(class_arrays(c).pid).data();
    for (int32_t e = 1; e <= n; ++e) {
      const int32_t p = pid[e - 1];
      if (p < 1) continue;
      const int32_t d = part_eptr[p - 1]--;
      part_elist[2 * static_cast<size_t>(d - 1)] = e;
      part_elist[2 * static_cast<size_t>(d - 1) + 1] = c;
    }
  }
  for (int32_t p = 1; p <= parts + 1; ++p) ++part_eptr[p - 1];
}

void check_part_materials_() {
  // A check run looks at the mesh alone and computes nothing with the parts;
  // its shells are rigid surfaces on parts without material.
  if (ig(kCheckRunFlag) == 1 || ig(kElementCount) == 0) return;
  const std::span<const int32_t> part_eptr = db_view(slot::ip_part_eptr).span();
  const std::vector<PartEntry> order = selection_order(part_entries());
  const int32_t parts = std::min(ig(kPartCount), static_cast<int32_t>(order.size()));
  for (int32_t k = 1; k <= parts; ++k) {
    const PartEntry& e = order[k - 1];
    if (e.material != 0 || part_eptr[k] == part_eptr[k - 1]) continue;
    error0_(kw, e.command, part_data_line(e.command), 2, kMsgInvalidMaterialId, 1);
  }
}

void init_part_info_(std::span<const double> mat_parm, std::span<int32_t> part_i2u,
                     std::span<int32_t> scratch, std::span<const int32_t> mat_i2u,
                     std::span<const int32_t> eos_i2u, std::span<int32_t> part_matid,
                     std::span<int32_t> part_eosid, std::span<double> part_rdata,
                     std::span<char> part_title) {
  const int32_t parts = ig(kPartCount);
  const int32_t materials = ig(kMaterialCount);
  const int32_t eos_count = keyword_command_count(kKeywordEos);
  const bool output = ig(kLogFilesFlag) == 1;
  std::fill_n(scratch.begin(), std::min<size_t>(scratch.size(), std::max(parts, 0)), 0);
  ig(kLargestPartId) = 0;
  const std::vector<PartEntry> all = part_entries();
  const std::vector<PartEntry> order = selection_order(all);
  const std::vector<Criterion> criteria = erosion_criteria();

  bool any_material = false;
  {
    const slot::I records = db_sub(slot::ip_ikey, kw);
    int64_t start = 1;
    for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
      const int32_t n = db_at(records, start);
      any_material = any_material || db_at(records, start + n + 1) != 0;
      start += n + 4;
    }
  }
  // A model without parts has no part result file.
  if (output && ig(kPartCount) > 0) write_title_table_head();

  bool any_eos = false;
  std::vector<int32_t> command_of(static_cast<size_t>(std::max(parts, 0)), 0);
  for (int32_t k = 1; k <= parts; ++k) {
    if (static_cast<size_t>(k) > order.size()) report_missing_part(all);
    const PartEntry& e = order[k - 1];
    command_of[k - 1] = e.command;
    error_code_(kw, e.command, 1, 1);
    double r[kPartReals];
    for (int i = 0; i < kPartReals; ++i) r[i] = tables::real_word(kw, e.command, i + 1);
    if (r[0] == 0.0) r[0] = 1.0;
    r[1] *= std::numbers::pi / 180.0;

    // Erosion values: the command's own, else the first criterion covering the part.
    double erosion[5] = {r[2], r[3], r[4], 0.0, 0.0};
    for (const Criterion& c : criteria) {
      if (!c.all && std::find(c.parts.begin(), c.parts.end(), e.user_id) == c.parts.end()) continue;
      for (int i = 0; i < 5; ++i)
        if (erosion[i] == 0.0) erosion[i] = c.value[i];
    }

    char title[kLongTitleWidth];
    int32_t non_blank = 0;
    set_title_(tables::title_text(kw, e.command, kLongTitleWidth), title, non_blank,
               kLongTitleWidth);
    char adjusted[kLongTitleWidth];
    title_adjust_(title, adjusted, e.user_id, 80);

    // Equation of state given on the part's material.
    int32_t eos = e.eos;
    int32_t matid = 0;
    for (int32_t m = 1; m <= materials; ++m) {
      if (mat_i2u[m - 1] != e.material) continue;
      matid = m;
      const int32_t from_material =
          tables::rounded(mat_parm[kMatParmWords * static_cast<size_t>(m - 1) + 99]);
      if (from_material == 0) continue;
      if (eos != 0) error0_(kw, e.command, 1, 1, kMsgEosAlreadyDefined, 1);
      eos = from_material;
    }
    std::copy_n(title, kLongTitleWidth,
                part_title.begin() + kLongTitleWidth * static_cast<size_t>(k - 1));
    part_i2u[k - 1] = e.user_id;
    if (output && e.material != 0)
      fwrite_unit(kUnitPartOut, "(a2,a90,i10)", {"#%", std::string_view(adjusted, 90), e.user_id});
    if (matid == 0) {
      if (e.material != 0)
        error1_(kw, e.command, part_data_line(e.command), 2, kMsgInvalidMaterialId, 1, e.material,
                e.transform, 4);
      matid = materials + 1;
    }
    part_matid[k - 1] = matid;
    part_eosid[k - 1] = 0;
    if (eos > 0) {
      int32_t index = 0;
      for (int32_t q = 1; q <= eos_count; ++q)
        if (eos_i2u[q - 1] == eos) index = q;
      if (index == 0) error1_(kw, e.command, 1, 1, kMsgInvalidEquationOfStateId, 1, eos, 0, 0);
      part_eosid[k - 1] = index;
      any_eos = true;
    }

    double* rd = part_rdata.data() + kPartRdataWords * static_cast<size_t>(k - 1);
    const int32_t particles = tables::rounded(r[5]);
    rd[1] = r[0];
    rd[2] = r[1];
    rd[5] = erosion[0];
    rd[6] = erosion[1];
    rd[7] = erosion[2];
    rd[8] = erosion[3];
    rd[90] = erosion[4] == 0.0 ? 100.0 : erosion[4];
    if (particles < 0) rd[48] = 1.0;
    if (particles == 1) error0_(kw, e.command, 1, 1, kMsgParticleCountNotAboveOne, 1);
    rd[120] = std::abs(particles);
    rd[121] = r[6];
    rd[122] = r[7] == 0.0 ? 1.0e20 : r[7];
    // The gas particles of a burning grain need a particle domain, whose
    // set-up reserves their pool: without PARTICLE_DOMAIN such a part is
    // refused by name; a grain without particles burns back without
    // releasing gas.
    if (mat_type_(matid) == kPowderBurnType && particles != 0 && ig(kCfdOn) == 0 &&
        keyword_command_count(kKeywordParticleDomain) == 0) {
      error0_(kw, e.command, 0, 0, kMsgCommandNotAvailable, 0);
      gpu_destroy_();
      stop_code_(2);
    }
    scratch[e.position - 1] = 1;
  }
  if (any_eos) ig(kEquationOfStatePresent) = 1;
  for (int32_t k = 1; k < parts; ++k)
    if (part_i2u[k - 1] == part_i2u[k])
      error1_(kw, command_of[k], 1, 1, kMsgConflictingPartDefinitions, 1, part_i2u[k], 0, 0);
  if (output && any_material) {
    fwrite_unit(kUnitPartOut, "(a2,a90,i10)", {"#%", blank_padded("TOTAL", 90), 0});
    fwrite_unit(kUnitPartOut, "(a1)", {"#"});
  }
}
