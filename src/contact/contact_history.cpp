// The contact history file "contact.out": at every ASCII output time one row
// per contact definition (and one for the rebar contact), and the contact
// energies handed to the energy balance. The header is written by the
// contact set-up; rows only here.
#include <cstdint>

#include "clocks.h"
#include "contact/contact_records.h"
#include "contact_entry.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "output_entry.h"
#include "units.h"

namespace {

constexpr int kUnitContact = 101;
constexpr char kContactRow[] = "(e13.6,i10,14e13.5,2i10,2e13.6)";
constexpr char kRebarRow[] = "(e13.6,i10,14e13.5,2i10)";
// A critical contact step above this is the "no stiffness" value 1e20: shown as 0.
constexpr double kNoCriticalStep = 1e19;
// Words of the rebar contact record.
constexpr int kRebarDeepestNode = 1;  // integer
constexpr int kRebarForceX = 1;       // reals 1..3
constexpr int kRebarLargestPenetration = 4;
constexpr int kRebarElasticEnergy = 5;

// Sums over the nodes of the mass that contact k adds to them: the mass,
// its momentum and its kinetic energy.
struct AddedMassSums {
  double mass = 0.0;
  double momentum[3] = {};
  double kinetic = 0.0;
};

AddedMassSums added_mass_sums(int32_t k, int32_t contacts) {
  AddedMassSums s;
  const int64_t nodes = ig(kNodeCount);
  if (nodes < 1) return s;
  const float* added = db_view(slot::ip_csup_addmass).data();
  const double* velo = db_view(slot::ip_node_velo).data();
  for (int64_t n = 0; n < nodes; ++n) {
    const double m = added[n * contacts + (k - 1)];
    if (m == 0.0) continue;
    const double* v = velo + 3 * n;
    s.mass += m;
    for (int d = 0; d < 3; ++d) s.momentum[d] += m * v[d];
    s.kinetic += 0.5 * m * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  return s;
}

bool rows_due(int32_t contacts) {
  if (ascii_row_due_()) return true;
  return contacts >= 1 && contact_idat(1, csup_idat::kForcedOutput) == 1;
}

void contact_row(int32_t k, int32_t contacts, bool write) {
  namespace rr = csup_rdat;
  if (write) {
    const AddedMassSums s = added_mass_sums(k, contacts);
    const double step = contact_rdat(k, rr::kCriticalTimeStep);
    fwrite_unit(kUnitContact, kContactRow,
                {rg(kCurrentTime),
                 contact_idat(k, csup_idat::kContactId),
                 contact_rdat(k, rr::kForceSumX),
                 contact_rdat(k, rr::kForceSumX + 1),
                 contact_rdat(k, rr::kForceSumX + 2),
                 contact_rdat(k, rr::kElasticEnergy),
                 contact_rdat(k, rr::kFrictionEnergy),
                 contact_rdat(k, rr::kDampingEnergy),
                 s.mass,
                 s.momentum[0],
                 s.momentum[1],
                 s.momentum[2],
                 s.kinetic,
                 step > kNoCriticalStep ? 0.0 : step,
                 contact_rdat(k, rr::kLargestPenetration),
                 contact_rdat(k, rr::kLargestOffset),
                 contact_idat(k, csup_idat::kDeepestNode),
                 0,
                 contact_rdat(k, rr::kHeatTransfer),
                 contact_rdat(k, rr::kContactArea)});
  }
  rg(kContactEnergyFirst) += contact_rdat(k, rr::kElasticEnergy);
  rg(kContactEnergyFirst + 1) += contact_rdat(k, rr::kFrictionEnergy);
  rg(kContactDampingEnergy) += contact_rdat(k, rr::kDampingEnergy);
}

void rebar_row(bool write) {
  auto real = [](int word) { return db_at(slot::ip_rebar_cont_rdata, word); };
  if (write)
    fwrite_unit(kUnitContact, kRebarRow,
                {rg(kCurrentTime), 0, real(kRebarForceX), real(kRebarForceX + 1),
                 real(kRebarForceX + 2), real(kRebarElasticEnergy), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                 0.0, 0.0, real(kRebarLargestPenetration), 0.0,
                 db_at(slot::ip_rebar_cont_idata, kRebarDeepestNode), 0});
  rg(kContactEnergyFirst) += real(kRebarElasticEnergy);
}

}  // namespace

void contact_out_() {
  const int32_t contacts = ig(kContactCount);
  const bool rebar = ig(kRebarContact) == 1;
  if (contacts < 1 && !rebar) return;
  timer_start_(kClockContact);
  if (rows_due(contacts)) {
    // Without an open file (no log files) the energies still reach the balance.
    const bool write = unit_is_open(kUnitContact);
    for (int32_t k = 1; k <= contacts; ++k) contact_row(k, contacts, write);
    if (rebar) rebar_row(write);
  }
  timer_stop_(kClockContact);
}
