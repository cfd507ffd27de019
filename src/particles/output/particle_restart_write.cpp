// Particle state files written at every dump of a deck with a particle
// domain: the packed file "kestrom_state_particle0.bin" once the domain is set
// up, the plain file "kestrom_state_blast0.bin" otherwise (the digit is the
// dump counter). The file is assembled in memory and written whole under a
// temporary name, so a dump cut short leaves no partial file behind.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <unistd.h>

#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "mesh_access.h"
#include "output/restart/restart_ascii.h"
#include "particles/particle_records.h"
#include "particles/output/particle_restart.h"
#include "particles_entry.h"
#include "util.h"

namespace pdomain {
namespace {

// Appends one unformatted Fortran record: a 4-byte length, the data, the length again. The
// eight-integer header of the packed file thus takes 4 + 32 + 4 = 40 bytes. The loop body runs
// before its test, so n = 0 still writes a record, made of two zero lengths; a reader that counts
// records relies on that.
template <class T>
void put_record(std::string& out, const T* data, int64_t n) {
  const int64_t bytes = n * static_cast<int64_t>(sizeof(T));
  // Records above the marker range are split into sub-records: every
  // sub-record but the last carries a negated leading length, every one but
  // the first a negated trailing length.
  constexpr int64_t kLimit = 2147483639;
  const char* p = reinterpret_cast<const char*>(data);
  int64_t left = bytes;
  bool first = true;
  do {
    // For 3000000000 bytes the first pass writes 2147483639 bytes with lengths -2147483639 and
    // +2147483639, the second the remaining 852516361 bytes with lengths +852516361 and
    // -852516361. The limit also keeps both casts to int32_t in range.
    const int64_t part = std::min(left, kLimit);
    const bool last = part == left;
    const int32_t lead = static_cast<int32_t>(last ? part : -part);
    const int32_t trail = static_cast<int32_t>(first ? part : -part);
    out.append(reinterpret_cast<const char*>(&lead), 4);
    out.append(p, static_cast<size_t>(part));
    out.append(reinterpret_cast<const char*>(&trail), 4);
    p += part;
    left -= part;
    first = false;
  } while (left > 0);
}
template <class T>
void put_record(std::string& out, const std::vector<T>& v) {
  put_record(out, v.data(), static_cast<int64_t>(v.size()));
}

// A leak flag of exactly 1 drops a particle; other values keep it. The counts in the header and
// the packing routines share this test, so the record lengths agree with the counts only while
// both use it.
bool kept(std::span<const int32_t> flags, int64_t i) {
  return flags[static_cast<size_t>(i)] != 1;
}

}  // namespace

// Packs data stored particle by particle, ncomp values together, and appends to dst without
// clearing it. With ncomp = 4, n = 3 and flags 0, 1, 0 it copies src[0..3] and src[8..11] and
// returns 2, the number of particles kept.
int64_t pack_restart_blast_real_(std::span<const int32_t> flags, std::span<const float> src,
                                 int32_t ncomp, int64_t n, std::vector<float>& dst) {
  int64_t m = 0;
  dst.reserve(dst.size() +
              static_cast<size_t>(ncomp) * static_cast<size_t>(std::max<int64_t>(n, 0)));
  for (int64_t i = 0; i < n; ++i) {
    if (!kept(flags, i)) continue;
    const float* item = src.data() + ncomp * i;
    dst.insert(dst.end(), item, item + ncomp);
    ++m;
  }
  return m;
}

// Packs data stored column by column, where component c of particle i sits at c * n + i. With
// ncomp = 2, n = 3 and flags 0, 1, 0 it appends src[0], src[2], src[3], src[5]. The return value
// counts values, here 4, not particles as in pack_restart_blast_real_.
int64_t pack_restart_blast_real2_(std::span<const int32_t> flags, std::span<const float> src,
                                  int32_t ncomp, int64_t n, std::vector<float>& dst) {
  int64_t m = 0;
  for (int32_t c = 0; c < ncomp; ++c)
    for (int64_t i = 0; i < n; ++i)
      if (kept(flags, i)) {
        dst.push_back(src[static_cast<size_t>(c * n + i)]);
        ++m;
      }
  return m;
}

// Copies the SPH records that still own particles and renumbers their ranges to match the packed
// particle order. Words 2 and 3 of a record are its first and last particle, counted from 1 within
// the SPH block; sph_start is the 1-based number of that block's first particle in the whole
// domain.
int32_t pack_restart_blast_isph_(std::span<const int32_t> flags, std::span<const int32_t> isph,
                                 int32_t nrec, int64_t sph_start, int32_t (*user_id)(int32_t),
                                 std::vector<int32_t>& dst) {
  int32_t m = 0, c = 0;
  for (int32_t r = 0; r < nrec; ++r) {
    const int32_t* rec = isph.data() + int64_t{kSphRecordWords} * r;
    int32_t o = 0;
    // With sph_start = 11 and a range of 1 to 4 this looks at particles 11 to 14, which are
    // flags[10] to flags[13]. Numbers outside the flag array are passed over, and a range whose
    // end lies before its start counts nothing, which drops the record.
    for (int64_t g = sph_start + rec[2] - 1; g <= sph_start + rec[3] - 1; ++g)
      if (g >= 1 && g <= static_cast<int64_t>(flags.size()) && kept(flags, g - 1)) ++o;
    if (o == 0) continue;
    const size_t at = dst.size();
    dst.insert(dst.end(), rec, rec + kSphRecordWords);
    dst[at] = user_id != nullptr ? user_id(rec[0]) : rec[0];
    // The running total c closes the gaps left by dropped particles: if the first record keeps 3
    // and the next 5, their new ranges are 1 to 3 and 4 to 8. This matches the packed arrays only
    // when the records come in particle order.
    dst[at + 2] = c + 1;
    dst[at + 3] = c + o;
    c += o;
    ++m;
  }
  return m;
}

// Returns nsd identifiers in ascending order by repeatedly taking the smallest one left. Zeros and
// values from kIdListPad upwards are ignored and the tail is filled with kIdListPad, so 7, 0, 3
// becomes 3, 7, kIdListPad. Equal identifiers are listed as often as they occur.
std::vector<int32_t> restart_subdomain_id_list(std::span<const int32_t> subid, int32_t nsd) {
  std::vector<int32_t> left(subid.begin(), subid.begin() + std::min<int64_t>(nsd, subid.size()));
  std::vector<int32_t> list;
  list.reserve(static_cast<size_t>(std::max(nsd, 0)));
  for (int32_t k = 0; k < nsd; ++k) {
    size_t best = left.size();
    for (size_t j = 0; j < left.size(); ++j)
      if (left[j] != 0 && left[j] < kIdListPad && (best == left.size() || left[j] < left[best]))
        best = j;
    if (best == left.size()) {
      list.push_back(kIdListPad);
    } else {
      list.push_back(left[best]);
      // Zero marks the entry as used, since the search skips zeros. This works on the local copy,
      // so the model's list stays as it is.
      left[best] = 0;
    }
  }
  return list;
}

// Builds the packed file from the particles that pass kept(). The counts come first because the
// header precedes the data and later records exist only when their count is above zero. The leak
// array must cover all n particles.
std::string packed_state_file(ParticleStateView v, double t, int32_t (*user_id)(int32_t)) {
  const int64_t na = v.counts[0], nh = v.counts[1], ns = v.counts[2], nsph = v.counts[3];
  const int64_t n = na + nh + ns + nsph;
  const std::span<const int32_t> flags(v.leak.data(), static_cast<size_t>(n));
  std::array<int32_t, 4> kept_class{};
  std::vector<int32_t> kept_sub(static_cast<size_t>(std::max(v.nsd, 0)) + 1, 0);
  // Exclusive end of each class in the particle order. With counts 3, 2, 0, 4 the ends are 3, 5,
  // 5, 9, so particle index 5 steps past the empty class and lands in class 3. As i stays below n,
  // the last end, the search cannot run off the array.
  const std::array<int64_t, 4> ends = {na, na + nh, na + nh + ns, n};
  for (int64_t i = 0; i < n; ++i) {
    if (!kept(flags, i)) continue;
    int k = 0;
    while (i >= ends[static_cast<size_t>(k)]) ++k;
    ++kept_class[static_cast<size_t>(k)];
    const int32_t s = v.type[static_cast<size_t>(i)];
    if (s >= 1 && s <= v.nsd) ++kept_sub[static_cast<size_t>(s)];
  }
  int32_t k1 = 0, k2 = 0;
  // Only sub-domains with a kept particle are counted, split at first_kind. The sum k1 + k2 equals
  // the number of rows in the list and title records at the end of the file.
  for (int32_t s = 1; s <= v.nsd; ++s)
    if (kept_sub[static_cast<size_t>(s)] > 0) ++(s <= v.first_kind ? k1 : k2);
  std::vector<int32_t> sets;
  const int32_t s_written =
      pack_restart_blast_isph_(flags, v.isph, v.sph_records, na + nh + ns + 1, user_id, sets);

  // The file's size, bounded from above, so that it is assembled in one allocation.
  const int64_t kept_all = int64_t{kept_class[0]} + kept_class[1] + kept_class[2] + kept_class[3];
  // The 108 bytes are two integers for the leak and active flags, 24 reals from the table of items
  // below, and one integer identifier: 8 + 96 + 4. Adding a per-particle array means raising this
  // number.
  constexpr int64_t kRecordBytes = 8, kParticleBytes = 108;  // records 4 to 16
  const int64_t sph_bytes = int64_t{4} * (kSphColumns + 1 + kStressColumns + kFileHistColumns);
  std::string out;
  out.reserve(static_cast<size_t>(
      24 * kRecordBytes + 48 + kParticleBytes * kept_all + 4 * kFileSoilColumns * kept_class[2] +
      sph_bytes * kept_class[3] + 4 * static_cast<int64_t>(sets.size()) +
      (4 * kListWords + kTitleChars) * static_cast<int64_t>(std::max(v.nsd, 0))));
  put_record(out, std::vector<int32_t>{kPackedStateType});
  put_record(out, std::vector<int32_t>{kept_class[0], kept_class[1], kept_class[2], kept_class[3],
                                       k1, k2, s_written, v.contact_length});
  std::vector<double> reals(v.domain_reals.begin(), v.domain_reals.end());
  put_record(out, reals);
  std::vector<int32_t> ints;
  for (std::span<int32_t> a : {v.leak, v.active}) {
    ints.clear();
    for (int64_t i = 0; i < n; ++i)
      if (kept(flags, i)) ints.push_back(a[static_cast<size_t>(i)]);
    put_record(out, ints);
  }
  // Detonation times relative to t, as they are stored when written.
  std::vector<float> relative(static_cast<size_t>(n));
  // The subtraction is done in double precision and rounded once at the end, which keeps more
  // digits when the time is close to t. A detonation time of 0.75 at t = 0.5 is stored as 0.25.
  for (int64_t i = 0; i < n; ++i)
    relative[static_cast<size_t>(i)] =
        static_cast<float>(static_cast<double>(v.tdet[static_cast<size_t>(i)]) - t);
  struct Packed {
    std::span<const float> src;
    int32_t width;
  };
  // The order of this table is the order of the records in the file, and the number is how many
  // values belong to one particle. The buffer has to be cleared before each entry because the
  // packing routine appends.
  const Packed items[] = {{v.coord, 4}, {v.velo, 4}, {v.rad, 1},      {v.eint, 1},
                          {v.mass, 1},  {v.xi, 1},   {v.eta, 1},      {v.edet, 5},
                          {relative, 1}, {v.cinit, 5}};
  std::vector<float> buffer;
  for (const Packed& p : items) {
    buffer.clear();
    pack_restart_blast_real_(flags, p.src, p.width, n, buffer);
    put_record(out, buffer);
  }
  const std::vector<int32_t> list = restart_subdomain_id_list(v.subid, v.nsd);
  ints.clear();
  for (int64_t i = 0; i < n; ++i) {
    if (!kept(flags, i)) continue;
    // The id array holds a 1-based position in the sorted list, not the identifier itself.
    // Position 2 in the list 3, 7 is written as 7; a position outside the list is written as
    // kIdListPad.
    const int32_t at = v.id[static_cast<size_t>(i)];
    ints.push_back(at >= 1 && at <= static_cast<int32_t>(list.size())
                       ? list[static_cast<size_t>(at - 1)]
                       : kIdListPad);
  }
  put_record(out, ints);
  // Without kept particles of this class the record is left out rather than written empty, so a
  // reader must decide from the header counts whether to expect it. The same holds for the four
  // SPH records.
  if (kept_class[2] > 0) {
    buffer.clear();
    pack_restart_blast_real2_(flags.subspan(static_cast<size_t>(na + nh), static_cast<size_t>(ns)),
                              v.cmat_soil, kSoilColumns, ns, buffer);
    // One more column of zeros, one per kept soil particle. It can simply go at the end because
    // the record is laid out column by column.
    buffer.resize(buffer.size() + static_cast<size_t>(kept_class[2]), 0.0f);
    put_record(out, buffer);
  }
  if (kept_class[3] > 0) {
    // The SPH arrays start at the first SPH particle, so the flags are shifted to the same origin.
    // The pressure array runs over the whole domain and needs the same shift in the table below.
    const std::span<const int32_t> sph_flags =
        flags.subspan(static_cast<size_t>(na + nh + ns), static_cast<size_t>(nsph));
    // The model keeps each SPH particle's stress sextet together; the file
    // holds the six components column by column like the other SPH records.
    std::vector<float> stress_columns(static_cast<size_t>(kStressColumns * nsph));
    // With 10 SPH particles, component 1 of particle 2, counted from 0, moves from stress[13] to
    // stress_columns[12].
    for (int64_t l = 0; l < nsph; ++l)
      for (int32_t q = 0; q < kStressColumns; ++q)
        stress_columns[static_cast<size_t>(q * nsph + l)] =
            v.stress[static_cast<size_t>(kStressColumns * l + q)];
    const Packed sph[] = {{v.cmat_sph, kSphColumns},
                          {v.pres.subspan(static_cast<size_t>(na + nh + ns)), 1},
                          {stress_columns, kStressColumns},
                          {v.hist, kFileHistColumns}};
    for (const Packed& p : sph) {
      buffer.clear();
      pack_restart_blast_real2_(sph_flags, p.src, p.width, nsph, buffer);
      put_record(out, buffer);
    }
  }
  if (s_written > 0) put_record(out, sets);
  ints.clear();
  std::string titles;
  for (int32_t s = 1; s <= v.nsd; ++s) {
    if (kept_sub[static_cast<size_t>(s)] == 0) continue;
    const int32_t* rec = v.ipart.data() + int64_t{kListWords} * (s - 1);
    const size_t at = ints.size();
    ints.insert(ints.end(), rec, rec + kListWords);
    // The copied row gets the number of kept particles in place of the count held by the model, to
    // agree with the packed arrays.
    ints[at + 2] = kept_sub[static_cast<size_t>(s)];
    // Values above 4000 carry an internal number on top of that offset: 4007 becomes 4000 plus the
    // user number of 7. The test reads the model's row, and the change goes to the copy alone.
    if (rec[1] > 4000) ints[at + 1] = 4000 + (user_id != nullptr ? user_id(rec[1] - 4000) : 0);
    titles.append(v.title.data() + int64_t{kTitleChars} * (s - 1), kTitleChars);
  }
  put_record(out, ints);
  put_record(out, titles.data(), static_cast<int64_t>(titles.size()));
  return out;
}

// Writes the first three classes without dropping leaked particles; their flags go into the file
// with them. SPH particles are not counted or written. The arrays may be longer than needed but
// must hold at least the w * n values that are taken.
std::string plain_state_file(const ParticleStateView& v) {
  const int64_t n = v.counts[0] + v.counts[1] + v.counts[2];
  const auto first = [n](auto s, int64_t w) {
    return std::vector<std::remove_cv_t<typename decltype(s)::element_type>>(
        s.begin(), s.begin() + w * n);
  };
  std::string out;
  put_record(out, std::vector<int32_t>{kPlainStateType});
  put_record(out, std::vector<int32_t>{static_cast<int32_t>(v.counts[0]),
                                       static_cast<int32_t>(v.counts[1]),
                                       static_cast<int32_t>(v.counts[2])});
  put_record(out, first(v.leak, 1));
  put_record(out, first(v.coord, 4));
  put_record(out, first(v.velo, 4));
  for (std::span<float> a : {v.rad, v.eint, v.mass, v.eta}) put_record(out, first(a, 1));
  return out;
}

// Returns true only once the complete data has reached its final name. Until the rename, an
// existing file at path keeps its old content.
bool write_whole_file(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) return false;
  bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The call stands before "&& whole" in these steps so that it runs even after an earlier
  // failure; otherwise a short write would leave the file open. Syncing before the rename keeps
  // the final name from pointing at data that has not been handed to the disk.
  whole = std::fflush(f) == 0 && whole;
  whole = ::fsync(fileno(f)) == 0 && whole;
  whole = std::fclose(f) == 0 && whole;
  std::error_code error;
  if (whole) std::filesystem::rename(temporary, path, error);
  if (!whole || error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace pdomain

namespace {

// Views a whole database array in place, without copying, so the span is usable only while that
// storage stays where it is. An empty array is handled apart because element 1, whose address is
// taken, does not exist there.
template <class K>
auto whole(K k) {
  using T = std::remove_reference_t<decltype(db_at(k, 1))>;
  const int64_t n = db_view(k).size();
  return n > 0 ? std::span<T>(&db_at(k, 1), static_cast<size_t>(n)) : std::span<T>();
}

}  // namespace

pdomain::ParticleStateView pdomain::model_particle_view() {
  using namespace pdomain;
  ParticleStateView v;
  for (int k = 0; k < 4; ++k) v.counts[static_cast<size_t>(k)] = db_at(slot::ip_pdomain_idata, k + 1);
  constexpr int kConvertedParts = 1197;  // sub-domains of parts turned into particles
  v.first_kind = ig(kParticleSubdomainCount);
  // Sub-domains of converted parts are numbered after the others. With 3 and 2 of them nsd is 5;
  // numbers 1 to 3 go into k1 and 4 to 5 into k2 of the packed header.
  v.nsd = ig(kParticleSubdomainCount) + ig(kConvertedParts);
  v.sph_records = db_at(slot::ip_pdomain_idata, idata::kSphRecords);
  v.contact_length = ig(kParticleContactListLength);
  for (int k = 0; k < 4; ++k)
    v.domain_reals[static_cast<size_t>(k)] = db_at(slot::ip_pdomain_rdata, rdata::kDetonationWindow + k);
  v.leak = whole(slot::ip_pdomain_leak);
  v.active = whole(slot::ip_pdomain_active);
  v.type = whole(slot::ip_pdomain_type);
  v.id = whole(slot::ip_pdomain_id);
  v.subid = whole(slot::ip_pdomain_subid);
  v.ipart = whole(slot::ip_pdomain_ipart);
  v.isph = whole(slot::ip_pdomain_isph);
  v.coord = whole(slot::ip_pdomain_coord);
  v.velo = whole(slot::ip_pdomain_velo);
  v.rad = whole(slot::ip_pdomain_rad);
  v.eint = whole(slot::ip_pdomain_eint);
  v.mass = whole(slot::ip_pdomain_mass);
  v.xi = whole(slot::ip_pdomain_xi);
  v.eta = whole(slot::ip_pdomain_eta);
  v.edet = whole(slot::ip_pdomain_edet);
  v.tdet = whole(slot::ip_pdomain_tdet);
  v.tdeath = whole(slot::ip_pdomain_tdeath);
  v.cinit = whole(slot::ip_pdomain_cinit);
  v.cmat_soil = whole(slot::ip_pdomain_cmat_soil);
  v.cmat_sph = whole(slot::ip_pdomain_cmat_sph);
  v.pres = whole(slot::ip_pdomain_pres);
  v.stress = whole(slot::ip_pdomain_stress);
  v.hist = whole(slot::ip_pdomain_hist);
  v.title = whole(slot::ip_pdomain_title);
  return v;
}

void write_restart_blast_() {
  using namespace pdomain;
  const ParticleStateView v = model_particle_view();
  const bool packed = ig(kParticleDomainRun) != 0;
  const int slot_number = packed ? kSlotStateParticle : kSlotStateBlast;
  const std::string path = name_with_digit(slot_number, 5);
  std::string bytes;
  try {
    // The complete file is built before anything is opened, so running out of memory here leaves
    // the files on disk untouched.
    bytes = packed ? packed_state_file(v, rg(kCurrentTime), mat_i2u_) : plain_state_file(v);
  } catch (const std::bad_alloc&) {
    std::cerr << "Allocation would exceed memory limit" << std::endl;
    stop_code_(2);
  }
  if (!write_whole_file(path, bytes)) {
    std::cerr << "Error: can not write restart file " << path << ": " << std::strerror(errno)
              << std::endl;
    stop_code_(2);
  }
}
