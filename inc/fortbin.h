// Reader of files of length-marked records (a 4-byte length before and after
// every record; long records split into sub-records with negated markers).
// Readers are opened, read and closed by name, so plain routines need no handle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class FortbinReader {
 public:
  FortbinReader(std::string name, std::FILE* stream, int64_t end_position);
  ~FortbinReader();
  FortbinReader(const FortbinReader&) = delete;
  FortbinReader& operator=(const FortbinReader&) = delete;

  const std::string& name() const { return name_; }
  // Reads n items of `size` bytes into out; returns 1 when the stream stands at
  // its end afterwards. A fault (request beyond the record, unmatched markers,
  // a file that ends inside a record) stops the run with a message.
  int32_t read(void* out, int64_t n, int64_t size);
  // Data bytes of the record that starts at the reader's position (its
  // sub-records joined), without reading it: -1 at the end of the data, -2
  // inside a record. Markers that run past the end stop the run.
  int64_t next_record_bytes();
  // Passes over the record at the reader's position when it holds no data
  // (a read asks for at least one item and would take the next record).
  bool skip_empty_record();

 private:
  void read_bytes(void* out, int64_t bytes);
  int32_t read_marker();
  void finish_subrecord();
  bool at_end() const;

  std::string name_;
  std::FILE* stream_;
  int64_t end_position_;
  int64_t position_ = 0;
  int64_t bytes_left_ = 0;    // of the current sub-record
  int32_t current_marker_ = 0;  // last leading marker read
  bool in_record_ = false;
};

namespace fortbin {
extern std::vector<std::unique_ptr<FortbinReader>> v_binaries;
// Index of the first open reader with that exact name, or -1.
int get_fortbin_object_id(const std::string& name);
FortbinReader* get_fortbin_object(const std::string& name);
}  // namespace fortbin

// status 0: open (or already open); 1: the file cannot be opened.
void fortbin_open_(const char* name, const char* unused_text, int32_t unused_int, int32_t& status);
void fortbin_read_int_(const char* name, int32_t& end_of_data, int32_t* values, int64_t n);
void fortbin_read_float_(const char* name, int32_t& end_of_data, float* values, int64_t n);
void fortbin_read_double_(const char* name, int32_t& end_of_data, double* values, int64_t n);
void fortbin_read_char_(const char* name, int32_t& end_of_data, char* values, int64_t n);
void fortbin_read_long_(const char* name, int32_t& end_of_data, int64_t* values, int64_t n);
void fortbin_read_data_(const char* name, int32_t& end_of_data, void* bytes, int64_t n,
                        int64_t item_size);
// FortbinReader::next_record_bytes of the reader of that name; -1 when no
// reader has that name.
int64_t fortbin_next_record_bytes_(const char* name);
// FortbinReader::skip_empty_record of the reader of that name.
bool fortbin_skip_empty_record_(const char* name);
void fortbin_check_file_(const char* name, int32_t& flag);
void fortbin_close_(const char* name);
void fortbin_close_all_();
void fortbin_write_file_(const char* path, const void* bytes, int64_t n);
