// Binary state files named by "INCLUDE_BINARY": element integration-point
// states and node velocities read back by user ID, and the check that every
// named file was used by a reader.
//
// A type-1 file is a type record followed by blocks of three records (kind
// and count; the entries' integers; their reals). Every record's size is
// checked against the block before it is read, so a file of another layout
// stops the run naming the file and the block instead of filling the model
// with shifted values. The blocks end with an end record (kind 1999 and the
// check value of the data before it, output/restart/check_value.h): a file without
// it, cut at any record, or with a changed byte is refused before anything
// of it is applied.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "fortbin.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "output/restart/check_value.h"
#include "output/restart/restart_state_read.h"
#include "output_entry.h"
#include "particles_entry.h"
#include "particles/particle_records.h"
#include "particles/output/particle_restart.h"
#include "text.h"
#include "units.h"
#include "units_system.h"
#include "util.h"

namespace {

constexpr int kNameWidth = 160;      // file name of a command in the keyword store
constexpr int kCommandIntegers = 2;  // transformation number, unit system
constexpr int32_t kParticleKind = 12;
constexpr int kSplitEntryWords = 12;

struct Command {
  int32_t index = 0;
  std::string name;
  int32_t transform = 0;
  int32_t units = 0;
};

Command command(int32_t i) {
  Command c;
  c.index = i;
  const slot::C names = db_sub(slot::ip_ckey, kKeywordIncludeBinary);
  const std::string_view field(&db_at(names, int64_t{kNameWidth} * (i - 1) + 1), kNameWidth);
  c.name = std::string(trim_right_blanks(field));
  const slot::I ints = db_sub(slot::ip_ikey, kKeywordIncludeBinary);
  c.transform = db_at(ints, int64_t{kCommandIntegers} * (i - 1) + 1);
  c.units = db_at(ints, int64_t{kCommandIntegers} * (i - 1) + 2);
  return c;
}

// Message `message` in the context of the command, with `detail` shown as
// the echoed line (a long file name keeps its end).
[[noreturn]] void stop_at_command(const Command& c, int32_t message, const std::string& detail) {
  std::string shown = detail;
  if (shown.size() > static_cast<size_t>(kErrorLineTextWidth))
    shown = "..." + shown.substr(shown.size() - (kErrorLineTextWidth - 3));
  error2_(kKeywordIncludeBinary, c.index, 0, 0, message, 1, shown, 1,
          static_cast<int32_t>(shown.size()));
  gpu_destroy_();
  stop_code_(1);
}

[[noreturn]] void stop_at_block(const Command& c, const std::string& what) {
  stop_at_command(c, kMsgInvalidInputFormat, c.name + ": " + what);
}

[[noreturn]] void allocation_stop() {
  for (int unit : {kUnitScreen, kUnitInfo})
    fwrite_unit(unit, "(a)", {" Allocation would exceed memory limit"});
  gpu_destroy_();
  stop_code_(1);
}

template <class T>
std::vector<T> block_buffer(int64_t n) {
  try {
    return std::vector<T>(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    allocation_stop();
  } catch (const std::length_error&) {
    allocation_stop();
  }
}

// Opens the command's file; a file that cannot be opened stops the run.
void open_file(const Command& c) {
  int32_t status = 0;
  fortbin_open_(c.name.c_str(), nullptr, 0, status);
  if (status != 0) stop_at_command(c, kMsgCannotFindFile, c.name);
}

// The file type of the first record; 0 when the file has none (empty, or a
// first record that is not one integer).
int32_t file_type(const Command& c) {
  if (fortbin_next_record_bytes_(c.name.c_str()) != 4) return 0;
  int32_t type = 0, end = 0;
  fortbin_read_int_(c.name.c_str(), end, &type, 1);
  return type;
}

// Reads the next record of a block, which must hold exactly n values of T.
template <class T>
std::vector<T> block_record(const Command& c, int32_t kind, int64_t n, const char* what) {
  const int64_t bytes = fortbin_next_record_bytes_(c.name.c_str());
  const int64_t expected = n * static_cast<int64_t>(sizeof(T));
  if (bytes != expected) {
    const std::string held =
        bytes < 0 ? "no record" : "a record of " + std::to_string(bytes) + " bytes";
    stop_at_block(c, "block kind " + std::to_string(kind) + " needs " + std::to_string(n) + " " +
                         what + " (" + std::to_string(expected) + " bytes), found " + held);
  }
  std::vector<T> values = block_buffer<T>(n);
  int32_t end = 0;
  if constexpr (sizeof(T) == 4)
    fortbin_read_int_(c.name.c_str(), end, values.data(), n);
  else
    fortbin_read_double_(c.name.c_str(), end, values.data(), n);
  return values;
}

// ---- Whole files --------------------------------------------------------------------

// Reads one length-marked record (its sub-records joined) for the check
// value; the first 8 data bytes are kept in `head`. False at the end of the
// file; a record the file cuts sets `fault`.
bool scan_record(std::FILE* f, CheckValue& check, bool add, std::array<int32_t, 2>& head,
                 int64_t& bytes, std::string& fault) {
  std::vector<unsigned char> chunk(1 << 20);
  bytes = 0;
  head = {0, 0};
  int32_t lead = 0;
  if (std::fread(&lead, 4, 1, f) != 1) return false;
  for (;;) {
    const int64_t n = lead < 0 ? -int64_t{lead} : lead;
    for (int64_t left = n; left > 0;) {
      const size_t take = static_cast<size_t>(std::min<int64_t>(left, int64_t(chunk.size())));
      if (std::fread(chunk.data(), 1, take, f) != take) {
        fault = "the file ends inside a record";
        return true;
      }
      if (bytes < 8)
        std::memcpy(reinterpret_cast<char*>(head.data()) + bytes, chunk.data(),
                    static_cast<size_t>(std::min<int64_t>(8 - bytes, int64_t(take))));
      if (add) check.add(chunk.data(), take);
      bytes += static_cast<int64_t>(take);
      left -= static_cast<int64_t>(take);
    }
    int32_t trail = 0;
    if (std::fread(&trail, 4, 1, f) != 1 || (trail < 0 ? -int64_t{trail} : trail) != n) {
      fault = "a record's closing length marker is missing or does not match";
      return true;
    }
    if (lead >= 0) return true;
    if (std::fread(&lead, 4, 1, f) != 1) {
      fault = "the file ends inside a record";
      return true;
    }
  }
}

// A type-1 state file is whole when its blocks are followed by the end
// record and the end record's check value is that of the data before it.
// Returns what is wrong with the file, empty when it is whole.
std::string state_file_fault(const Command& c) {
  std::FILE* f = std::fopen(c.name.c_str(), "rb");
  if (f == nullptr) return "it can not be read";
  CheckValue check;
  std::array<int32_t, 2> head{};
  int64_t bytes = 0, record = 0;
  std::string fault;
  bool ended = false;
  // Record 1 is the type record; then blocks of three records, a header first.
  while (fault.empty()) {
    const bool header = record >= 1 && (record - 1) % 3 == 0;
    CheckValue before = check;
    const bool more = scan_record(f, check, true, head, bytes, fault);
    if (!more) break;
    ++record;
    if (!fault.empty()) {
      fault = "record " + std::to_string(record) + ": " + fault;
      break;
    }
    if (ended) {
      fault = "records follow its end record";
      break;
    }
    if (header && bytes == int64_t{kEndRecordBytes} && head[0] == kEndRecordMark) {
      ended = true;
      if (head[1] != before.word())
        fault = "the check value of its end record (record " + std::to_string(record) +
                ") does not match its data: the file is damaged";
    } else if (header && (bytes != 8 || state_block_integers(head[0]) == 0)) {
      // A block the reader does not know: it refuses the file at that block.
      std::fclose(f);
      return {};
    }
  }
  std::fclose(f);
  if (fault.empty() && !ended)
    fault = "it ends after record " + std::to_string(record) +
            " without its end record: the file is cut, or was written before state files "
            "carried one";
  return fault;
}

// What is wrong with the type record (record 1) as the file holds it: its
// length markers are checked before the record is read, so that a damaged
// first record is refused naming the file and the record. Empty when it is
// whole or the file is empty.
std::string type_record_fault(const Command& c) {
  std::FILE* f = std::fopen(c.name.c_str(), "rb");
  if (f == nullptr) return {};
  CheckValue check;
  std::array<int32_t, 2> head{};
  int64_t bytes = 0;
  std::string fault;
  scan_record(f, check, false, head, bytes, fault);
  std::fclose(f);
  return fault.empty() ? fault : "record 1: " + fault;
}

// ---- Element entries ------------------------------------------------------------

void apply_element_entries(const Command& c, int32_t kind, int64_t n, std::span<const int32_t> ints,
                           std::span<const double> reals) {
  int32_t node_off = 0, element_off = 0, part_off = 0;
  include_transform_id_off_(node_off, element_off, part_off, c.transform);
  const int32_t width = state_block_reals(kind);
  const int32_t nh = width - kStateEntryFixedReals - 1;
  for (int64_t j = 0; j < n; ++j) {
    const int32_t* in = ints.data() + kStateEntryIntegers * j;
    const double* rv = reals.data() + static_cast<int64_t>(width) * j;
    const int32_t id = in[0] + element_off;
    const int32_t cls = in[1], ip = in[2], state_type = in[3];
    const double volume = convert_between_unit_systems_(rv[0], kQuantityVolume, c.units);
    std::array<double, 9> f{};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) f[row + 3 * col] = rv[1 + 3 * row + col];
    include_transform_matrix_(f.data(), c.transform);
    std::array<double, 6> stress{}, strain{};
    for (int k = 0; k < 6; ++k) {
      stress[k] = convert_between_unit_systems_(rv[10 + k], kQuantityStress, c.units);
      strain[k] = rv[16 + k];
    }
    std::array<double, kStateWrittenHistory> history{};
    for (int32_t h = 1; h <= nh; ++h) {
      const int32_t quantity = state_type >= 1 && state_type <= 100
                                   ? db_at(slot::ip_his_unit, int64_t{100} * (state_type - 1) + h)
                                   : 0;
      double value = rv[kStateEntryFixedReals + h - 1];
      if (quantity != 0) value = convert_between_unit_systems_(value, quantity, c.units);
      history[static_cast<size_t>(h - 1)] = value;
    }
    const double energy =
        convert_between_unit_systems_(rv[kStateEntryFixedReals + nh], kQuantityEnergy, c.units);
    int32_t field = 0;
    const std::string fault = point_state_fault(
        volume, f, std::span<const double>(rv + 10, static_cast<size_t>(width - 10)), field);
    if (!fault.empty())
      stop_at_block(c, "block kind " + std::to_string(kind) + ", entry " + std::to_string(j + 1) +
                           " (element " + std::to_string(in[0]) + ", point " + std::to_string(ip) +
                           "): " + fault);
    int32_t element = 0, found = 0;
    element_u2i_(id, element, found);
    // The entry must name an existing point of an element of its class: an
    // ID or point outside the tables would write another element's state.
    const bool solid = is_solid_class(cls);
    if (found != cls || element == 0 || (solid && (ip < 1 || ip > kClassPoints[cls]))) {
      error1_(kKeywordIncludeBinary, c.index, 0, 0, kMsgWrongElementType, 1, id, c.transform, 2);
      gpu_destroy_();
      stop_code_(1);
    }
    if (!solid) continue;  // other element classes carry no point state
    set_element_restart_(element, cls);
    read_restart_ascii_2_(element, cls, ip, kClassPoints[cls], nh, state_type, volume, f, stress,
                          strain, std::span<const double>(history.data(), static_cast<size_t>(nh)),
                          energy);
  }
}

// ---- Node velocities ----------------------------------------------------------------

void store_velocity(int32_t node, const std::array<double, 3>& v) {
  for (int k = 0; k < 3; ++k) db_at(slot::ip_node_velo, 3LL * (node - 1) + 1 + k) = v[k];
}

void apply_velocities(const Command& c, int64_t n, std::span<const int32_t> ids,
                      std::span<const double> reals) {
  int32_t node_off = 0, element_off = 0, part_off = 0;
  include_transform_id_off_(node_off, element_off, part_off, c.transform);
  const bool splitting = ig(kNodeSplitting) != 0;
  for (int64_t j = 0; j < n; ++j) {
    const int32_t id = ids[static_cast<size_t>(j)] + node_off;
    const int32_t node = node_u2i_(id, 0);
    // A velocity for a node the model does not have means the file belongs
    // to another model (or another offset): none of it is taken.
    if (node == 0) {
      error_note_(c.name + ": node velocity block, entry " + std::to_string(j + 1));
      error1_(kKeywordIncludeBinary, c.index, 0, 0, kMsgInvalidNodeId, 1, id, c.transform, 1);
      gpu_destroy_();
      stop_code_(1);
    }
    std::array<double, 3> v{};
    for (int k = 0; k < 3; ++k)
      v[k] = convert_between_unit_systems_(reals[static_cast<size_t>(3 * j + k)], kQuantityVelocity,
                                           c.units);
    include_transform_vector_(v.data(), c.transform);
    store_velocity(node, v);
    if (!splitting) continue;
    const int32_t group = db_at(slot::ip_split_n2g, 2LL * node);
    if (group == 0) continue;
    for (int32_t r = db_at(slot::ip_split_ptr, group); r < db_at(slot::ip_split_ptr, group + 1);
         ++r)
      store_velocity(db_at(slot::ip_split_list, int64_t{kSplitEntryWords} * (r - 1) + 1), v);
  }
}

// ---- One file ------------------------------------------------------------------------

void read_state_blocks(const Command& c) {
  const char* name = c.name.c_str();
  while (true) {
    const int64_t head = fortbin_next_record_bytes_(name);
    if (head < 0) break;
    if (head != 8) stop_at_block(c, "block header of " + std::to_string(head) + " bytes");
    std::array<int32_t, 2> kind_count{};
    int32_t end = 0;
    fortbin_read_int_(name, end, kind_count.data(), 2);
    const int32_t kind = kind_count[0];
    if (kind == kEndRecordMark) break;  // the file was checked whole before
    const int64_t n = kind_count[1];
    if (state_block_integers(kind) == 0)
      stop_at_block(c, "block kind " + std::to_string(kind) + " is not a state block");
    if (n < 1)
      stop_at_block(c, "block kind " + std::to_string(kind) + " with count " + std::to_string(n));
    const std::vector<int32_t> ints =
        block_record<int32_t>(c, kind, n * state_block_integers(kind), "integers");
    const std::vector<double> reals =
        block_record<double>(c, kind, n * state_block_reals(kind), "reals");
    if (kind == kStateBlockVelocity)
      apply_velocities(c, n, ints, reals);
    else
      apply_element_entries(c, kind, n, ints, reals);
  }
}

// Count pass of a packed particle state file (its type record read): the
// file's particles, sub-domain records, SPH set records and contact-list
// length join the model's counts, and what the file was given is kept for
// the reader to check the file against.
void count_particle_file(const Command& c) {
  if (fortbin_next_record_bytes_(c.name.c_str()) != 8 * 4)
    stop_at_block(c, "particle state file without its record of 8 counts");
  std::array<int32_t, 8> head{};
  int32_t end = 0;
  fortbin_read_int_(c.name.c_str(), end, head.data(), 8);
  if (std::any_of(head.begin(), head.end(), [](int32_t v) { return v < 0; }))
    stop_at_block(c, "particle state file with a negative count");
  pdomain::StateFileCounts counts;
  for (int k = 0; k < 4; ++k) counts.particles[k] = head[k];
  counts.first_kind = head[4];
  counts.second_kind = head[5];
  counts.sph_records = head[6];
  counts.contact_length = head[7];
  constexpr int kConvertedParts = 1197;  // second-kind sub-domain count
  int32_t* targets[] = {&db_at(slot::ip_pdomain_idata, 1), &db_at(slot::ip_pdomain_idata, 2),
                        &db_at(slot::ip_pdomain_idata, 3), &db_at(slot::ip_pdomain_idata, 4),
                        &ig(kParticleSubdomainCount),      &ig(kConvertedParts),
                        &db_at(slot::ip_pdomain_idata, pdomain::idata::kSphRecords),
                        &ig(kParticleContactListLength)};
  int64_t particles = 0;
  for (int k = 0; k < 4; ++k) particles += db_at(slot::ip_pdomain_idata, k + 1) + int64_t{head[k]};
  for (int k = 0; k < 8; ++k)
    if (int64_t{*targets[k]} + head[k] > INT32_MAX || particles > INT32_MAX)
      stop_at_block(c, "particle state file whose counts exceed the model's limits");
  for (int k = 0; k < 8; ++k) *targets[k] += head[k];
  pdomain::particle_state_reserve(c.index, counts);
}

}  // namespace

