// The 2-D SPH model build: fill rows of boxes, discs and one-layer pipes in
// the x-y plane with their 52-value property records, ghost particles next
// to the symmetry plane y = 0, the critical step and the summary; the 2-D
// set-up driver around it and the creation of the 2-D solver.
#include "sph/build/sph_model_2d.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "sph/build/sph_property_record.h"
#include "sph/build/sph_row_build.h"
#include "sph/contact/sph_contact_build.h"
#include "sph/services/sph_services.h"
#include "sph/sph_records.h"
#include "sph_entry.h"
#include "units.h"
#include "util.h"

// Builds a plane SPH model by running the same row loop twice. The first pass only counts
// particles, the arrays are then created from that count, and the second pass writes particles and
// property records into them. The box, disc and pipe fills hand their points to a shared sink,
// which numbers them and tracks the largest smoothing length in both passes. The driver then
// numbers the particles, applies initial velocity and damage, sets up contact, stores the solver
// parameters and creates the solver from them.
int32_t command_integer(int32_t keyword_id, int64_t k);
double command_real(int32_t keyword_id, int64_t k);

namespace sph {

namespace {

constexpr int kRowCount = 180;
constexpr int kRequestedDevice = 38;
constexpr int kDeviceOrder = 39;
constexpr int64_t kMatParmWords = 200;
constexpr int64_t kEosParmWords = 50;
constexpr int32_t kSolverFormulation = 1000;
constexpr int32_t kHistory2d = 4;

// Single-precision constants used in double-precision arithmetic.
const double kCountAllowance = static_cast<double>(0.01f);
const double kSmoothingFactor = static_cast<double>(1.6f);

int32_t sph_int(int64_t k) {
  return command_integer(kKeywordSph, k);
}
double sph_real(int64_t k) {
  return command_real(kKeywordSph, k);
}

int64_t trunc_count(double v) {
  // NaN, infinite and huge values give 0, since casting them to an integer would be undefined.
  // Callers treat 0 as no cell or raise it to 1.
  if (!(std::abs(v) < 9.0e18)) return 0;
  return static_cast<int64_t>(v);
}

float smoothing_length(double a, double b) {
  return static_cast<float>(kSmoothingFactor * std::max(a, b));
}

float cell_mass(float rho0, double a, double b) {
  // The third dimension is left out, so the mass is per unit thickness: density 1000 with a 0.1 by
  // 0.1 cell gives 10. The product is formed in double and rounded once.
  return static_cast<float>(static_cast<double>(rho0) * a * b);
}

// Material values of a fill row (the previous row's stay for a row of an
// unsupported material type).
struct Material2d {
  int32_t type = 0;
  double rho0 = 0.0, bulk = 0.0, viscosity = 0.0, cutoff = -1e15, field5 = 0.0;
  double e = 0.0, nu = 0.0, g = 0.0;
  bool elastic = false;  // fields 32-34 and 51
  // Fields 35-50 of the record.
  std::array<double, 16> extra{};
  bool has_extra = false;
  int32_t damage_type = 0;
};

enum class Dispatch { kTaken, kUnsupported };

// Material types 8 (FLUID), 1 (ELASTIC), 2 (JC), 20 (JH_CERAMIC), in that order.
Dispatch dispatch(int32_t type, std::span<const double> p, int32_t eos_code,
                  std::span<const double> e, Material2d& m) {
  // Material values are addressed from 1, so P(1) is the first entry of the span.
  auto P = [p](int i) { return p[static_cast<size_t>(i - 1)]; };
  // The values are collected in a local record and copied to m only on success, which is what
  // leaves the previous row's values in place for an unsupported type.
  Material2d r;
  r.type = type;
  if (type == 8) {
    r.rho0 = P(1), r.bulk = P(2), r.viscosity = P(3);
    // A cutoff entered as 0 means no limit in practice, so a very large negative pressure stands
    // in for it.
    r.cutoff = P(4) == 0.0 ? -1e15 : P(4);
    r.field5 = P(5);
  } else if (type == 1 || type == 2 || type == 20) {
    r.rho0 = P(1), r.e = P(2), r.nu = P(3);
    // Bulk and shear modulus follow from E and nu: E = 210 and nu = 0.3 give 210 / 1.2 = 175 and
    // 210 / 2.6 = 80.8. Type 20 brings its own bulk modulus as value 20.
    r.bulk = type == 20 ? P(20) : r.e / (3.0 * (1.0 - 2.0 * r.nu));
    r.g = r.e / (2.0 * (1.0 + r.nu));
    r.elastic = true;
    if (type == 2) {
      r.cutoff = eos_code == 1 && !e.empty() ? e[3] : -1e15;
      r.damage_type = static_cast<int32_t>(P(80));
      if (r.damage_type < 0 || r.damage_type > 2) {
        list_write(kUnitScreen, "damage type not supported by SPH");
        sph_stop_line_("Only JC and CL supported", kMsgInvalidValue);
      }
      // Values 7 to 16 land in extra[0] to extra[9], so the two defaults below for values 14 and
      // 16 replace extra[7] and extra[9].
      for (int i = 0; i < 10; ++i) r.extra[static_cast<size_t>(i)] = P(7 + i);
      if (P(14) == 0.0) r.extra[7] = 1.0;
      if (P(16) == 0.0) r.extra[9] = 0.9;
      if (r.damage_type != 0)
        for (int i = 0; i < 5; ++i) r.extra[static_cast<size_t>(10 + i)] = P(82 + i);
      // The last entry becomes record field 50 and tells which damage model applies. With type 0,
      // extra[10] to extra[14] stay 0.
      r.extra[15] = r.damage_type;
      r.has_extra = true;
    } else if (type == 20) {
      for (int i = 0; i < 10; ++i) r.extra[static_cast<size_t>(i)] = P(7 + i);
      for (int i = 0; i < 5; ++i) r.extra[static_cast<size_t>(10 + i)] = P(17 + i);
      r.extra[15] = P(22);
      r.has_extra = true;
    }
  } else {
    return Dispatch::kUnsupported;
  }
  m = r;
  return Dispatch::kTaken;
}

// The detonation fields of a JWL row from the single coordinate command.
void detonation_fields(float* rec) {
  const int32_t count = keyword_command_count(kKeywordDetonationPoint);
  if (count > 1)
    sph_stop_line_("Error: multiple detonation point not currently allowed for SPH",
                   kMsgInvalidValue);
  if (count == 0) return;
  if (command_integer(kKeywordDetonationPoint, 1) == 1)
    sph_stop_line_("*DETONATION_POINT_NODE not allowed for SPH", kMsgInvalidValue);
  // rec counts from 0, so these are record fields 17, 18, 22 and 23. They lie beyond fields 11 to
  // 16, which hold the copied equation-of-state values.
  rec[16] = static_cast<float>(command_real(kKeywordDetonationPoint, 5));
  rec[17] = static_cast<float>(command_real(kKeywordDetonationPoint, 4));
  rec[21] = static_cast<float>(command_real(kKeywordDetonationPoint, 1));
  rec[22] = static_cast<float>(command_real(kKeywordDetonationPoint, 2));
}

// The record of a row but field 8 (rec: its 52 values, zero on entry).
void write_record(float* rec, const Material2d& m, int32_t eos_code, std::span<const double> e,
                  double alpha, double beta, double shift, float field9) {
  // Field numbers count from 1, as in the comments on the record, and each value is narrowed to
  // single precision here.
  auto put = [rec](int f, double v) { rec[f - 1] = static_cast<float>(v); };
  put(1, m.rho0), put(2, m.bulk), put(3, m.viscosity), put(4, m.cutoff), put(5, m.field5);
  put(6, alpha), put(7, beta);
  rec[8] = field9;
  // The code can be non-zero without an equation of state, because a type 20 row is given 123. The
  // check that e is not empty is therefore needed before the copy.
  put(10, eos_code);
  // Without an equation of state there is nothing to copy (fields stay 0).
  if (eos_code != 0 && !e.empty())
    for (int i = 0; i < 6; ++i) put(11 + i, e[static_cast<size_t>(i)]);
  if (eos_code == 4) detonation_fields(rec);
  put(31, m.type);
  if (m.elastic) {
    put(32, m.e), put(33, m.nu), put(34, m.g);
    put(51, shift);
  }
  if (m.has_extra)
    for (int i = 0; i < 16; ++i) put(35 + i, m.extra[static_cast<size_t>(i)]);
  if (m.type == 2) {
    // The Johnson-Cook values as the solver will take them.
    list_write(kUnitScreen, m.rho0);
    list_write(kUnitScreen, m.e);
    list_write(kUnitScreen, m.nu);
    for (int i = 0; i < 16; ++i) list_write(kUnitScreen, m.extra[static_cast<size_t>(i)]);
  }
}

}  // namespace

void Sph2dSink::add(double x, double y, double z, float h, float mass, int64_t mirrors) {
  // Counting and hmax come before the write test so that the counting pass yields the same numbers
  // as the writing pass. The arrays must have room for that count.
  ++count;
  hmax = std::max(hmax, h);
  if (!write) return;
  const size_t i = static_cast<size_t>(count - 1);
  coord[4 * i] = static_cast<float>(x);
  coord[4 * i + 1] = static_cast<float>(y);
  coord[4 * i + 2] = static_cast<float>(z);
  // coord and velo hold four values per particle, with the smoothing length and the mass in the
  // fourth place. The velocity components are not touched here.
  coord[4 * i + 3] = h;
  velo[4 * i + 3] = mass;
  density[i] = rho0;
  // mirrors is the number, from 1, of the real particle that a ghost copies, and 0 marks a real
  // particle. Only real particles get their pressure zeroed.
  if (mirrors == 0) pres[i] = 0.0f;
  ghost[i] = static_cast<int32_t>(mirrors);
  part[i] = part_index;
  geo[i] = row;
}

Sph2dRowFill sph_2d_box_(const GeoRecord& shape, double dx, double dy, Sph2dSink& sink) {
  Sph2dRowFill f;
  const double lx = shape[3] - shape[0], ly = shape[4] - shape[1];
  // The small allowance saves a cell lost to rounding: 0.3 / 0.1 comes out just below 3 and would
  // truncate to 2. A side shorter than its spacing still gets one cell.
  const int64_t nx = std::max<int64_t>(1, trunc_count(lx / dx + kCountAllowance));
  const int64_t ny = std::max<int64_t>(1, trunc_count(ly / dy + kCountAllowance));
  // The spacing is stretched to fill the side exactly: length 1 with dx = 0.3 gives 3 cells of
  // 0.333. Mass and smoothing length use this adjusted spacing.
  const double ax = lx / static_cast<double>(nx), ay = ly / static_cast<double>(ny);
  const double x0 = shape[0] + ax / 2, y0 = shape[1] + ay / 2;
  f.h = smoothing_length(ax, ay);
  // Only the plane y = 0 is mirrored.
  if (sink.symmetry[0] == 1 || (sink.symmetry[1] != 1 && sink.symmetry[2] == 1))
    sph_stop_line_("Error only Y symmetry axis to be defined", kMsgInvalidValue);
  // Symmetry in x, or in z without y, has already stopped the run. Symmetry in z together with y
  // gets through and is handled as y alone.
  const bool mirror = sink.symmetry[1] == 1;
  // Particles within four smoothing lengths of the plane get a ghost, which is twice the support
  // of 2h handed to the solver.
  const double reach = static_cast<double>(4.0f * f.h);
  const float mass = cell_mass(sink.rho0, ax, ay);
  const int64_t before = sink.count;
  for (int64_t i = 0; i < nx; ++i) {
    const double x = x0 + static_cast<double>(i) * ax;
    for (int64_t j = 0; j < ny; ++j) {
      const double y = y0 + static_cast<double>(j) * ay;
      sink.add(x, y, 0.0, f.h, mass, 0);
      // sink.count is read before add raises it, so it is the number of the real particle just
      // added. The ghost must therefore follow its particle directly.
      if (mirror && reach > std::abs(y)) sink.add(x, -y, 0.0, f.h, mass, sink.count);
    }
  }
  // The number created includes the ghosts.
  f.created = sink.count - before;
  return f;
}

Sph2dRowFill sph_2d_disc_(const GeoRecord& shape, double dx, double dy, Sph2dSink& sink) {
  Sph2dRowFill f;
  const double xc = shape[0], yc = shape[1], r1 = shape[3], r2 = shape[4];
  // std::max returns its first argument when that is NaN, so a NaN r1 is replaced by r2
  // explicitly.
  const double rm = std::isnan(r1) ? r2 : std::max(r1, r2);
  const double d = 2.0 * rm;
  const int64_t nx = trunc_count(d / dx + kCountAllowance);
  const int64_t ny = trunc_count(d / dy + kCountAllowance);
  // A disc narrower than two spacings has no lattice of its own.
  if (nx < 2 || ny < 2) {
    f.spacing_too_large = true;
    return f;
  }
  const double ax = d / static_cast<double>(nx), ay = d / static_cast<double>(ny);
  f.h = smoothing_length(ax, ay);
  const float mass = cell_mass(sink.rho0, ax, ay);
  // The tiny relative margins keep points that rounding puts just across a rim. With r2 = 0 the
  // inner test passes everywhere and the disc is solid.
  const double outer = 1.000001 * r1, inner = 0.999999 * r2;
  const int64_t before = sink.count;
  // Cell centres, as in the box: the disc is filled evenly about its centre.
  for (int64_t i = 0; i < nx; ++i) {
    const double x = xc - rm + (static_cast<double>(i) + 0.5) * ax;
    for (int64_t j = 0; j < ny; ++j) {
      const double y = yc - rm + (static_cast<double>(j) + 0.5) * ay;
      const double r = std::hypot(x - xc, y - yc);
      if (r < outer && r >= inner) sink.add(x, y, 0.0, f.h, mass, 0);
    }
  }
  f.created = sink.count - before;
  return f;
}

Sph2dRowFill sph_2d_pipe_(const GeoRecord& shape, double dx, double dy, Sph2dSink& sink) {
  Sph2dRowFill f;
  const double p1[3] = {shape[0], shape[1], shape[2]};
  const double a[3] = {shape[3] - p1[0], shape[4] - p1[1], shape[5] - p1[2]};
  const double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  // A plane model holds a single layer, so the axis must be at least dx and shorter than 2 dx:
  // length 0.15 with dx = 0.1 passes. This also rules out a zero length before the divisions
  // below.
  if (trunc_count(length / dx) != 1) sph_stop_line_("erreur dx1 maillage sph", kMsgInvalidValue);
  const double ro1 = shape[6], ri1 = shape[7];
  // A second-end radius of 0 repeats the first end, giving a straight pipe. Other values make it
  // conical.
  const double ro2 = shape[8] == 0.0 ? ro1 : shape[8], ri2 = shape[9] == 0.0 ? ri1 : shape[9];
  const double rm = std::max(ro1, ro2);
  const double zm = (shape[2] + shape[5]) / 2;
  // Unlike the box and the disc, this count has no rounding allowance. The square lattice takes
  // its spacing from dy alone and covers the larger of the two outer radii.
  const int64_t n = trunc_count(2.0 * rm / dy);
  if (n < 1) return f;
  const double s = 2.0 * rm / static_cast<double>(n);
  f.h = static_cast<float>(kSmoothingFactor * s);
  const float mass = cell_mass(sink.rho0, s, s);
  const double tol = 1e-5 * length;
  const int64_t before = sink.count;
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      const double q[3] = {p1[0] - rm + static_cast<double>(i) * s - p1[0],
                           p1[1] - rm + static_cast<double>(j) * s - p1[1], zm - p1[2]};
      // t is the position along the axis and rho the distance from it. Rounding can make the
      // difference of squares slightly negative, so it is held at 0 before the root.
      const double t = (q[0] * a[0] + q[1] * a[1] + q[2] * a[2]) / length;
      const double rho = std::sqrt(std::max(0.0, q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - t * t));
      // The condition is written in negated form so that a NaN position is skipped as well.
      if (!(t >= -tol && t < length + tol)) continue;
      const double u = t / length;
      // Radii vary linearly along the axis: outer radii 1 and 2 give 1.5 at the middle. Both
      // margins scale with ro, so the inner one still has a width when ri is 0.
      const double ro = (1.0 - u) * ro1 + u * ro2, ri = (1.0 - u) * ri1 + u * ri2;
      if (rho >= ri - 1e-5 * ro && rho <= ro + 1e-5 * ro)
        sink.add(p1[0] + q[0], p1[1] + q[1], zm, f.h, mass, 0);
    }
  }
  f.created = sink.count - before;
  return f;
}

