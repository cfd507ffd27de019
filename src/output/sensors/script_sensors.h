// Script sensors ("OUTPUT_SENSOR_EXTENDED"): the script entry points they
// call, replaceable so that the sensors run without the embedded engine.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace script_sensors {

// The calls of the script engine: whether a module of the name was added,
// registration of "module.function" (refused 1 when the engine does not take
// the name), and a call with real arguments; count holds the number of
// values expected on entry and the number delivered on return.
struct Engine {
  std::function<bool(std::string_view module)> has_module;
  std::function<void(std::string_view name, int32_t& id, int32_t& refused)> get_id;
  std::function<void(int32_t id, std::span<const double> arguments, int32_t& count,
                     std::span<double> results)>
      run;
};

// Replaces the engine (tests); reset_engine restores the embedded engine's
// entry points.
void set_engine(Engine engine);
void reset_engine();

// Fixed sizes of the stored state.
inline constexpr int32_t kMaxCommands = 100;
inline constexpr int32_t kMaxSensors = 10000;
inline constexpr int32_t kMaxStates = 40;
inline constexpr int32_t kMaxArguments = 100;
inline constexpr int32_t kArgumentsBeyondState = 24;

}  // namespace script_sensors