int32_t state_block_integers(int32_t kind) {
  switch (kind) {
    case kStateBlockHistory23:
    case kStateBlockHistory31:
    case kStateBlockHistory60:
      return kStateEntryIntegers;
    case kStateBlockVelocity:
      return 1;
    default:
      return 0;
  }
}

int32_t state_block_reals(int32_t kind) {
  switch (kind) {
    case kStateBlockHistory23:
      return kStateEntryFixedReals + 23 + 1;
    case kStateBlockHistory31:
      return kStateEntryFixedReals + 31 + 1;
    case kStateBlockHistory60:
      return kStateEntryReals;
    case kStateBlockVelocity:
      return 3;
    default:
      return 0;
  }
}

void read_restart_bin_1_(int32_t kind, int32_t& p) {
  // The count pass is asked for with p = -1; p then names the last counted
  // file, so every packed file of the deck is counted, not the first alone.
  const bool counting = kind == kParticleKind && p == -1;
  if (counting) pdomain::particle_state_clear_reserved();
  const int32_t files = keyword_command_count(kKeywordIncludeBinary);
  for (int32_t i = 1; i <= files; ++i) {
    const Command c = command(i);
    open_file(c);
    if (const std::string fault = type_record_fault(c); !fault.empty()) stop_at_block(c, fault);
    const int32_t type = file_type(c);
    if (counting && type == pdomain::kPackedStateType) {
      count_particle_file(c);
      p = i;
      db_at(slot::ip_restart_idata, i) = 1;
    }
    if (type == kStateFileType && kind == 1) {
      db_at(slot::ip_restart_idata, i) = 1;
      const std::string fault = state_file_fault(c);
      if (!fault.empty()) stop_at_block(c, fault);
      read_state_blocks(c);
    }
    fortbin_close_(c.name.c_str());
  }
}

