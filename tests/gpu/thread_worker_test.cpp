// GPU worker threads: queue order, device per thread, the kept first error
// and its report, on the host device.
#if !defined(KESTROM_DEVICE_CUDA)

#include "gpu/thread_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"

namespace {

class ThreadWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostdev::reset_all(3);
    setPendingTermination(false);
  }
  void TearDown() override {
    setPendingTermination(false);
    hostdev::reset_all(1);
  }
};

// A pattern matching a stream that starts with `text` (a sanitizer may add
// its own lines when the process ends with the worker still running).
std::string starts_with(const std::string& text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::string failure_report(const std::string& file, int line, const char* error_text) {
  return " CUDA error in file [" + file + "], line " + std::to_string(line) + " : " + error_text +
         ".\n Check if the problem is already answered on our support page.\n If not, please "
         "report this problem to your distributor.\n " +
         std::string(gpu_report::kSupportPageAddress) + "\n\n";
}

// Holds the worker in its first batch until release(), so that the jobs
// queued meanwhile form one batch.
class Gate {
 public:
  ThreadWorker::Job job() {
    return [this] {
      future_.wait();
      return cudaSuccess;
    };
  }
  void release() { promise_.set_value(); }

 private:
  std::promise<void> promise_;
  std::shared_future<void> future_ = promise_.get_future().share();
};

// Queues the blocked first job, then a job failing with 700 and one failing
// with 2 (which sets `third_ran`), then names the call site of the last
// queueing.
void queue_failing_batch(ThreadWorker& worker, Gate& gate, std::atomic<bool>& third_ran) {
  worker.callAsync(gate.job());
  worker.setTag("src/element_processing", 120);
  worker.callAsync([] { return cudaErrorIllegalAddress; });
  worker.callAsync([&third_ran] {
    third_ran = true;
    return cudaErrorMemoryAllocation;
  });
  worker.setTag("C:\\build\\src\\kestrom_solver", 412);
  gate.release();
}

TEST_F(ThreadWorkerTest, SyncOnAFreshWorkerReturnsAtOnce) {
  ThreadWorker worker(1);
  EXPECT_EQ(worker.sync(), 0);
  EXPECT_EQ(worker.sync(), 0);
  EXPECT_EQ(worker.getDevice(), 1);
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(ThreadWorkerTest, DefaultDeviceIsReportedAsDeviceZero) {
  ThreadWorker worker(-1);
  EXPECT_EQ(worker.getDevice(), 0);
  EXPECT_EQ(hostdev::live_allocations(), 0u);  // the probe allocation is freed again
  int device = -1;
  EXPECT_EQ(worker.call([&device] { return cudaGetDevice(&device); }), 0);
  EXPECT_EQ(device, 0);
}

// A job's device allocation counts for at least the alignment of the
// worker's device, as one on a thread that selected it with setDevice does.
TEST_F(ThreadWorkerTest, JobsCountDeviceBlocksWithTheAlignmentOfTheWorkersDevice) {
  struct Case {
    int device;
    uint64_t alignment;  // of the device the worker ends up on
  };
  const Case cases[] = {{1, 1024}, {2, 2048}, {-1, 512}};
  gpu_api::resetForTesting();
  std::vector<DevicePlan> devices(3);
  for (int d = 0; d < 3; ++d) {
    devices[d].device = d;
    devices[d].alignment = uint64_t{512} << d;
  }
  setDevicePlannerData(devices, devices);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    ThreadWorker worker(c.device);
    uint64_t counted = 0;
    EXPECT_EQ(worker.call([&counted] {
      void* block = __allocDevice(1, 4, "src/element_processing", 1);
      counted = alloct::list_device_ptr.back().size;
      __freeDevice(block, "src/element_processing", 2);
      return cudaSuccess;
    }),
              0);
    EXPECT_EQ(counted, c.alignment);
    EXPECT_EQ(getUsedMemory(), 0u);
  }
  EXPECT_FALSE(getPendingTermination());
  gpu_api::resetForTesting();
}

TEST_F(ThreadWorkerTest, JobsRunInQueueOrderOnTheWorkerWithItsDeviceCurrent) {
  struct Case {
    int device;
  };
  const Case cases[] = {{0}, {2}, {1}};
  for (const Case& c : cases) {
    ThreadWorker worker(c.device);
    EXPECT_EQ(worker.getDevice(), c.device);
    struct Run {
      int order;
      int device;
      std::thread::id thread;
    };
    std::vector<Run> runs;
    Gate gate;
    worker.callAsync(gate.job());
    constexpr int kJobs = 50;
    for (int i = 0; i < kJobs; ++i) {
      worker.callAsync([&runs, i] {
        Run run{i, -1, std::this_thread::get_id()};
        const cudaError_t result = cudaGetDevice(&run.device);
        runs.push_back(run);
        return result;
      });
      if (i == kJobs / 2) gate.release();  // later jobs go to later batches
    }
    EXPECT_EQ(worker.sync(), 0);
    ASSERT_EQ(runs.size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i) {
      EXPECT_EQ(runs[i].order, i);
      EXPECT_EQ(runs[i].device, c.device);
      EXPECT_EQ(runs[i].thread, runs[0].thread);
    }
    EXPECT_NE(runs[0].thread, std::this_thread::get_id());
    int main_device = -1;
    cudaGetDevice(&main_device);
    EXPECT_EQ(main_device, 0);  // the caller's device is untouched
  }
}

TEST_F(ThreadWorkerTest, QueuedJobRunsBeforeDestruction) {
  std::atomic<int> ran{0};
  {
    ThreadWorker worker(0);
    worker.callAsync([&ran] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++ran;
      return cudaSuccess;
    });
    worker.callAsync([&ran] {
      ++ran;
      return cudaSuccess;
    });
  }
  EXPECT_EQ(ran.load(), 2);
}

