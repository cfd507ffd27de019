/*
 * Reads binary files made of records framed by 4-byte length markers, as Fortran compilers write
 * them, and keeps the open files in a list searched by name. A caller opens a name and then reads
 * through the typed functions, which all end in FortbinReader::read; that method walks the markers
 * and copies the data between them. The reader's position, current marker and bytes left carry
 * over from call to call, so a record can be taken in pieces. A file that breaks the framing ends
 * the run.
 */
#include "fortbin.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "messages.h"
#include "util.h"

namespace fortbin {
std::vector<std::unique_ptr<FortbinReader>> v_binaries;

int get_fortbin_object_id(const std::string& name) {
  // fortbin_close_all_ leaves empty slots behind, hence the null test. An index holds only until
  // fortbin_close_ erases an entry, which moves the later ones down.
  for (size_t i = 0; i < v_binaries.size(); ++i)
    if (v_binaries[i] && v_binaries[i]->name() == name) return static_cast<int>(i);
  return -1;
}

FortbinReader* get_fortbin_object(const std::string& name) {
  const int id = get_fortbin_object_id(name);
  return id < 0 ? nullptr : v_binaries[static_cast<size_t>(id)].get();
}
}  // namespace fortbin

namespace {
// A record file that cannot be read as written ends the run with the
// description on standard error and the numbered binary-file message.
[[noreturn]] void binary_file_fault(const char* description) {
  std::fputs(description, stderr);
  std::fflush(stderr);
  error_code_(0, -1, -1, -1);
  error_(0, kMsgFreeCannotReadDatabase, 0, 0);
  stop_code_(1);  // a check run returns from the message; the data is still unusable
}
}  // namespace

FortbinReader::FortbinReader(std::string name, std::FILE* stream, int64_t end_position)
    : name_(std::move(name)), stream_(stream), end_position_(end_position) {}

FortbinReader::~FortbinReader() {
  if (stream_) std::fclose(stream_);
}

bool FortbinReader::at_end() const { return position_ >= end_position_; }

void FortbinReader::read_bytes(void* out, int64_t bytes) {
  if (bytes <= 0) return;
  // position_ has to follow the stream's offset, because this check and at_end compare it with the
  // size taken at open. Markers come through here too, so a file cut inside one ends the same way.
  if (position_ + bytes > end_position_ ||
      std::fread(out, 1, static_cast<size_t>(bytes), stream_) != static_cast<size_t>(bytes)) {
    char text[1200];
    std::snprintf(text, sizeof text, "Binary file ends inside a record: %s\n", name_.c_str());
    binary_file_fault(text);
  }
  position_ += bytes;
}

int32_t FortbinReader::read_marker() {
  int32_t marker = 0;
  read_bytes(&marker, 4);
  return marker;
}

// Reads and checks the trailing marker of the sub-record just consumed.
void FortbinReader::finish_subrecord() {
  const int32_t trailing = read_marker();
  // Only the sizes are compared, since the sign of a marker speaks of continuation and may differ
  // between the two ends of a sub-record.
  const int32_t expected = current_marker_ < 0 ? -current_marker_ : current_marker_;
  const int32_t got = trailing < 0 ? -trailing : trailing;
  if (got != expected) {
    char text[160];
    std::snprintf(text, sizeof text, "Unmatched record marker size! %d != %d\n", got, expected);
    binary_file_fault(text);
  }
}

int32_t FortbinReader::read(void* out, int64_t n, int64_t size) {
  if (at_end()) return 1;
  const int64_t requested = n * size;
  int64_t remaining = requested;
  auto* dest = static_cast<unsigned char*>(out);

  auto override_fault = [&](int64_t available) {
    char text[160];
    std::snprintf(text, sizeof text, "File override! Trying to read %lld which is larger than %zu\n",
                  static_cast<long long>(requested), static_cast<size_t>(available));
    binary_file_fault(text);
  };

  while (remaining > 0) {
    if (bytes_left_ == 0) {
      // A negative marker means that the record goes on: leading markers -8 and then 4 frame one
      // record of 12 bytes, and a 12-byte request takes 8, passes the two markers between and
      // takes 4.
      if (in_record_ && current_marker_ < 0) {
        // The record continues in a further sub-record.
        finish_subrecord();
        current_marker_ = read_marker();
        bytes_left_ = current_marker_ < 0 ? -static_cast<int64_t>(current_marker_) : current_marker_;
        continue;
      }
      if (in_record_) override_fault(requested - remaining);  // would cross into the next record
      if (at_end()) override_fault(requested - remaining);
      current_marker_ = read_marker();
      in_record_ = true;
      bytes_left_ = current_marker_ < 0 ? -static_cast<int64_t>(current_marker_) : current_marker_;
      // A plain record too short for the whole request is refused before a byte is copied: 40
      // bytes asked of a 24-byte record end the run. The rest of a longer record waits for the
      // next read.
      if (current_marker_ > 0 && bytes_left_ < remaining && remaining == requested)
        override_fault(bytes_left_);
      if (current_marker_ == 0) {
        // An empty record is passed over.
        finish_subrecord();
        in_record_ = false;
      }
      continue;
    }
    const int64_t take = remaining < bytes_left_ ? remaining : bytes_left_;
    read_bytes(dest, take);
    dest += take;
    remaining -= take;
    bytes_left_ -= take;
  }
  // Consuming the trailing marker at once puts the next call at a record boundary. After a
  // sub-record with a negative marker the record stays open, and the next read goes on with the
  // continuation.
  if (in_record_ && bytes_left_ == 0 && current_marker_ >= 0) {
    finish_subrecord();
    in_record_ = false;
  }
  // A 1 can therefore come with good data, when this call took the last of the file.
  return at_end() ? 1 : 0;
}

