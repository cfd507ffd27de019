// Result files written at different thread counts are the same bytes: the
// main file (apart from its time stamp) and every frame file, plain and
// compressed, for models with eroded elements, SPH particles and empty
// classes and parts. The compressed files decode to the plain ones. A
// queued record that fails to encode or to reach the disk stops the run
// as a record written at once does.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "output/resultdb/zek_output.h"
#include "resultdb_fixture.h"

namespace {

namespace fs = std::filesystem;
using zek_test::Bytes;

struct Model {
  const char* name;
  int32_t elements;
  int32_t eroded;  // the first `eroded` elements have failed
  int32_t particles;
};

class FrameThreads : public ResultDbTest {
 protected:
  // Johnson-Cook hexl elements of parts 1 and 2 (a third part holds none),
  // with values that differ per node, element, point and component.
  void build(const Model& m) {
    layout(2, 8);
    materials({{2}});
    parts({{1, 1}, {2, 1}, {3, 1}});
    const int32_t nodes = 8 * m.elements + 5;  // five nodes in no element
    this->nodes(nodes);
    std::vector<int32_t> partOf, fail;
    for (int32_t e = 0; e < m.elements; ++e) {
      partOf.push_back(1 + e % 2);
      fail.push_back(e < m.eroded ? 1 : 0);
    }
    solids(kHexl, partOf, fail);
    auto wave = [](int64_t k, double scale) {
      return scale * static_cast<double>((k * 2654435761LL) % 1000003) / 1000003.0;
    };
    std::vector<double> x(3LL * nodes), v(3LL * nodes), x0(3LL * nodes);
    for (int64_t k = 0; k < 3LL * nodes; ++k) {
      x[k] = wave(k, 1.0);
      x0[k] = x[k] - wave(k + 7, 1e-3);
      v[k] = wave(k + 13, 50.0) - 25.0;
    }
    put(slot::ip_node_coord, x);
    put(slot::ip_node_ini_coord, x0);
    put(slot::ip_node_velo, v);
    std::vector<int32_t> freeFlags(nodes, 0);
    freeFlags[static_cast<size_t>(nodes - 1)] = 1;
    put(slot::ip_node_free, freeFlags);
    const ClassArrays& s = class_arrays(kHexl);
    for (int64_t k = 1; k <= db_view(s.history).size(); ++k) db_at(s.history, k) = wave(k, 0.3);
    for (int64_t k = 1; k <= db_view(s.stress).size(); ++k) {
      db_at(s.stress, k) = wave(k, 2e8) - 1e8;
      db_at(s.strain, k) = wave(k + 3, 0.2) - 0.1;
      db_at(slot::ip_hexl_deps, k) = wave(k + 5, 1e-4);
    }
    for (int32_t e = 1; e <= m.elements; ++e)
      for (int32_t j = 0; j < 8; ++j) {
        const double c = std::cos(0.01 * e + j), sn = std::sin(0.01 * e + j);
        rotation(kHexl, e, j, 0) = c;
        rotation(kHexl, e, j, 1) = sn;
        rotation(kHexl, e, j, 3) = -sn;
        rotation(kHexl, e, j, 4) = c;
      }
    sph_ = SphObject{};
    if (m.particles > 0) {
      const int32_t n = m.particles;
      std::vector<float> coord, velo, history, density(n, 7800.0f), pres(n), surface(n, 0.0f);
      std::vector<int32_t> ids, part(n, 2), sphFail(n, 0);
      for (int32_t i = 0; i < n; ++i) {
        coord.insert(coord.end(), {0.1f * i, 0.2f * (i % 7), 0.3f * (i % 3), 0.01f});
        velo.insert(velo.end(), {1.0f * (i % 5), -2.0f, 0.5f * i, 1e-3f});
        history.push_back(static_cast<float>(i % 4));
        pres[i] = 1e5f * static_cast<float>(i % 11);
        ids.push_back(n - i + 40);  // reversed, so the ID order differs from storage
      }
      sphFail[0] = 1;
      surface[1] = 1.0f;
      put(slot::ip_sph_coord, coord);
      put(slot::ip_sph_velo, velo);
      put(slot::ip_sph_history, history);
      put(slot::ip_sph_density, density);
      put(slot::ip_sph_pres, pres);
      put(slot::ip_sph_free_surface, surface);
      put(slot::ip_sph_id, ids);
      put(slot::ip_sph_part, part);
      put(slot::ip_sph_fail, sphFail);
      put(slot::ip_sph_ghost, std::vector<int32_t>(n, 0));
      std::memcpy(sphNames_, "Fragment Id", 11);
      sph_ = SphObject{n, 1000, 1, &sphFlag_, sphNames_};
    }
  }

