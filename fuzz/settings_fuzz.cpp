// Feeds arbitrary bytes to the settings reader as pagemole.ini: every value comes out within its range.
#include <cstdint>
#include <cstdlib>

#include "app/inifile.h"
#include "app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Values written back in range go nowhere.
  TIniFile ini(QStringLiteral("/nonexistent/pagemole.ini"),
               QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  Settings = TSettings();
  TSettingsNotices notices;
  ReadSettingsFrom(ini, notices);
  const auto within = [](qint64 Value, qint64 Low, qint64 High) { return Value >= Low && Value <= High; };
  if (!within(Settings.MaxRetrievalLevel, 1, 10) || !within(Settings.KeepCopies, 1, 10) ||
      !within(Settings.CompareMode, 0, 1) || !within(Settings.IgnoreDates, 0, 1) ||
      !within(Settings.BatchIdleSeconds, 10, 86400) || !within(Settings.TimeoutSeconds, 0, 3600) ||
      !within(Settings.MaxPageSize, 50000, 100000000) || !within(Settings.MaxPerHost, 1, 10) ||
      !within(Settings.DebugPort, 1024, 65535) || !within(Settings.TimeScale, 0, 3) ||
      !within(Settings.TimeUnit, 1, 100))
    std::abort();
  return 0;
}
