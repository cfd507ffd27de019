// Input-line store of the deck reader and the routines that read one line of
// an open deck file.
//
// The deck merge turns the main input file and its include files into one flat
// list of lines of up to 160 columns kept in the keyword store (text in
// ip_ckey, one seven-integer record per line in ip_ikey, both under sub-index
// 999); the command recogniser and the card reader read that list back in order. Lines
// met inside a ~repeat body go to store 997; the lines of an unformatted
// include file are buffered in ip_ckey(998), 80 characters each.
//
// Texts are fixed-length, blank-padded fields without terminator; columns are
// numbered from 1. The stores keep each line once, one after the other, up to
// its last non-blank column (at least one character) and with its runs of
// blanks packed: a line's text runs from its record's position to the next
// line's, and only input_store_line_ reads it back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kLineWidth = 160;      // columns of a deck line
inline constexpr int kShortLineWidth = 80;  // columns stored for a line with 81..160 blank
inline constexpr int kPeekBufferWidth = 1000;

// Keyword-store sub-indices of the line stores.
inline constexpr int32_t kInputLineStore = 999;
inline constexpr int32_t kUnformattedIncludeStore = 998;
inline constexpr int32_t kRepeatLineStore = 997;

// input_line_record: seven 32-bit integers per stored line (1-based fields);
// the two reserved words of the nine-word form are not kept.
inline constexpr int kLineRecordWords = 7;
inline constexpr int kLineRecordFile = 1;          // index into the input-file list, 0 generated
inline constexpr int kLineRecordLine = 2;          // line number in that file, 0 generated
inline constexpr int kLineRecordWidth = 3;         // 0: 80 columns kept, 1: 160
inline constexpr int kLineRecordPositionLow = 4;   // characters stored before, mod 2e9
inline constexpr int kLineRecordPositionHigh = 5;  // characters stored before, / 2e9
inline constexpr int kLineRecordScope = 6;         // scope current when the line was stored
inline constexpr int kLineRecordConcealed = 7;     // 1 when stored inside ~secret/~conceal
inline constexpr int64_t kLinePositionSplit = 2'000'000'000;

// Characters stored so far in store 999 (word 0) and in store 997 (word 1).
extern int64_t long_global_[2];

// Scope bookkeeping of the ~begin_scope/~end_scope directives: number of
// scopes opened, the current scope id, and per scope id the scope that was
// current when it was opened (0 for scope 1, the whole deck).
inline constexpr int kScopeLimit = 1000;
struct ScopeData {
  int32_t count = 1;
  int32_t current = 1;
  int32_t parent[kScopeLimit] = {};
};
extern ScopeData scope_data_;

// ---- Deck files --------------------------------------------------------------

// An input file read record by record (one record per line), in large blocks.
// A record ends at a line feed; a carriage return before it belongs to the
// line end, so decks written with CR LF line ends read like any other.
//
// Records are bounded: a record longer than the record limit is cut to
// limit + 1 characters and marked too long, and nothing beyond those
// characters is read. A file can be suspended (its descriptor and buffer
// given back, its position kept) and resumed, so that a deep chain of include
// files holds one open descriptor and one buffer.
inline constexpr int64_t kDeckRecordLimit = 1 << 20;  // characters of one physical line
inline constexpr size_t kDeckBlockSize = 1 << 20;     // bytes read at a time

class DeckFile {
 public:
  DeckFile() = default;
  explicit DeckFile(const std::string& path) { open(path); }
  DeckFile(const DeckFile&) = delete;
  DeckFile& operator=(const DeckFile&) = delete;
  ~DeckFile() { close(); }

  bool open(const std::string& path);
  void close();
  bool is_open() const { return fd_ >= 0 || suspended_; }

  // The next record without its line end, not consumed; false at end of file
  // or on a read error (the record is then empty). The view stays valid until
  // the next call on the file.
  bool peek_record(std::string_view& record);
  // True when the record peeked last is longer than the record limit (the
  // view then holds its first limit + 1 characters).
  bool record_too_long() const { return too_long_; }
  // Passes over the record peeked last (peeking first when none is).
  void consume();
  // peek_record, copy and consume.
  bool read_record(std::string& record);

  // Gives back the descriptor and the buffer, keeping the position; resume
  // reopens the file there (false when it cannot).
  void suspend();
  bool resume();

  // The record limit of every deck file (tests set a small one).
  static void set_record_limit(int64_t limit) { record_limit_ = limit; }
  static int64_t record_limit() { return record_limit_; }

 private:
  bool fill();  // reads more of the file behind the unread part; false when nothing came

  static inline int64_t record_limit_ = kDeckRecordLimit;
  std::string path_;
  int fd_ = -1;
  bool suspended_ = false;
  bool at_end_ = false;             // the file has no more bytes
  bool failed_ = false;             // a read error
  std::unique_ptr<char[]> buffer_;  // grows from a small size up to a block and a record
  size_t capacity_ = 0;
  size_t begin_ = 0, end_ = 0;  // unread bytes of the buffer
  int64_t offset_ = 0;          // file position of buffer_[begin_]
  // The record peeked last: its length in the buffer and the bytes to pass
  // over it (line end included); peeked_ false when none is.
  bool peeked_ = false;
  bool too_long_ = false;
  bool rest_unread_ = false;  // a too long record whose line end is still to come
  size_t record_length_ = 0;
  size_t record_span_ = 0;
};

