// The record writer core: files, header, framing, serialisation and the
// frame, meta and min/max records.
#include "output/resultdb/zek_writer.h"

#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "gpu_entry.h"
#include "util.h"

namespace {

// Destroys the GPU side before the exit, and does not return, so callers need no code after it.
// Callers that hold an unfinished temporary file discard it first.
[[noreturn]] void stop_writer(const std::string& text) {
  std::cerr << text << std::endl;
  gpu_destroy_();
  stop_code_(1);
}

constexpr int32_t kRecordFrame = 1000;
constexpr int32_t kRecordMinMax = 1021;
constexpr int32_t kRecordMeta = 1022;
// This many bytes at the front of a record stay uncompressed in a compressed file too, which lets
// dropFrames read the kind and frame words without unpacking the body.
constexpr size_t kPlainHead = kRecordPlainHead;
constexpr int kMostCompressors = 8;
constexpr size_t kMetaSlot = 100;

template <class T>
void append_raw(ZekRecord& r, const T* values, int64_t n) {
  // A null pointer or a count of zero or less adds nothing, so the record is then shorter than a
  // reader expecting a fixed count would assume. Values are copied in the machine's own byte
  // order.
  if (values == nullptr || n <= 0) return;
  const size_t at = r.size(), bytes = static_cast<size_t>(n) * sizeof(T);
  r.resize(at + bytes);
  std::memcpy(r.data() + at, values, bytes);
}

size_t bounded_length(const unsigned char* text, size_t room) {
  size_t n = 0;
  while (n < room && text[n] != 0) ++n;
  return n;
}

}  // namespace

ZekWriter::ZekWriter(int32_t version, int32_t flags, int32_t benchmark, ZekAttributeNames* names)
    : names_(names), version_(version), flags_(flags), benchmark_(benchmark) {}

// The closer thread must be joined before closer_ is destroyed, because destroying a joinable
// std::thread terminates the program. A file still open here has not been closed whole, so it is
// dropped and not renamed.
ZekWriter::~ZekWriter() {
  if (closer_.joinable()) closer_.join();
  discard();
}

// ---- Files and framing -------------------------------------------------------------

namespace {

int64_t fail_after = -1;

// fwrite with the test hook: a write past the hook's budget fails.
bool checked_fwrite(const void* data, size_t n, std::FILE* stream) {
  // With a budget of 10, writes of 4 and 4 bytes pass and leave 2; a third write of 4 fails whole,
  // sets the budget to 0 and reports a full disk. From then on each non-empty write fails.
  if (fail_after >= 0) {
    if (static_cast<int64_t>(n) > fail_after) {
      fail_after = 0;
      errno = ENOSPC;
      return false;
    }
    fail_after -= static_cast<int64_t>(n);
  }
  return std::fwrite(data, 1, n, stream) == n;
}

}  // namespace

void zek_fail_writes_after_for_tests(int64_t n) {
  fail_after = n;
}

void ZekWriter::openFile(const char* path, bool append) {
  // A file still open is closed in the normal way first. The closer thread works on parked_ and
  // queue_, so a running one is waited for before either can be used again.
  if (stream_ != nullptr) closeFile();
  // An append may follow a parked file; anything else waits for it.
  if (closer_.joinable() || (hasParked_ && !append)) settle();
  path_ = path;
  appending_ = append;
  pending_.clear();
  errno = 0;
  // A new file grows under the temporary name, so the final name does not show a half-written
  // file. An append must open the existing file itself.
  const std::string target = append ? path_ : temporaryName(path_);
  stream_ = std::fopen(target.c_str(), append ? "ab" : "wb");
  if (stream_ == nullptr)
    stop_writer("Failed to open " + std::string(path) + ": " + std::strerror(errno));
}

void ZekWriter::queueRecords() {
  if (stream_ == nullptr || appending_ || queue_.active()) return;
  const int threads = omp_get_max_threads();
  if (threads <= 1) return;
  const bool compressed = (flags_ & kFlagCompressed) != 0;
  // The stream is captured by value because parkFile sets stream_ to null while the queue may
  // still be writing to this file.
  std::FILE* stream = stream_;
  queue_.start(std::min(threads, kMostCompressors), compressed, benchmark_ != 0,
               [stream](const void* data, size_t n) { return checked_fwrite(data, n, stream); });
}