Sph2dPass init_sph_2d_1_(int32_t pass) {
  Sph2dPass r;
  // The counters restart at 0 in each pass, since the second pass repeats the whole fill rather
  // than continuing it.
  ig(kRowCount) = 0;
  ig(kSphPresent) = 0;
  const double card2 = sph_real(2);
  // A value below 1e-10, zero, negative or NaN is replaced by 1e15 in field 9.
  const float field9 =
      static_cast<float>(card2 >= static_cast<double>(1e-10f) ? card2 : 1e15);
  Sph2dSink sink;
  for (int c = 0; c < 3; ++c) sink.symmetry[static_cast<size_t>(c)] = ig(kSymmetryPlaneFirst + c);
  // The array views are taken in the second pass only, because the arrays are created between the
  // passes.
  if (pass == 2) {
    sink.write = true;
    sink.coord = db_view(slot::ip_sph_coord).span();
    sink.velo = db_view(slot::ip_sph_velo).span();
    sink.density = db_view(slot::ip_sph_density).span();
    sink.pres = db_view(slot::ip_sph_pres).span();
    sink.ghost = db_view(slot::ip_sph_ghost).span();
    sink.part = db_view(slot::ip_sph_part).span();
    sink.geo = db_view(slot::ip_sph_geo).span();
  }
  // This lives outside the loop so that a row with an unsupported material can keep the values of
  // the row before it.
  Material2d material;
  const int32_t rows = sph_fill_row_count_();
  for (int32_t k = 1; k <= rows; ++k) {
    ig(kRowCount) = k;
    const int32_t part_id = sph_int(2 * k + 2);
    int32_t geometry = sph_int(2 * k + 3);
    const double dx = sph_real(6 * k - 1);
    // Row k has dx at real value 6k - 1 and dy at 6k, so row 1 reads 5 and 6 and row 2 reads 11
    // and 12. A dy that is not positive falls back to dx.
    const double dy = sph_real(6 * k) > 0.0 ? sph_real(6 * k) : dx;
    // dy = -1 and -2 select the 3-D body-of-revolution fills, which a plane
    // model has not: refused rather than filled with dy = dx.
    if (sph_real(6 * k) == -1.0 || sph_real(6 * k) == -2.0)
      error1_(kKeywordSph, 1, k + 1, 4, kMsgInvalidValue, 0,
              static_cast<int32_t>(sph_real(6 * k)), 0, 0);
    const double alpha = sph_real(6 * k + 2), beta = sph_real(6 * k + 3);
    const double shift = sph_real(6 * k + 4);
    // The negated test also catches a NaN spacing. The row goes on through the material checks, so
    // further errors are reported too, but its fill is skipped.
    const bool bad_spacing = !(dx > 0.0);
    if (bad_spacing) error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidNodeSpacing, 0, geometry, 0, 0);
    int32_t type = 0;
    GeoRecord shape{};
    const int32_t geometry_id = geometry;
    get_geo_data_(geometry, type, shape, kKeywordSph);
    const int32_t part = part_u2i_(part_id, kKeywordSph);
    const int32_t mat = db_at(slot::ip_part_matid, part);
    const int32_t mtype = db_at(slot::ip_mat_type, mat);
    // Each material owns a block of 200 values counted from 1, so material 3 starts at 401.
    // Equation-of-state blocks work the same way with 50 values.
    const std::span<const double> p(&db_at(slot::ip_mat_parm, kMatParmWords * (mat - 1) + 1),
                                    kMatParmWords);
    const int32_t eos = db_at(slot::ip_part_eosid, part);
    std::span<const double> e;
    if (eos > 0)
      e = std::span<const double>(&db_at(slot::ip_eos_parm, kEosParmWords * (eos - 1) + 1),
                                  kEosParmWords);
    int32_t eos_code = eos > 0 ? db_at(slot::ip_eos_type, eos) : 0;
    if (mtype == 20) eos_code = 123;
    if (dispatch(mtype, p, eos_code, e, material) == Dispatch::kUnsupported)
      error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidMaterialType, 0, mtype, 0, 0);
    // There is no record to write in the counting pass, so rec stays null and the uses below are
    // guarded by it.
    float* rec = pass == 2 ? &db_at(slot::ip_sph_prop, int64_t{kSph2dPropPerRow} * (k - 1) + 1)
                           : nullptr;
    if (rec != nullptr) write_record(rec, material, eos_code, e, alpha, beta, shift, field9);
    sink.row = k;
    sink.part_index = part;
    sink.rho0 = static_cast<float>(material.rho0);
    Sph2dRowFill fill;
    if (!bad_spacing) {
      // A geometry type outside these three leaves fill as constructed, and the row then adds no
      // particles.
      if (type == kGeoBox) fill = sph_2d_box_(shape, dx, dy, sink);
      if (type == kGeoSphere) fill = sph_2d_disc_(shape, dx, dy, sink);
      if (type == kGeoPipe) fill = sph_2d_pipe_(shape, dx, dy, sink);
    }
    if (fill.spacing_too_large)
      error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidNodeSpacing, 0, geometry_id, 0, 0);
    // The running total is stored after each row, so after the loop it is the count from which the
    // driver sizes the arrays.
    ig(kSphPresent) = static_cast<int32_t>(sink.count);
    // A row without particles has no smoothing length: no candidate, field 8 = 0.
    if (fill.created == 0) continue;
    // The limit is shared by all rows and keeps the smallest step. A NaN limit is replaced, as no
    // comparison with it would succeed.
    const double step = sph_row_critical_step_(fill.h, alpha, material.bulk, material.rho0);
    if (std::isnan(rg(kSphTimeStepLimit)) || step < rg(kSphTimeStepLimit))
      rg(kSphTimeStepLimit) = step;
    if (rec != nullptr) rec[7] = fill.h;
  }
  r.hmax = sink.hmax;
  if (pass == 2) sph_write_summary_(r.hmax);
  return r;
}

