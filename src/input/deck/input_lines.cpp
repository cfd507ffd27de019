// Input-line store and deck-line reading.

#include "input_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "database.h"
#include "deck_text.h"
#include "globals.h"
#include "messages.h"
#include "units.h"
#include "util.h"

int64_t long_global_[2] = {0, 0};
ScopeData scope_data_{};

namespace {

constexpr std::string_view kLineTooLongText =
    "Error, the following line exceeds the upper limit of 160 characters:";

bool is_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

void fill_blank(std::span<char> text) {
  std::fill(text.begin(), text.end(), ' ');
}

// Copies `from` into the fixed field, cut or blank-padded.
void copy_padded(std::span<char> field, std::string_view from) {
  const size_t n = std::min(field.size(), from.size());
  std::copy_n(from.data(), n, field.data());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

// The slots of the stores, fixed by the catalogue: looked up once.
slot::C text_slot(int32_t store) {
  if (store == kInputLineStore) {
    static const slot::C input = db_sub(slot::ip_ckey, kInputLineStore);
    return input;
  }
  return db_sub(slot::ip_ckey, store);
}
slot::I record_slot(int32_t store) {
  if (store == kInputLineStore) {
    static const slot::I input = db_sub(slot::ip_ikey, kInputLineStore);
    return input;
  }
  return db_sub(slot::ip_ikey, store);
}

int64_t& character_count(int32_t store) {
  return long_global_[store == kInputLineStore ? 0 : 1];
}
int32_t& line_count(int32_t store) {
  return ig(store == kInputLineStore ? kInputLineCount : kRepeatLineCount);
}

// Runs of blanks in the stores: a run of 2 to 31 blanks is kept as one byte
// of that value (never 9, a tab: a run of nine is kept as eight and a
// blank); any other byte below 32 but the tab is kept behind the escape byte
// 1. A tab is kept as it stands, and no byte that stands for blanks is one,
// so the tabs of the stored text can be blanked in place.
constexpr unsigned char kEscape = 1;
constexpr size_t kLongestRun = 31;
constexpr unsigned char kTab = '\t';
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

bool is_code(unsigned char c) {
  return c < 0x20 && c != kTab;
}

// 0x80 in each byte of v that is a blank, 0 elsewhere.
uint64_t blank_bytes(uint64_t v) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const uint64_t b = v ^ (kOnes * ' ');
  return ~(((b & kLow7) + kLow7) | b | kLow7);
}
// Nonzero when a byte of v is below 32.
uint64_t has_control_byte(uint64_t v) {
  return (v - kOnes * 0x20) & ~v & kHighBits;
}

// The first byte (0..7) of v flagged in the mask: the eight bytes are read
// in little-endian order.
static_assert(std::endian::native == std::endian::little);
size_t first_flagged(uint64_t mask) {
  return static_cast<size_t>(std::countr_zero(mask)) / 8;
}

// Packs the text into `out` (room for twice its length); returns the length.
size_t pack_blanks(std::string_view text, char* out) {
  constexpr uint64_t kLastByte = 0x8000000000000000ULL;
  const char* t = text.data();
  const size_t n = text.size();
  size_t m = 0;
  size_t i = 0;
  while (i < n) {
    // Eight characters at a time: those before the first control byte or
    // the first blank that may start a run (a blank before a blank, or the
    // last of the eight) stand as they are.
    if (i + 8 <= n) {
      uint64_t v;
      std::memcpy(&v, t + i, 8);
      const uint64_t blanks = blank_bytes(v);
      const uint64_t stops =
          has_control_byte(v) | (blanks & (blanks >> 8)) | (blanks & kLastByte);
      std::memcpy(out + m, t + i, 8);
      const size_t plain = stops == 0 ? 8 : first_flagged(stops);
      m += plain;
      i += plain;
      if (plain == 8) continue;
      // A run of blanks that ends within these eight (at most eight long,
      // so one byte).
      const uint64_t from_stop = ~uint64_t{0} << (8 * plain);
      const uint64_t others_after = ~blanks & kHighBits & from_stop;
      if ((blanks & kHighBits & from_stop & (uint64_t{0x80} << (8 * plain))) != 0 &&
          others_after != 0) {
        const size_t run = first_flagged(others_after) - plain;
        if (run >= 2) {
          out[m++] = static_cast<char>(run);
          i += run;
          continue;
        }
      }
    }
    const auto c = static_cast<unsigned char>(t[i]);
    if (c != ' ' || i + 1 >= n || t[i + 1] != ' ') {
      if (is_code(c)) out[m++] = static_cast<char>(kEscape);
      out[m++] = static_cast<char>(c);
      ++i;
      continue;
    }
    // The run's length, eight characters at a time.
    size_t run = 2;
    for (;;) {
      if (i + run + 8 > n) {
        while (i + run < n && t[i + run] == ' ') ++run;
        break;
      }
      uint64_t w;
      std::memcpy(&w, t + i + run, 8);
      const uint64_t others = ~blank_bytes(w) & kHighBits;
      if (others != 0) {
        run += first_flagged(others);
        break;
      }
      run += 8;
    }
    i += run;
    while (run > 0) {
      size_t piece = std::min(run, kLongestRun);
      if (piece == kTab) piece = kTab - 1;
      out[m++] = piece == 1 ? ' ' : static_cast<char>(piece);
      run -= piece;
    }
  }
  return m;
}

// A run is at most 31 blanks: four words of blanks cover it.
constexpr char kBlankRun[kLongestRun + 1] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Unpacks `n` stored bytes into the text, at most its size, and blanks the
// rest of the text. A tab of the stored bytes becomes a blank in the text and
// in the store itself, once.
void unpack_blanks(char* stored, size_t n, std::span<char> text) {
  size_t column = 0, i = 0;
  const size_t limit = text.size();
  while (i < n && column < limit) {
    // The bytes before the first code byte of the next eight stand as they
    // are (bytes copied beyond it are written over or blanked below).
    if (i + 8 <= n && column + 8 <= limit) {
      uint64_t v;
      std::memcpy(&v, stored + i, 8);
      const uint64_t codes = has_control_byte(v);
      std::memcpy(text.data() + column, stored + i, 8);
      const size_t plain = codes == 0 ? 8 : first_flagged(codes);
      column += plain;
      i += plain;
      if (plain == 8) continue;
      // A run byte with room for the widest run behind it: blanks at once.
      const auto c = static_cast<unsigned char>(stored[i]);
      if (c > kEscape && c != kTab && column + kLongestRun + 1 <= limit) {
        std::memcpy(text.data() + column, kBlankRun, sizeof kBlankRun);
        column += c;
        ++i;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(stored[i++]);
    if (c == kTab) {
      stored[i - 1] = ' ';
      text[column++] = ' ';
    } else if (!is_code(c)) {
      text[column++] = static_cast<char>(c);
    } else if (c == kEscape) {
      if (i < n) text[column++] = stored[i++];
    } else {
      const size_t end = std::min(limit, column + c);
      if (column + kLongestRun + 1 <= limit) {
        std::memcpy(text.data() + column, kBlankRun, sizeof kBlankRun);
      } else {
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(column),
                  text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
      }
      column = end;
    }
  }
  // Past the last stored byte the text is blank.
  while (i < n) {
    // Tabs beyond the text's width are blanked in the store as well.
    if (stored[i] == '\t') stored[i] = ' ';
    ++i;
  }
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(column), text.end(), ' ');
}

// Blanks the "#" comment of a line read from a file: from the first "#" in
// columns 2..160 with an even number of double quotes before it.
void remove_comment(std::span<char> text) {
  if (text.size() < 2 || std::memchr(text.data() + 1, '#', text.size() - 1) == nullptr) return;
  int quotes = text[0] == '"' ? 1 : 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '#' && quotes % 2 == 0) {
      std::fill(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), ' ');
      return;
    }
    if (text[i] == '"') ++quotes;
  }
}