void read_restart_bin_(int32_t kind, int32_t& p) {
  if (kind == kParticleKind && p != -1) {
    particle_read_restart_bin_1_(kind, p);
    return;
  }
  read_restart_bin_1_(kind, p);
}

void restart_bin_usage_1_(std::span<const char> names, std::span<const int32_t> used) {
  const size_t files = used.size();
  for (size_t i = 0; i < files; ++i) {
    if (used[i] != 0) continue;
    const std::span<const char> name = names.subspan(kNameWidth * i, kNameWidth);
    const std::string_view field(name.data(), name.size());
    const std::string line =
        " Error: *INCLUDE_BINARY file '" + std::string(trim_right_blanks(field)) + "' is not used";
    for (int unit : {kUnitScreen, kUnitInfo}) {
      fwrite_unit(unit, "(a)", {""});
      fwrite_unit(unit, "(a)", {""});
      fwrite_unit(unit, "(a)", {line});
    }
    gpu_destroy_();
    stop_code_(1);
  }
}

void restart_bin_usage_() {
  const int32_t files = keyword_command_count(kKeywordIncludeBinary);
  if (files < 1) return;
  const slot::C names = db_sub(slot::ip_ckey, kKeywordIncludeBinary);
  restart_bin_usage_1_(
      std::span<const char>(&db_at(names, 1), size_t{kNameWidth} * files),
      std::span<const int32_t>(&db_at(slot::ip_restart_idata, 1), static_cast<size_t>(files)));
}