int64_t FortbinReader::next_record_bytes() {
  // Walks the record's sub-records and then goes back, so a following read still sees it whole.
  // Gives -2 inside a record and -1 at the end of the file.
  if (in_record_) return -2;
  if (at_end()) return -1;
  const int64_t start = position_;
  int64_t total = 0;
  int32_t leading = 0;
  do {
    leading = read_marker();
    const int64_t bytes = leading < 0 ? -static_cast<int64_t>(leading) : leading;
    // fseeko may move past the end of a file without failing, so the room for the data and the
    // trailing marker is checked first.
    if (position_ + bytes + 4 > end_position_ || fseeko(stream_, bytes, SEEK_CUR) != 0) {
      char text[1200];
      std::snprintf(text, sizeof text, "Binary file ends inside a record: %s\n", name_.c_str());
      binary_file_fault(text);
    }
    position_ += bytes;
    read_marker();
    total += bytes;
  } while (leading < 0);
  if (fseeko(stream_, start, SEEK_SET) != 0) binary_file_fault("Binary file cannot be re-read\n");
  position_ = start;
  return total;
}

bool FortbinReader::skip_empty_record() {
  // A zero total means one pair of zero markers, since a continued sub-record holds at least one
  // byte; that pair is consumed below.
  if (next_record_bytes() != 0) return false;
  read_marker();
  read_marker();
  return true;
}

bool fortbin_skip_empty_record_(const char* name) {
  FortbinReader* reader = fortbin::get_fortbin_object(name);
  return reader != nullptr && reader->skip_empty_record();
}

void fortbin_open_(const char* name, const char* /*unused_text*/, int32_t /*unused_int*/,
                   int32_t& status) {
  // Opening a name that is already open succeeds and leaves its reader where it stands, without a
  // rewind.
  if (fortbin::get_fortbin_object_id(name) >= 0) {
    status = 0;
    return;
  }
  std::FILE* f = std::fopen(name, "rb");
  if (!f) {
    status = 1;
    return;
  }
  std::fseek(f, 0, SEEK_END);
  const int64_t size = static_cast<int64_t>(std::ftell(f));
  std::rewind(f);
  fortbin::v_binaries.push_back(std::make_unique<FortbinReader>(name, f, size));
  status = 0;
}

void fortbin_read_data_(const char* name, int32_t& end_of_data, void* bytes, int64_t n,
                        int64_t item_size) {
  FortbinReader* reader = fortbin::get_fortbin_object(name);
  if (!reader) {
    std::fputs(" Binary data not available!\n", stderr);
    std::fflush(stderr);
    stop_code_(1);
  }
  end_of_data = reader->read(bytes, n, item_size);
}

void fortbin_read_int_(const char* name, int32_t& end_of_data, int32_t* values, int64_t n) {
  fortbin_read_data_(name, end_of_data, values, n, 4);
}
void fortbin_read_float_(const char* name, int32_t& end_of_data, float* values, int64_t n) {
  fortbin_read_data_(name, end_of_data, values, n, 4);
}
void fortbin_read_double_(const char* name, int32_t& end_of_data, double* values, int64_t n) {
  fortbin_read_data_(name, end_of_data, values, n, 8);
}
void fortbin_read_char_(const char* name, int32_t& end_of_data, char* values, int64_t n) {
  fortbin_read_data_(name, end_of_data, values, n, 1);
}
void fortbin_read_long_(const char* name, int32_t& end_of_data, int64_t* values, int64_t n) {
  fortbin_read_data_(name, end_of_data, values, n, 8);
}

int64_t fortbin_next_record_bytes_(const char* name) {
  FortbinReader* reader = fortbin::get_fortbin_object(name);
  // Here -1 stands for both a name that is not open and the end of the file.
  return reader == nullptr ? -1 : reader->next_record_bytes();
}

void fortbin_check_file_(const char* name, int32_t& flag) {
  flag = fortbin::get_fortbin_object_id(name) >= 0 ? 1 : 0;
}

void fortbin_close_(const char* name) {
  const int id = fortbin::get_fortbin_object_id(name);
  if (id >= 0) fortbin::v_binaries.erase(fortbin::v_binaries.begin() + id);
}

void fortbin_close_all_() {
  for (auto& reader : fortbin::v_binaries) reader.reset();
}

void fortbin_write_file_(const char* path, const void* bytes, int64_t n) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return;
  // The bytes go out as given, with no record markers added; an n of zero leaves an empty file.
  if (n > 0) std::fwrite(bytes, 1, static_cast<size_t>(n), f);
  std::fclose(f);
}