  // The main file (time stamp cleared) and the two frame files written
  // with `threads` threads.
  std::vector<Bytes> write(int threads, bool compressed) {
    omp_set_num_threads(threads);
    const fs::path dir = folder_ / ("t" + std::to_string(threads) + (compressed ? "c" : "p"));
    fs::create_directories(dir);
    FlagsObject flags;
    flags.compression = compressed ? 1 : 0;
    const std::string main = (dir / "kestrom.zek").string();
    {
      KestromOutput out(MaterialObject{}, NodeObject{}, NumObject::current(), MergeObject{}, flags,
                        MetaObject{}, sph_, main);
      out.writeInit(0, true);
      out.writeOutput(1e-6f, 1e-8f, 0);
      out.writeOutput(2e-6f, 1e-8f, 1);
      out.writer().settle();
    }
    std::vector<Bytes> files{zek_test::read_file(main)};
    EXPECT_GE(files[0].size(), 20u);
    if (files[0].size() >= 20) std::fill(files[0].begin() + 16, files[0].begin() + 20, 0);
    for (const char* frame : {"kestrom_0000.zek", "kestrom_0001.zek"})
      files.push_back(zek_test::read_file((dir / frame).string()));
    return files;
  }

  SphObject sph_;
  char sphNames_[40] = {};
  int32_t sphFlag_ = 1;
};

TEST_F(FrameThreads, FilesAreTheSameBytesAtEveryThreadCount) {
  const Model models[] = {
      {"hexl", 400, 0, 0},       {"one eroded", 400, 1, 0},
      {"all eroded", 64, 64, 0}, {"with SPH particles", 300, 3, 257},
      {"one element", 1, 0, 0},
  };
  const int most = std::max({omp_get_num_procs(), omp_get_max_threads(), 8});
  for (const Model& m : models) {
    build(m);
    std::vector<Bytes> plain;
    for (bool compressed : {false, true}) {
      const std::vector<Bytes> one = write(1, compressed);
      for (const Bytes& f : one) EXPECT_GT(f.size(), 0u) << m.name;
      for (int threads : {4, most}) {
        const std::vector<Bytes> other = write(threads, compressed);
        ASSERT_EQ(other.size(), one.size());
        for (size_t k = 0; k < one.size(); ++k)
          EXPECT_TRUE(other[k] == one[k]) << m.name << (compressed ? ", compressed" : ", plain")
                                          << ": file " << k << " at " << threads << " threads";
      }
      if (!compressed) {
        plain = one;
        continue;
      }
      // Each compressed record decodes to its plain twin.
      for (size_t k = 0; k < one.size(); ++k) {
        const bool header = k == 0;
        const zek_test::File a = zek_test::parse(plain[k], header, false);
        const zek_test::File b = zek_test::parse(one[k], header, true);
        ASSERT_TRUE(a.ok && b.ok) << m.name << ": file " << k;
        ASSERT_EQ(a.records.size(), b.records.size()) << m.name << ": file " << k;
        for (size_t r = 0; r < a.records.size(); ++r)
          EXPECT_TRUE(a.records[r].bytes == b.records[r].bytes)
              << m.name << ": file " << k << " record " << r;
      }
    }
    // The frame file holds the erosion record exactly when elements failed.
    const zek_test::File frame = zek_test::parse(plain[1], false);
    const bool erodes = std::any_of(frame.records.begin(), frame.records.end(),
                                    [](const zek_test::Record& r) { return r.kind() == 1016; });
    EXPECT_EQ(erodes, m.eroded > 0) << m.name;
  }
}

// Records queued by several threads and written in queue order: many
// records of sizes from none to a few megabytes give the same file as one
// thread writing them at once.
TEST_F(FrameThreads, QueuedRecordsKeepTheirOrder) {
  auto record = [](int32_t k) {
    ZekRecord r;
    for (int32_t w : {1008, k, 2}) ZekWriter::pushBack(r, w);
    const size_t body = k % 5 == 0 ? 0 : static_cast<size_t>((k * 7919) % 3000000);
    for (size_t b = 0; b < body; ++b) r.push_back(static_cast<uint8_t>((b * 31 + k) % 251));
    return r;
  };
  for (int32_t flags : {0, 1}) {
    std::vector<Bytes> files;
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      const std::string file = (folder_ / ("q" + std::to_string(threads) + ".zek")).string();
      ZekWriter w(kFormatVersion, flags, 0, &names_);
      w.openFile(file.c_str(), false);
      w.queueRecords();
      for (int32_t k = 0; k < 40; ++k) w.writeFile(record(k));
      w.closeFile();
      files.push_back(zek_test::read_file(file));
    }
    EXPECT_TRUE(files[0] == files[1]) << "flags " << flags;
    const zek_test::File f = zek_test::parse(files[1], false, flags != 0);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.records.size(), 40u);
    for (int32_t k = 0; k < 40; ++k) EXPECT_TRUE(f.records[k].bytes == record(k)) << k;
  }
}

