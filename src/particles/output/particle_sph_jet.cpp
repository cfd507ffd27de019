// PARTICLE_SPH_JET: an SPH sub-domain of the particle domain tracked as an
// axial jet from x_1 towards x_2. Every cycle the jet is cut into stations
// along the axis; at output cycles its fragments and tip are found; the
// surface radius, mean velocity, centre offset and strain rates per station
// steer a radial correction of the surface particles towards the local mean
// radius. History rows go to "particle_sph_jet.out", an axial profile per
// result frame to "particle_sph_jet_<frame>.out". Also the per-cycle
// dispatch of both jet kinds.
#include "particles/output/particle_sph_jet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ascii_headers.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "numerics.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_setup.h"
#include "particles/sph/particle_sph.h"
#include "particles_entry.h"
#include "units.h"
#include "units_system.h"

namespace pdomain {

// Tracks an SPH jet along its axis and writes its history rows and profiles. Each cycle the
// surface data are refreshed, the jet is divided into stations, and particle_sph_jet_track_ fills
// one JetStations record through a fixed sequence: statistics, surface radius, means, surface
// radius again, then the velocity correction. Later steps read what earlier ones left in that
// record, so the order matters. The ijet and rjet arrays hold the settings and the results that
// last between cycles, such as the summed impulse and the reference tip. Set-up fills them from
// the command, and an extra pass at the end of the run supplies the last profile.
JetStations::JetStations() {
  const size_t n = jet::kMaxStations + 1;
  for (std::vector<double>* v :
       {&count, &mass, &smaxb, &vmaxb, &occupied, &fmass, &rmin, &sr, &sw, &radius, &weight, &va,
        &vy,    &vz,   &pa,    &py,    &pz,       &erad,  &eax,  &m,  &pm, &en,     &fy,     &fz})
    v->assign(n, 0.0);
  fragment.assign(n, 0);
  valid.assign(n, 0);
}

// Must run before the station sums of a cycle, since they only add. Dividing the jet into n
// intervals gives n + 1 stations, so n + 1 entries are reset and anything beyond them stays stale.
// The minimum radius starts at 1e20 so that any real radius replaces it, and every station starts
// as valid.
void JetStations::clear(int32_t stations) {
  n = stations;
  const auto end = static_cast<ptrdiff_t>(stations + 1);
  for (std::vector<double>* v :
       {&count, &mass, &smaxb, &vmaxb, &occupied, &fmass, &sr, &sw, &radius, &weight, &va, &vy,
        &vz,    &pa,   &py,    &pz,    &erad,     &eax,   &m,  &pm, &en,     &fy,     &fz})
    std::fill(v->begin(), v->begin() + end, 0.0);
  std::fill(rmin.begin(), rmin.begin() + end, 1e20);
  std::fill(fragment.begin(), fragment.begin() + end, 0);
  std::fill(valid.begin(), valid.begin() + end, 1);
}

namespace {

constexpr int kUnitJet = 150, kUnitProfile = 151;
constexpr int32_t kCommandTitleChars = 80;

// The jet frame: e1 along the axis, e2 and e3 across it.
struct Frame {
  // The three unit vectors are perpendicular to each other; length is the distance from x_1 to x_2
  // and later caps the jet extent.
  double x1[3], e1[3], e2[3], e3[3], length;
};

Frame jet_frame(const float* rjet) {
  Frame f{};
  double d[3];
  for (int c = 0; c < 3; ++c) {
    f.x1[c] = rjet[jet::kX1 - 1 + c];
    d[c] = double{rjet[jet::kX2 - 1 + c]} - f.x1[c];
  }
  normalize_(d, f.length);
  for (int c = 0; c < 3; ++c) f.e1[c] = d[c];
  const double* e = f.e1;
  double u[3];
  const double ax = std::fabs(e[0]), ay = std::fabs(e[1]), az = std::fabs(e[2]);
  // Swapping two components and negating one gives a vector perpendicular to e1. Including the
  // largest component keeps it from having near-zero length. For an axis (1, 0, 0) this gives e2 =
  // (0, 1, 0) and e3 = (0, 0, 1).
  if (ax >= ay && ax >= az) {
    u[0] = -e[1], u[1] = e[0], u[2] = 0.0;
  } else if (ay >= az) {
    u[0] = 0.0, u[1] = -e[2], u[2] = e[1];
  } else {
    u[0] = e[2], u[1] = 0.0, u[2] = -e[0];
  }
  double lu = 0.0;
  normalize_(u, lu);
  for (int c = 0; c < 3; ++c) f.e2[c] = u[c];
  // The cross product e1 x e2 completes a right-handed frame.
  f.e3[0] = e[1] * u[2] - e[2] * u[1];
  f.e3[1] = e[2] * u[0] - e[0] * u[2];
  f.e3[2] = e[0] * u[1] - e[1] * u[0];
  return f;
}

// One particle in the jet frame with its station coordinates.
struct Local {
  // Here s is the distance along the axis from x_1, y and z are the offsets across it, m is the
  // mass, rp the particle radius, and f the share that belongs to the upper station.
  double s, y, z, r, va, vy, vz, m, rp, f;
  double w, ny, nz;  // surface weight and normal across the axis
  int32_t k, k2;     // lower and upper station (1-based)
  bool in;           // u in [0, 1]
};

struct Axis {
  Frame fr;
  double s0, lj;
  int32_t n;
};

// Builds the whole record from the particle arrays on each call, so a later pass sees velocities
// changed by an earlier one. If the particle lies outside the stations, k and k2 stay 0 and in
// stays false; callers must test in before they use k - 1 as an index.
Local local(const Axis& a, const JetParticles& p, int32_t i) {
  const float* x = p.coord + 4 * int64_t{i - 1};
  const float* v = p.velo + 4 * int64_t{i - 1};
  Local l{};
  double d[3];
  for (int c = 0; c < 3; ++c) d[c] = double{x[c]} - a.fr.x1[c];
  auto dot = [](const double* u, const double* w) {
    return u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
  };
  const double vel[3] = {v[0], v[1], v[2]};
  l.s = dot(d, a.fr.e1);
  l.y = dot(d, a.fr.e2);
  l.z = dot(d, a.fr.e3);
  l.r = std::sqrt(l.y * l.y + l.z * l.z);
  l.va = dot(vel, a.fr.e1);
  l.vy = dot(vel, a.fr.e2);
  l.vz = dot(vel, a.fr.e3);
  l.m = v[3];
  l.rp = x[3];
  // Without surface data the weight stays 0, which makes the surface passes and the correction
  // skip the particle.
  if (p.surface != nullptr) {
    const float* sf = p.surface + 4 * int64_t{i - 1};
    const double nv[3] = {sf[0], sf[1], sf[2]};
    l.w = sf[3];
    l.ny = dot(nv, a.fr.e2);
    l.nz = dot(nv, a.fr.e3);
  }
  const double u = (l.s - a.s0) / a.lj;
  l.in = u >= 0.0 && u <= 1.0;
  if (l.in) {
    // With n = 20 and u = 0.37, t is 7.4: the particle lies between stations 8 and 9 with f = 0.4,
    // so it gives 0.6 to station 8 and 0.4 to station 9. At u = 1 both stations are 21 and f is 0,
    // so nothing falls past the last entry.
    const double t = a.n * u;
    l.k = static_cast<int32_t>(std::floor(t)) + 1;
    if (l.k > a.n + 1) l.k = a.n + 1;
    l.k2 = std::min(l.k + 1, a.n + 1);
    l.f = t + 1.0 - l.k;
  }
  return l;
}

// True if the surface normal points away from the given offset. A particle exactly on the centre
// line gives 0 and is not outward, so callers that require this test never divide by a zero
// radius.
bool outward(const Local& l, double y, double z) {
  return l.ny * y + l.nz * z > 0.0;
}

// Steps 4: the axial extent and the station count.
Axis axis_of(const int32_t* ijet, const float* rjet, const JetParticles& p) {
  Axis a{jet_frame(rjet), 0.0, 1.0, jet::kMinStations};
  // The edge length of a cube with one particle's volume serves as the station spacing.
  const double h = std::cbrt(double{rjet[jet::kVolume - 1]});
  double smin = 1e20, smax = -1e20;
  for (int32_t i = ijet[jet::kFirst - 1]; i <= ijet[jet::kLast - 1]; ++i) {
    if (p.leak[i - 1] == 1) continue;
    const float* x = p.coord + 4 * int64_t{i - 1};
    double s = 0.0;
    for (int c = 0; c < 3; ++c) s += (double{x[c]} - a.fr.x1[c]) * a.fr.e1[c];
    smin = std::min(smin, s);
    smax = std::max(smax, s);
  }
  // The stations begin at x_1 at the earliest and end at x_2 at the latest, so material outside
  // that span belongs to none.
  a.s0 = smin > 0.0 ? smin : 0.0;
  const double s_end = std::min(smax, a.fr.length);
  // The small floor keeps later divisions by the jet length finite when all particles share one
  // axial position.
  a.lj = std::max(s_end - a.s0, 1e-10);
  const double q = a.lj / h;
  // A volume of 0.125 gives h = 0.5, and a jet length of 10.3 gives 20.6, cut to 20 before the
  // limits apply. A volume of 0 makes the quotient infinite, and the minimum count set above
  // remains.
  if (std::isfinite(q))
    a.n = static_cast<int32_t>(
        std::clamp(std::trunc(q), double{jet::kMinStations}, double{jet::kMaxStations}));
  return a;
}

// Visits the particles of the sub-domain in ascending number, both ends included, and skips those
// whose leak flag is 1. The passes run serially, which lets their callbacks add to shared station
// sums.
template <class Fn>
void for_active(const int32_t* ijet, const JetParticles& p, Fn&& fn) {
  for (int32_t i = ijet[jet::kFirst - 1]; i <= ijet[jet::kLast - 1]; ++i)
    if (p.leak[i - 1] != 1) fn(i);
}

// Step 5: counts, occupied length, fragments, fragment masses and the tip.
void statistics(const int32_t* ijet, int32_t* fragments, const float* rjet, const Axis& a,
                const JetParticles& p, JetStations& st) {
  const double R = rjet[jet::kRadius - 1], mf_min = rjet[jet::kMfMin - 1];
  const int32_t n = a.n;
  for_active(ijet, p, [&](int32_t i) {
    const Local l = local(a, p, i);
    if (!(l.r < R) || !l.in) return;
    // Both neighbouring stations count the particle in full but take half its mass each. The
    // foremost position and highest axial speed come only from the inner half of the radius, which
    // keeps spray at the edge from setting the tip.
    for (int32_t k : {l.k, l.k2}) {
      st.count[k - 1] += 1.0;
      st.mass[k - 1] += 0.5 * l.m;
      if (l.r < 0.5 * R) {
        st.smaxb[k - 1] = std::max(st.smaxb[k - 1], l.s);
        st.vmaxb[k - 1] = std::max(st.vmaxb[k - 1], l.va);
      }
    }
  });
  auto occ = [&](int32_t k) { return st.count[k - 1] >= 1.0 ? 1.0 : 0.0; };
  st.occupied[n] = 0.0;
  // The occupied length accumulates from the front towards the tail, one interval per station that
  // holds a particle. The last interval averages its two end stations. With n = 20, a length of 10
  // and all stations filled, it gives 0.5 and the other 19 add 9.5, so station 1 holds the full
  // 10.
  st.occupied[n - 1] = (occ(n) + occ(n + 1)) * a.lj / (2.0 * n);
  for (int32_t k = n - 1; k >= 1; --k) st.occupied[k - 1] = occ(k) * a.lj / n + st.occupied[k];
  int32_t number = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const bool filled = st.count[k - 1] > 4.0;
    // A fragment begins where a station with more than four particles follows one without, or at
    // station 1. Counts 6, 7, 0, 8, 5 give numbers 1, 1, 0, 2, 2 and two fragments.
    if (filled && (k == 1 || !(st.count[k - 2] > 4.0))) ++number;
    st.fragment[k - 1] = filled ? number : 0;
  }
  *fragments = number;
  double S = st.mass[0];
  int32_t run = 1;
  for (int32_t k = 2; k <= n; ++k) {
    // Neighbouring stations with the same number form one run. Its mass is known only when the run
    // ends and is then written back to all its stations; the last run is closed after the loop.
    if (st.fragment[k - 1] == st.fragment[k - 2]) {
      S += st.mass[k - 1];
      continue;
    }
    for (int32_t j = run; j < k; ++j) st.fmass[j - 1] = S;
    S = st.count[k - 1] > 4.0 ? st.mass[k - 1] : 0.0;
    run = k;
  }
  for (int32_t j = run; j <= n; ++j) st.fmass[j - 1] = S;
  st.tip = 0.0;
  // Later stations overwrite earlier ones, so the tip comes from the foremost station whose
  // fragment is heavier than the limit.
  for (int32_t k = 1; k <= n; ++k)
    if (st.fmass[k - 1] > mf_min && st.vmaxb[k - 1] != 0.0) {
      st.tip = st.smaxb[k - 1];
      st.vtip = st.vmaxb[k - 1];
    }
}

// Steps 6 and 10: the surface radius per station from the surface particles
// that face away from the (offset) axis; flags when `flag`.
void surface_radius(const int32_t* ijet, const Axis& a, const JetParticles& p, JetStations& st,
                    bool second, bool eccentric) {
  const int32_t n = a.n;
  // Cleared here as well as in clear, because this function runs twice per cycle and the second
  // result must not contain the first.
  std::fill(st.rmin.begin(), st.rmin.begin() + n + 1, 1e20);
  std::fill(st.sr.begin(), st.sr.begin() + n + 1, 0.0);
  std::fill(st.sw.begin(), st.sw.begin() + n + 1, 0.0);
  auto across = [&](const Local& l, double& y, double& z) {
    y = l.y, z = l.z;
    // The centre offset is interpolated between the two stations. It comes from station_means, so
    // only the second call can use it.
    if (eccentric) {
      y -= (1.0 - l.f) * st.py[l.k - 1] + l.f * st.py[l.k2 - 1];
      z -= (1.0 - l.f) * st.pz[l.k - 1] + l.f * st.pz[l.k2 - 1];
    }
    return std::sqrt(y * y + z * z);
  };
  for_active(ijet, p, [&](int32_t i) {
    const Local l = local(a, p, i);
    // Taken before the range test, so the foremost particle counts even beyond the last station;
    // the first output reference may use it.
    if (!second) st.smax_all = std::max(st.smax_all, l.s);
    if (!l.in) return;
    double y, z;
    const double r = across(l, y, z);
    const bool weighted = second ? (l.w != 0.0 && l.w <= 2.0) : l.w > 0.0;
    // The first pass finds the smallest outward radius per station. It must finish before the
    // averaging pass, which uses twice that value as its limit.
    if (weighted && outward(l, y, z)) {
      st.rmin[l.k - 1] = std::min(st.rmin[l.k - 1], r);
      st.rmin[l.k2 - 1] = std::min(st.rmin[l.k2 - 1], r);
    }
  });
  for_active(ijet, p, [&](int32_t i) {
    const Local l = local(a, p, i);
    if (!l.in || l.w == 0.0 || l.w > 2.0) return;
    double y, z;
    const double r = across(l, y, z);
    if (!outward(l, y, z)) {
      // A surface particle facing inwards within twice the minimum radius suggests a hollow or
      // folded section, so the station is excluded from the correction. Where no outward particle
      // was found the minimum is still 1e20, so any such particle excludes the station.
      if (second)
        for (int32_t k : {l.k, l.k2})
          if (2.0 * st.rmin[k - 1] > r) st.valid[k - 1] = 0;
      return;
    }
    // Far surface particles are left out of the mean. With radii 2, 3 and 5 the limit is 4, so 5
    // is dropped and equal weights give 2.5.
    if (r < 2.0 * st.rmin[l.k - 1]) {
      st.sr[l.k - 1] += (1.0 - l.f) * l.w * r;
      st.sw[l.k - 1] += (1.0 - l.f) * l.w;
    }
    if (r < 2.0 * st.rmin[l.k2 - 1]) {
      st.sr[l.k2 - 1] += l.f * l.w * r;
      st.sw[l.k2 - 1] += l.f * l.w;
    }
  });
  for (int32_t k = 1; k <= n + 1; ++k) {
    // A station without samples gets radius 0, since the tiny divisor prevents 0 / 0.
    st.radius[k - 1] = st.sr[k - 1] / std::max(st.sw[k - 1], 1e-20);
    // A centre offset larger than the radius puts the axis outside the jet, so a correction about
    // it would have no meaning.
    if (second && st.radius[k - 1] < std::hypot(st.py[k - 1], st.pz[k - 1])) st.valid[k - 1] = 0;
  }
}

double rbar_of(const Local& l, const JetStations& st) {
  return (1.0 - l.f) * st.radius[l.k - 1] + l.f * st.radius[l.k2 - 1];
}

// Steps 7-9: station means, axial strain rate, mass, momentum and energy.
void station_means(const int32_t* ijet, double R, const Axis& a, const JetParticles& p,
                   JetStations& st) {
  const int32_t n = a.n;
  for_active(ijet, p, [&](int32_t i) {
    const Local l = local(a, p, i);
    // Needs the radii of the first surface pass. Twice the local radius keeps detached particles
    // out of the means.
    if (!l.in || !(l.r <= 2.0 * rbar_of(l, st))) return;
    // A particle on the axis of a jet of radius 0 adds no strain rate (not
    // 0 / 0).
    const double rr = std::max(l.r, 0.01 * R);
    // The rate is radial speed over radius with the sign turned, so a contracting jet gives a
    // positive value: y = 2 with vy = -4 gives 8 / 4 = 2. The floor of 1 % of R keeps particles
    // near the axis from dominating.
    const double e = rr > 0.0 ? -(l.vy * l.y + l.vz * l.z) / (rr * rr) : 0.0;
    for (auto [k, w] : {std::pair{l.k, 1.0 - l.f}, std::pair{l.k2, l.f}}) {
      st.weight[k - 1] += w;
      st.va[k - 1] += w * l.va;
      st.vy[k - 1] += w * l.vy;
      st.vz[k - 1] += w * l.vz;
      st.pa[k - 1] += w * (l.s - a.s0);
      st.py[k - 1] += w * l.y;
      st.pz[k - 1] += w * l.z;
      st.erad[k - 1] += w * e;
    }
  });
  for (int32_t k = 1; k <= n + 1; ++k) {
    // The weight is raised to at least 1. An empty station therefore gives 0, and one with a total
    // weight of 0.3 keeps its plain sum instead of a mean blown up by division.
    const double w = std::max(st.weight[k - 1], 1.0);
    st.weight[k - 1] = w;
    for (std::vector<double>* v : {&st.va, &st.vy, &st.vz, &st.pa, &st.py, &st.pz, &st.erad})
      (*v)[k - 1] /= w;
  }
  for (int32_t k = 1; k <= n + 1; ++k) {
    // The slope spans up to four stations either way, which smooths noise, and is one-sided at the
    // ends. With n = 20, a length of 10 and a speed difference of 40 over eight intervals it is 40
    // * 20 / (8 * 10) = 10.
    const int32_t j1 = std::max(1, k - 4), j2 = std::min(n + 1, k + 4);
    st.eax[k - 1] = (st.va[j2 - 1] - st.va[j1 - 1]) * n / ((j2 - j1) * a.lj);
  }
  for_active(ijet, p, [&](int32_t i) {
    const Local l = local(a, p, i);
    if (!l.in) return;
    for (auto [k, w] : {std::pair{l.k, 1.0 - l.f}, std::pair{l.k2, l.f}}) {
      // Each station applies its own limit of 1.4 radii, so a particle may count at one neighbour
      // and not at the other. The two weights add up to 1, so mass is not counted twice.
      if (!(l.r < 1.4 * st.radius[k - 1])) continue;
      st.m[k - 1] += w * l.m;
      st.pm[k - 1] += w * l.m * l.va;
      st.en[k - 1] += w * 0.5 * l.m * l.va * l.va;
    }
  });
}

// Step 11: surface particles nudged radially towards the mean radius.
double radial_correction(const int32_t* ijet, const float* rjet, const Axis& a,
                         const JetParticles& p, const JetClock& clock, JetStations& st,
                         bool eccentric) {
  const double R = rjet[jet::kRadius - 1], xi = rjet[jet::kGain - 1];
  const double p0 = rjet[jet::kPressure - 1], e0 = rjet[jet::kRate - 1];
  const double vslow = 0.001 * rjet[jet::kOneMetrePerMs - 1];
  const double dt = clock.dt;
  for_active(ijet, p, [&](int32_t i) {
    const Local l = local(a, p, i);
    if (!l.in || l.w == 0.0 || l.w > 2.0) return;
    // Both neighbours must be valid, because radius and strain rate are interpolated between them.
    if (st.valid[l.k - 1] != 1 || st.valid[l.k2 - 1] != 1) return;
    double y = l.y, z = l.z;
    if (eccentric) {
      y -= (1.0 - l.f) * st.py[l.k - 1] + l.f * st.py[l.k2 - 1];
      z -= (1.0 - l.f) * st.pz[l.k - 1] + l.f * st.pz[l.k2 - 1];
    }
    const double r = std::sqrt(y * y + z * z);
    const double rbar = rbar_of(l, st);
    // Written as negated comparisons so that NaN values fail too. The outward test rules out r = 0
    // and the mass test rules out m = 0, the two divisors below.
    if (!outward(l, y, z) || std::fabs(l.va) < vslow || !(r <= R) || !(r <= 2.0 * rbar) ||
        !(2.0 * l.rp <= r) || !(l.m > 0.0))
      return;
    // The relative distance from the mean radius, amplified and limited to one full p0 either way.
    // With xi = 0.1, a mean radius of 5 and r = 5.5 it is 1 * 0.5 / 5 = 0.1, an inward push of a
    // tenth of p0.
    const double c = std::clamp(xi * 10.0 * (r - rbar) / std::max(0.01 * R, rbar), -1.0, 1.0);
    const double cp = p0 * c;
    // Pressure on an area of rp squared over one time step, divided by the mass, gives the speed
    // change. A positive value points towards the centre.
    const double dv = cp * l.rp * l.rp * dt / l.m;
    const double vy = l.vy - (y / r) * dv, vz = l.vz - (z / r) * dv;
    const double q = -(vy * y + vz * z) / (r * r);
    const double ebin = (1.0 - l.f) * st.erad[l.k - 1] + l.f * st.erad[l.k2 - 1];
    // An inward push applies only while the contraction rate after it stays below the local mean
    // plus a margin, an outward push only while it stays above the mean minus one. This stops the
    // correction from driving particles far from the jet's own motion. At exactly the mean radius
    // cp is 0 and nothing happens.
    const bool apply = (cp > 0.0 && q < 1.2 * ebin + e0) || (cp < 0.0 && q > 0.8 * ebin - e0);
    if (!apply) return;
    float* v = p.velo + 4 * int64_t{i - 1};
    // The axial component goes back unchanged; only the motion across the axis is corrected.
    for (int c3 = 0; c3 < 3; ++c3)
      v[c3] = static_cast<float>(l.va * a.fr.e1[c3] + vy * a.fr.e2[c3] + vz * a.fr.e3[c3]);
    // The recorded impulse is a little larger than the one applied: 1 % of p0 is added in the
    // direction of the push.
    const double cpp = cp > 0.0 ? cp + 0.01 * p0 : cp - 0.01 * p0;
    const double g = cpp * l.rp * l.rp * dt / r;
    st.fy[l.k - 1] += (1.0 - l.f) * g * y;
    st.fz[l.k - 1] += (1.0 - l.f) * g * z;
    st.fy[l.k2 - 1] += l.f * g * y;
    st.fz[l.k2 - 1] += l.f * g * z;
  });
  double total = 0.0;
  // Pushes are added as vectors within a station before the size is taken, so opposite pushes on a
  // round section cancel and what remains measures the one-sided part.
  for (int32_t k = 1; k <= a.n + 1; ++k) total += std::hypot(st.fy[k - 1], st.fz[k - 1]);
  return total;
}

// Step 14: the effective jet length, the part of the occupied length ahead
// of the tail-most station above v_min.
double effective_length(const JetStations& st, double vmin) {
  double lv = 0.0;
  // Going from the front to the tail, each match overwrites the last one, so the tail-most counts.
  // Between a station below the limit and a faster one ahead the length is interpolated: speeds 1
  // and 3 with a limit of 1.5 give g = 0.25.
  for (int32_t k = st.n; k >= 1; --k) {
    const double vk = st.va[k - 1], vk1 = st.va[k];
    if (vk > vmin) {
      lv = st.occupied[k - 1];
    } else if (vk1 > vmin) {
      const double g = (vmin - vk) / (vk1 - vk);
      lv = (1.0 - g) * st.occupied[k - 1] + g * st.occupied[k];
    }
  }
  return lv;
}

}  // namespace