// Width flag of a line: 0 when 80 columns hold it (or it is a comment line).
int32_t width_of(std::span<const char> text) {
  if (text[0] == '#' || text[0] == '$') return 0;
  return is_blank(std::string_view(text.data() + kShortLineWidth, kLineWidth - kShortLineWidth))
             ? 0
             : 1;
}

// The next record of the file, without consuming it; empty at end of file.
std::string_view peek_record(DeckFile& file) {
  std::string_view record;
  file.peek_record(record);
  return record;
}

// Measured length of a line for the 160-character check (see peek_line_safe_).
int32_t measured_length(std::string_view buffer) {
  const size_t comma = buffer.find(',');
  if (comma != std::string_view::npos) {
    const size_t equals = buffer.find('=');
    const bool quote_after = buffer.find('"', comma + 1) != std::string_view::npos;
    if (equals < comma && quote_after) return static_cast<int32_t>(comma + 1);
  }
  size_t mark = buffer.find('#');
  if (mark == std::string_view::npos) mark = buffer.find('$');
  if (mark != std::string_view::npos) return static_cast<int32_t>(mark + 1);
  const size_t last = buffer.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int32_t>(last + 1);
}

}  // namespace

// ---- DeckFile ------------------------------------------------------------------

bool DeckFile::open(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  path_ = path;
  return true;
}

void DeckFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  suspended_ = at_end_ = failed_ = peeked_ = too_long_ = rest_unread_ = false;
  buffer_.reset();
  capacity_ = begin_ = end_ = 0;
  offset_ = 0;
}

void DeckFile::suspend() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  suspended_ = true;
  peeked_ = false;
  buffer_.reset();
  capacity_ = begin_ = end_ = 0;
}

bool DeckFile::resume() {
  if (!suspended_) return fd_ >= 0;
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  suspended_ = false;
  if (::lseek(fd_, static_cast<off_t>(offset_), SEEK_SET) != static_cast<off_t>(offset_)) {
    failed_ = true;
    return false;
  }
  return true;
}

bool DeckFile::fill() {
  if (fd_ < 0 || at_end_ || failed_) return false;
  if (begin_ > 0) {
    // The unread part moves to the front, so one record always fits.
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // The buffer starts small (most include files are) and doubles while it is
  // more than half full, up to a block beyond the longest record.
  constexpr size_t kFirstSize = 1 << 16;
  const size_t largest =
      std::max(kDeckBlockSize, static_cast<size_t>(record_limit_) + 3) + kDeckBlockSize;
  if (capacity_ == 0 || (end_ > capacity_ / 2 && capacity_ < largest)) {
    const size_t size = capacity_ == 0 ? kFirstSize : std::min(2 * capacity_, largest);
    auto grown = std::make_unique_for_overwrite<char[]>(size);
    if (end_ > 0) std::memcpy(grown.get(), buffer_.get(), end_);
    buffer_ = std::move(grown);
    capacity_ = size;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
    if (got > 0) {
      end_ += static_cast<size_t>(got);
      return true;
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    if (errno != EINTR) {
      failed_ = true;
      return false;
    }
  }
}

bool DeckFile::peek_record(std::string_view& record) {
  record = {};
  if (suspended_ && !resume()) return false;
  if (peeked_) {
    // Peeked before and not consumed since: the same record.
    record = std::string_view(buffer_.get() + begin_, record_length_);
    return true;
  }
  const size_t limit = static_cast<size_t>(record_limit_);
  // A record within the limit ends at most limit + 1 bytes on (a carriage
  // return before its line feed); nothing beyond is searched.
  const size_t window_size = limit + 2;
  size_t searched = 0;  // bytes of the unread part known to hold no line feed
  size_t length = 0;    // bytes of the record, carriage return included
  bool line_end = false;
  for (;;) {
    const size_t available = end_ - begin_;
    const size_t window = std::min(available, window_size);
    const char* start = buffer_.get() + begin_;
    const void* feed =
        window > searched ? std::memchr(start + searched, '\n', window - searched) : nullptr;
    if (feed != nullptr) {
      length = static_cast<size_t>(static_cast<const char*>(feed) - start);
      line_end = true;
      break;
    }
    searched = window;
    if (available >= window_size) {
      length = window_size;
      break;
    }
    if (!fill()) {
      if (failed_ || available == 0) {
        peeked_ = too_long_ = false;
        return false;
      }
      length = available;  // the last line has no line end
      break;
    }
  }
  size_t n = length;
  if (n > 0 && n <= limit + 1 && buffer_[begin_ + n - 1] == '\r') --n;
  too_long_ = n > limit;
  record_length_ = too_long_ ? limit + 1 : n;
  record_span_ = line_end ? length + 1 : length;
  rest_unread_ = too_long_ && !line_end && length == window_size;
  peeked_ = true;
  record = std::string_view(buffer_.get() + begin_, record_length_);
  return true;
}

void DeckFile::consume() {
  if (!peeked_) {
    std::string_view unused;
    if (!peek_record(unused)) return;
  }
  peeked_ = false;
  begin_ += record_span_;
  offset_ += static_cast<int64_t>(record_span_);
  too_long_ = false;
  if (!rest_unread_) return;
  // The rest of an overlong line is passed over without being kept.
  rest_unread_ = false;
  for (;;) {
    const char* start = buffer_.get() + begin_;
    const void* feed = std::memchr(start, '\n', end_ - begin_);
    if (feed != nullptr) {
      const size_t skip = static_cast<size_t>(static_cast<const char*>(feed) - start) + 1;
      begin_ += skip;
      offset_ += static_cast<int64_t>(skip);
      return;
    }
    offset_ += static_cast<int64_t>(end_ - begin_);
    begin_ = end_;
    if (!fill()) return;
  }
}

bool DeckFile::read_record(std::string& record) {
  std::string_view view;
  const bool found = peek_record(view);
  record.assign(view);
  if (found) consume();
  return found && !failed_;
}

// ---- The stores --------------------------------------------------------------

void reset_input_line_store_() {
  // The arrays are emptied too: lines are appended behind the filled part, so
  // a second merge in one process would otherwise read the first one's text.
  for (int32_t store : {kInputLineStore, kRepeatLineStore}) {
    const slot::C texts = text_slot(store);
    const slot::I records = record_slot(store);
    if (db_allocated_size(kPoolC) > 0) db_expand(texts, -db_capacity(kPoolC, texts));
    if (db_allocated_size(kPoolI) > 0) db_expand(records, -db_capacity(kPoolI, records));
  }
  long_global_[0] = long_global_[1] = 0;
  ig(kInputLineCount) = 0;
  ig(kRepeatLineCount) = 0;
  ig(kInputLineCursor) = 0;
}

void release_repeat_line_store_() {
  const slot::C texts = text_slot(kRepeatLineStore);
  const slot::I records = record_slot(kRepeatLineStore);
  if (db_allocated_size(kPoolC) > 0) db_expand(texts, -db_capacity(kPoolC, texts));
  if (db_allocated_size(kPoolI) > 0) db_expand(records, -db_capacity(kPoolI, records));
  long_global_[1] = 0;
  ig(kRepeatLineCount) = 0;
}

void write_input_line_(std::string_view text, int32_t file_index, int32_t line_number,
                       int32_t width_flag, int32_t target_flag, int32_t text_length) {
  // The line is kept once, up to its last non-blank character within its
  // width (at least one character, so that every line has a first column).
  const int32_t width = width_flag == 0 ? kShortLineWidth : kLineWidth;
  std::string_view kept =
      text.substr(0, std::min<size_t>(text.size(),
                                      static_cast<size_t>(std::clamp(text_length, 0, width))));
  size_t used = deck_text::without_blank_words(kept.data(), kept.size());
  while (used > 0 && kept[used - 1] == ' ') --used;
  kept = used == 0 ? std::string_view(" ") : kept.substr(0, used);
  std::array<char, 2 * kLineWidth> packed;
  const size_t packed_length = pack_blanks(kept, packed.data());
  write_packed_input_line_(std::string_view(packed.data(), packed_length), file_index, line_number,
                           width_flag, target_flag);
}

void write_packed_input_line_(std::string_view packed, int32_t file_index, int32_t line_number,
                              int32_t width_flag, int32_t target_flag) {
  const int32_t store = target_flag == 0 ? kInputLineStore : kRepeatLineStore;
  const size_t packed_length = packed.size();
  db_append(text_slot(store), packed);

  ig(kLineConcealFlag) = ig(kConcealLevel) > 0 ? 1 : 0;
  int64_t& stored = character_count(store);
  const int32_t record[kLineRecordWords] = {file_index,
                                            line_number,
                                            width_flag == 0 ? 0 : 1,
                                            static_cast<int32_t>(stored % kLinePositionSplit),
                                            static_cast<int32_t>(stored / kLinePositionSplit),
                                            scope_data_.current,
                                            ig(kLineConcealFlag)};
  db_append(record_slot(store), record);
  ++line_count(store);
  stored += static_cast<int64_t>(packed_length);
}

namespace {

int64_t record_position(const int32_t* record) {
  return record[kLineRecordPositionLow - 1] +
         kLinePositionSplit * int64_t{record[kLineRecordPositionHigh - 1]};
}

// Characters kept of line k of the store: up to where the next line starts,
// or, for the last line, up to the characters stored so far.
size_t stored_length(int32_t store, int32_t k, int64_t start) {
  if (k < line_count(store)) {
    const int32_t* next =
        &db_at(record_slot(store), static_cast<int64_t>(k) * kLineRecordWords + 1);
    return static_cast<size_t>(record_position(next) - start);
  }
  return static_cast<size_t>(character_count(store) - start);
}

}  // namespace

void input_store_line_(int32_t store, int32_t k, std::span<char> text,
                       int32_t record[kLineRecordWords]) {
  if (k < 1 || k > line_count(store)) {
    std::fill_n(record, kLineRecordWords, 0);
    copy_padded(text, "*END");
    return;
  }
  const slot::I records = record_slot(store);
  const int64_t base = static_cast<int64_t>(k - 1) * kLineRecordWords;
  std::copy_n(&db_at(records, base + 1), kLineRecordWords, record);

  const int64_t start = record_position(record);
  const int width = record[kLineRecordWidth - 1] == 0 ? kShortLineWidth : kLineWidth;
  const size_t n = std::min(static_cast<size_t>(width), text.size());
  const size_t kept = stored_length(store, k, start);
  char* stored = &db_at(text_slot(store), start + 1);
  unpack_blanks(stored, kept, text.first(n));
  if (n < text.size()) fill_blank(text.subspan(n));
}

int32_t input_store_block_length_(int32_t first, int32_t limit) {
  const int32_t last = std::min<int64_t>(line_count(kInputLineStore),
                                         static_cast<int64_t>(first) + std::max(limit, 0) - 1);
  if (first < 1 || first > last) return 0;
  const slot::I records = record_slot(kInputLineStore);
  const slot::C texts = text_slot(kInputLineStore);
  const int32_t* record = &db_at(records, static_cast<int64_t>(first - 1) * kLineRecordWords + 1);
  const char* text = &db_at(texts, 1);
  int32_t k = first;
  for (; k <= last; ++k, record += kLineRecordWords) {
    const char c = text[record_position(record)];
    if (c == '*' || c == '~') break;
  }
  return k - first;
}

void read_input_line_(std::span<char> text, int32_t& file_index, int32_t& line_number,
                      int32_t& width_flag) {
  int32_t record[kLineRecordWords];
  const int32_t k = ig(kInputLineCursor) + 1;
  if (k <= ig(kInputLineCount)) ig(kInputLineCursor) = k;
  input_store_line_(kInputLineStore, k, text, record);
  if (k <= ig(kInputLineCount)) {
    scope_data_.current = record[kLineRecordScope - 1];
    ig(kLineConcealFlag) = record[kLineRecordConcealed - 1];
  }
  file_index = record[kLineRecordFile - 1];
  line_number = record[kLineRecordLine - 1];
  width_flag = record[kLineRecordWidth - 1];
}

// ---- Reading deck files ----------------------------------------------------

void read_line_(std::span<char> text, DeckFile& file, int32_t& buffer_mode, int32_t& buffer_index,
                int32_t buffer_line_count, int32_t& end_flag, int32_t& line_counter,
                int32_t& width_flag) {
  end_flag = 0;
  if (buffer_mode != 0) {
    fill_blank(text);
    ++buffer_index;
    if (buffer_index > buffer_line_count) {
      buffer_mode = 0;
      end_flag = 1;
      return;
    }
    const slot::C buffer = text_slot(kUnformattedIncludeStore);
    const int64_t start = static_cast<int64_t>(buffer_index - 1) * kShortLineWidth;
    std::copy_n(&db_at(buffer, start + 1), kShortLineWidth, text.data());
    width_flag = 0;
    ++line_counter;
    return;
  }

  std::string_view record;
  if (!file.peek_record(record)) {
    fill_blank(text);
    end_flag = 1;
    return;
  }
  const std::span<char> line = text.first(std::min<size_t>(text.size(), kLineWidth));
  copy_padded(line, record);
  if (line.size() < text.size()) fill_blank(text.subspan(line.size()));
  const size_t length = std::min(record.size(), line.size());
  file.consume();
  adjust_left_(line);
  ++line_counter;
  remove_comment(line.first(length));
  // A record of at most 80 characters leaves columns 81..160 blank.
  width_flag = length <= static_cast<size_t>(kShortLineWidth) ? 0 : width_of(text);
}

void peek_line_safe_(DeckFile& file, int32_t limit, int32_t file_index, int32_t line_number) {
  std::string_view record;
  if (!file.peek_record(record)) return;
  const bool too_long = file.record_too_long();
  // No measure of a line exceeds its length.
  if (!too_long && record.size() <= static_cast<size_t>(std::max(limit, 0))) return;
  // The check looks at the first 1000 characters, the first 160 of them
  // left-adjusted as the line will be.
  std::string_view line = record.substr(0, static_cast<size_t>(kPeekBufferWidth));
  std::string shifted;
  const size_t first = line.find_first_not_of(' ');
  if (first != std::string_view::npos && first > 0 && first < kLineWidth) {
    shifted.assign(line);
    shifted.resize(std::max<size_t>(shifted.size(), kLineWidth), ' ');
    adjust_left_(std::span<char>(shifted.data(), kLineWidth));
    line = shifted;
  }
  if (!too_long && measured_length(line) <= limit) return;

  unit_write_line(kUnitScreen, kLineTooLongText);
  const size_t last = line.find_last_not_of(' ');
  unit_write_line(kUnitScreen, deck_text::printable(
                                   line.substr(0, last == std::string_view::npos ? 0 : last + 1)));
  unit_flush(kUnitScreen);
  // The numbered message names the file and the line (context of an input
  // file: file index and line number in the position words).
  if (file_index > 0)
    error0_(kMessageKeywordInputFile, 1, file_index, line_number, kMsgLineTooLong, 1);
  stop_code_(1);
}

void read_line_safe_(std::span<char> text, DeckFile& file, int32_t limit, int32_t file_index,
                     int32_t line_number) {
  peek_line_safe_(file, limit, file_index, line_number);
  copy_padded(text, peek_record(file));
  file.consume();
}

void peek_line_(std::span<char> text, DeckFile& file) {
  copy_padded(text, peek_record(file));
  adjust_left_(text);
}

// ---- Line utilities ------------------------------------------------------------

void adjust_left_(std::span<char> text) {
  const size_t n = std::min<size_t>(text.size(), kLineWidth);
  const std::string_view line(text.data(), n);
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos || first == 0) return;
  const char c = line[first];
  if (c != '#' && c != '$' && c != '*' && c != '~') return;
  std::copy(text.begin() + static_cast<std::ptrdiff_t>(first),
            text.begin() + static_cast<std::ptrdiff_t>(n), text.begin());
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(n - first),
            text.begin() + static_cast<std::ptrdiff_t>(n), ' ');
}

