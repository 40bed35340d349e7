#pragma once
// The clock seam: the program reads the time only here, so tests can move it instead of sleeping.
#include <cstdint>
#include <memory>

class TClock {
 public:
  virtual ~TClock() = default;
  // Days since 30 December 1899 00:00 in local time, the time of day as the fraction.
  virtual double Now() const = 0;
  // Milliseconds since some fixed start, wrapping at 32 bits like the system tick count.
  virtual uint32_t TickCount() const = 0;
};

// The machine's own clock, the one installed at start.
std::unique_ptr<TClock> NewSystemClock();

TClock& Clock();
std::unique_ptr<TClock> InstallClock(std::unique_ptr<TClock> Clock);