// Runs one cycle of tracking. It changes the velocities in p and results in ijet and rjet, so a
// caller that must keep its state passes copies. Without a sub-domain entry it returns and leaves
// st as it was.
void particle_sph_jet_track_(int32_t* ijet, float* rjet, const JetParticles& p,
                             const JetClock& clock, JetStations& st) {
  if (ijet[jet::kEntry - 1] == 0) return;
  const Axis a = axis_of(ijet, rjet, p);
  st.clear(a.n);
  st.s0 = a.s0;
  st.lj = a.lj;
  st.vtip = 0.0;
  st.tip = 0.0;
  st.smax_all = -1e20;
  const double R = rjet[jet::kRadius - 1], mf_min = rjet[jet::kMfMin - 1];
  const bool eccentric = std::lround(double{rjet[jet::kEccentricity - 1]}) == 1;
  // Station statistics are skipped in cycles without output, except with a fragment mass limit,
  // since the tip then depends on them every cycle. In skipped cycles the fragment count in ijet
  // keeps its last value.
  st.statistics = clock.frame_due || clock.ascii_due || clock.start || mf_min > 0.0;
  if (st.statistics) statistics(ijet, &ijet[jet::kFragments - 1], rjet, a, p, st);
  // Step 6a's tip rule without a fragment mass: the leading particle near
  // the axis.
  if (mf_min == 0.0)
    for_active(ijet, p, [&](int32_t i) {
      const Local l = local(a, p, i);
      if (l.r < 0.5 * R && l.s > st.tip) {
        st.tip = l.s;
        st.vtip = l.va;
      }
    });
  // The order is fixed: the first radius limits which particles enter the means, the means give
  // the centre offset, and the second radius is measured about that offset when the eccentricity
  // option is on.
  surface_radius(ijet, a, p, st, false, false);
  station_means(ijet, R, a, p, st);
  surface_radius(ijet, a, p, st, true, eccentric);
  const double impulse = radial_correction(ijet, rjet, a, p, clock, st, eccentric);
  // The impulse adds up over the whole run; the other results are replaced each cycle.
  rjet[jet::kImpulse - 1] = static_cast<float>(rjet[jet::kImpulse - 1] + impulse);
  // A reference of 0 means that none was given: the foremost particle at the start becomes the
  // origin for the jet length. A given value is kept.
  if (clock.start && rjet[jet::kTipRef - 1] == 0.0f)
    rjet[jet::kTipRef - 1] = static_cast<float>(st.smax_all);
  rjet[jet::kLength - 1] = static_cast<float>(st.tip - rjet[jet::kTipRef - 1]);
  rjet[jet::kTipVelocity - 1] = static_cast<float>(st.vtip);
  st.lv = clock.start || clock.ascii_due ? effective_length(st, rjet[jet::kVmin - 1]) : 0.0;
}

