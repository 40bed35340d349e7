#include "app/clock.h"

#include <QDateTime>
#include <QElapsedTimer>

#include "app/datetime.h"

namespace {

class TSystemClock : public TClock {
 public:
  TSystemClock() { Started.start(); }
  double Now() const override { return QDateTimeToDateTime(QDateTime::currentDateTime()); }
  uint32_t TickCount() const override { return static_cast<uint32_t>(Started.elapsed()); }

 private:
  QElapsedTimer Started;
};

std::unique_ptr<TClock>& Installed() {
  static std::unique_ptr<TClock> clock = std::make_unique<TSystemClock>();
  return clock;
}

}  // namespace

TClock& Clock() {
  return *Installed();
}

std::unique_ptr<TClock> InstallClock(std::unique_ptr<TClock> Clock) {
  Installed().swap(Clock);
  return Clock;
}