// The buffers kept for reuse hold at most the pool's budget of bytes, not a
// count of buffers each as large as the largest record.
TEST(RecordQueueMemory, PoolHoldsAtMostItsBudget) {
  struct Case {
    const char* name;
    size_t budget;
    size_t buffer;
    int given;
  };
  const Case cases[] = {
      {"small buffers", size_t{1} << 20, 300000, 10},
      {"a buffer above the budget", size_t{1} << 20, size_t{2} << 20, 3},
      {"records of a large model", ZekRecordQueue::Limits{}.pooled, size_t{192} << 20, 6},
  };
  for (const Case& c : cases) {
    ZekRecordQueue::Limits limits;
    limits.pooled = c.budget;
    ZekRecordQueue q(limits);
    for (int k = 0; k < c.given; ++k) {
      ZekRecord r;
      r.reserve(c.buffer);
      q.give(std::move(r));
      EXPECT_LE(q.pooledBytes(), c.budget) << c.name;
    }
    const size_t kept = q.pooledBytes();
    EXPECT_EQ(kept % c.buffer, 0u) << c.name;
    EXPECT_EQ(kept > 0, c.buffer <= c.budget) << c.name;
    // Taking a buffer hands its bytes back.
    const ZekRecord r = q.take();
    EXPECT_EQ(q.pooledBytes(), kept - r.capacity()) << c.name;
    EXPECT_TRUE(r.empty()) << c.name;
  }
}

// Small records packed into large reused buffers count with the whole
// buffer: the memory waiting stays within its budget.
TEST(RecordQueueMemory, WaitingRecordsCountWithTheirBuffers) {
  constexpr size_t kBudget = size_t{1} << 20;
  constexpr size_t kBuffer = 600000;
  for (bool compressed : {false, true}) {
    ZekRecordQueue::Limits limits;
    limits.waitingPlain = kBudget;
    limits.waitingCompressed = kBudget;
    ZekRecordQueue q(limits);
    Bytes out;
    q.start(4, compressed, false, [&out](const void* data, size_t n) {
      const auto* p = static_cast<const uint8_t*>(data);
      out.insert(out.end(), p, p + n);
      return true;
    });
    for (int32_t k = 0; k < 12; ++k) {
      ZekRecord r;
      r.reserve(kBuffer);
      for (int32_t w : {1008, k, 2, k}) ZekWriter::pushBack(r, w);
      EXPECT_TRUE(q.push(std::move(r)));
    }
    EXPECT_EQ(q.finish().fault, ZekRecordQueue::Fault::kNone);
    EXPECT_GE(q.mostWaiting(), kBuffer) << compressed;
    EXPECT_LE(q.mostWaiting(), kBudget) << compressed;
    EXPECT_FALSE(out.empty());
  }
}