std::string jet_row_text(const int32_t* ijet, const float* rjet, double time, double lv) {
  return fortran_format("(5e13.3,i10)",
                        {time, double{rjet[jet::kImpulse - 1]}, double{rjet[jet::kLength - 1]},
                         double{rjet[jet::kTipVelocity - 1]}, lv, ijet[jet::kFragments - 1]});
}

std::string jet_profile_name(const std::string& prefix, int32_t frame) {
  return prefix + std::to_string(frame) + ".out";
}

// Mass, momentum and energy are summed from the front backwards on copies, so st stays as it is.
// Station masses 1, 2, 3 become 6, 5, 3, and the first row holds the total.
std::string jet_profile_text(const JetStations& st, double time, double s_ref) {
  const int32_t n = st.n;
  std::vector<double> cm(st.m.begin(), st.m.begin() + n + 1);
  std::vector<double> cpm(st.pm.begin(), st.pm.begin() + n + 1);
  std::vector<double> cen(st.en.begin(), st.en.begin() + n + 1);
  for (int32_t k = n; k >= 1; --k) {
    cm[k - 1] += cm[k];
    cpm[k - 1] += cpm[k];
    cen[k - 1] += cen[k];
  }
  std::string text = fortran_format("(a9,e13.3)", {"# time = ", time}) + "\n";
  for (const char* label :
       {"#.Axial position", "#!Velocity", "#!Radius", "#!Radial strain rate", "#!Axial strain rate",
        "#!Eccentricity", "#!Accumulated mass", "#!Accumulated momentum", "#!Accumulated energy",
        "#!Accumulated jet length"}) {
    text += label;
    text += '\n';
  }
  for (int32_t k = 1; k <= n + 1; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    // The position is measured from the reference tip: with n = 20, a length of 10, s0 = 2 and a
    // reference of 5, station 5 lies at 4 * 0.5 + 2 - 5 = -1.
    text +=
        fortran_format("(10e14.4)", {(k - 1) * st.lj / n + st.s0 - s_ref, st.va[i], st.radius[i],
                                     st.erad[i], st.eax[i], std::hypot(st.py[i], st.pz[i]), cm[i],
                                     cpm[i], cen[i], st.occupied[i]});
    text += '\n';
  }
  return text;
}

