// Particle state files named by "INCLUDE_BINARY": the particles of every
// packed state file placed into the slots the set-up reserved for them, from
// the back of each class block, later files in front of earlier ones.
//
// Every count a file gives is checked against the room left for it before
// anything is placed, and every record's length against what its counts
// make of it: a file of another layout stops the run naming its command
// instead of writing past the reserved slots.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "database.h"
#include "fortbin.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "text.h"
#include "util.h"
#include "particles/particle_records.h"
#include "particles/output/particle_restart.h"
#include "particles_entry.h"

namespace pdomain {
namespace {

// Reads the records of one open file in sequence. The object holds only the name; the place in the
// file belongs to the stream opened under that name, so the calls must follow the order of the
// records in the file.
class Records {
 public:
  explicit Records(const std::string& name) : name_(name) {}
  // The next record's length must be `count` items of `size` bytes.
  bool expect(int64_t count, int64_t size, const char* what, ParticleReadFault& fault) {
    // Only the length is looked at here and the data stay unread; a negative length means that no
    // further record was found.
    const int64_t bytes = fortbin_next_record_bytes_(name_.c_str());
    if (bytes == count * size) return true;
    fault.text = "record of the " + std::string(what) + " holds " +
                 (bytes < 0 ? std::string("nothing") : std::to_string(bytes) + " bytes") +
                 ", expected " + std::to_string(count * size);
    return false;
  }
  template <class T>
  bool read(std::vector<T>& out, int64_t count, const char* what, ParticleReadFault& fault) {
    // The length is compared before the vector is sized, so on a mismatch out keeps its contents
    // and the fault carries the name of the record.
    if (!expect(count, sizeof(T), what, fault)) return false;
    out.assign(static_cast<size_t>(count), T{});
    int32_t end = 0;
    // A record of zero items still stands in the file with its length marks. It has to be passed
    // over, or the next expect would measure this same record again.
    if (count > 0) fortbin_read_data_(name_.c_str(), end, out.data(), count, sizeof(T));
    else fortbin_skip_empty_record_(name_.c_str());
    return true;
  }

 private:
  std::string name_;
};

// Copies width values per particle of each class from the packed record to
// the array, class k from particle first[k] on.
template <class T>
void unpack(const std::vector<T>& packed, std::span<T> array, const std::array<int64_t, 4>& first,
            const std::array<int32_t, 4>& count, int32_t width) {
  // The classes lie end to end in the packed record but apart in the array, so the source position
  // runs on while the target is computed anew per class. With width 4 and counts 2, 0, 3, 0 the
  // soil values start at 8 in the record; for first[2] = 11 they go to array index 40 and up.
  size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(count[k]);
    std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(at), n,
                array.begin() + static_cast<std::ptrdiff_t>(width * (first[k] - 1)));
    at += n;
  }
}

}  // namespace

// This and the real form only fix the element type of unpack. The record must hold width times the
// sum of the counts, and the array must reach the last slot filled; the reader establishes both
// before it calls them.
void particle_read_unpack_int_(const std::vector<int32_t>& packed, std::span<int32_t> array,
                               const std::array<int64_t, 4>& first,
                               const std::array<int32_t, 4>& count, int32_t width) {
  unpack(packed, array, first, count, width);
}
void particle_read_unpack_real_(const std::vector<float>& packed, std::span<float> array,
                                const std::array<int64_t, 4>& first,
                                const std::array<int32_t, 4>& count, int32_t width) {
  unpack(packed, array, first, count, width);
}

// Slots are numbered from 1 and end is exclusive. Counts 10, 5, 0, 8 give the bases 1, 11, 16, 16
// and the ends 11, 16, 16, 24; an empty class has base equal to end and therefore no room.
ParticleReadState particle_read_start(const ParticleStateView& v) {
  ParticleReadState s;
  int64_t e = 0;
  for (int k = 0; k < 4; ++k) {
    s.base[k] = e + 1;
    e += v.counts[k];
    s.end[k] = e + 1;
  }
  // The two tables are filled from the back like the class blocks, but their entries count from 0,
  // so their bases keep the default 0.
  s.subdomain_end = v.nsd;
  s.sph_record_end = v.sph_records;
  return s;
}

