// The gas domain: the CFD_DOMAIN command and its wind tunnel, the grid, the
// domain records, the echo, the initial air and the first gas time step; the
// state and source records.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ascii_headers.h"
#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_coupled.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd_entry.h"
#include "curves.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "text.h"
#include "units.h"
#include "units_system.h"
#include "util.h"

namespace cfd {

// Turns a value in SI units into the model's units by multiplication: fill_records forms the
// ambient pressure as kAmbientPressureSi times this factor. The three functions below do the same
// for density, velocity and heat capacity.
double pressure_factor() {
  return model_scale_factor(kQuantityStress);
}
double density_factor() {
  return model_scale_factor(kQuantityDensity);
}
double velocity_factor() {
  return model_scale_factor(kQuantityVelocity);
}
double cv_factor() {
  return model_scale_factor(kQuantityHeatCapacity);
}

// On failure the file name goes to the screen first, because the error message itself is not given
// the name. On success the unit system is written at once, so it stands ahead of whatever the run
// writes later.
void open_result_file(int unit, int slot) {
  const std::string name = file_name_slot(slot);
  if (!unit_open(unit, name, UnitMode::kWrite)) {
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
    stop_code_(1);
  }
  write_unit_system_out_(unit);
}

int32_t command_int(int32_t kw, int32_t c, int32_t j) {
  return command_record_integer(kw, c, j);
}
double command_dbl(int32_t kw, int32_t c, int32_t j) {
  return command_record_real(kw, c, j);
}
// Positions count from 1 within record c, and records follow one another. With a record length of
// 80 each takes 240 characters, so character 1 of record 2 is at 240 * 1 + 1 = 241.
std::string command_chars(int32_t kw, int32_t c, int32_t first, int32_t n) {
  // The 160-character title comes before the record's own text fields.
  const int64_t length = 160 + keyword_record_length(kPoolC, kw);
  std::string s(command_text(kw, length * (c - 1) + first, n));
  // Pads a short text with blanks, so a caller gets exactly n characters.
  s.resize(static_cast<size_t>(n), ' ');
  return s;
}
std::string command_title(int32_t kw, int32_t c) {
  const std::string title = command_chars(kw, c, 1, 160);
  const std::string_view t = trim_blanks(title);
  return t.empty() ? "-no title-" : std::string(t);
}
// Gives the line within the command that a message should point at. A title that is not blank
// takes a line of its own and pushes the cards down: card 2 is reported as 3 with a title and as 2
// without.
int32_t card_line(int32_t kw, int32_t c, int32_t card) {
  const std::string title = command_chars(kw, c, 1, 160);
  return card + (trim_blanks(title).empty() ? 0 : 1);
}
// CFD_GAS and CFD_HE share a store but have message contexts of their own.
int32_t message_context(int32_t kw, int32_t c) {
  constexpr int32_t kGasContextBase = 9100;
  // A gas command whose second integer is 5 reports under context 9105; other keywords are their
  // own context.
  return kw == kKeywordCfdGas ? kGasContextBase + command_int(kw, c, 2) : kw;
}
// Callers rely on this never returning: they carry on with the checked value and have no error
// path of their own.
void stop_at(int32_t kw, int32_t c, int32_t card, int32_t field, int32_t message) {
  error0_(message_context(kw, c), c, card_line(kw, c, card), field, message, 1);
  std::abort();  // error0_ with stop flag 1 does not return
}
// Like stop_at, but also hands the offending value to the message, as the first of its three
// arguments.
void stop_at_value(int32_t kw, int32_t c, int32_t card, int32_t field, int32_t message,
                   int32_t value) {
  error1_(message_context(kw, c), c, card_line(kw, c, card), field, message, 1, value, 0, 0);
  std::abort();
}

// Rebuilds the grid from the stored records, not from the command, so fill_records must have run
// first. The cell size follows from the box and the counts and can differ from the one asked for:
// a side of 10 with size 0.3 gets 33 cells of about 0.30303.
Grid domain_grid() {
  Grid g;
  g.nx = db_at(slot::ip_cfd_idata, idata::kCellsX);
  g.ny = db_at(slot::ip_cfd_idata, idata::kCellsY);
  g.nz = db_at(slot::ip_cfd_idata, idata::kCellsZ);
  // Widened before the first multiplication, so that the whole product is formed in 64 bits.
  g.n = int64_t{g.nx} * g.ny * g.nz;
  for (int a = 0; a < 3; ++a) {
    g.lower[a] = db_at(slot::ip_cfd_rdata, rdata::kDomainMin + a);
    g.upper[a] = db_at(slot::ip_cfd_rdata, rdata::kDomainMax + a);
    const int32_t count = a == 0 ? g.nx : a == 1 ? g.ny : g.nz;
    g.size[a] =
        count > 0 ? static_cast<float>((double(g.upper[a]) - double(g.lower[a])) / count) : 0.0f;
  }
  return g;
}

}  // namespace cfd