// ---- The stores --------------------------------------------------------------

// Empties stores 999 and 997 (counts, character counts and cursor to 0), as
// the deck merge does when it starts.
void reset_input_line_store_();
// Empties the repeat-body store (997) and its counts: after the merge its
// lines have all been replayed into the input-line store.
void release_repeat_line_store_();

// Appends a line to store 999 (target flag 0) or to the repeat-body store 997
// (target flag > 0): the first 80 characters (width flag 0) or all 160 (width
// flag 1) of the text without its trailing blanks, and its record with the
// current scope and the concealment state. `text_length` characters of `text` count; the rest of
// the line is blank.
void write_input_line_(std::string_view text, int32_t file_index, int32_t line_number,
                       int32_t width_flag, int32_t target_flag, int32_t text_length);
// The same for a line whose text is already packed as the stores keep it
// (runs of 2 to 31 blanks as one byte of their count, never 9; a blank alone
// as it stands; no byte below 32 otherwise; no blanks at its end; at least
// one byte): what write_input_line_ stores for the unpacked text.
void write_packed_input_line_(std::string_view packed, int32_t file_index, int32_t line_number,
                              int32_t width_flag, int32_t target_flag);

// Line k (1-based) of store 999 or 997 as 160 characters, with its record.
// Tabs of the stored text become blanks in the store itself. A line number
// outside the store gives "*END" with a record of zeros.
void input_store_line_(int32_t store, int32_t k, std::span<char> text,
                       int32_t record[kLineRecordWords]);

// The next line of store 999: advances the cursor, makes the line's scope
// current and publishes its concealed flag (kLineConcealFlag). Reading past
// the last line gives "*END" (file and line 0) without advancing further.
void read_input_line_(std::span<char> text, int32_t& file_index, int32_t& line_number,
                      int32_t& width_flag);

// The number of lines of store 999 from line `first` on that come before the
// next command or directive line (first column "*" or "~"), at most `limit`:
// the cards of the command block that starts there.
int32_t input_store_block_length_(int32_t first, int32_t limit);

// ---- Reading deck files ----------------------------------------------------

// Reads the next deck line into the 160-column text. Buffer mode (buffer_mode
// not 0): the next line of the unformatted-include buffer, 80 characters,
// width flag 0; when the buffer is exhausted buffer_mode becomes 0 and
// end_flag 1. File mode: the next record, cut at 160 columns, left-adjusted
// when it is a command, directive or comment line, its "#" comment (outside
// double quotes, from column 2 on) blanked, and the width flag 0 when columns
// 81..160 are blank or the line starts with "#" or "$", else 1; end of file
// gives a blank text and end_flag 1. The line counter counts the lines read.
void read_line_(std::span<char> text, DeckFile& file, int32_t& buffer_mode, int32_t& buffer_index,
                int32_t buffer_line_count, int32_t& end_flag, int32_t& line_counter,
                int32_t& width_flag);

// Checks the next line of the file without consuming it. A line longer than
// the limit (measured up to its first comment character; a parameter line
// with a quoted description up to its first comma) stops the run: standard
// output receives "Error, the following line exceeds the upper limit of 160
// characters:" and the line; with a file index, the numbered message 279
// names the file and the line number, then the run ends with exit code 1.
void peek_line_safe_(DeckFile& file, int32_t limit, int32_t file_index = 0,
                     int32_t line_number = 0);
// peek_line_safe_, then the line is consumed into the text as it stands
// (no comment removal, no adjustment), cut to the text's width.
void read_line_safe_(std::span<char> text, DeckFile& file, int32_t limit, int32_t file_index = 0,
                     int32_t line_number = 0);
// The next line, left-adjusted, without consuming it; blank at end of file.
void peek_line_(std::span<char> text, DeckFile& file);

// ---- Line utilities ------------------------------------------------------------

// A line whose first non-blank character (columns 1..160) is "#", "$", "*"
// or "~" is shifted left to start in column 1; other lines are unchanged.
void adjust_left_(std::span<char> text);

// Format class of a card over columns 1..80: -1 when it holds "]"; 0 (free
// format) when it holds a "," outside double quotes or a "%", or when columns
// 16..80 are blank; 1 (fixed 8/10-column fields) otherwise.
int32_t line_struct_(std::string_view text);

// Upper-cases the plain fields of a card. The line is cut into segments
// ending at a "," (inclusive) or at the end; a segment is converted only when
// it holds no "%", "(" or "[", no "/" or "*" after column 1, and no "+" or
// "-" after column 1 that does not follow an exponent letter "E"/"e".
// Characters whose protect flag is 1 keep their case.
void convert_from_lower_to_upper_case_(std::span<char> text, int32_t length,
                                       std::span<const int32_t> protect);
// Lower-cases columns 1 .. length up to (not including) the first "%".
void convert_from_upper_to_lower_case_(std::span<char> text, int32_t length);

// 1-based position of a name in a packed list of entry_count entries of
// entry_length characters, or 0. The name is taken to at most max_length
// characters and cut at its first blank, "," or "("; trailing blanks of the
// entries do not count.
int32_t check_string_(std::string_view name, int32_t max_length, std::string_view list,
                      int32_t entry_length, int32_t entry_count);

// Turns every "." of columns first..last into "_".
void replace_dot_(std::span<char> text, int32_t first, int32_t last);