// Call it once after the last file, when entry_first holds the records of all files. Suppose file
// 1 put records at entries 2 and 3 starting at particles 8 and 30, and file 2 at entries 0 and 1
// starting at 5 and 26: the new order is 0, 2, 1, 3.
void particle_read_order_entries(ParticleStateView& v, const ParticleReadState& state) {
  std::vector<std::pair<int64_t, int64_t>> order = state.entry_first;
  if (order.size() < 2) return;
  // Records without particles can share a start with their successor; the stable sort leaves such
  // ties in the order they were placed.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const int64_t lo = std::min_element(state.entry_first.begin(), state.entry_first.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; })
                         ->second;
  // Source and target are the same run of entries, so all records are gathered here first; copying
  // them directly would overwrite some that are still to be moved.
  std::vector<int32_t> words;
  std::vector<char> titles;
  for (const auto& [slot, entry] : order) {
    words.insert(words.end(), v.ipart.begin() + kListWords * entry,
                 v.ipart.begin() + kListWords * (entry + 1));
    titles.insert(titles.end(), v.title.begin() + kTitleChars * entry,
                  v.title.begin() + kTitleChars * (entry + 1));
  }
  // The placed records fill one run of entries from `lo` on.
  std::copy(words.begin(), words.end(), v.ipart.begin() + kListWords * lo);
  std::copy(titles.begin(), titles.end(), v.title.begin() + kTitleChars * lo);
}

namespace {
// Links the two passes: the count pass adds one item per packed file, and the set-up sums and the
// reader's check draw on the same items.
std::vector<std::pair<int32_t, StateFileCounts>> reserved_counts;
}  // namespace

void particle_state_clear_reserved() {
  reserved_counts.clear();
}
// Appends without looking for an earlier item of the same command. A second item for one command
// would enter the sums twice, while the lookup would keep returning the first.
void particle_state_reserve(int32_t command, const StateFileCounts& counts) {
  reserved_counts.emplace_back(command, counts);
}
// The pointer refers to an item inside the list, so it holds only until the next reserve or clear.
const StateFileCounts* particle_state_reserved(int32_t command) {
  for (const auto& [c, counts] : reserved_counts)
    if (c == command) return &counts;
  return nullptr;
}
int32_t particle_state_reserved_subdomains() {
  int32_t n = 0;
  for (const auto& [c, counts] : reserved_counts) n += counts.first_kind + counts.second_kind;
  return n;
}
// Summed in 64 bits, as the counts of several files together may pass the 32-bit range.
std::array<int64_t, 4> particle_state_reserved_particles() {
  std::array<int64_t, 4> n{};
  for (const auto& [c, counts] : reserved_counts)
    for (int k = 0; k < 4; ++k)
      n[static_cast<size_t>(k)] += counts.particles[static_cast<size_t>(k)];
  return n;
}
bool particle_state_files_counted() {
  return !reserved_counts.empty();
}