namespace {

using namespace cfd;
constexpr int32_t kw = kKeywordCfdDomain;

// Fields of the CFD_DOMAIN record.
namespace field {
// Integer and real fields are numbered separately, so 2 can stand in both lists. The boundary
// codes take integer fields 9 to 14, and the two corners take real fields 2 to 7, first x, y, z of
// one and then of the other.
constexpr int kEntityType = 2, kEntityId = 3, kAirFilling = 4, kInterval = 5, kSmoothing = 6,
              kFsiBlocking = 7, kThickStructure = 8, kBcFirst = 9, kGasMapAscii = 15;
constexpr int kCellSize = 1, kCornerFirst = 2, kExtra = 8, kDeactivation = 9, kExtra2 = 10;
}  // namespace field

// What the command gives, after the checks.
struct Domain {
  // Filled in stages by read_domain. The counts stay 0 until count_cells has run, and a tunnel
  // curve of 0 means there is none.
  int32_t id = 0, entity_type = 0, entity_id = 0, air_filling = 0, interval = 0, smoothing = 0,
          fsi_blocking = 0, thick = 0, gas_map_ascii = 0;
  double cell_size = 0.0, extra = 0.0, extra2 = 0.0, deactivation = 0.0;
  std::array<double, 3> lower{}, upper{};
  std::array<int32_t, 6> bc{};
  std::array<int32_t, 3> counts{};
  int32_t tunnel_curve = 0, tunnel_curve2 = 0;
};

// The smaller corner value, a NaN first value giving the second.
double lower_of(double a, double b) {
  // If only b is NaN the comparison is false and a is returned, so the result is NaN only when
  // both values are.
  return std::isnan(a) || b < a ? b : a;
}
double upper_of(double a, double b) {
  return std::isnan(a) || b > a ? b : a;
}

void read_card_2(Domain& d) {
  d.id = command_int(kw, 1, 1);
  d.entity_type = command_int(kw, 1, field::kEntityType);
  d.entity_id = command_int(kw, 1, field::kEntityId);
  d.cell_size = command_dbl(kw, 1, field::kCellSize);
  d.air_filling = command_int(kw, 1, field::kAirFilling);
  d.interval = command_int(kw, 1, field::kInterval);
  // An interval of 1 is raised to 2 here, so the echo and the records show 2 as well.
  if (d.interval == 1) d.interval = 2;
  d.smoothing = command_int(kw, 1, field::kSmoothing);
  d.fsi_blocking = command_int(kw, 1, field::kFsiBlocking);
  d.thick = command_int(kw, 1, field::kThickStructure);
  const int32_t t = d.entity_type;
  if (t != 0 && t != 6 && t != 7 && t != 100) stop_at(kw, 1, 2, 1, kMsgInvalidEntityType);
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(d.cell_size > 0.0)) stop_at(kw, 1, 2, 3, kMsgInvalidCellSize);
  // Modes 0 (below 1), 1 and 2 only: another value would write codes no
  // stage knows.
  if (d.thick > 2) stop_at(kw, 1, 2, 8, kMsgInvalidValue);
  if (ig(kParticleDomainCount) != 0 && d.interval == 0)
    stop_at(kw, 1, 2, 5, kMsgCfdSphCouplingNeedsGeometryUpdate);
}

