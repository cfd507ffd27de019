// Runs a table of launchers over random sets at 1 and at 8 OpenMP threads
// and compares every array they wrote bit for bit, naming the launcher, the
// array and how many entries differ.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <type_traits>
#include <vector>

#include "device/device_test_support.h"

namespace vesk_test {

// The bytes of one written array and the size of its entries.
struct Written {
  std::size_t entry;
  std::vector<unsigned char> bytes;
};
using Outputs = std::vector<Written>;

template <class... T>
Outputs written(const DeviceArray<T>&... arrays) {
  Outputs out;
  const auto add = [&out](const auto& values) {
    using E = typename std::decay_t<decltype(values)>::value_type;
    const auto* p = reinterpret_cast<const unsigned char*>(values.data());
    out.push_back({sizeof(E), std::vector<unsigned char>(p, p + values.size() * sizeof(E))});
  };
  (add(arrays.read()), ...);
  return out;
}

// n random entries: integers in [0, top), reals and every component of a
// vector type in [-1, 1).
template <class T>
std::vector<T> random_entries(std::size_t n, std::mt19937& gen, uint32_t top = 4) {
  std::vector<T> v(n);
  if constexpr (std::is_integral_v<T>) {
    for (T& x : v) x = static_cast<T>(gen() % top);
  } else if constexpr (std::is_floating_point_v<T>) {
    std::uniform_real_distribution<T> u(-1, 1);
    for (T& x : v) x = u(gen);
  } else {
    using C = decltype(T{}.x);
    std::uniform_real_distribution<C> u(-1, 1);
    for (T& x : v) {
      C* c = reinterpret_cast<C*>(&x);
      for (std::size_t k = 0; k < sizeof(T) / sizeof(C); ++k) c[k] = u(gen);
    }
  }
  return v;
}

// A random order of 0 .. n-1.
inline std::vector<uint32_t> random_order(uint32_t n, std::mt19937& gen) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = i;
  std::shuffle(v.begin(), v.end(), gen);
  return v;
}

struct Launcher {
  const char* name;
  std::function<Outputs(std::mt19937&)> run;  // the same generator seed at each run
};

inline void expect_same_bits(const std::vector<Launcher>& launchers) {
  const int threads = omp_get_max_threads();
  for (const Launcher& l : launchers) {
    Outputs at[2];
    for (int k = 0; k < 2; ++k) {
      omp_set_num_threads(k == 0 ? 1 : 8);
      std::mt19937 gen(17);
      at[k] = l.run(gen);
    }
    ASSERT_EQ(at[0].size(), at[1].size()) << l.name;
    for (std::size_t a = 0; a < at[0].size(); ++a) {
      const Written &one = at[0][a], &eight = at[1][a];
      ASSERT_EQ(one.bytes.size(), eight.bytes.size()) << l.name << " array " << a;
      std::size_t differ = 0;
      for (std::size_t e = 0; e < one.bytes.size(); e += one.entry)
        differ += std::memcmp(&one.bytes[e], &eight.bytes[e], one.entry) != 0;
      EXPECT_EQ(differ, 0u) << l.name << " array " << a << ": entries differing at 1 and 8 threads";
    }
  }
  omp_set_num_threads(threads);
}

}  // namespace vesk_test