// Works in two halves. First the records are read and checked using local storage only, so a
// returned fault leaves v and state as they were; then everything is placed, and from there on no
// fault can be returned.
ParticleReadFault particle_read_state_file(const std::string& name, ParticleStateView& v,
                                           ParticleReadState& state, const ReadTransform& tr,
                                           int32_t (*internal_index)(int32_t),
                                           const StateFileCounts* reserved) {
  ParticleReadFault fault;
  Records in(name);
  std::vector<int32_t> head, ints;
  std::vector<double> reals;
  std::vector<float> values;
  std::vector<char> titles;
  // Words 1 to 4 are the class counts, 5 and 6 the sub-domain records of the first and second
  // kind, and 7 the SPH set records.
  if (!in.read(head, 8, "counts", fault)) return fault;
  std::array<int32_t, 4> c{};
  for (int k = 0; k < 4; ++k) c[k] = head[static_cast<size_t>(k)];
  if (reserved != nullptr) {
    // Listed in the order of the file's words, so that one index compares both and also gives the
    // number shown in the fault.
    const int32_t given[] = {reserved->particles[0], reserved->particles[1],
                             reserved->particles[2], reserved->particles[3],
                             reserved->first_kind,   reserved->second_kind,
                             reserved->sph_records};
    for (int k = 0; k < 7; ++k)
      if (head[static_cast<size_t>(k)] != given[k]) {
        fault.text = "count " + std::to_string(k + 1) + " of the file is " +
                     std::to_string(head[static_cast<size_t>(k)]) + ", the model reserved " +
                     std::to_string(given[k]) + " (the file changed after it was counted)";
        return fault;
      }
  }
  // Widened before the addition, so two large counts from the file cannot overflow.
  const int64_t subs = int64_t{head[4]} + head[5];
  const int32_t sets = head[6];
  // The counts against the room the count pass reserved for them.
  std::array<int64_t, 4> first{};
  static constexpr const char* kClass[] = {"air", "high-explosive", "soil", "SPH"};
  for (int k = 0; k < 4; ++k) {
    // The file's block ends right before end: with end 24 and 8 particles it starts at 16, which
    // just fits a base of 16, while 9 particles would start at 15 and be refused. Negative counts
    // are refused in the same test, since they would move the start behind the end.
    first[k] = state.end[k] - c[k];
    if (c[k] < 0 || head[4] < 0 || head[5] < 0 || sets < 0 || first[k] < state.base[k]) {
      fault.text = std::string("the file's ") + kClass[k] + " particles (" +
                   std::to_string(c[k]) + ") exceed the " +
                   std::to_string(state.end[k] - state.base[k]) + " slots reserved for them";
      return fault;
    }
  }
  // Same rule for the two tables: the records are taken off the end, and the result may reach the
  // base but not pass it.
  if (state.subdomain_end - subs < state.subdomain_base ||
      state.sph_record_end - sets < state.sph_record_base) {
    fault.text = "the file's sub-domain records (" + std::to_string(subs) + ") or SPH set records (" +
                 std::to_string(sets) + ") exceed the records reserved for them";
    return fault;
  }
  const int64_t n = int64_t{c[0]} + c[1] + c[2] + c[3];
  if (!in.read(reals, 4, "domain reals", fault)) return fault;
  // Records 4 to 16 are read whole before anything is placed.
  struct Field {
    const char* what;
    int32_t width;
    std::span<float> dest;
  };
  // The order of this table is the order of the records in the file. Each entry joins the name for
  // a fault, the values per particle and the array to fill, so reading and placing share one list.
  const Field fields[] = {{"coordinates", 4, v.coord}, {"velocities", 4, v.velo},
                          {"radii", 1, v.rad},         {"internal energies", 1, v.eint},
                          {"masses", 1, v.mass},       {"xi values", 1, v.xi},
                          {"eta values", 1, v.eta},    {"detonation data", 5, v.edet},
                          {"detonation times", 1, v.tdet}, {"initial data", 5, v.cinit}};
  std::vector<int32_t> leak, active, type;
  if (!in.read(leak, n, "leave flags", fault) || !in.read(active, n, "activity values", fault))
    return fault;
  std::vector<std::vector<float>> packed(std::size(fields));
  for (size_t f = 0; f < std::size(fields); ++f)
    if (!in.read(packed[f], fields[f].width * n, fields[f].what, fault)) return fault;
  if (!in.read(type, n, "sub-domain IDs", fault)) return fault;
  // Shifted before the check for duplicates, so the same file can be included twice under
  // different offsets: ID 5 with offsets 0 and 100 gives 5 and 105.
  for (int32_t& id : type) id += tr.id_offset;
  // Many particles share an ID, so the file's IDs are reduced to one each; the next loop then
  // compares them with those of earlier files only.
  std::vector<int32_t> distinct;
  for (int32_t id : type)
    if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) distinct.push_back(id);
  for (int32_t id : distinct)
    if (std::find(state.ids.begin(), state.ids.end(), id) != state.ids.end()) {
      fault.message = kMsgMultiplyDefinedSubdomain;
      fault.text = std::to_string(id);
      return fault;
    }
  std::vector<float> soil, sph[4];
  // Unlike the records above, which stand in the file even with zero items, the soil and SPH
  // records are read only if their class has particles.
  if (c[2] > 0 && !in.read(soil, int64_t{kFileSoilColumns} * c[2], "soil data", fault)) return fault;
  // Widths and names share the index of sph: 0 the SPH data, 1 the pressures, 2 the stresses, 3
  // the history values.
  static constexpr int32_t kSphWidths[] = {kSphColumns, 1, kStressColumns, kFileHistColumns};
  static constexpr const char* kSphWhat[] = {"SPH data", "SPH pressures", "SPH stresses",
                                             "SPH history values"};
  if (c[3] > 0)
    for (int r = 0; r < 4; ++r)
      if (!in.read(sph[r], int64_t{kSphWidths[r]} * c[3], kSphWhat[r], fault)) return fault;
  std::vector<int32_t> set_records;
  if (c[3] > 0 && sets > 0 &&
      !in.read(set_records, int64_t{kSphRecordWords} * sets, "SPH set records", fault))
    return fault;
  // A set's range names the file's own SPH particles, counted from 1.
  for (int32_t r = 0; r < static_cast<int32_t>(set_records.size() / kSphRecordWords); ++r) {
    const int32_t* rec = set_records.data() + int64_t{kSphRecordWords} * r;
    // Words 3 and 4 are the first and last particle, both included, so equal values name a single
    // particle. Keeping the last within c[3] also keeps the shifted range inside the SPH block
    // later.
    if (rec[2] < 1 || rec[3] < rec[2] || rec[3] > c[3]) {
      fault.text = "SPH set record " + std::to_string(r + 1) + " names SPH particles " +
                   std::to_string(rec[2]) + " to " + std::to_string(rec[3]) + " of the file's " +
                   std::to_string(c[3]);
      return fault;
    }
  }
  if (!in.read(ints, int64_t{kListWords} * subs, "sub-domain records", fault) ||
      !in.read(titles, int64_t{kTitleChars} * subs, "sub-domain titles", fault))
    return fault;
  // The records' particle counts: the set-up walks the list by them over
  // the particle arrays, so together they may not name more than the file holds.
  int64_t named = 0;
  for (int64_t s = 0; s < subs; ++s) {
    // The third word is the record's particle count. The running total is tested at every record:
    // with n = 10, counts of 4 and 7 reach 11 and stop at the second. A total below n is accepted.
    const int32_t slots = ints[static_cast<size_t>(kListWords * s + 2)];
    named += slots;
    if (slots < 0 || named > n) {
      fault.text = "sub-domain record " + std::to_string(s + 1) + " counts " +
                   std::to_string(slots) + " particles, the records name " +
                   std::to_string(named) + " of the file's " + std::to_string(n);
      return fault;
    }
  }
  // Materials of the sub-domain records before anything is placed.
  for (int64_t s = 0; s < subs; ++s) {
    // Taken by reference, because the index must replace the user ID in the records that are
    // copied to the model later. A word above 4000 carries the ID on top of 4000: 4017 means user
    // ID 17, and if that has index 3 the word becomes 4003. Words up to 4000 name no material and
    // stay.
    int32_t& word = ints[static_cast<size_t>(kListWords * s + 1)];
    if (word <= 4000) continue;
    // Without a lookup function the result is 0, so such a record counts as undefined and not as
    // already translated.
    const int32_t m = internal_index != nullptr ? internal_index(word - 4000) : 0;
    if (m == 0) {
      fault.message = kMsgUndefinedSphMaterial;
      fault.text = std::to_string(word - 4000);
      return fault;
    }
    word = 4000 + m;
  }

  // Placing: every slot the file fills first gets the death time 1e20.
  for (int k = 0; k < 4; ++k) {
    for (int64_t b = first[k]; b < state.end[k]; ++b) v.tdeath[static_cast<size_t>(b - 1)] = 1e20f;
    // The next file now ends where this one begins. The steps below must therefore use first, as
    // end no longer marks this file's block.
    state.end[k] = first[k];
  }
  particle_read_unpack_int_(leak, v.leak, first, c, 1);
  particle_read_unpack_int_(active, v.active, first, c, 1);
  for (size_t f = 0; f < std::size(fields); ++f)
    particle_read_unpack_real_(packed[f], fields[f].dest, first, c, fields[f].width);
  particle_read_unpack_int_(type, v.type, first, c, 1);
  // Every distinct ID is kept, however many the files hold.
  state.ids.insert(state.ids.end(), distinct.begin(), distinct.end());
  const int64_t soil_first = first[2] - state.base[2];  // 0-based within the soil block
  const int64_t ns = v.counts[2], nsph = v.counts[3];
  // Both sides are stored by columns, but the columns are c[2] long in the file and ns long in the
  // model. With c[2] = 40, ns = 100 and soil_first = 60, the first value of the second column
  // moves from 40 to 160. The loop ends at kSoilColumns, so the file's fifth column is left out.
  for (int32_t col = 0; col < kSoilColumns; ++col)
    for (int32_t j = 0; j < c[2]; ++j)
      v.cmat_soil[static_cast<size_t>(col * ns + soil_first + j)] =
          soil[static_cast<size_t>(int64_t{col} * c[2] + j)];
  const int64_t sph_first = first[3] - state.base[3];
  if (c[3] > 0) {
    // The file's stress columns become each particle's sextet, turned by the
    // transformation; the model keeps a particle's six components together.
    for (int32_t j = 0; j < c[3]; ++j) {
      double s6[6];
      // The components of one particle lie c[3] values apart in the file: for 8 particles, those
      // of the first are at 0, 8, 16, 24, 32 and 40.
      for (int q = 0; q < 6; ++q) s6[q] = sph[2][static_cast<size_t>(int64_t{q} * c[3] + j)];
      if (tr.tensor != nullptr && tr.number != 0) tr.tensor(s6, tr.number);
      for (int q = 0; q < 6; ++q)
        v.stress[static_cast<size_t>(kStressColumns * (sph_first + j) + q)] = float(s6[q]);
    }
    // The empty spans hold the places of the pressures and stresses, which are skipped in the
    // column copy: the stresses were placed above and the pressures need another index.
    const std::span<float> dest[] = {v.cmat_sph, {}, {}, v.hist};
    for (int r = 0; r < 4; ++r) {
      if (r == 2) continue;
      if (r == 1) {
        // The pressure array covers all classes, so it takes the global particle number and not
        // the position within the SPH block.
        for (int32_t j = 0; j < c[3]; ++j)
          v.pres[static_cast<size_t>(first[3] - 1 + j)] = sph[1][static_cast<size_t>(j)];
        continue;
      }
      for (int32_t col = 0; col < kSphWidths[r]; ++col)
        for (int32_t j = 0; j < c[3]; ++j)
          dest[r][static_cast<size_t>(col * nsph + sph_first + j)] =
              sph[r][static_cast<size_t>(int64_t{col} * c[3] + j)];
    }
  }
  if (!set_records.empty()) {
    // Moved back before the copy, because the end is exclusive and its new value is the first
    // entry to fill.
    state.sph_record_end -= sets;
    for (int32_t r = 0; r < sets; ++r) {
      int32_t* rec = set_records.data() + int64_t{kSphRecordWords} * r;
      rec[0] = internal_index != nullptr ? internal_index(rec[0]) : 0;
      // The file's SPH particles lie from sph_first on within the SPH block.
      rec[2] += static_cast<int32_t>(sph_first);
      rec[3] += static_cast<int32_t>(sph_first);
    }
    std::copy(set_records.begin(), set_records.end(),
              v.isph.begin() + kSphRecordWords * state.sph_record_end);
  }
  // Has to come before the walk below, which derives the entry number of each record from the new
  // value.
  state.subdomain_end -= subs;
  // The file's records follow its particles class by class: the particle a
  // record starts at is found walking their counts over the class blocks.
  std::array<int64_t, 4> class_end{};
  // Running totals of the class counts: 2, 0, 3, 4 give 2, 2, 5, 9. The particle at position
  // walked belongs to the first class whose total exceeds it.
  for (int k = 0; k < 4; ++k) class_end[k] = (k > 0 ? class_end[k - 1] : 0) + c[k];
  int64_t walked = 0;
  for (int64_t s = 0; s < subs; ++s) {
    int32_t* rec = ints.data() + kListWords * s;
    // Empty classes are stepped over: with the totals 2, 2, 5, 9 and walked = 2 the search passes
    // classes 0 and 1 and ends at 2, so the record starts at first[2].
    int k = 0;
    while (k < 3 && walked >= class_end[k]) ++k;
    const int64_t before = k > 0 ? class_end[k - 1] : 0;
    state.entry_first.emplace_back(first[k] + std::min(walked, class_end[k]) - before,
                                   state.subdomain_end + s);
    walked += std::max(rec[2], 0);
    // The same offset was added to the particles' IDs, so record and particles still agree.
    rec[0] += tr.id_offset;
    rec[9] = 1;
  }
  std::copy(ints.begin(), ints.end(), v.ipart.begin() + kListWords * state.subdomain_end);
  std::copy(titles.begin(), titles.end(), v.title.begin() + kTitleChars * state.subdomain_end);
  for (int k = 0; k < 4; ++k)
    for (int64_t b = first[k]; b < first[k] + c[k]; ++b) {
      float* x = &v.coord[static_cast<size_t>(4 * (b - 1))];
      float* u = &v.velo[static_cast<size_t>(4 * (b - 1))];
      if (tr.number != 0) {
        // The transformation works on doubles, so position and velocity go through local copies of
        // three values; the fourth value of each array takes no part.
        double p[3] = {x[0], x[1], x[2]}, w[3] = {u[0], u[1], u[2]};
        if (tr.point != nullptr) tr.point(p, tr.number);
        if (tr.vector != nullptr) tr.vector(w, tr.number);
        for (int q = 0; q < 3; ++q) {
          x[q] = static_cast<float>(p[q]);
          u[q] = static_cast<float>(w[q]);
        }
      }
      // The fourth values repeat radius and mass. They are set for every placed particle from the
      // arrays filled above, whatever the file's coordinate and velocity records held there.
      x[3] = v.rad[static_cast<size_t>(b - 1)];
      u[3] = v.mass[static_cast<size_t>(b - 1)];
    }
  auto& r = v.domain_reals;
  // The first two reals merge as a minimum and a maximum, so the result spans the model and all
  // files read so far.
  r[0] = std::min(r[0], static_cast<float>(reals[0]));
  r[1] = std::max(r[1], static_cast<float>(reals[1]));
  // In these two, zero stands for not set and is raised to 1e20 so that it cannot win the minimum:
  // from 0, a file value of 0.5 gives 0.5, and a second file with 0.2 then gives 0.2.
  for (int q = 2; q < 4; ++q)
    r[q] = std::min(r[q] == 0.0f ? 1e20f : r[q], static_cast<float>(reals[q]));
  return fault;
}

}  // namespace pdomain