// The corners may be given in either order on each axis: x values of 5 and -1 become lower -1 and
// upper 5.
void read_box(Domain& d) {
  for (int a = 0; a < 3; ++a) {
    const double v0 = command_dbl(kw, 1, field::kCornerFirst + a);
    const double v1 = command_dbl(kw, 1, field::kCornerFirst + 3 + a);
    d.lower[a] = lower_of(v0, v1);
    d.upper[a] = upper_of(v0, v1);
    // A box without extent would give cells of size 0 (or NaN) that every
    // cell index divides by.
    if (!(d.upper[a] - d.lower[a] > 0.0) || !std::isfinite(d.upper[a] - d.lower[a]))
      stop_at(kw, 1, 3, a + 1, kMsgInvalidValue);
  }
  d.extra = command_dbl(kw, 1, field::kExtra);
  d.deactivation = command_dbl(kw, 1, field::kDeactivation);
  // Zero stands for "not given" and becomes a time far beyond ordinary runs.
  if (d.deactivation == 0.0) d.deactivation = 1e20;
  d.extra2 = command_dbl(kw, 1, field::kExtra2);
  d.gas_map_ascii = command_int(kw, 1, field::kGasMapAscii);
  // These codes are provisional: read_wind_tunnel may replace some or all of them, so it has to
  // run after this.
  for (int f = 0; f < 6; ++f) d.bc[f] = command_int(kw, 1, field::kBcFirst + f);
}