// The list stores slot counts, not first numbers, so the range comes from adding up the entries
// before it: after entries of 1000 and 500 slots, the third starts at 1501. Both the ID and an SPH
// kind code must match. If nothing does, the default record is returned, which set-up recognises
// by entry 0.
JetSubdomain jet_find_subdomain(const int32_t* ipart, int32_t entries, int32_t id) {
  JetSubdomain s;
  int32_t first = 1;
  for (int32_t e = 1; e <= entries; ++e) {
    const int32_t* w = ipart + int64_t{kListWords} * (e - 1);
    if (w[ipart::kId - 1] == id && w[ipart::kCode - 1] >= kKindCodeStep * kKindSph) {
      s.entry = e;
      s.first = first;
      s.last = first + w[ipart::kSlots - 1] - 1;
      return s;
    }
    first += w[ipart::kSlots - 1];
  }
  return s;
}

// Takes the first particle's mass over its material's density as the volume for the whole jet.
// Returns 0 without a matching sub-domain or a positive density, and axis_of then falls back to
// its minimum station count.
double jet_particle_volume(const int32_t* idata, const int32_t* isph, const float* velo,
                           const double* mat_parm, int32_t first) {
  if (first < 1 || isph == nullptr) return 0.0;
  const KindRanges k = kind_ranges(idata);
  // The SPH list numbers particles from the first SPH particle, so the domain-wide number is
  // shifted before comparing.
  const int32_t local_first = first - (k.first_sph() - 1);
  double volume = 0.0;
  for (int32_t r = 1; r <= idata[dint::kSphSubdomains - 1]; ++r) {
    const int32_t* w = isph + int64_t{kSubWords} * (r - 1);
    if (w[isph::kFirst - 1] != local_first) continue;
    const double density = mat_parm[200 * int64_t{w[isph::kMaterial - 1] - 1}];
    volume = density > 0.0 ? velo[4 * int64_t{first - 1} + 3] / density : 0.0;
  }
  return volume;
}

