// The records of one new result file on their way to the disk. The packing
// thread queues whole records in order; a team of workers compresses them
// (when compression is on), each record into its own block as the file
// format has it; one writer thread writes them in the order they were
// queued. The bytes of the file therefore do not depend on the thread
// count. The bytes waiting, the memory of the encoders at work and the
// bytes of the buffer pool the next records reuse are each bounded by a
// fixed budget, whatever the size of the model.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "output/resultdb/Lzma.h"
#include "output/resultdb/zek_record.h"

// The first three words of a compressed record stay plain.
inline constexpr size_t kRecordPlainHead = 12;

class ZekRecordQueue {
 public:
  enum class Fault { kNone, kWrite, kEncode, kTooLarge };
  // The first failure in queue order; written and size describe an encoder
  // failure, error the errno of a failed write.
  struct Failure {
    Fault fault = Fault::kNone;
    int error = 0;
    size_t written = 0;
    size_t size = 0;
  };
  // Writes n bytes; false (with errno set) on failure.
  using Sink = std::function<bool(const void* data, size_t n)>;
  // The memory budgets; one record is always let through each of them.
  struct Limits {
    // Capacity of the buffers of records (and their blocks) queued and not
    // yet written.
    size_t waitingPlain = size_t{256} << 20;
    size_t waitingCompressed = size_t{512} << 20;  // the same with compression on
    size_t encoding = size_t{1} << 30;             // encoder state and output of records at work
    size_t pooled = size_t{256} << 20;             // capacity of the buffers kept for reuse
  };

  ZekRecordQueue() = default;
  explicit ZekRecordQueue(const Limits& limits) : limits_(limits) {}
  ~ZekRecordQueue();
  ZekRecordQueue(const ZekRecordQueue&) = delete;
  ZekRecordQueue& operator=(const ZekRecordQueue&) = delete;

  // Opens a batch: compressors > 0 with compression on, else records are
  // written as they are; length words of 1 in a benchmark file.
  void start(int compressors, bool compress, bool benchmark, Sink sink);
  bool active() const { return active_; }
  // Queues a record (taken); waits while the bytes in flight are above the
  // bound. False once the batch has failed: the caller ends it.
  bool push(ZekRecord&& record);
  // Waits until every queued record is written or the batch has failed,
  // and closes the batch.
  Failure finish();
  // Drops what is queued without writing it and closes the batch.
  void abandon();

  // A cleared buffer, reused from the pool when there is one.
  ZekRecord take();
  void give(ZekRecord&& buffer);
  // The capacity held by the pool; the most records encoded at once since
  // the queue was made.
  size_t pooledBytes();
  int mostEncoding();
  // The most capacity of buffers waiting at once since the queue was made.
  size_t mostWaiting();

  // The length word and head of a record of n bytes whose body (after the
  // plain head) is stored as block when compressed; false when it does
  // not fit in 32 bits.
  static bool frame(size_t n, const ZekRecord* block, bool benchmark, uint32_t& word);

 private:
  enum class State { kQueued, kBusy, kDone };
  struct Job {
    ZekRecord record;
    ZekRecord block;
    State state = State::kQueued;
    bool compressed = false;
    Fault fault = Fault::kNone;
    size_t written = 0;
    size_t cost = 0;    // encoder memory charged while it is encoded
    size_t charge = 0;  // the capacity of its buffers, counted as waiting
  };

  void compressLoop();
  void writeLoop();
  void stopThreads();
  void giveLocked(ZekRecord&& buffer);

  std::mutex mutex_;
  std::condition_variable work_;   // a job to compress, or stop
  std::condition_variable ready_;  // the front job can be written, or stop
  std::condition_variable room_;   // bytes in flight fell, or a job was written
  std::deque<std::unique_ptr<Job>> jobs_;
  std::vector<ZekRecord> pool_;
  std::vector<std::thread> compressors_;
  std::thread writer_;
  Sink sink_;
  Kestrom::Lzma lzma_;
  Failure failure_;
  Limits limits_;
  size_t inFlight_ = 0;
  size_t pooled_ = 0;
  size_t encodingBytes_ = 0;
  int encoding_ = 0;
  int mostEncoding_ = 0;
  size_t mostWaiting_ = 0;
  bool compress_ = false;
  bool benchmark_ = false;
  bool active_ = false;
  bool failed_ = false;
  bool stop_ = false;
};

// Makes the k-th thread a queue starts from now on (1 the writer) fail to
// start, as when the system has no threads left; 0 ends it.
void zek_fail_thread_start_for_tests(int k);