namespace {

constexpr int kFileNameWidth = 160;

[[noreturn]] void stop_reading(int32_t keyword, int32_t command, int32_t message,
                               std::string shown) {
  // A long text loses its beginning, since the file name and the detail stand at its end; with the
  // dots it fills exactly kErrorLineTextWidth characters.
  if (shown.size() > static_cast<size_t>(kErrorLineTextWidth))
    shown = "..." + shown.substr(shown.size() - (kErrorLineTextWidth - 3));
  error2_(keyword, command, 0, 0, message, 1, shown, 1, static_cast<int32_t>(shown.size()));
  fortbin_close_all_();
  stop_code_(1);
}

}  // namespace

// Needs the count pass and the set-up's reservation to have run. p receives the number of each
// packed file's command in turn, so it ends at the last one and is unchanged if there is none.
void particle_read_restart_bin_1_(int32_t /*kind*/, int32_t& p) {
  using namespace pdomain;
  const int32_t files = keyword_command_count(kKeywordIncludeBinary);
  if (files < 1) return;
  ParticleStateView v = model_particle_view();
  // The restored sub-domain records open the list, file by file from its end.
  v.nsd = particle_state_reserved_subdomains();
  // Taken after nsd was replaced, as the end of the sub-domain table is derived from it.
  ParticleReadState state = particle_read_start(v);
  const slot::C names = db_sub(slot::ip_ckey, kKeywordIncludeBinary);
  const slot::I ints = db_sub(slot::ip_ikey, kKeywordIncludeBinary);
  for (int32_t c = 1; c <= files; ++c) {
    // Names stand in fixed fields filled up with blanks, and db_at counts from 1: the second
    // command's name begins at 161.
    const std::string_view field(&db_at(names, int64_t{kFileNameWidth} * (c - 1) + 1), kFileNameWidth);
    const std::string name(trim_right_blanks(field));
    ReadTransform tr;
    // Two integers belong to each command, the first being the transformation number: command 3
    // reads position 5. Zero means no transformation.
    tr.number = db_at(ints, int64_t{2} * (c - 1) + 1);
    int32_t material_offset = 0;
    include_transform_id_off2_(material_offset, tr.id_offset, tr.number);
    tr.point = include_transform_coordinate_;
    tr.vector = include_transform_vector_;
    tr.tensor = include_transform_symm_tensor_;
    int32_t status = 0, end = 0, type = 0;
    fortbin_open_(name.c_str(), nullptr, 0, status);
    if (status != 0) stop_reading(kKeywordIncludeBinary, c, kMsgCannotFindFile, name);
    // A first record of any length but 4 bytes leaves type at 0, so the file is passed over below
    // like one of another type.
    if (fortbin_next_record_bytes_(name.c_str()) == 4) fortbin_read_int_(name.c_str(), end, &type, 1);
    if (type != kPackedStateType) {
      fortbin_close_(name.c_str());
      continue;
    }
    p = c;
    const StateFileCounts* reserved = particle_state_reserved(c);
    if (reserved == nullptr)
      stop_reading(kKeywordIncludeBinary, c, kMsgInvalidInputFormat,
                   name + ": particle state file that was not counted before the set-up");
    // The file is closed before the fault is examined, so that success and failure share the same
    // close.
    const ParticleReadFault f = particle_read_state_file(name, v, state, tr, mat_u2i_, reserved);
    fortbin_close_(name.c_str());
    if (f.message == kMsgUndefinedSphMaterial)
      stop_reading(kKeywordParticleDomain, 1, f.message, "material ID " + f.text);
    // Faults with a message number must be handled before the general test, because ok() is false
    // for them too and would report them as an invalid format.
    if (f.message != 0) stop_reading(kKeywordIncludeBinary, c, f.message, "sub-domain ID " + f.text);
    if (!f.ok()) stop_reading(kKeywordIncludeBinary, c, kMsgInvalidInputFormat, name + ": " + f.text);
  }
  // Waits for the last file, since each later file takes slots in front of the earlier ones and
  // only now is the order of all records known.
  particle_read_order_entries(v, state);
  // The view holds these four reals by value, unlike the arrays it refers to, so the merged values
  // have to be written back to the database.
  for (int k = 0; k < 4; ++k)
    db_at(slot::ip_pdomain_rdata, rdata::kDetonationWindow + k) = v.domain_reals[static_cast<size_t>(k)];
}