namespace {

// One record lives for the whole run, so the station arrays are allocated once. The cycle and the
// end-of-run pass share it, each overwriting the other's contents.
JetStations& stations() {
  static JetStations st;
  return st;
}

JetClock cycle_clock() {
  JetClock c;
  c.time = rg(kCurrentTime);
  c.dt = rg(kTimeStep);
  c.start = c.time == rg(kStartTime);
  // Due as the output stages of this time decided: the rows were written
  // before the particle step and the frame of this time at the end of the
  // last cycle (its number is the frame count), the clocks are wound back
  // after the particle step.
  const bool files = output_files_on();
  c.ascii_due = files && rg(kAsciiAccumulator) >= rg(kAsciiInterval);
  c.frame_due = files && rg(kResultAccumulator) >= rg(kResultInterval);
  return c;
}

// Frame number of the last profile file written by this process (-1: none).
int32_t& last_profile_frame() {
  static int32_t frame = -1;
  return frame;
}

void write_profile(const JetStations& st, const JetClock& clock, double s_ref) {
  // Recorded first, so that the end-of-run pass can tell whether this frame already has its
  // profile.
  last_profile_frame() = ig(kFrameCounter);
  const std::string name =
      jet_profile_name(file_name_slot(kSlotParticleSphJetPrefix), ig(kFrameCounter));
  auto fail = [&] {
    unit_close(kUnitProfile);
    list_write(kUnitScreen, "ASCII result file:", name);
    ig(kMessageKeywordId) = 0;
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  };
  if (!unit_open_whole(kUnitProfile, name)) fail();
  write_unit_system_out_(kUnitProfile);
  const std::string text = jet_profile_text(st, clock.time, s_ref);
  std::fputs(text.c_str(), unit_file(kUnitProfile));
  // A failure at closing is reported in the same way as one at opening.
  if (!unit_close_whole(kUnitProfile, name)) fail();
}

// Step 2: fresh surface data every update interval, from the device
// particle module on the GPU path, from the CPU free-surface body otherwise.
void refresh_surface(int32_t* ijet) {
  const bool gpu = ig(kGpuParticleDomain) > 0;
  if (gpu && ig(kCfdOn) != 0) {
    const auto cfd = db_view(slot::ip_cfd_rdata);
    // With the flow solver also on the GPU, nothing is refreshed until the time passes the value
    // stored in its data. Returning before the countdown call leaves the update interval unused
    // while waiting.
    if (cfd.size() >= 20 && !(rg(kCurrentTime) > cfd[19])) return;
  }
  jet_surface_countdown(ijet, [&] {
    if (gpu)
      gpu_particles_surface_calculation_(db_view(slot::ip_cfd_sph_vec).data());
    else
      particle_sph_surface_();
  });
}

void particle_sph_jet_1_() {
  int32_t* ijet = db_view(slot::ip_pdomain_ijet).data();
  float* rjet = db_view(slot::ip_pdomain_rjet).data();
  if (ijet == nullptr || rjet == nullptr || ijet[jet::kEntry - 1] == 0) return;
  refresh_surface(ijet);
  JetParticles p;
  p.coord = db_view(slot::ip_pdomain_coord).data();
  p.velo = db_view(slot::ip_pdomain_velo).data();
  p.leak = db_view(slot::ip_pdomain_leak).data();
  const auto surface = db_view(slot::ip_cfd_sph_vec);
  // The surface array is used only if it covers the last jet particle with four values each;
  // otherwise the jet is tracked without surface data.
  if (surface.size() >= 4LL * ijet[jet::kLast - 1]) p.surface = surface.data();
  const JetClock clock = cycle_clock();
  JetStations& st = stations();
  particle_sph_jet_track_(ijet, rjet, p, clock, st);
  // The same condition under which the effective length was computed; in other cycles it is 0.
  if (clock.start || clock.ascii_due)
    unit_write_line(kUnitJet, jet_row_text(ijet, rjet, clock.time, st.lv));
  if ((clock.start || clock.frame_due) && output_files_on())
    write_profile(st, clock, rjet[jet::kTipRef - 1]);
}

}  // namespace