// Records encoded at once stay within the encoders' memory budget, and the
// file is the same bytes whatever the budget and the number of workers.
TEST(RecordQueueMemory, EncodersAtWorkStayWithinTheirMemory) {
  auto record = [](int32_t k) {
    ZekRecord r;
    for (int32_t w : {1008, k, 2}) ZekWriter::pushBack(r, w);
    const size_t body = 100000 + static_cast<size_t>(k) * 7919;
    for (size_t b = 0; b < body; ++b) r.push_back(static_cast<uint8_t>((b * b + k) % 61));
    return r;
  };
  auto run = [&](int workers, size_t budget, int& most) {
    ZekRecordQueue::Limits limits;
    limits.encoding = budget;
    ZekRecordQueue q(limits);
    Bytes out;
    q.start(workers, true, false, [&out](const void* data, size_t n) {
      const auto* p = static_cast<const uint8_t*>(data);
      out.insert(out.end(), p, p + n);
      return true;
    });
    EXPECT_TRUE(q.active());
    for (int32_t k = 0; k < 16; ++k) EXPECT_TRUE(q.push(record(k)));
    EXPECT_EQ(q.finish().fault, ZekRecordQueue::Fault::kNone);
    most = q.mostEncoding();
    return out;
  };
  const size_t one = Kestrom::Lzma::encoderBytes() + (size_t{400} << 10);
  struct Case {
    const char* name;
    int workers;
    size_t budget;
    int most;  // records encoded at once, at most
  };
  const Case cases[] = {
      {"room for one", 8, 1, 1},
      {"room for two", 8, 2 * one, 2},
      {"count below memory", 3, 100 * one, 3},
  };
  int most = 0;
  const Bytes serial = run(1, 1, most);
  EXPECT_EQ(most, 1);
  for (const Case& c : cases) {
    EXPECT_TRUE(run(c.workers, c.budget, most) == serial) << c.name;
    EXPECT_GE(most, 1) << c.name;
    EXPECT_LE(most, c.most) << c.name;
  }
}

// A queue whose threads cannot all be started writes its records at once,
// or with the compression workers it got, and the file is the same bytes.
TEST_F(FrameThreads, ThreadsThatFailToStartLeaveTheSameFile) {
  auto record = [](int32_t k) {
    ZekRecord r;
    for (int32_t w : {1008, k, 2}) ZekWriter::pushBack(r, w);
    for (size_t b = 0; b < 20000u * static_cast<size_t>(k % 4); ++b)
      r.push_back(static_cast<uint8_t>((b * 7 + k) % 37));
    return r;
  };
  omp_set_num_threads(4);
  for (int32_t flags : {0, 1}) {
    std::vector<Bytes> files;
    // None fails; the writer fails; the first and the third worker fail.
    for (int failing : {0, 1, 2, 4}) {
      const std::string file = (folder_ / ("t" + std::to_string(failing) + ".zek")).string();
      ZekWriter w(kFormatVersion, flags, 0, &names_);
      w.openFile(file.c_str(), false);
      zek_fail_thread_start_for_tests(failing);
      w.queueRecords();
      zek_fail_thread_start_for_tests(0);
      for (int32_t k = 0; k < 12; ++k) w.writeFile(record(k));
      w.closeFile();
      files.push_back(zek_test::read_file(file));
      EXPECT_FALSE(fs::exists(ZekWriter::temporaryName(file)));
    }
    for (size_t k = 1; k < files.size(); ++k)
      EXPECT_TRUE(files[k] == files[0]) << "flags " << flags << ", case " << k;
    const zek_test::File f = zek_test::parse(files[0], false, flags != 0);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.records.size(), 12u);
    for (int32_t k = 0; k < 12; ++k) EXPECT_TRUE(f.records[k].bytes == record(k)) << k;
  }
}

