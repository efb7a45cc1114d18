#include "platform/files/random.h"

#include <cstdint>
#include <ctime>
#include <limits>
#include <thread>

namespace win {

namespace {

class LocalClock final : public Clock {
 public:
  TimeOfDay Now() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sub = std::chrono::duration_cast<std::chrono::milliseconds>(
                         now - std::chrono::system_clock::from_time_t(seconds))
                         .count();
    TimeOfDay reading;
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    // A leap second reads as the last second of its minute.
    reading.second = local.tm_sec < 60 ? local.tm_sec : 59;
    reading.hundredths = sub < 0 ? 0 : (sub >= 1000 ? 99 : static_cast<int>(sub / 10));
    return reading;
  }
  void Sleep(std::chrono::microseconds duration) override { std::this_thread::sleep_for(duration); }
};

Clock* g_clock = nullptr;

// SplitMix64: a 64-bit counter stepped by the golden-ratio increment and passed through an
// invertible mix. Seeds are small integers, so distinct seeds start far apart on the counter
// and their first outputs differ.
std::uint64_t g_state = 0;

std::uint64_t Next() {
  g_state += 0x9E3779B97F4A7C15u;
  std::uint64_t z = g_state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace

Clock& SystemClock() {
  static LocalClock clock;
  return clock;
}

void SetClock(Clock* clock) { g_clock = clock; }

Clock& CurrentClock() { return g_clock != nullptr ? *g_clock : SystemClock(); }

TimeOfDay Randomize() {
  const TimeOfDay reading = CurrentClock().Now();
  // The reading as hundredths since midnight: equal readings give equal seeds, distinct
  // readings of a day distinct ones.
  g_state =
      ((static_cast<std::uint64_t>(reading.hour) * 60 + reading.minute) * 60 + reading.second) *
          100 +
      reading.hundredths;
  return reading;
}

int Random(int n) {
  if (n < 1) return 0;
  const std::uint64_t bound = static_cast<std::uint64_t>(n);
  // 2^64 mod n: the outputs below it would make the low values more likely, so they are
  // drawn again; what stays is a whole number of runs of n values.
  const std::uint64_t threshold = (0 - bound) % bound;
  std::uint64_t x = Next();
  while (x < threshold) x = Next();
  return static_cast<int>(x % bound);
}

void AwaitClockChange(const TimeOfDay& reading) {
  Clock& clock = CurrentClock();
  // One hundredth from any moment of a reading lies in a later reading of a steady clock.
  while (clock.Now() == reading) clock.Sleep(std::chrono::milliseconds(10));
}

}  // namespace win