namespace {

// The frame of the end time is written after the last particle step of the
// run, so that step saw no frame due: its profile comes from the stations of
// the final state, tracked on copies so that the state stays as written.
void end_profile() {
  const auto ijet_view = db_view(slot::ip_pdomain_ijet);
  const auto rjet_view = db_view(slot::ip_pdomain_rjet);
  if (ijet_view.data() == nullptr || rjet_view.data() == nullptr) return;
  if (ijet_view.data()[jet::kEntry - 1] == 0) return;
  // Nothing is written if no frame exists yet or if the newest frame already has its profile.
  if (ig(kFrameCounter) < 1 || last_profile_frame() == ig(kFrameCounter)) return;
  // No tracking past the particle domain's end time, and so no profile.
  const auto rdata = db_view(slot::ip_pdomain_rdata);
  if (rdata.size() >= dreal::kEndTime && rg(kCurrentTime) > rdata.data()[dreal::kEndTime - 1])
    return;
  // Tracking changes all three arrays: it adds to the impulse, updates the counts and corrects
  // velocities. The copies take those changes and are dropped afterwards, while coordinates and
  // leak flags are only read.
  std::vector<int32_t> ijet(ijet_view.data(), ijet_view.data() + ijet_view.size());
  std::vector<float> rjet(rjet_view.data(), rjet_view.data() + rjet_view.size());
  const auto velo = db_view(slot::ip_pdomain_velo);
  std::vector<float> velo_copy(velo.data(), velo.data() + velo.size());
  JetParticles p;
  p.coord = db_view(slot::ip_pdomain_coord).data();
  p.velo = velo_copy.data();
  p.leak = db_view(slot::ip_pdomain_leak).data();
  const auto surface = db_view(slot::ip_cfd_sph_vec);
  if (surface.size() >= 4LL * ijet[jet::kLast - 1]) p.surface = surface.data();
  JetClock clock;
  clock.time = rg(kCurrentTime);
  clock.dt = rg(kTimeStep);
  // Marking a frame as due makes the station statistics run, which the occupied length column
  // needs.
  clock.frame_due = true;
  JetStations& st = stations();
  particle_sph_jet_track_(ijet.data(), rjet.data(), p, clock, st);
  write_profile(st, clock, rjet[jet::kTipRef - 1]);
}

}  // namespace