void read_wind_tunnel(Domain& d) {
  const int32_t commands = command_count(kKeywordCfdWindTunnel);
  if (commands == 0) return;
  // A second tunnel would otherwise make the set-up drop both.
  if (commands > 1) error0_(kKeywordCfdWindTunnel, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  const int32_t id1 = command_int(kKeywordCfdWindTunnel, 1, 1);
  const int32_t id2 = command_int(kKeywordCfdWindTunnel, 1, 2);
  // Turns the user's curve id into an internal index. Id 0 skips the lookup and also yields 0, so
  // a missing first curve and an unknown one stop with the same message.
  d.tunnel_curve = id1 != 0 ? curve_u2i_(id1, 0) : 0;
  if (d.tunnel_curve == 0)
    stop_at_value(kKeywordCfdWindTunnel, 1, 1, 1, kMsgInvalidFunctionId, id1);
  if (id2 != 0) {
    d.tunnel_curve2 = curve_u2i_(id2, 0);
    if (d.tunnel_curve2 == 0)
      stop_at_value(kKeywordCfdWindTunnel, 1, 1, 2, kMsgInvalidFunctionId, id2);
    // With a second curve the tunnel sets all six codes, whatever the command gave.
    d.bc = {2, 1, 1, 0, 1, 1};
  } else {
    // With one curve only entries 0 and 3 change; the other four keep the command's codes.
    d.bc[0] = d.bc[3] = 2;
  }
}

// Counts in double, so that a tiny cell size cannot wrap the check.
void count_cells(Domain& d) {
  double n = 1.0;
  bool too_many = false;
  for (int a = 0; a < 3; ++a) {
    const double ratio = (d.upper[a] - d.lower[a]) / d.cell_size;
    // Rounds to the nearest whole number of cells, with at least one per axis: a ratio of 33.3
    // gives 33, and 0.4 gives 1.
    const double count = ratio > 1.0 ? std::round(ratio) : 1.0;
    too_many = too_many || count > kLargestCellCount;
    n *= count;
    // The conversion is skipped once an axis is over the limit, because converting a double that
    // does not fit an int32_t is undefined. The counts are then incomplete, but the stop below
    // keeps them from being used.
    if (!too_many) d.counts[a] = static_cast<int32_t>(count);
  }
  if (too_many || n > kLargestCellCount) stop_at(kw, 1, 2, 3, kMsgTooManyCfdCells);
}

// The order matters: count_cells needs the cell size from the card and the corners from the box,
// and the tunnel must come after the box to override its boundary codes.
Domain read_domain() {
  Domain d;
  read_card_2(d);
  read_box(d);
  read_wind_tunnel(d);
  count_cells(d);
  return d;
}

// ---- Echo ----------------------------------------------------------------------------

void row_i(std::string_view label, int64_t value) {
  write_iinfo_(info_label("  " + std::string(label)), static_cast<int32_t>(value), kInfoLabelWidth,
               1);
}
void row_r(std::string_view label, double value) {
  write_rinfo_(info_label("  " + std::string(label)), value, kInfoLabelWidth);
}
void row_c(std::string_view label, std::string_view text) {
  write_cinfo_(info_label("  " + std::string(label)), text, kInfoLabelWidth,
               static_cast<int32_t>(text.size()));
}

// Corners, counts and cell number come from the grid read back from the records, so they show the
// stored single-precision values; the remaining settings come from the command as read.
void echo_domain(const Domain& d, const Grid& g, const CoupledStructure& s) {
  write_iinfo_("[ CFD DOMAIN ]", 0, 14, 0);
  write_blank_();
  row_i("COMMAND ID", d.id);
  row_c("TITLE", command_title(kw, 1));
  row_r("Deactivation time", d.deactivation);
  write_entity_type_info_(d.entity_type);
  // The entity id -100 is shown as 0.
  row_i("Entity ID", d.entity_id == -100 ? 0 : d.entity_id);
  row_r("Cell size", d.cell_size);
  row_c("Air filling", d.air_filling != 0 ? "yes" : "no");
  if (d.interval < 1)
    row_c("Geometry update interval", "never");
  else
    row_i("Geometry update interval", d.interval);
  row_i("xsmooth", d.smoothing);
  row_c("FSI blocking", d.fsi_blocking < 1 ? "no" : "yes");
  if (d.thick < 1)
    row_c("Thick structure treatment", "no");
  else if (d.thick == 1)
    row_c("Thick structure treatment", "yes");
  else if (d.thick == 2)
    row_c("Thick structure treatment", "mixed");
  const std::array<double, 3> lo = {g.lower[0], g.lower[1], g.lower[2]};
  const std::array<double, 3> hi = {g.upper[0], g.upper[1], g.upper[2]};
  write_rlist_(info_label("  (x0,y0,z0)"), lo, kInfoLabelWidth, 3);
  write_rlist_(info_label("  (x1,y1,z1)"), hi, kInfoLabelWidth, 3);
  std::string codes;
  // Each code takes two columns, so 2, 1, 1, 0, 1, 1 prints as " 2 1 1 0 1 1".
  for (int32_t code : d.bc) codes += fortran_format("(i2)", {code});
  row_c("bc", codes);
  row_i("Cells in x-direction", g.nx);
  row_i("Cells in y-direction", g.ny);
  row_i("Cells in z-direction", g.nz);
  row_i("Number of cells", g.n);
  row_i("Number of elements", s.elements());
  row_i("Number of faces", s.faces.size());
  write_blank_();
}

// ---- Records and cells ---------------------------------------------------------------

void fill_records(const Domain& d, const CoupledStructure& s) {
  auto i = [](int k) -> int32_t& { return db_at(slot::ip_cfd_idata, k); };
  auto r = [](int k) -> float& { return db_at(slot::ip_cfd_rdata, k); };
  i(idata::kDomainId) = d.id;
  for (int a = 0; a < 3; ++a) i(idata::kCellsX + a) = d.counts[a];
  i(idata::kCoupledElementCount) = s.elements();
  i(idata::kCoupledFaceCount) = static_cast<int32_t>(s.faces.size());
  i(idata::kGeometryUpdateInterval) = d.interval;
  i(idata::kGeometryUpdateOn) = d.interval > 0 ? 1 : 0;
  for (int f = 0; f < 6; ++f) i(idata::kBcFirst + f) = d.bc[f];
  // The countdown starts at 1 for every positive interval, not at the interval itself: 5 gives 1,
  // and 0 stays 0. The FSI rebuild countdown below follows the same rule.
  i(idata::kGeometryUpdateCountdown) = std::min(d.interval, 1);
  i(idata::kSmoothingPasses) = d.smoothing;
  i(idata::kThickStructureMode) = d.thick;
  i(idata::kFsiRebuildInterval) = d.fsi_blocking;
  i(idata::kFsiRebuildCountdown) = std::min(d.fsi_blocking, 1);
  i(idata::kGasMapAscii) = d.gas_map_ascii;
  r(rdata::kAmbientPressure) = static_cast<float>(kAmbientPressureSi * pressure_factor());
  r(rdata::kAmbientDensity) = static_cast<float>(kAirDensitySi * density_factor());
  r(rdata::kAmbientSoundSpeed) = static_cast<float>(kSoundSpeedSi * velocity_factor());
  for (int a = 0; a < 3; ++a) {
    r(rdata::kDomainMin + a) = static_cast<float>(d.lower[a]);
    r(rdata::kDomainMax + a) = static_cast<float>(d.upper[a]);
  }
  r(rdata::kDomainExtra) = static_cast<float>(d.extra);
  r(rdata::kVelocityCap) = static_cast<float>(rg(kCfdVelocityCap));
  r(rdata::kDeactivationTime) = static_cast<float>(d.deactivation);
  r(rdata::kDomainExtra2) = static_cast<float>(d.extra2);
}

template <class T>
T* cells_of(slot::S k) {
  // Records count from 1, so this is the address of the first cell, and loops over the returned
  // pointer run from 0 to n - 1.
  return &db_at(k, 1);
}

// Air at ambient pressure, or a nearly empty domain.
void initial_state(const Domain& d, const Grid& g) {
  const float p_amb = db_at(slot::ip_cfd_rdata, rdata::kAmbientPressure);
  const float rho_amb = db_at(slot::ip_cfd_rdata, rdata::kAmbientDensity);
  const bool air = d.air_filling == 1;
  const float p = air ? p_amb : 0.0f;
  // For air the energy is 2.5 times the pressure, formed in double before narrowing: a pressure of
  // 100000 gives 250000.
  const float e = air ? static_cast<float>(2.5 * double(p_amb)) : 0.0f;
  // Dividing the ambient density by its SI value leaves just the unit factor, so the nearly empty
  // domain gets 1e-6 in SI density units, expressed in the model's units. The density is thus
  // small but not zero.
  const float rho = air ? rho_amb : static_cast<float>(double(rho_amb) / kAirDensitySi * 1e-6);
  const float ohm = air ? static_cast<float>(kAirOmega) : 0.0f;
  const float cv = air ? static_cast<float>(kAirCvSi * cv_factor()) : 0.0f;
  float* pres = cells_of<float>(slot::ip_cfd_pres);
  float* enrg = cells_of<float>(slot::ip_cfd_enrg);
  float* dens = cells_of<float>(slot::ip_cfd_densg);
  float* omega = cells_of<float>(slot::ip_cfd_ohm);
  float* cvs = cells_of<float>(slot::ip_cfd_cv);
  float* eta = cells_of<float>(slot::ip_cfd_eta);
  const int64_t n = g.n;
#pragma omp parallel for schedule(static)
  for (int64_t c = 0; c < n; ++c) {
    pres[c] = p;
    enrg[c] = e;
    dens[c] = rho;
    omega[c] = ohm;
    cvs[c] = cv;
    // The detonation path treats a cell as explosive where eta is above 0, so no cell counts as
    // such until a later step raises it.
    eta[c] = 0.0f;
  }
}

// The step is a fifth of the time the faster of sound and detonation needs to cross the shortest
// cell side. With a side of 0.01, a speed of 340 gives about 5.9e-6 and a detonation at 7000 about
// 2.9e-7. fill_records does not write the detonation velocity, so this uses whatever the records
// hold when it is called.
void first_time_step(const Domain& d, const Grid& g) {
  const float h = std::min({g.size[0], g.size[1], g.size[2]});
  const float c0 = db_at(slot::ip_cfd_rdata, rdata::kAmbientSoundSpeed);
  const float detonation = db_at(slot::ip_cfd_rdata, rdata::kDetVelocity);
  // A NaN detonation velocity counts as the smaller speed.
  const double speed = detonation > c0 ? detonation : c0;
  rg(kCfdTimeStep) = 0.2 * double(h) / speed;
  db_at(slot::ip_cfd_idata, idata::kImpulseOutputOn) = 0;
  db_at(slot::ip_cfd_idata, idata::kWindTunnelCurve) = d.tunnel_curve;
  db_at(slot::ip_cfd_idata, idata::kWindTunnelCurve2) = d.tunnel_curve2;
  // Both output clocks start at one full interval, not at zero.
  db_at(slot::ip_cfd_rdata, rdata::kResultIntervalClock) = static_cast<float>(rg(kResultInterval));
  db_at(slot::ip_cfd_rdata, rdata::kAsciiIntervalClock) = static_cast<float>(rg(kAsciiInterval));
  db_at(slot::ip_cfd_rdata, rdata::kAirCv) = static_cast<float>(kAirCvSi * cv_factor());
}

}  // namespace

