// Rolling mass scaling ("SMS_ROLLING"): the added mass of mass scaling must
// not hold back a node group's rigid motion, so each listed node gets the
// force sf * (added mass) * (the group's rigid-body acceleration at the node),
// with the group's mass properties taken from the physical masses. The
// kinetic energy the added mass carries relative to the rigid motion goes to
// the energy balance.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "model_tables.h"
#include "numerics.h"
#include "sms.h"
#include "text.h"

namespace {

// Stride of both record arrays: word k of command c sits at 100 * (c - 1) + k, counted from 1.
// Integers 1 and 2 hold the group's first and last position in the node list; reals 1 and 2 hold
// sf and the group's energy term.
constexpr int64_t kWords = 100;
constexpr int kTitleLength = 160;

int32_t& idata(int32_t c, int k) { return db_at(slot::ip_sms_roll_idata, kWords * (c - 1) + k); }
double& rdata(int32_t c, int k) { return db_at(slot::ip_sms_roll_rdata, kWords * (c - 1) + k); }

std::string title_of(int32_t c) {
  // Titles are stored as 160 characters per command; a recorded length overrides.
  const int64_t stored = keyword_record_length(kPoolC, kKeywordSmsRolling);
  // A recorded length can only widen the distance between titles. With 200 recorded, the title of
  // command 3 starts at character 401, and still 160 characters are read.
  const int64_t chars = stored >= kTitleLength ? stored : kTitleLength;
  const std::string_view source =
      command_text(kKeywordSmsRolling, chars * (c - 1) + 1, kTitleLength);
  std::array<char, kTitleLength> title{};
  int32_t has_title = 0;
  set_title_(source, title, has_title, kTitleLength);
  return std::string(trimmed_fixed_text(title));
}

void echo(int32_t id, const std::string& title, int32_t type, int32_t entity, double sf,
          int32_t count) {
  write_iinfo_(info_label("  COMMAND ID"), id, kInfoLabelWidth, 1);
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_entity_type_info_(type);
  write_iinfo_(info_label("  Entity ID"), entity == -100 ? 0 : entity, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  sf"), sf, kInfoLabelWidth);
  write_iinfo_(info_label("  Number of nodes"), count, kInfoLabelWidth, 1);
  write_blank_();
}

}  // namespace

// Runs in two passes. Pass 1 only sums the group sizes into length, so that the node list can be
// sized; pass 2 fills the list, the marks and the records and echoes each command. A node in two
// groups counts twice in both passes, which keeps length and the filled list in step.
void init_sms_rolling_(int32_t pass, int32_t& length) {
  const int32_t commands = ig(kSmsRollingCount);
  const int32_t n = ig(kNodeCount);
  std::vector<int32_t> mask(static_cast<size_t>(n), 0);
  if (pass == 1) {
    write_iinfo_("[ SMS ROLLING ]", 0, kInfoLabelWidth, 0);
    write_blank_();
    length = 0;
  }
  int32_t next = 0;
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t id = command_record_integer(kKeywordSmsRolling, c, 1);
    int32_t type = command_record_integer(kKeywordSmsRolling, c, 2);
    int32_t entity = command_record_integer(kKeywordSmsRolling, c, 3);
    // Copied before the marking call, so the echo shows the input even if that call changes type
    // or entity.
    const int32_t shown_type = type, shown_entity = entity;
    double sf = command_record_real(kKeywordSmsRolling, c, 1);
    // Zero counts as not given, so an input of 0 means full compensation, not none.
    if (sf == 0.0) sf = 1.0;
    std::fill(mask.begin(), mask.end(), 0);
    mark_nodes_in_entity_(mask, type, entity, kKeywordSmsRolling);
    const int32_t marked = static_cast<int32_t>(std::count_if(mask.begin(), mask.end(), [](int32_t m) { return m != 0; }));
    if (pass == 1) {
      length += marked;
      continue;
    }
    // Positions are inclusive and count from 1. An empty group gets a first position one above its
    // last, which sms_rolling_1_ tests for.
    idata(c, 1) = next + 1;
    for (int32_t k = 1; k <= n; ++k) {
      if (mask[k - 1] == 0) continue;
      db_at(slot::ip_sms_roll_list, ++next) = k;
      // Holds one command per node; where groups overlap, the later command's number stays.
      db_at(slot::ip_sms_roll_mark, k) = c;
    }
    idata(c, 2) = next;
    rdata(c, 1) = sf;
    echo(id, title_of(c), shown_type, shown_entity, sf, marked);
  }
}

