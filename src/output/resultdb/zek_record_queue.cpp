// The ordered record queue of a new result file: compression workers and
// one writer thread.
#include "output/resultdb/zek_record_queue.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace {

// Bytes of plain records queued and not yet written before the packing
// thread waits; one record of any size is always let through. Compression
// takes longer per byte than packing, so more records wait for a worker.
constexpr size_t kInFlightBytes = size_t{256} << 20;
constexpr size_t kInFlightCompressed = size_t{1} << 30;
// Buffers kept for reuse between records and frames.
constexpr size_t kPoolBuffers = 6;

}  // namespace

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
    // Without the threads it needs the batch stays closed and records are
    // written at once, as with one thread.
    try {
      writer_ = std::thread(&ZekRecordQueue::writeLoop, this);
      if (compress_)
        for (int k = 0; k < (compressors > 0 ? compressors : 1); ++k)
          compressors_.emplace_back(&ZekRecordQueue::compressLoop, this);
    } catch (const std::system_error&) {
    }
    active_ = writer_.joinable() && (!compress_ || !compressors_.empty());
  }
  if (!active_) stopThreads();
}

bool ZekRecordQueue::push(ZekRecord&& record) {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] {
    const size_t bound = compress_ ? kInFlightCompressed : kInFlightBytes;
    return failed_ || inFlight_ == 0 || inFlight_ + record.size() <= bound;
  });
  if (failed_) {
    giveLocked(std::move(record));
    return false;
  }
  auto job = std::make_unique<Job>();
  job->compressed = compress_ && record.size() > kRecordPlainHead;
  job->state = job->compressed ? State::kQueued : State::kDone;
  if (job->compressed && !pool_.empty()) {
    job->block = std::move(pool_.back());
    pool_.pop_back();
  }
  inFlight_ += record.size();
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
    work_.wait(lock, [&] {
      if (stop_ || failed_) return true;
      for (auto& j : jobs_)
        if (j->state == State::kQueued) {
          job = j.get();
          return true;
        }
      return false;
    });
    if (job == nullptr) return;
    job->state = State::kBusy;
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
    inFlight_ -= r.size();
    giveLocked(std::move(job->record));
    if (job->compressed) giveLocked(std::move(job->block));
    if (failure.fault != Fault::kNone) {
      failure_ = failure;
      failed_ = true;
      for (auto& j : jobs_)
        if (j->state != State::kBusy) {
          inFlight_ -= j->record.size();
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
  r.clear();
  return r;
}

void ZekRecordQueue::give(ZekRecord&& buffer) {
  std::lock_guard guard(mutex_);
  giveLocked(std::move(buffer));
}

void ZekRecordQueue::giveLocked(ZekRecord&& buffer) {
  if (buffer.capacity() == 0 || pool_.size() >= kPoolBuffers) {
    ZekRecord().swap(buffer);
    return;
  }
  buffer.clear();
  pool_.push_back(std::move(buffer));
}