int32_t line_struct_(std::string_view text) {
  // Columns 1-80 up to the last non-blank one (blanks change no test).
  const size_t used =
      deck_text::without_blank_words(text.data(), std::min<size_t>(text.size(), kShortLineWidth));
  const std::string_view card = text.substr(0, used);
  if (card.find(']') != std::string_view::npos) return -1;
  // A comma outside quotes or a "%" makes it free format (the common comma
  // found first).
  bool quoted = false;
  for (const char c : card) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) return 0;
  }
  if (card.find('%') != std::string_view::npos) return 0;
  if (card.size() <= 15 || is_blank(card.substr(15))) return 0;
  return 1;
}

void convert_from_lower_to_upper_case_(std::span<char> text, int32_t length,
                                       std::span<const int32_t> protect) {
  const size_t n = std::min(text.size(), static_cast<size_t>(std::max(length, 0)));
  size_t begin = 0;
  while (begin < n) {
    size_t end = begin;  // one past the segment's last character
    while (end < n && text[end] != ',') ++end;
    if (end < n) ++end;  // the comma belongs to the segment
    bool plain = true;
    for (size_t i = begin; i < end && plain; ++i) {
      const char c = text[i];
      if (c == '%' || c == '(' || c == '[') plain = false;
      if (i > 0 && (c == '/' || c == '*')) plain = false;
      if (i > 0 && (c == '+' || c == '-') && text[i - 1] != 'E' && text[i - 1] != 'e')
        plain = false;
    }
    if (plain) {
      for (size_t i = begin; i < end; ++i) {
        const bool kept = i < protect.size() && protect[i] == 1;
        if (!kept && text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
      }
    }
    begin = end;
  }
}

void convert_from_upper_to_lower_case_(std::span<char> text, int32_t length) {
  const size_t n = std::min(text.size(), static_cast<size_t>(std::max(length, 0)));
  for (size_t i = 0; i < n && text[i] != '%'; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] + 32);
}

int32_t check_string_(std::string_view name, int32_t max_length, std::string_view list,
                      int32_t entry_length, int32_t entry_count) {
  if (entry_count <= 0 || entry_length <= 0) return 0;
  std::string_view key = name.substr(0, static_cast<size_t>(std::max(max_length, 0)));
  key = key.substr(0, std::min(key.size(), key.find_first_of(" ,(")));
  for (int32_t k = 0; k < entry_count; ++k) {
    const size_t start = static_cast<size_t>(k) * static_cast<size_t>(entry_length);
    if (start >= list.size()) break;
    std::string_view entry = list.substr(start, static_cast<size_t>(entry_length));
    const size_t last = entry.find_last_not_of(' ');
    entry = entry.substr(0, last == std::string_view::npos ? 0 : last + 1);
    if (entry == key) return k + 1;
  }
  return 0;
}

void replace_dot_(std::span<char> text, int32_t first, int32_t last) {
  const int32_t end = std::min(last, static_cast<int32_t>(text.size()));
  for (int32_t i = std::max(first, 1); i <= end; ++i)
    if (text[static_cast<size_t>(i - 1)] == '.') text[static_cast<size_t>(i - 1)] = '_';
}
