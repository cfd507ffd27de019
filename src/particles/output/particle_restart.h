// Particle state files of the keyword-deck restart: the packed state file
// (type 16) that a dump writes and a later deck reads through
// "INCLUDE_BINARY", the plain state file (type 10), their packers and the
// reader that places a file's particles into slots the set-up reserved.
//
// The file is a sequence of length-marked records (4-byte length before and
// after the data). The writer and the reader work on views of the domain's
// arrays so that both run on hand-made data as well as on the model's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "particles/sph/particle_sph.h"

namespace pdomain {

inline constexpr int32_t kPackedStateType = 16;
inline constexpr int32_t kPlainStateType = 10;
// Sub-domain IDs from this value on stay out of the ascending ID list; the
// list is padded with it.
inline constexpr int32_t kIdListPad = 10000000;
// Soil columns of a state file; the model keeps kSoilColumns (4) of them,
// the fifth is written as zeros and dropped on reading.
inline constexpr int32_t kFileSoilColumns = 5;
inline constexpr int32_t kFileHistColumns = 15;
inline constexpr int32_t kStressColumns = 6;
// SPH set records are kSphRecordWords (100) integers each.

// For i = 1..n with flags(i) != 1, appends the ncomp values of item i of src
// (item-major) to dst; returns the items appended.
int64_t pack_restart_blast_real_(std::span<const int32_t> flags, std::span<const float> src,
                                 int32_t ncomp, int64_t n, std::vector<float>& dst);
// src holds ncomp columns of n items; per column, the items whose flag is
// not 1 are appended. Returns the values appended.
int64_t pack_restart_blast_real2_(std::span<const int32_t> flags, std::span<const float> src,
                                  int32_t ncomp, int64_t n, std::vector<float>& dst);
// SPH set records (100 integers each; integers 3 and 4 the first and last
// particle counted within the SPH block): the records with kept particles,
// integer 1 turned to the material's user ID by `user_id`, ranges
// renumbered consecutively from 1. flags is the global leave-flag array,
// sph_start the global number of the first SPH particle.
int32_t pack_restart_blast_isph_(std::span<const int32_t> flags, std::span<const int32_t> isph,
                                 int32_t nrec, int64_t sph_start, int32_t (*user_id)(int32_t),
                                 std::vector<int32_t>& dst);
// The ascending list of the nsd sub-domain IDs (smallest non-zero value
// below kIdListPad first, the lowest position winning a tie), padded with
// kIdListPad once no value is left.
std::vector<int32_t> restart_subdomain_id_list(std::span<const int32_t> subid, int32_t nsd);

// Views of the domain's arrays (1-based numbers in the comments; spans are
// 0-based). Class counts na, nh, ns, nsph; the soil and SPH columns have
// column lengths ns and nsph; the sub-domain table holds nsd entries, the
// first `first_kind` of the first kind.
struct ParticleStateView {
  std::array<int64_t, 4> counts{};  // air, HE, soil, SPH
  int32_t first_kind = 0, nsd = 0, sph_records = 0, contact_length = 0;
  std::array<float, 4> domain_reals{};  // rdata 45..48
  std::span<int32_t> leak, active, type, id, subid, ipart, isph;
  std::span<float> coord, velo, rad, eint, mass, xi, eta, edet, tdet, cinit, tdeath;
  std::span<float> cmat_soil, cmat_sph, pres, stress, hist;
  std::span<char> title;
};

// The domain's arrays in the model database.
ParticleStateView model_particle_view();

// The bytes of the packed state file of the view at time t. The detonation
// times are stored relative to t (in single precision) and left as they
// were. user_id turns a material index into its user ID.
std::string packed_state_file(ParticleStateView v, double t, int32_t (*user_id)(int32_t));
// The bytes of the plain state file (air, HE and soil particles, none dropped).
std::string plain_state_file(const ParticleStateView& v);
// Writes the bytes to "<path>.tmp" and moves that into place; false (and no
// file under either name) when a write failed.
bool write_whole_file(const std::string& path, const std::string& bytes);

// What the count pass keeps of a state file's second record.
struct StateFileCounts {
  std::array<int32_t, 4> particles{};
  int32_t first_kind = 0, second_kind = 0, sph_records = 0, contact_length = 0;
};

// The counts the count pass gave each packed file (by command number); the
// reader checks every file against them.
void particle_state_clear_reserved();
void particle_state_reserve(int32_t command, const StateFileCounts& counts);
const StateFileCounts* particle_state_reserved(int32_t command);
// True once the count pass has counted a packed file.
bool particle_state_files_counted();
// Sub-domain records of all counted files.
int32_t particle_state_reserved_subdomains();
// Particles of all counted files per class (air, HE, soil, SPH): the reader
// places them in the last slots of each class block.
std::array<int64_t, 4> particle_state_reserved_particles();

// Where the reader places the next file: per class the first particle
// number the file fills (the file's block ends right before `end`), the
// next free sub-domain and SPH set record from the back, and the IDs met.
struct ParticleReadState {
  std::array<int64_t, 4> end{};   // one past the last free slot of each class
  std::array<int64_t, 4> base{};  // first slot of each class's block
  int64_t subdomain_end = 0, subdomain_base = 0;  // entries, 0-based
  int64_t sph_record_end = 0, sph_record_base = 0;
  std::vector<int32_t> ids;  // distinct sub-domain IDs of the files read
  // Per sub-domain record placed: the particle number its particles start
  // at and the record's entry (0-based).
  std::vector<std::pair<int64_t, int64_t>> entry_first;
};

// A reader's fault: message number (0: a layout fault named in `text`) and
// the text to show with it.
struct ParticleReadFault {
  int32_t message = 0;
  std::string text;
  bool ok() const { return message == 0 && text.empty(); }
};
inline constexpr int32_t kMsgFileNotFound = 138;
inline constexpr int32_t kMsgMultiplyDefinedSubdomain = 227;
inline constexpr int32_t kMsgUndefinedSphMaterial = 262;

// The include transformation of a command.
struct ReadTransform {
  int32_t id_offset = 0;
  void (*point)(double*, int32_t) = nullptr;   // x := x0 + A x
  void (*vector)(double*, int32_t) = nullptr;  // v := A v
  void (*tensor)(double*, int32_t) = nullptr;  // s := A s A^T (sextet)
  int32_t number = 0;
};

// Reads the open file `name` (its type record read, type 16) into the view
// at the positions of `state`, which it moves on. Every count of the file is
// checked against the room left before anything is placed; material user
// IDs are turned into indices by internal_index (0: undefined).
// With `reserved`, the file's counts must equal those the count pass gave it.
ParticleReadFault particle_read_state_file(const std::string& name, ParticleStateView& v,
                                           ParticleReadState& state, const ReadTransform& tr,
                                           int32_t (*internal_index)(int32_t),
                                           const StateFileCounts* reserved = nullptr);
// Start positions for a view: each block's end, the tables' ends.
ParticleReadState particle_read_start(const ParticleStateView& v);
// Puts the sub-domain records the files placed (and their titles) in the
// order of their particles. Each file's records stand together while its
// particles are spread over the class blocks, so after two files the list
// would otherwise name other particles than its records' own: every walk
// over the list counts the records' particles from the first slot on.
void particle_read_order_entries(ParticleStateView& v, const ParticleReadState& state);

}  // namespace pdomain