// A frame file's records of k (1008, k, 2) and k * 3000 bytes of body.
ZekRecord frame_record(int32_t k) {
  ZekRecord r;
  for (int32_t w : {1008, k, 2}) ZekWriter::pushBack(r, w);
  for (size_t b = 0; b < 3000u * static_cast<size_t>(k); ++b)
    r.push_back(static_cast<uint8_t>((b * 11 + k) % 53));
  return r;
}

// The bytes of the frame records 1..12 with their length words.
size_t frame_bytes() {
  size_t n = 0;
  for (int32_t k = 1; k <= 12; ++k) n += 4 + frame_record(k).size();
  return n;
}

// A main file with its header and one record, then a frame file of twelve
// queued records and two records appended to the main file, the frame file
// parked (park true) or closed at once.
void write_frame(ZekWriter& w, const std::string& main, const std::string& frame, bool park) {
  w.openFile(frame.c_str(), false);
  w.queueRecords();
  for (int32_t k = 1; k <= 12; ++k) w.writeFile(frame_record(k));
  if (park)
    w.parkFile();
  else
    w.closeFile();
  w.openFile(main.c_str(), true);
  w.setFrame(3, 1.5f);
  w.writeFile(frame_record(0));
  w.closeFile();
}

void write_main(ZekWriter& w, const std::string& main) {
  w.openFile(main.c_str(), false);
  w.setHeader();
  w.writeFile(frame_record(0));
  w.closeFile();
}

// A frame file finished while the caller goes on, and the main-file
// records behind it, are the bytes of files closed at once.
TEST_F(FrameThreads, ParkedFrameFileEndsAsAFileClosedAtOnce) {
  for (int threads : {1, 4, 8, 15})
    for (int32_t flags : {0, 1}) {
      omp_set_num_threads(threads);
      std::vector<Bytes> files;
      for (bool park : {false, true}) {
        const std::string tag =
            std::to_string(threads) + "_" + std::to_string(flags) + "_" + (park ? "park" : "close");
        const std::string main = (folder_ / ("main" + tag + ".zek")).string();
        const std::string frame = (folder_ / ("frame" + tag + ".zek")).string();
        ZekWriter w(kFormatVersion, flags, 0, &names_);
        write_main(w, main);
        write_frame(w, main, frame, park);
        w.settle();
        files.push_back(zek_test::read_file(main));
        // The time stamp of the header.
        if (files.back().size() >= 20)
          std::fill(files.back().begin() + 16, files.back().begin() + 20, 0);
        files.push_back(zek_test::read_file(frame));
        EXPECT_FALSE(fs::exists(ZekWriter::temporaryName(frame))) << tag;
      }
      EXPECT_TRUE(files[0] == files[2]) << threads << " threads, flags " << flags;
      EXPECT_TRUE(files[1] == files[3]) << threads << " threads, flags " << flags;
      const zek_test::File f = zek_test::parse(files[1], false, flags != 0);
      ASSERT_TRUE(f.ok);
      ASSERT_EQ(f.records.size(), 12u);
      for (int32_t k = 1; k <= 12; ++k) EXPECT_TRUE(f.records[k - 1].bytes == frame_record(k)) << k;
    }
}

using FrameThreadsDeathTest = FrameThreads;