// Selects the jet kind once per cycle; any value other than 1 or 2 does nothing.
void particle_sph_jet_() {
  switch (ig(kSphJetKind)) {
    case 1:
      particle_sph_jet_1_();
      break;
    case 2:
      particle_sph_jet_lsc_step_();
      break;
    default:
      break;
  }
}

}  // namespace pdomain

// Only the axial jet needs this extra profile, and only if the particle domain ran and output
// files are on.
void particle_sph_jet_end_() {
  if (ig(kSphJetKind) != 1 || ig(kParticleDomainRun) == 0 || !pdomain::output_files_on()) return;
  pdomain::end_profile();
}

// ---- Set-up of the axial jet ------------------------------------------------------------

namespace {

using namespace pdomain;

void stop_invalid_subdomain(int32_t kw, int32_t id) {
  const bool titled = command_title_(kw, 1, kCommandTitleChars) != "-no title-";
  error1_(kw, 1, titled ? 2 : 1, 1, kMsgInvalidSubDomainId, 1, id, 0, 0);
}

// Stale profile files of an earlier run.
void remove_stale_profiles() {
  const std::string prefix = file_name_slot(kSlotParticleSphJetPrefix);
  // Errors go into ec instead of being thrown, so a file that cannot be removed does not stop
  // set-up.
  std::error_code ec;
  for (int32_t n = 1; n <= 999; ++n) {
    std::filesystem::remove(prefix + std::to_string(n) + ".out", ec);
    std::filesystem::remove(prefix + std::to_string(n) + "_b.out", ec);
  }
}

}  // namespace