void sph_2d_create_solver_(int32_t restart) {
  std::string prefix = output_folder_prefix();
  prefix.push_back('\0');
  auto sf = [](slot::S s) { return db_view(s).data(); };
  auto si = [](slot::I s) { return db_view(s).data(); };
  int32_t* idata = si(slot::ip_sph_idata);
  // The support is twice the largest smoothing length, which the driver must have stored in the
  // first real value beforehand. The cells, dimension, formulation and symmetry entries likewise
  // have to be set before this call.
  float support = 2.0f * db_view(slot::ip_sph_rdata).data()[0];
  int32_t rows = ig(kRowCount), restart_flag = restart, cells = idata[4], n = ig(kSphPresent);
  int32_t dimension = idata[5], formulation = idata[6], symmetry = idata[7];
  int32_t requested = ig(kRequestedDevice), order = ig(kDeviceOrder);
  gpu_sph_2d_create_(prefix.c_str(), sf(slot::ip_sph_coord), sf(slot::ip_sph_velo),
                     sf(slot::ip_sph_density), sf(slot::ip_sph_pres), sf(slot::ip_sph_prop),
                     si(slot::ip_sph_ghost), si(slot::ip_sph_fail), si(slot::ip_sph_geo),
                     sf(slot::ip_sph_eint), sf(slot::ip_sph_history), &rows, &restart_flag,
                     &cells, &n, &support, &dimension, &formulation, &symmetry, &requested,
                     &order);
}