// Runs in two passes, each reading and checking the command afresh. Pass 1 opens the result file,
// couples the parts and returns the cell, solid and face counts, with no domain record filled. The
// other pass fills the records and cells and leaves those three arguments untouched; bucket_list
// is set in both.
void init_cfd_(int32_t& cells, int32_t& faces, int32_t& solids, int32_t& bucket_list,
               int32_t pass) {
  // Opened in the first pass only, so the second does not open it for writing again.
  if (pass == 1) open_result_file(kUnitCfd, kSlotCfd);
  for (int k = 0; k < 4; ++k) rg(kCfdEnergyFirst + k) = 0.0;
  const Domain d = read_domain();
  bucket_list = d.fsi_blocking;
  if (pass == 1 && d.entity_type != 0) couple_parts(d.entity_type, d.entity_id);
  const CoupledStructure s = coupled_structure(d.entity_type, d.entity_id, d.lower, d.upper);
  const int64_t n = int64_t{d.counts[0]} * d.counts[1] * d.counts[2];
  if (pass == 1) {
    cells = static_cast<int32_t>(n);
    solids = s.elements();
    faces = static_cast<int32_t>(s.faces.size());
    return;
  }
  // From here the order is fixed: the records must be filled before domain_grid reads the counts
  // and corners back, and the grid is needed by the steps after it.
  fill_records(d, s);
  write_coupled_structure(s);
  const Grid g = domain_grid();
  echo_domain(d, g, s);
  // Overwrites the state of every cell, so it has to come before any step that places other gas or
  // explosive.
  initial_state(d, g);
  const bool several_explosives = fill_subdomains(g);
  place_gas_maps(g);
  init_cfd_blocked_cells_(g);
  // The value lies below the -1e10 limit under which the detonation path takes a cell as not yet
  // timed, so the first point to light a cell sets its time. Starting from 0 would make later
  // lighting times lose the comparison for the earliest. It must precede the detonation points.
  std::fill_n(&db_at(slot::ip_cfd_tdet, 1), g.n, -1e20f);
  init_cfd_detonation_points_(g, several_explosives);
  init_cfd_empty_blocked_cells_(g);
  mark_unreached_explosive(g);
  first_time_step(d, g);
}