void ZekWriter::endQueue() {
  stopOn(queue_.finish(), path_);
}

// Turns a failure of the queue, or of a parked file, into the matching message and stops the run;
// with no failure it simply returns.
void ZekWriter::stopOn(const ZekRecordQueue::Failure& failure, const std::string& path) {
  switch (failure.fault) {
    case ZekRecordQueue::Fault::kNone:
      return;
    case ZekRecordQueue::Fault::kEncode:
      std::printf("Error in compressing output file!\n");
      std::printf("compressed size: %zu\n", failure.written);
      std::printf("uncompressed size: %zu\n", failure.size);
      std::fflush(stdout);
      discard();
      gpu_destroy_();
      stop_code_(1);
    case ZekRecordQueue::Fault::kTooLarge:
      discard();
      stop_writer(" Error: Data size exceeds the maximum supported format.");
    case ZekRecordQueue::Fault::kWrite:
      break;
  }
  // fail_write names path_ and reads errno, so both are set to the failed file's values. For a
  // parked file these differ from the file that is open now.
  path_ = path;
  errno = failure.error;
  fail_write();
}

void ZekWriter::parkFile() {
  if (stream_ == nullptr) return;
  // Only a new file with a running queue can be parked, and only one at a time, since parked_ and
  // queue_ each serve a single file. Otherwise the file is closed at once.
  if (appending_ || !queue_.active() || hasParked_) {
    closeFile();
    return;
  }
  parked_ = Parked{};
  parked_.stream = stream_;
  parked_.path = path_;
  // With this set, queued() is false although the queue still runs, so records of the append
  // opened next are gathered in pending_ and do not slip into the parked file.
  hasParked_ = true;
  stream_ = nullptr;
}

// Runs on the closer thread, or on the caller's from settle. It does not stop the run itself: the
// outcome is stored in parked_ for settle to act on.
void ZekWriter::finishParked() {
  Parked& p = parked_;
  ZekRecordQueue::Failure failure = queue_.finish();
  const std::string temporary = temporaryName(p.path);
  if (failure.fault == ZekRecordQueue::Fault::kNone) {
    errno = 0;
    if (std::fclose(p.stream) != 0 || std::rename(temporary.c_str(), p.path.c_str()) != 0)
      failure = ZekRecordQueue::Failure{ZekRecordQueue::Fault::kWrite, errno, 0, 0};
  } else {
    std::fclose(p.stream);
  }
  // A null stream tells discard that this file is already closed, so it is neither closed twice
  // nor removed after its rename.
  p.stream = nullptr;
  if (failure.fault != ZekRecordQueue::Fault::kNone) {
    std::remove(temporary.c_str());
    p.failedPath = p.path;
  }
  if (p.append != nullptr) {
    // The append goes out whole in one write, and only behind a whole file.
    errno = 0;
    // When the parked file failed, this is true without writing, so the append is closed unchanged
    // and the first failure stays the one reported.
    bool written =
        failure.fault != ZekRecordQueue::Fault::kNone || p.bytes.empty() ||
        (checked_fwrite(p.bytes.data(), p.bytes.size(), p.append) && std::fflush(p.append) == 0);
    // The code of a failed write is saved before fclose can overwrite it; the code from fclose
    // counts only if the write itself succeeded.
    int code = errno;
    if (std::fclose(p.append) != 0) {
      if (written) code = errno;
      written = false;
    }
    p.append = nullptr;
    if (!written && failure.fault == ZekRecordQueue::Fault::kNone) {
      failure = ZekRecordQueue::Failure{ZekRecordQueue::Fault::kWrite, code, 0, 0};
      p.failedPath = p.appendPath;
    }
  }
  p.failure = failure;
}

void ZekWriter::settle() {
  if (closer_.joinable())
    closer_.join();
  else if (hasParked_)
    finishParked();
  if (!hasParked_) return;
  hasParked_ = false;
  // Failure and path are copied out before parked_ is reset, because stopOn needs them after that
  // and its discard must find nothing left to clean up.
  const ZekRecordQueue::Failure failure = parked_.failure;
  const std::string path = parked_.failedPath;
  parked_ = Parked{};
  if (failure.fault != ZekRecordQueue::Fault::kNone) stopOn(failure, path);
}

