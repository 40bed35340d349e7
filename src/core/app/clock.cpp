#include "app/clock.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

constexpr qint64 MsecsPerMinute = 60000;
constexpr double MsecsPerDay = 86400000.0;
constexpr double UnixEpochDays = 25569;  // 1 January 1970 in days since 30 December 1899

class TSystemClock : public TClock {
 public:
  TSystemClock() { Started.start(); }
  // The zone's offset from UTC is looked up once a minute: the look-up reads the zone files every time,
  // and zones change their offset only on the minute.
  double Now() const override {
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (utc < OffsetMinute || utc >= OffsetMinute + MsecsPerMinute) {
      OffsetMinute = utc - utc % MsecsPerMinute;
      OffsetMsecs = QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc() * qint64{1000};
    }
    return UnixEpochDays + static_cast<double>(utc + OffsetMsecs) / MsecsPerDay;
  }
  uint32_t TickCount() const override { return static_cast<uint32_t>(Started.elapsed()); }

 private:
  QElapsedTimer Started;
  mutable qint64 OffsetMinute = -1;  // the start of the minute OffsetMsecs holds for
  mutable qint64 OffsetMsecs = 0;
};

std::unique_ptr<TClock>& Installed() {
  static std::unique_ptr<TClock> clock = NewSystemClock();
  return clock;
}

}  // namespace

std::unique_ptr<TClock> NewSystemClock() {
  return std::make_unique<TSystemClock>();
}

TClock& Clock() {
  return *Installed();
}

std::unique_ptr<TClock> InstallClock(std::unique_ptr<TClock> Clock) {
  Installed().swap(Clock);
  return Clock;
}