// Works on forces in place, command by command, so a node shared by two groups enters the second
// resultant with the force the first has already changed. The difference masses - m is the added
// mass.
void sms_rolling_1_(std::span<double> forces, std::span<const double> masses) {
  const int32_t commands = ig(kSmsRollingCount);
  const int64_t n = ig(kNodeCount);
  const double* x = db_view(slot::ip_node_coord).data();
  const double* v = db_view(slot::ip_node_velo).data();
  const double* m = db_view(slot::ip_node_mass).data();
  const int32_t* list = db_view(slot::ip_sms_roll_list).data();
  double* energy = db_view(slot::ip_sms_roll_energy).data();
  std::fill_n(energy, n, 0.0);
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t first = idata(c, 1), last = idata(c, 2);
    const double sf = rdata(c, 1);
    double total = 0.0, cg[3] = {}, inverse[9] = {};
    sms_cluster_inertia_({list, static_cast<size_t>(std::max(last, 0))}, {m, static_cast<size_t>(n)},
                         {x, static_cast<size_t>(3 * n)}, 1.0, inverse, total, cg, 0, first, last);
    // No mass, no rigid motion: the forces stay as they are.
    if (total == 0.0 || first > last) {
      // Overwrites the energy of an earlier call, which would otherwise remain in the record.
      rdata(c, 2) = 0.0;
      continue;
    }
    double force[3] = {}, moment[3] = {}, momentum[3] = {}, spin[3] = {};
    for (int32_t p = first; p <= last; ++p) {
      // The list counts nodes from 1, while k counts from 0 for all arrays below.
      const int32_t k = list[p - 1] - 1;
      const double r[3] = {x[3 * k] - cg[0], x[3 * k + 1] - cg[1], x[3 * k + 2] - cg[2]};
      double t[3], mv[3] = {m[k] * v[3 * k], m[k] * v[3 * k + 1], m[k] * v[3 * k + 2]}, l[3];
      // Moment and angular momentum are taken about the centre of mass, so translation and
      // rotation can be solved separately.
      cross_(r, &forces[3 * k], t);
      cross_(r, mv, l);
      for (int d = 0; d < 3; ++d) {
        force[d] += forces[3 * k + d];
        moment[d] += t[d];
        momentum[d] += mv[d];
        spin[d] += l[d];
      }
    }
    double a_c[3], alpha[3], v_c[3], omega[3];
    for (int d = 0; d < 3; ++d) {
      a_c[d] = force[d] / total;
      v_c[d] = momentum[d] / total;
      // The inverse inertia is stored by columns, hence the stride of 3 along a row.
      alpha[d] = inverse[d] * moment[0] + inverse[d + 3] * moment[1] + inverse[d + 6] * moment[2];
      omega[d] = inverse[d] * spin[0] + inverse[d + 3] * spin[1] + inverse[d + 6] * spin[2];
    }
    double sum = 0.0;
    for (int32_t p = first; p <= last; ++p) {
      const int32_t k = list[p - 1] - 1;
      const double r[3] = {x[3 * k] - cg[0], x[3 * k + 1] - cg[1], x[3 * k + 2] - cg[2]};
      double ar[3], wr[3];
      cross_(alpha, r, ar);
      cross_(omega, r, wr);
      const double added = masses[k] - m[k];
      double relative = 0.0, rigid = 0.0;
      for (int d = 0; d < 3; ++d) {
        // Example with sf = 1 and pure translation: m = 2, added = 6 and acceleration 3 give a
        // force of 6 + 18 = 24, and 24 / 8 is again 3.
        forces[3 * k + d] += sf * added * (a_c[d] + ar[d]);
        const double u = v_c[d] + wr[d];
        relative += (v[3 * k + d] - u) * (v[3 * k + d] - u);
        rigid += u * u;
      }
      double e = 0.5 * added * relative;
      // With sf below 1 the rigid motion is only partly compensated and adds its own share. For sf
      // = 0.5, m = 2 and added = 6 the factor on the squared rigid velocity is 0.5 * 0.5 * 12 / 5
      // = 0.6. The test on the sum avoids a division by zero.
      if (sf < 1.0 && added * sf + m[k] != 0.0)
        e += 0.5 * (1.0 - sf) * m[k] * added / (added * sf + m[k]) * rigid;
      // Accumulates, because a node may belong to several groups; the array was cleared once
      // before the command loop.
      energy[k] += e;
      sum += e;
    }
    rdata(c, 2) = 0.5 * sum;
  }
}

void sms_rolling_(std::span<double> forces, std::span<double> masses) {
  if (ig(kSmsRollingCount) <= 0) return;
  sms_rolling_1_(forces, masses);
}