void process_input_data_sph_2d_(int32_t work_size) {
  // The limit starts very high so that the first computed step replaces it. It is not reset
  // between the passes, which compute the same steps.
  rg(kSphTimeStepLimit) = 1e20;
  // These sizes are set before the first pass, and the array creation below is given matching
  // values.
  sph_ig(kSphPropValues) = kSph2dPropPerRow;
  sph_ig(kSphHistoryCount) = kHistory2d;
  init_sph_2d_1_(1);
  const int64_t n1 = ig(kSphPresent);
  // Without rows or particles the model cannot run; rows already refused by an
  // input error end the run through that error instead.
  if (n1 == 0 && ig(kInputErrorFlag) == 0)
    sph_stop_line_("SPH module, no particle can be created, aborting", kMsgInvalidNumberParticles);
  // The particle numbers too: the contact and the result database read them.
  sph_create_arrays_(n1, ig(kRowCount), work_size, kSph2dPropPerRow, kHistory2d * n1);
  const Sph2dPass r = init_sph_2d_1_(2);
  sph_ig(kSphDimension) = r.dimension;
  const int64_t n = ig(kSphPresent);
  auto ids = db_view(slot::ip_sph_id).span();
  // Particle numbers start at 1, ghosts included, matching the numbers stored in the ghost array.
  for (int64_t i = 0; i < n; ++i) ids[static_cast<size_t>(i)] = static_cast<int32_t>(i + 1);
  auto part = db_view(slot::ip_sph_part).span().first(static_cast<size_t>(n));
  auto marks = db_view(slot::ip_scratch_1).span();
  if (keyword_command_count(kKeywordInitialVelocity) > 0)
    init_velocity_sph_2d_(db_view(slot::ip_sph_coord).span(), db_view(slot::ip_sph_velo).span(),
                          part, marks, keyword_command_count(kKeywordInitialVelocity));
  if (keyword_command_count(kKeywordInitialDamageRandom) > 0)
    init_damage_sph_2d_(db_view(slot::ip_sph_velo).span(), db_view(slot::ip_sph_density).span(),
                        db_view(slot::ip_sph_history).span(), part, marks,
                        keyword_command_count(kKeywordInitialDamageRandom));
  // The box starts inside out, with lower bounds at 1e15 and upper bounds at -1e15, the usual
  // empty start for bounds that are to be widened.
  std::array<double, 6> domain{1e15, 1e15, 1e15, -1e15, -1e15, -1e15};
  sph_contact::sph_contact_setup_(n, domain);
  // A run with input errors can get here without particles. Contact has been set up by then, but
  // no solver is created.
  if (n == 0) return;
  const int32_t* sw = &ig(kSymmetryPlaneFirst);
  // The solver gets 2 for symmetry about y = 0 and 0 for none.
  const int32_t symmetry = sw[1] == 1 ? 2 : 0;
  if ((sw[0] == 1) + (sw[1] == 1) + (sw[2] == 1) >= 2)
    error0_(kKeywordSph, 1, 0, 0, kMsgMultipleSymmetryPlaneCommands, 0);
  // The value -1 stays when the command names no domain geometry.
  int32_t cells = -1;
  int32_t g = static_cast<int32_t>(sph_real(3));
  if (g != 0) {
    int32_t type = 0;
    GeoRecord record{};
    get_geo_data_(g, type, record, kKeywordSph);
    // Cells are one support wide, 2 hmax, and the total is the count along x times the count along
    // y.
    const double edge = static_cast<double>(2.0f * r.hmax);
    cells = sph_cells_along_(record[0], record[3], edge, true) *
            sph_cells_along_(record[1], record[4], edge, true);
  }
  // These entries are read back by sph_2d_create_solver_, so they have to be complete before the
  // call below.
  int32_t* idata = db_view(slot::ip_sph_idata).data();
  db_view(slot::ip_sph_rdata).data()[0] = r.hmax;
  idata[4] = cells;
  idata[5] = r.dimension;
  idata[6] = kSolverFormulation;
  idata[7] = symmetry;
  sph_2d_create_solver_(0);
}

}  // namespace sph