TEST_F(ThreadWorkerTest, DestructionDuringTheLastBatchEndsTheThread) {
  // The worker is destroyed while its only job runs: the thread finds the
  // queue empty after the batch and must still see the stop.
  auto worker = std::make_unique<ThreadWorker>(0);
  std::promise<void> started;
  Gate gate;
  const ThreadWorker::Job hold = gate.job();
  worker->callAsync([&started, hold] {
    started.set_value();
    return hold();
  });
  started.get_future().wait();
  auto destroyed = std::make_shared<std::promise<void>>();
  std::future<void> done = destroyed->get_future();
  std::thread destroyer([w = std::move(worker), destroyed]() mutable {
    w.reset();
    destroyed->set_value();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the stop is set meanwhile
  gate.release();
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    destroyer.detach();  // hung in the destructor
    FAIL() << "the worker's thread did not end";
  }
  destroyer.join();
}

TEST_F(ThreadWorkerTest, FailedJobEndsTheRunWhenAwaitedOnTheMainThread) {
  const std::string report =
      failure_report("kestrom_solver", 412, cudaGetErrorString(cudaErrorIllegalAddress));
  EXPECT_EXIT(
      {
        ThreadWorker worker(2);
        Gate gate;
        std::atomic<bool> third_ran{false};
        queue_failing_batch(worker, gate, third_ran);
        worker.sync();
      },
      ::testing::ExitedWithCode(1), starts_with(report));
}

TEST_F(ThreadWorkerTest, FailedCallEndsTheRunNamingTheWorkerTag) {
  hostdev::reset_all(1);
  const std::string report =
      failure_report("thread_worker", 0, cudaGetErrorString(cudaErrorInvalidDevice));
  // The constructor's own call site is named; its line is not fixed here.
  std::string pattern = starts_with(report);
  pattern.replace(pattern.find(", line 0"), 8, ", line [0-9]+");
  EXPECT_EXIT(ThreadWorker worker(1), ::testing::ExitedWithCode(1), pattern);
}

TEST_F(ThreadWorkerTest, FailedJobAwaitedOffTheMainThreadMarksTheStopPending) {
  {
    ThreadWorker worker(2);
    Gate gate;
    std::atomic<bool> third_ran{false};
    queue_failing_batch(worker, gate, third_ran);
    int result = 0;
    testing::internal::CaptureStderr();
    std::thread([&] { result = worker.sync(); }).join();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 700);  // the first failure is kept, not the later 2
    EXPECT_TRUE(third_ran.load());
    EXPECT_TRUE(getPendingTermination());
    EXPECT_EQ(written,
              failure_report("kestrom_solver", 412, cudaGetErrorString(cudaErrorIllegalAddress)));
    // The worker keeps running jobs; the error stays and is reported once.
    testing::internal::CaptureStderr();
    int device = -1;
    std::thread([&] { result = worker.call([&device] { return cudaGetDevice(&device); }); }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result, 700);
    EXPECT_EQ(device, 2);
  }
  // The main thread's next check ends the run.
  EXPECT_EXIT(
      {
        gpu_report::set_last_output(nullptr);
        checkCUDAError();
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(ThreadWorkerTest, ConcurrentCallersEachWaitForTheirOwnJob) {
  ThreadWorker worker(1);
  constexpr int kCallers = 4;
  constexpr int kCalls = 200;
  std::atomic<int> total{0};
  std::atomic<int> late{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kCallers; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        bool ran = false;
        if (worker.call([&] {
              ran = true;
              ++total;
              return cudaSuccess;
            }) != 0 ||
            !ran) {
          ++late;
        }
      }
    });
  }
  // Asynchronous jobs queued at the same time run too.
  for (int i = 0; i < kCalls; ++i) {
    worker.callAsync([&] {
      ++total;
      return cudaSuccess;
    });
  }
  for (auto& c : callers) c.join();
  EXPECT_EQ(worker.sync(), 0);
  EXPECT_EQ(late.load(), 0);
  EXPECT_EQ(total.load(), (kCallers + 1) * kCalls);
}

}  // namespace

#endif  // !KESTROM_DEVICE_CUDA
