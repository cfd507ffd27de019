// The ordered record queue of a new result file: compression workers and
// one writer thread.
#include "output/resultdb/zek_record_queue.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

namespace {

// Buffers kept for reuse between records and frames, at most.
constexpr size_t kPoolBuffers = 6;

// The memory a record holds while it is encoded: the encoder's state and
// the room of its compressed output.
size_t encode_cost(size_t n) {
  return Kestrom::Lzma::encoderBytes() + n + n / 8 + 4096;
}

std::atomic<int> g_fail_thread{0};

// A thread running f, or a system_error when it cannot be started.
template <class F>
std::thread start_thread(F f) {
  const int k = g_fail_thread.load();
  if (k > 0 && g_fail_thread.fetch_sub(1) == 1)
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return std::thread(std::move(f));
}

}  // namespace

void zek_fail_thread_start_for_tests(int k) {
  g_fail_thread.store(k);
}

ZekRecordQueue::~ZekRecordQueue() {
  stopThreads();
}

bool ZekRecordQueue::frame(size_t n, const ZekRecord* block, bool benchmark, uint32_t& word) {
  const uint64_t bytes = block != nullptr ? block->size() : n;
  const uint64_t extra = block != nullptr ? 16 : 4;
  if (bytes > UINT32_MAX - extra) return false;
  word = benchmark ? 1u : static_cast<uint32_t>(bytes + extra);
  return true;
}

void ZekRecordQueue::start(int compressors, bool compress, bool benchmark, Sink sink) {
  stopThreads();
  {
    std::lock_guard guard(mutex_);
    sink_ = std::move(sink);
    compress_ = compress;
    benchmark_ = benchmark;
    failure_ = Failure{};
    failed_ = false;
    stop_ = false;
    inFlight_ = 0;
    encodingBytes_ = 0;
    encoding_ = 0;
    // Without the threads it needs the batch stays closed and records are
    // written at once, as with one thread.
    try {
      writer_ = start_thread([this] { writeLoop(); });
      if (compress_)
        for (int k = 0; k < (compressors > 0 ? compressors : 1); ++k)
          compressors_.push_back(start_thread([this] { compressLoop(); }));
    } catch (const std::system_error&) {
    }
    active_ = writer_.joinable() && (!compress_ || !compressors_.empty());
  }
  if (!active_) stopThreads();
}

bool ZekRecordQueue::push(ZekRecord&& record) {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] {
    const size_t bound = compress_ ? limits_.waitingCompressed : limits_.waitingPlain;
    return failed_ || inFlight_ == 0 || inFlight_ + record.capacity() <= bound;
  });
  if (failed_) {
    giveLocked(std::move(record));
    return false;
  }
  auto job = std::make_unique<Job>();
  job->compressed = compress_ && record.size() > kRecordPlainHead;
  job->state = job->compressed ? State::kQueued : State::kDone;
  // A record packed into a reused buffer holds the whole buffer.
  job->charge = record.capacity();
  inFlight_ += job->charge;
  mostWaiting_ = std::max(mostWaiting_, inFlight_);
  job->record = std::move(record);
  jobs_.push_back(std::move(job));
  if (jobs_.back()->compressed)
    work_.notify_one();
  else
    ready_.notify_one();
  return true;
}

void ZekRecordQueue::compressLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    // The first record waiting, once the encoders at work leave room for
    // its memory (one record is always encoded).
    work_.wait(lock, [&] {
      if (stop_ || failed_) return true;
      for (auto& j : jobs_)
        if (j->state == State::kQueued) {
          const size_t cost = encode_cost(j->record.size());
          if (encoding_ > 0 && encodingBytes_ + cost > limits_.encoding) return false;
          job = j.get();
          job->cost = cost;
          return true;
        }
      return false;
    });
    if (job == nullptr) return;
    job->state = State::kBusy;
    encodingBytes_ += job->cost;
    mostEncoding_ = std::max(mostEncoding_, ++encoding_);
    lock.unlock();
    size_t written = 0;
    const ZekRecord& r = job->record;
    const bool ok = lzma_.encodeBlock(r.data() + kRecordPlainHead, r.size() - kRecordPlainHead,
                                      job->block, written);
    uint32_t word = 0;
    Fault fault = Fault::kNone;
    if (!ok)
      fault = Fault::kEncode;
    else if (!frame(r.size(), &job->block, false, word))
      fault = Fault::kTooLarge;
    lock.lock();
    job->fault = fault;
    job->written = written;
    job->state = State::kDone;
    encodingBytes_ -= job->cost;
    --encoding_;
    // The encoded block waits with its record until it is written.
    job->charge += job->block.capacity();
    inFlight_ += job->block.capacity();
    mostWaiting_ = std::max(mostWaiting_, inFlight_);
    work_.notify_all();  // room for the memory of the next records
    if (job == jobs_.front().get()) ready_.notify_one();
  }
}