void ZekWriter::closeFile() {
  if (stream_ == nullptr) return;
  if (appending_ && hasParked_ && !closer_.joinable()) {
    // Behind a parked file: both are finished by the closer thread.
    parked_.append = stream_;
    parked_.appendPath = path_;
    parked_.bytes = std::move(pending_);
    // A moved-from vector has no guaranteed contents, so it is cleared before the next append
    // gathers into it.
    pending_.clear();
    stream_ = nullptr;
    try {
      closer_ = std::thread([this] { finishParked(); });
    } catch (const std::system_error&) {
      // If no thread can be started, the same work is done here on the caller's thread and a
      // failure stops the run at once.
      settle();
    }
    return;
  }
  // The queue must be drained before the stream is closed, since its writer uses the same stream.
  if (queued()) endQueue();
  if (appending_) {
    // The output's records reach the file in one write, so a killed run
    // leaves at most one torn record at its end.
    const bool written =
        pending_.empty() ||
        (checked_fwrite(pending_.data(), pending_.size(), stream_) && std::fflush(stream_) == 0);
    pending_.clear();
    std::FILE* stream = stream_;
    // Cleared before fclose, so that discard, reached through fail_write, does not close the
    // stream a second time.
    stream_ = nullptr;
    if (std::fclose(stream) != 0 || !written) fail_write();
    return;
  }
  std::FILE* stream = stream_;
  stream_ = nullptr;
  const std::string temporary = temporaryName(path_);
  if (std::fclose(stream) != 0 || std::rename(temporary.c_str(), path_.c_str()) != 0) {
    // With stream_ already null, discard would not remove the temporary file, so it is removed
    // here.
    std::remove(temporary.c_str());
    fail_write();
  }
}

// Order matters: the closer is joined first because it uses parked_ and the queue, then the queue
// is abandoned so that nothing writes to a stream about to be closed. For an append the file on
// disk stays and the gathered bytes are dropped.
void ZekWriter::discard() {
  if (closer_.joinable()) closer_.join();
  queue_.abandon();
  if (hasParked_) {
    // A parked file the closer has not finished is dropped like an open one.
    for (std::FILE* f : {parked_.stream, parked_.append})
      if (f != nullptr) std::fclose(f);
    if (parked_.stream != nullptr) std::remove(temporaryName(parked_.path).c_str());
    parked_ = Parked{};
    hasParked_ = false;
  }
  if (stream_ == nullptr) return;
  std::fclose(stream_);
  stream_ = nullptr;
  if (!appending_) std::remove(temporaryName(path_).c_str());
  pending_.clear();
}

void ZekWriter::fail_write() {
  // Saved first, because closing and removing files in discard can change errno.
  const int code = errno;
  discard();
  stop_writer(" Error: Unable to write data to disk. File: " + path_ +
              (code != 0 ? " (" + std::string(std::strerror(code)) + ")" : std::string()));
}

void ZekWriter::write_bytes(const void* data, size_t n) {
  if (n == 0) return;
  if (queued()) endQueue();  // bytes outside a record follow the queued ones
  if (stream_ == nullptr) fail_write();
  if (appending_) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    pending_.insert(pending_.end(), bytes, bytes + n);
    return;
  }
  if (!checked_fwrite(data, n, stream_)) fail_write();
}

// Walks from length word to length word, starting after the header. In a file of 60 bytes with a
// record of 24 at byte 20, the next starts at 44; if its word also says 24, only 16 bytes are
// left, so the file is cut to 44.
bool ZekWriter::cutTornRecord(const char* path, bool benchmark) {
  if (benchmark) return false;
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size < static_cast<uintmax_t>(kHeaderSize)) return false;
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  uintmax_t at = kHeaderSize;
  while (at < size) {
    uint8_t word[4];
    if (size - at < 4 || std::fseek(in, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fread(word, 1, 4, in) != 4)
      break;
    const uint32_t length = uint32_t{word[0]} | uint32_t{word[1]} << 8 | uint32_t{word[2]} << 16 |
                            uint32_t{word[3]} << 24;
    // The length counts its own 4 bytes, so a smaller value cannot be a record and would keep the
    // walk from moving on properly.
    if (length < 4 || length > size - at) break;
    at += length;
  }
  std::fclose(in);
  if (at >= size) return false;
  std::filesystem::resize_file(path, at, error);
  return !error;
}