// Turns each state command into one integer and one real record. The curves and gamma of a command
// are checked before its values are stored.
void init_cfd_bc_() {
  constexpr int32_t kState = kKeywordCfdState;
  const int32_t commands = command_count(kState);
  db_at(slot::ip_cfd_idata, idata::kStateSourceCount) = commands;
  for (int32_t c = 1; c <= commands; ++c) {
    // Integer and real records share the same stride: command 3 starts 2 * kBcRecordWords words
    // in.
    const int64_t base = int64_t{kBcRecordWords} * (c - 1);
    std::array<int32_t, 2> curves{};
    for (int k = 0; k < 2; ++k) {
      const int32_t id = command_int(kState, c, 3 + k);
      curves[k] = id != 0 ? curve_u2i_(id, 0) : 0;
      // Both curves are required, since id 0 stops as well. They are integer fields 3 and 4 of the
      // record, but the message points at fields 7 and 8 of card 2.
      if (curves[k] == 0) stop_at_value(kState, c, 2, 7 + k, kMsgInvalidCurveFunctionId, id);
    }
    // The gas step divides by gamma - 1.
    const double gamma = command_dbl(kState, c, 6);
    // The negated test refuses NaN together with 1 and anything below.
    if (!(gamma > 1.0)) stop_at(kState, c, 2, 6, kMsgInvalidValue);
    db_at(slot::ip_cfd_ibc, base + ibc::kCommandId) = command_int(kState, c, 1);
    db_at(slot::ip_cfd_ibc, base + ibc::kKind) = command_int(kState, c, 2);
    db_at(slot::ip_cfd_ibc, base + ibc::kCurve1) = curves[0];
    db_at(slot::ip_cfd_ibc, base + ibc::kCurve2) = curves[1];
    // Copies real fields 1 to 4 into four consecutive words starting at kCentre.
    for (int k = 0; k < 4; ++k)
      db_at(slot::ip_cfd_rbc, base + rbc::kCentre + k) =
          static_cast<float>(command_dbl(kState, c, 1 + k));
    db_at(slot::ip_cfd_rbc, base + rbc::kCv) = static_cast<float>(command_dbl(kState, c, 5));
    // Stores gamma - 1, not gamma, with the subtraction done in double: 1.4 is kept as 0.4.
    db_at(slot::ip_cfd_rbc, base + rbc::kOmega) = static_cast<float>(gamma - 1.0);
  }
}