void ZekRecordQueue::writeLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [&] {
      return stop_ || failed_ || (!jobs_.empty() && jobs_.front()->state == State::kDone);
    });
    // Stopped (after the last record, or abandoned) or failed.
    if (stop_ || failed_) return;
    std::unique_ptr<Job> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    Failure failure;
    const ZekRecord& r = job->record;
    uint32_t word = 0;
    if (job->fault != Fault::kNone) {
      failure = Failure{job->fault, 0, job->written, r.size() - kRecordPlainHead};
    } else if (!frame(r.size(), job->compressed ? &job->block : nullptr, benchmark_, word)) {
      failure.fault = Fault::kTooLarge;
    } else {
      errno = 0;
      bool ok = sink_(&word, sizeof word);
      if (job->compressed)
        ok = ok && sink_(r.data(), kRecordPlainHead) && sink_(job->block.data(), job->block.size());
      else
        ok = ok && sink_(r.data(), r.size());
      if (!ok) failure = Failure{Fault::kWrite, errno, 0, 0};
    }
    lock.lock();
    inFlight_ -= job->charge;
    giveLocked(std::move(job->record));
    if (job->compressed) giveLocked(std::move(job->block));
    if (failure.fault != Fault::kNone) {
      failure_ = failure;
      failed_ = true;
      for (auto& j : jobs_)
        if (j->state != State::kBusy) {
          inFlight_ -= j->charge;
          giveLocked(std::move(j->record));
          giveLocked(std::move(j->block));
        }
      work_.notify_all();
    }
    room_.notify_all();
    if (failed_) return;
  }
}

ZekRecordQueue::Failure ZekRecordQueue::finish() {
  {
    std::unique_lock lock(mutex_);
    if (!active_) return Failure{};
    room_.wait(lock, [&] { return failed_ || jobs_.empty(); });
  }
  stopThreads();
  std::lock_guard guard(mutex_);
  jobs_.clear();
  inFlight_ = 0;
  active_ = false;
  sink_ = nullptr;
  return failure_;
}

void ZekRecordQueue::abandon() {
  if (!active_) return;
  stopThreads();
  std::lock_guard guard(mutex_);
  for (auto& j : jobs_) {
    giveLocked(std::move(j->record));
    giveLocked(std::move(j->block));
  }
  jobs_.clear();
  inFlight_ = 0;
  active_ = false;
  sink_ = nullptr;
}

void ZekRecordQueue::stopThreads() {
  {
    std::lock_guard guard(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  ready_.notify_all();
  for (std::thread& t : compressors_) t.join();
  compressors_.clear();
  if (writer_.joinable()) writer_.join();
}

ZekRecord ZekRecordQueue::take() {
  std::lock_guard guard(mutex_);
  if (pool_.empty()) return ZekRecord{};
  // The largest buffer: the records of a frame are mostly large, and after
  // the first frame every buffer has grown to the largest record.
  auto most = std::max_element(
      pool_.begin(), pool_.end(),
      [](const ZekRecord& a, const ZekRecord& b) { return a.capacity() < b.capacity(); });
  std::swap(*most, pool_.back());
  ZekRecord r = std::move(pool_.back());
  pool_.pop_back();
  pooled_ -= r.capacity();
  r.clear();
  return r;
}

void ZekRecordQueue::give(ZekRecord&& buffer) {
  std::lock_guard guard(mutex_);
  giveLocked(std::move(buffer));
}

size_t ZekRecordQueue::pooledBytes() {
  std::lock_guard guard(mutex_);
  return pooled_;
}

size_t ZekRecordQueue::mostWaiting() {
  std::lock_guard guard(mutex_);
  return mostWaiting_;
}

int ZekRecordQueue::mostEncoding() {
  std::lock_guard guard(mutex_);
  return mostEncoding_;
}

void ZekRecordQueue::giveLocked(ZekRecord&& buffer) {
  const size_t bytes = buffer.capacity();
  if (bytes == 0 || pool_.size() >= kPoolBuffers || pooled_ + bytes > limits_.pooled) {
    ZekRecord().swap(buffer);
    return;
  }
  buffer.clear();
  pooled_ += bytes;
  pool_.push_back(std::move(buffer));
}