// Copies the header and the records to keep into memory, then replaces the file through a
// temporary name and a rename. Nothing is rewritten if no record was dropped or the framing does
// not add up.
bool ZekWriter::dropFrames(const char* path, bool benchmark,
                           const std::function<bool(int32_t)>& drop) {
  if (benchmark) return false;
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  std::vector<unsigned char> data;
  unsigned char chunk[1 << 16];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
    data.insert(data.end(), chunk, chunk + n);
  std::fclose(in);
  if (data.size() < static_cast<size_t>(kHeaderSize)) return false;
  auto word = [&](size_t at) {
    int32_t v = 0;
    // Records can start at an address not aligned for an int32_t, since meta texts have arbitrary
    // lengths, so the word is copied out.
    std::memcpy(&v, data.data() + at, sizeof v);
    return v;
  };
  std::vector<unsigned char> kept(data.begin(), data.begin() + kHeaderSize);
  bool dropped = false;
  for (size_t at = kHeaderSize; at < data.size();) {
    const uint32_t length = static_cast<uint32_t>(word(at));
    if (length < 4 || length > data.size() - at) return false;  // not a whole file
    // Kind and frame sit at bytes 4 and 8, so a record needs at least 12 bytes to be tested. Other
    // kinds, such as meta records, are kept without asking drop.
    const bool framed =
        length >= 12 && (word(at + 4) == kRecordFrame || word(at + 4) == kRecordMinMax);
    if (framed && drop(word(at + 8)))
      dropped = true;
    else
      kept.insert(kept.end(), data.begin() + at, data.begin() + at + length);
    at += length;
  }
  if (!dropped) return false;
  const std::string temporary = temporaryName(path);
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  bool written = out != nullptr && checked_fwrite(kept.data(), kept.size(), out);
  if (out != nullptr && std::fclose(out) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    stop_writer("Failed to rewrite " + std::string(path));
  }
  return true;
}

// Five fields of 4 bytes give the 20 of kHeaderSize, where the record walks start. The header has
// no length word, so it goes through write_bytes and not writeFile.
void ZekWriter::setHeader() {
  ZekRecord h;
  const char* magic = benchmark_ != 0 ? "ZKBM" : "ZKDB";
  pushBack(h, magic, 4);
  pushBack(h, version_);
  pushBack(h, kHeaderSize);
  pushBack(h, flags_);
  const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
  pushBack(h, static_cast<int32_t>(static_cast<uint32_t>(now & 0xFFFFFFFFu)));
  write_bytes(h.data(), h.size());
}

// The stored length includes the word itself and, for a compressed record, the plain head: 100
// plain bytes give 104, a block of 100 gives 116. Comparing against the limit minus the extra
// keeps the sum from wrapping.
bool ZekWriter::lengthWord(uint64_t bytes, bool compressed, uint32_t& word) {
  const uint64_t extra = compressed ? 16 : 4;
  if (bytes > UINT32_MAX - extra) return false;
  word = static_cast<uint32_t>(bytes + extra);
  return true;
}

void ZekWriter::writeFile(const ZekRecord& record) {
  if (queued()) {
    // The caller keeps its record, so the queue is given a copy in a reused buffer.
    ZekRecord copy = newRecord();
    copy.assign(record.begin(), record.end());
    writeFile(std::move(copy));
    return;
  }
  const size_t n = record.size();
  uint32_t word = 0;
  // A record no longer than the plain head has no body to compress and is stored plain, even in a
  // compressed file.
  if ((flags_ & kFlagCompressed) != 0 && n > kPlainHead) {
    if (!lzma_.compress(record.data() + kPlainHead, n - kPlainHead, block_)) {
      discard();
      gpu_destroy_();
      stop_code_(1);
    }
    if (!lengthWord(block_.size(), true, word)) {
      discard();
      stop_writer(" Error: Data size exceeds the maximum supported format.");
    }
    // Benchmark files carry 1 in place of the length, so they cannot be walked record by record.
    // The size limit above still applies to them.
    if (benchmark_ != 0) word = 1;
    std::lock_guard guard(lock_);
    write_bytes(&word, sizeof word);
    write_bytes(record.data(), kPlainHead);
    write_bytes(block_.data(), block_.size());
    return;
  }
  if (!lengthWord(n, false, word)) {
    discard();
    stop_writer(" Error: Data size exceeds the maximum supported format.");
  }
  if (benchmark_ != 0) word = 1;
  std::lock_guard guard(lock_);
  write_bytes(&word, sizeof word);
  write_bytes(record.data(), n);
}