void init_particle_sph_jet_() {
  constexpr int32_t kw = kKeywordParticleSphJet;
  int32_t* ijet = db_view(slot::ip_pdomain_ijet).data();
  float* rjet = db_view(slot::ip_pdomain_rjet).data();
  auto real = [&](int32_t j) { return command_record_real(kw, 1, j); };
  // The first seven reals go over in order: three for x_1, three for x_2 and the radius.
  for (int32_t j = 1; j <= 7; ++j) rjet[j - 1] = static_cast<float>(real(j));
  // A gain of 0 counts as not given and becomes 0.1, so the correction cannot be switched off by
  // entering 0.
  const double xi = real(8) == 0.0 ? 0.1 : real(8);
  rjet[jet::kGain - 1] = static_cast<float>(xi);
  rjet[jet::kVmin - 1] = static_cast<float>(real(9));
  rjet[jet::kMfMin - 1] = static_cast<float>(real(10));
  rjet[jet::kEccentricity - 1] = static_cast<float>(real(11));
  rjet[jet::kTipRef - 1] = static_cast<float>(real(12));
  auto factor = [](int32_t q) { return rg(kModelScaleFactorFirst + q - 1); };
  // Fixed SI values converted to model units. The correction takes a thousandth of this speed, 1
  // m/s, as the limit below which particles count as too slow.
  rjet[jet::kOneMetrePerMs - 1] = static_cast<float>(1000.0 * factor(kQuantityVelocity));
  rjet[jet::kPressure - 1] = static_cast<float>(1e10 * factor(kQuantityStress));
  rjet[jet::kRate - 1] = static_cast<float>(1e4 * factor(kQuantityRate));
  const int32_t id = command_record_integer(kw, 1, 1);
  const int32_t interval = command_record_integer(kw, 1, 2);
  // Zero or negative intervals become 1, a refresh every cycle.
  ijet[jet::kInterval - 1] = std::max(1, interval);
  ijet[jet::kCountdown - 1] = 1;
  const std::string title = command_title_(kw, 1, kCommandTitleChars);
  // The whole sub-domain list, not only its first 100 entries.
  const auto ipart = db_view(slot::ip_pdomain_ipart);
  // Limited by what the array holds as well as by the stored count, so the search cannot run past
  // its end.
  const int32_t entries =
      std::min<int32_t>(ig(kParticleSubdomainCount), static_cast<int32_t>(ipart.size() / 10));
  const JetSubdomain s =
      ipart.size() > 0 ? jet_find_subdomain(ipart.data(), entries, id) : JetSubdomain{};
  ijet[jet::kEntry - 1] = s.entry;
  ijet[jet::kFirst - 1] = s.first;
  ijet[jet::kLast - 1] = s.last;
  if (s.entry == 0) stop_invalid_subdomain(kw, id);
  // Comes after the sub-domain search because it needs the first particle number.
  rjet[jet::kVolume - 1] = static_cast<float>(jet_particle_volume(
      db_view(slot::ip_pdomain_idata).data(), db_view(slot::ip_pdomain_isph).data(),
      db_view(slot::ip_pdomain_velo).data(), db_view(slot::ip_mat_parm).data(), s.first));
  const bool eccentric = std::lround(real(11)) == 1;
  write_iinfo_("[ PARTICLE SPH JET ]", 0, kInfoLabelWidth, 0);
  write_blank_();
  label_c("TITLE", title);
  label_i("Sub-domain ID", id);
  label_i("Update interval", ijet[jet::kInterval - 1]);
  const std::array<double, 3> x1 = {rjet[0], rjet[1], rjet[2]}, x2 = {rjet[3], rjet[4], rjet[5]};
  write_rlist_(info_label("  x_1"), x1, kInfoLabelWidth, 3);
  write_rlist_(info_label("  x_2"), x2, kInfoLabelWidth, 3);
  label_r("R", rjet[jet::kRadius - 1]);
  label_r("xi", rjet[jet::kGain - 1]);
  label_r("v_min", rjet[jet::kVmin - 1]);
  label_r("mf_min", rjet[jet::kMfMin - 1]);
  label_c("Eccentricity correction", eccentric ? "on" : "off");
  write_blank_();
  // The history file is opened once here and stays open; each output cycle adds its row to the
  // same unit.
  if (output_files_on()) {
    const std::string name = file_name_slot(kSlotParticleSphJet);
    if (!unit_open(150, name, UnitMode::kWrite)) {
      list_write(kUnitScreen, "ASCII result file:", name);
      ig(kMessageKeywordId) = 0;
      error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
    }
    write_unit_system_out_(150);
  }
  remove_stale_profiles();
  // A run of its own: no profile file written yet.
  pdomain::last_profile_frame() = -1;
}
