// GPU worker threads.
#include "gpu/thread_worker.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "util.h"

namespace {

// Once the runtime has made `device` current on the worker's thread, the
// memory layer records it for that thread with its allocation alignment, so
// that the jobs' device blocks count for that device's alignment. A failure
// is left to the worker's own report.
cudaError_t record_device(cudaError_t result, int device) {
  if (result == cudaSuccess) setDevice(device);
  return result;
}

}  // namespace

ThreadWorker::ThreadWorker(int device, int, int*, int)
    : tag_file_("src/thread_worker"), tag_line_(__LINE__), thread_([this] { work(); }) {
  if (device == -1) {
    void* probe = nullptr;
    call([&probe] { return cudaMalloc(&probe, 4); });
    call([&probe] { return record_device(cudaFree(probe), 0); });
    device_ = 0;
  } else {
    call([device] { return record_device(cudaSetDevice(device), device); });
    device_ = device;
  }
}

ThreadWorker::~ThreadWorker() {
  {
    std::lock_guard<std::mutex> guard(queue_mutex_);
    work_pending_ = true;
    stop_ = true;
  }
  work_condition_.notify_one();
  thread_.join();
}

// The stop is tested after each batch, under the lock: a destructor that
// sets it while the last batch runs still finds the thread leaving, rather
// than waiting for work that never comes.
void ThreadWorker::work() {
  for (;;) {
    std::deque<Job> batch;
    {
      std::unique_lock<std::mutex> lock(queue_mutex_);
      work_condition_.wait(lock, [this] { return work_pending_ || stop_; });
      batch.swap(queue_);
    }
    cudaError_t batch_result = cudaSuccess;
    while (!batch.empty()) {
      const cudaError_t result = batch.front()();
      batch.pop_front();
      if (batch_result == cudaSuccess) batch_result = result;
    }
    std::lock_guard<std::mutex> guard(queue_mutex_);
    if (first_error_ == cudaSuccess) first_error_ = batch_result;
    if (queue_.empty()) {
      work_pending_ = false;
      idle_condition_.notify_all();
      if (stop_) return;
    }
  }
}

void ThreadWorker::callAsync(Job job) {
  {
    std::lock_guard<std::mutex> guard(queue_mutex_);
    queue_.push_back(std::move(job));
    work_pending_ = true;
  }
  work_condition_.notify_one();
}

int ThreadWorker::sync() {
  {
    std::unique_lock<std::mutex> lock(queue_mutex_);
    idle_condition_.wait(lock, [this] { return !work_pending_; });
    if (first_error_ == cudaSuccess) return 0;
  }
  const cudaError_t error = report_failure();
  if (gpu_report::on_main_thread()) stop_code_(1);
  setPendingTermination(true);
  return static_cast<int>(error);
}

int ThreadWorker::call(Job job) {
  std::lock_guard<std::mutex> guard(call_mutex_);
  callAsync(std::move(job));
  return sync();
}

void ThreadWorker::setTag(std::string file, unsigned int line) {
  std::lock_guard<std::mutex> guard(queue_mutex_);
  tag_file_ = std::move(file);
  tag_line_ = static_cast<int>(line);
}

cudaError_t ThreadWorker::report_failure() {
  std::lock_guard<std::mutex> guard(queue_mutex_);
  if (reported_) return first_error_;
  reported_ = true;
  std::string_view file = tag_file_;
  if (const auto cut = file.find_last_of("\\/"); cut != std::string_view::npos) {
    file.remove_prefix(cut + 1);
  }
  std::fprintf(stderr, " CUDA error in file [%.*s], line %i : %s.\n", static_cast<int>(file.size()),
               file.data(), tag_line_, cudaGetErrorString(first_error_));
  gpu_report::write_support_note(stderr, " ");
  std::fflush(stderr);
  return first_error_;
}