void ZekWriter::writeFile(ZekRecord&& record) {
  if (!queued()) {
    // Written at once through the const overload; the buffer then goes back to the queue's store,
    // where newRecord picks it up.
    writeFile(static_cast<const ZekRecord&>(record));
    queue_.give(std::move(record));
    return;
  }
  bool queued = false;
  {
    std::lock_guard guard(lock_);
    queued = queue_.push(std::move(record));
  }
  // A refused push means the queue has failed; finishing it yields the failure that stops the run.
  if (!queued) endQueue();
}

// ---- Serialisation ---------------------------------------------------------------

void ZekWriter::pushBack(ZekRecord& r, int32_t value) {
  append_raw(r, &value, 1);
}
void ZekWriter::pushBack(ZekRecord& r, float value) {
  append_raw(r, &value, 1);
}
void ZekWriter::pushBack(ZekRecord& r, double value) {
  append_raw(r, &value, 1);
}
void ZekWriter::pushBack(ZekRecord& r, uint8_t value) {
  r.push_back(value);
}
void ZekWriter::pushBack(ZekRecord& r, const int32_t* values, int64_t n) {
  append_raw(r, values, n);
}
void ZekWriter::pushBack(ZekRecord& r, const float* values, int64_t n) {
  append_raw(r, values, n);
}
void ZekWriter::pushBack(ZekRecord& r, const double* values, int64_t n) {
  append_raw(r, values, n);
}
void ZekWriter::pushBack(ZekRecord& r, const char* text, int64_t n) {
  append_raw(r, text, n);
}
void ZekWriter::pushBack(ZekRecord& r, const unsigned char* bytes, int64_t n) {
  append_raw(r, bytes, n);
}

// A name of 40 characters or more fills the field and leaves no terminating zero; a null name
// gives 40 zeros.
void ZekWriter::pushName(ZekRecord& r, const char* name) {
  char field[kNameField] = {};
  if (name != nullptr) std::memcpy(field, name, strnlen(name, kNameField));
  append_raw(r, field, kNameField);
}

std::vector<float> ZekWriter::allocArray(int32_t n, float value) {
  return std::vector<float>(static_cast<size_t>(n > 0 ? n : 0), value);
}

ZekRecord ZekWriter::head(int32_t kind, int32_t frame, int32_t third) {
  ZekRecord r = newRecord();
  pushBack(r, kind);
  pushBack(r, frame);
  pushBack(r, third);
  return r;
}

// ---- Frame, meta and min/max records -------------------------------------------

void ZekWriter::setFrame(int32_t frame, float time) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordFrame);
  pushBack(r, frame);
  pushBack(r, time);
  writeFile(std::move(r));
}

// Each row is the word 1, both text lengths and then both texts without terminators: label "Run"
// and value "A12" take 12 + 6 = 18 bytes. With a null array the record holds just its two leading
// words.
void ZekWriter::setMeta(int32_t word, int32_t rows, const unsigned char* labels,
                        const unsigned char* values) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordMeta);
  pushBack(r, word);
  for (int32_t i = 0; i < rows && labels != nullptr && values != nullptr; ++i) {
    const unsigned char* label = labels + kMetaSlot * static_cast<size_t>(i);
    const unsigned char* value = values + kMetaSlot * static_cast<size_t>(i);
    // A slot without its terminator ends at the slot's end.
    const size_t l = bounded_length(label, kMetaSlot);
    const size_t v = bounded_length(value, kMetaSlot);
    pushBack(r, int32_t{1});
    pushBack(r, static_cast<int32_t>(l));
    pushBack(r, static_cast<int32_t>(v));
    pushBack(r, label, static_cast<int64_t>(l));
    pushBack(r, value, static_cast<int64_t>(v));
  }
  writeFile(std::move(r));
}