TEST_F(FrameThreadsDeathTest, QueuedFailuresStopTheRunAndLeaveNoFile) {
  const std::string file = (folder_ / "fail.zek").string();
  auto record = [](size_t body) {
    ZekRecord r;
    for (int32_t w : {1008, 1, 2}) ZekWriter::pushBack(r, w);
    r.resize(r.size() + body, 5);
    return r;
  };
  EXPECT_STOP_SAYING(
      {
        omp_set_num_threads(4);
        ZekWriter w(kFormatVersion, 1, 0, &names_);
        w.openFile(file.c_str(), false);
        w.queueRecords();
        Kestrom::lzma_fail_encoder_for_tests(true);
        // Both fail; the first in file order is the one reported.
        w.writeFile(record(1000));
        w.writeFile(record(100));
        w.closeFile();
      },
      "Error in compressing output file!\ncompressed size: 0\nuncompressed size: 1000\n");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(ZekWriter::temporaryName(file)));
  for (int32_t flags : {0, 1}) {
    EXPECT_EXIT(
        {
          omp_set_num_threads(4);
          ZekWriter w(kFormatVersion, flags, 0, &names_);
          zek_fail_writes_after_for_tests(250000);
          w.openFile(file.c_str(), false);
          w.queueRecords();
          // Incompressible bodies, so the compressed file outgrows the budget too.
          uint32_t state = 2463534242u;
          for (int k = 0; k < 10; ++k) {
            ZekRecord r = record(0);
            for (int b = 0; b < 100000; ++b) {
              state ^= state << 13;
              state ^= state >> 17;
              state ^= state << 5;
              r.push_back(static_cast<uint8_t>(state >> 24));
            }
            w.writeFile(std::move(r));
          }
          w.closeFile();
        },
        ::testing::ExitedWithCode(1), " Error: Unable to write data to disk.");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(ZekWriter::temporaryName(file)));
  }
}

// A write of a parked frame file or of the main-file records behind it
// that fails (a full disk) stops the run when the frame is settled or when
// the next file is opened, with the error of a file closed at once: the
// failed frame file is removed, and the main file lists no frame whose
// file is not whole.
TEST_F(FrameThreadsDeathTest, ParkedFrameFailuresStopAtTheNextFileOrTheSettle) {
  struct Case {
    const char* name;
    int64_t budget;    // bytes written before the disk is full
    bool settle;       // settle, else open the next frame file
    const char* file;  // the file the error names
    bool frameWhole;
  };
  const int64_t frame = static_cast<int64_t>(frame_bytes());
  const Case cases[] = {
      {"frame file full, settled", 20000, true, "frame.zek", false},
      {"frame file full, next frame", 20000, false, "frame.zek", false},
      {"main file full, settled", frame + 8, true, "main.zek", true},
      {"main file full, next frame", frame + 8, false, "main.zek", true},
  };
  const std::string main = (folder_ / "main.zek").string();
  const std::string frameFile = (folder_ / "frame.zek").string();
  const std::string next = (folder_ / "next.zek").string();
  for (const Case& c : cases) {
    fs::remove(frameFile);
    {
      ZekWriter w(kFormatVersion, 0, 0, &names_);
      write_main(w, main);
    }
    const Bytes before = zek_test::read_file(main);
    EXPECT_EXIT(
        {
          omp_set_num_threads(4);
          ZekWriter w(kFormatVersion, 0, 0, &names_);
          zek_fail_writes_after_for_tests(c.budget);
          write_frame(w, main, frameFile, true);
          if (c.settle)
            w.settle();
          else
            w.openFile(next.c_str(), false);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        std::string(" Error: Unable to write data to disk. File: .*") + c.file +
            " \\(No space left on device\\)")
        << c.name;
    EXPECT_EQ(fs::exists(frameFile), c.frameWhole) << c.name;
    if (c.frameWhole) EXPECT_EQ(static_cast<int64_t>(fs::file_size(frameFile)), frame) << c.name;
    EXPECT_FALSE(fs::exists(ZekWriter::temporaryName(frameFile))) << c.name;
    EXPECT_FALSE(fs::exists(next)) << c.name;
    EXPECT_TRUE(zek_test::read_file(main) == before) << c.name;
  }
}

}  // namespace
