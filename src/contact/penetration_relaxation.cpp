// Relaxation of initial contact penetrations: the contact forces push the
// penetrating exterior nodes of the chosen entities out along their own
// penetration directions while the rest of the mesh is held, and the end of
// the run writes the nodes' displacements as RELOCATE_NODE lines that a later
// run includes to start without the penetrations.
#include <span>
#include <string>
#include <vector>

#include "contact_entry.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "text.h"
#include "units.h"

namespace {

constexpr int kRecordWords = 10;
constexpr int32_t kw = kKeywordContactPenetrationRelaxation;

// The output file of command `id`: the folder's prefix, the ID and ".k".
// The whole name is kept, however long: a cut name would write another file.
std::string relaxation_file_name(int32_t id) {
  return file_name_slot(kSlotNodeContactProjectPrefix) + std::string(trim_blanks(fort_i(id, 8))) +
         ".k";
}

// The node keeps only the part `kept` of its velocity. The coordinates were
// already moved by the whole velocity in this step: they are moved back by
// the removed part, so a relaxed node travels along its penetration direction
// only and a held surface node slides only within its surface.
void restrict_step(double* x, double* v, const double* kept, double dt) {
  for (int d = 0; d < 3; ++d) {
    x[d] -= dt * (v[d] - kept[d]);
    v[d] = kept[d];
  }
}

}  // namespace

void init_contact_penetration_relaxation_() {
  const int32_t commands = ig(kPenetrationRelaxation);
  const int32_t n = ig(kNodeCount);
  int32_t* relax = db_view(slot::ip_cpene_relax).data();
  std::vector<int32_t> mask(static_cast<size_t>(n), 0);
  for (int32_t c = 1; c <= commands; ++c) {
    db_at(slot::ip_cpene_idata, int64_t{kRecordWords} * (c - 1) + 1) =
        command_record_integer(kw, c, 1);
    std::fill(mask.begin(), mask.end(), 0);
    int32_t type = command_record_integer(kw, c, 2), id = command_record_integer(kw, c, 3);
    mark_nodes_in_entity_(mask, type, id, kw);
    // A node in the entities of several commands belongs to the last of them.
    for (int32_t k = 0; k < n; ++k)
      if (mask[static_cast<size_t>(k)] != 0) relax[k] = c;
  }
}

void contact_penetration_relaxation_1_(slot::R node_coord, slot::R node_ini_coord,
                                       slot::R node_velo, slot::S csup_npene, slot::I node_ext,
                                       slot::I node_type, slot::R node_norm, slot::I cpene_relax) {
  const int64_t n = ig(kNodeCount);
  const double dt = rg(kTimeStep);
  double* x = db_view(node_coord).data();
  const double* x0 = db_view(node_ini_coord).data();
  double* v = db_view(node_velo).data();
  const std::span<const float> npene = db_view(csup_npene);
  const int32_t* ext = db_view(node_ext).data();
  const int32_t* type = db_view(node_type).data();
  const double* normal = db_view(node_norm).data();
  int32_t* relax = db_view(cpene_relax).data();
  // Without surface contact no node has a penetration record: all read 0.
  const bool recorded = static_cast<int64_t>(npene.size()) >= 5 * n;
  auto pene = [&](int64_t k, int w) {
    return recorded ? npene[static_cast<size_t>(5 * k + w)] : 0.0f;
  };
  if (rg(kCurrentTime) == rg(kStartTime)) {
    for (int64_t k = 0; k < n; ++k)
      if (relax[k] != 0 && ext[k] == 1 && pene(k, 0) == 0.0f && pene(k, 1) == 0.0f) relax[k] = 0;
  }
  for (int64_t k = 0; k < n; ++k) {
    double* vk = v + 3 * k;
    if (relax[k] == 0 && type[k] == 1) {
      for (int d = 0; d < 3; ++d) {
        x[3 * k + d] = x0[3 * k + d];
        vk[d] = 0.0;
      }
    } else if (relax[k] == 0 && ext[k] == 1) {
      const double* N = normal + 3 * k;
      const double along = vk[0] * N[0] + vk[1] * N[1] + vk[2] * N[2];
      double kept[3];
      for (int d = 0; d < 3; ++d) kept[d] = vk[d] - along * N[d];
      restrict_step(x + 3 * k, vk, kept, dt);
    } else if (relax[k] != 0 && ext[k] == 1) {
      const double direction[3] = {pene(k, 2), pene(k, 3), pene(k, 4)};
      const double along = vk[0] * direction[0] + vk[1] * direction[1] + vk[2] * direction[2];
      double kept[3];
      for (int d = 0; d < 3; ++d) kept[d] = along * direction[d];
      restrict_step(x + 3 * k, vk, kept, dt);
    }
  }
}

void contact_penetration_relaxation_() {
  if (ig(kPenetrationRelaxation) == 0) return;
  using namespace slot;
  contact_penetration_relaxation_1_(ip_node_coord, ip_node_ini_coord, ip_node_velo, ip_csup_npene,
                                    ip_node_ext, ip_node_type, ip_node_norm, ip_cpene_relax);
}

void contact_penetration_relaxation_output_1_(slot::R node_coord, slot::R node_ini_coord,
                                              slot::I cpene_idata, slot::I cpene_relax) {
  const int32_t commands = ig(kPenetrationRelaxation);
  const int64_t n = ig(kNodeCount);
  const double* x = db_view(node_coord).data();
  const double* x0 = db_view(node_ini_coord).data();
  const int32_t* relax = db_view(cpene_relax).data();
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t id = db_at(cpene_idata, int64_t{kRecordWords} * (c - 1) + 1);
    const std::string name = relaxation_file_name(id);
    std::string text = "*RELOCATE_NODE\n";
    for (int64_t k = 0; k < n; ++k) {
      if (relax[k] != c) continue;
      const double d[3] = {x[3 * k] - x0[3 * k], x[3 * k + 1] - x0[3 * k + 1],
                           x[3 * k + 2] - x0[3 * k + 2]};
      if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) continue;
      text += fort_i(node_i2u_(static_cast<int32_t>(k + 1)), 10);
      for (int j = 0; j < 3; ++j) text += ", " + fort_e(d[j], 10, 3);
      text += '\n';
    }
    text += "*END\n";
    if (!write_file_whole(name, text)) {
      list_write(kUnitScreen, "ASCII result file:", name);
      error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
      return;
    }
  }
}

void contact_penetration_relaxation_output_() {
  if (ig(kPenetrationRelaxation) == 0) return;
  contact_penetration_relaxation_output_1_(slot::ip_node_coord, slot::ip_node_ini_coord,
                                           slot::ip_cpene_idata, slot::ip_cpene_relax);
}