// Tells whether two entries describe the same result of the same group; the extremes are left out.
// Names are compared as text, so equal names at different addresses match.
bool ZekWriter::compareResultData(const MinMax& a, const MinMax& b) {
  return std::strcmp(a.name, b.name) == 0 && a.entityKind == b.entityKind &&
         a.attribute == b.attribute && a.groupKind == b.groupKind && a.groupId == b.groupId;
}

// Merging (1, 4) into a stored (2, 5) gives (1, 5). A NaN fails both comparisons and leaves a
// stored pair as it is. The entry keeps the name's pointer and not its text, so the text must
// outlive the list.
void ZekWriter::addResultData(std::vector<MinMax>& list, const MinMax& entry) {
  for (MinMax& e : list) {
    if (!compareResultData(e, entry)) continue;
    if (entry.min < e.min) e.min = entry.min;
    if (entry.max > e.max) e.max = entry.max;
    return;
  }
  list.push_back(entry);
}

// Brings entries with the same name, entity kind and group kind together, in the order in which
// the groups first appear, and pads each group to slotCount entries. A group of 3 with slotCount 4
// gets one zero entry; a group already that long gets none.
void ZekWriter::sortMinMax(std::vector<MinMax>& list, int32_t slotCount) {
  if (list.empty()) return;
  auto same_group = [](const MinMax& a, const MinMax& b) {
    return std::strcmp(a.name, b.name) == 0 && a.entityKind == b.entityKind &&
           a.groupKind == b.groupKind;
  };
  // These point into list, which therefore must not change until the final move.
  std::vector<const MinMax*> groups;
  for (const MinMax& e : list) {
    bool seen = false;
    for (const MinMax* g : groups) seen = seen || same_group(*g, e);
    if (!seen) groups.push_back(&e);
  }
  std::vector<MinMax> sorted;
  sorted.reserve(list.size());
  for (const MinMax* g : groups) {
    int32_t copied = 0;
    for (const MinMax& e : list) {
      if (!same_group(*g, e)) continue;
      MinMax c = e;
      // A minimum above the maximum is no range, so the pair is written as zeros.
      if (c.min > c.max) c.min = c.max = 0.0f;
      sorted.push_back(c);
      ++copied;
    }
    // A copy and not a reference, because adding the padding can reallocate sorted. The group
    // holds at least its own first entry, so back() is valid.
    const MinMax last = sorted.back();
    for (; copied < slotCount; ++copied) {
      // The padding keeps the name, entity kind and attribute of the last entry, so setDataMinMax
      // writes it under the same heading.
      MinMax pad = last;
      pad.min = pad.max = 0.0f;
      pad.groupKind = 0;
      pad.groupId = 0;
      sorted.push_back(pad);
    }
  }
  list = std::move(sorted);
}

// A heading of 48 bytes (name, entity kind, attribute) is written when one of the three changes,
// followed by 16 bytes per entry. Three entries of one quantity take 48 + 3 * 16 = 96 bytes after
// the head; entries of a quantity that are not adjacent repeat the heading.
void ZekWriter::setDataMinMax(int32_t frame, int32_t slotCount, const std::vector<MinMax>& list) {
  ZekRecord r = head(kRecordMinMax, frame, slotCount);
  const char* previous_name = "";
  int32_t previous_kind = 0, previous_attribute = -1;
  for (const MinMax& e : list) {
    if (std::strcmp(e.name, previous_name) != 0 || e.entityKind != previous_kind ||
        e.attribute != previous_attribute) {
      pushName(r, e.name);
      pushBack(r, e.entityKind);
      pushBack(r, e.attribute);
    }
    pushBack(r, e.groupKind);
    pushBack(r, e.groupId);
    pushBack(r, e.min);
    pushBack(r, e.max);
    previous_name = e.name;
    previous_kind = e.entityKind;
    previous_attribute = e.attribute;
  }
  writeFile(std::move(r));
}

void ensure_slots(MinMaxLists& lists, int32_t n) {
  // The lists only grow, and existing entries are kept. Growing can move the inner lists, so
  // references to them must be taken afterwards.
  if (n > 0 && lists.size() < static_cast<size_t>(n)) lists.resize(static_cast<size_t>(n));
}
