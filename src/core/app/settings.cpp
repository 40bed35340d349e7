/*
 * Fills the global Settings from the settings file at start-up and writes back the few values that
 * need it. LoadSettings handles the release tag, first-run state and stamp, then hands a freshly
 * read file to ReadSettingsFrom for the rest; both collect what the user should be told in one
 * TSettingsNotices. The small writers each open the file anew, change one key and save it.
 * CommandLine has to be filled before LoadSettings runs, because the batch-mode test reads it.
 */
#include "app/settings.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>

#include "app/inifile.h"

TSettings Settings;
QString CacheDir;
QString StampID;
QString LastInstalled;
bool BatchStarted = false;
bool LoadingStartupFile = false;
QStringList CommandLine;

namespace {

// When set, this one folder serves for both settings and data, without the "/pagemole" part that
// the XDG folders get.
QString HomeOverride() {
  return qEnvironmentVariable("PAGEMOLE_HOME");
}

QString XdgFolder(QStandardPaths::StandardLocation Location) {
  return QStandardPaths::writableLocation(Location) + QStringLiteral("/pagemole");
}

}  // namespace

QString SettingsFolder() {
  const QString home = HomeOverride();
  return home.isEmpty() ? XdgFolder(QStandardPaths::GenericConfigLocation) : home;
}

QString DataFolder() {
  const QString home = HomeOverride();
  return home.isEmpty() ? XdgFolder(QStandardPaths::GenericDataLocation) : home;
}

QString SettingsFileName() {
  return SettingsFolder() + QStringLiteral("/pagemole.ini");
}

QString DefaultCacheDir() {
  return DataFolder() + QStringLiteral("/pm_cache");
}

QString FirstRunMessage() {
  return QStringLiteral(
             "Thanks for trying our program! Make sure to try the right mouse button,"
             " and use Netscape 1.2 or newer if you have it.") +
         QStringLiteral("\r\n\r\n") +
         QStringLiteral(
             "WARNING: You will get flaky results if you import your bookmarks from Netscape 1.1 or older."
             " Netscape 1.2 or newer should work ok.");
}

bool NewStampID() {
  QString stamp;
  // The bound is exclusive: 0..23 gives the letters A to X.
  for (int i = 0; i < 8; ++i) stamp += QChar('A' + QRandomGenerator::global()->bounded(24));
  StampID = stamp;
  // StampID already holds the new stamp here, so this run uses it even when the write fails.
  return TIniFile(SettingsFileName()).WriteString("Registration", "StampID", StampID);
}

void MarkSetUp() {
  TIniFile(SettingsFileName()).WriteInteger("Registration", "AlreadySetup", 1);
}

void RememberBrowserChoice(bool Chosen) {
  // The flag is stored inverted: Chosen true means BrowserDeclined false. An unchanged answer
  // costs no write.
  if (Settings.BrowserDeclined == !Chosen) return;
  Settings.BrowserDeclined = !Chosen;
  TIniFile(SettingsFileName()).WriteInteger("Browser", "BrowserDeclined", Chosen ? 0 : 1);
}

bool IsBatchMode() {
  // Only these two spellings count; "UpdateAll" starts a normal run.
  return !CommandLine.isEmpty() && (CommandLine.first() == "updateall" || CommandLine.first() == "UPDATEALL");
}

TSettingsNotices LoadSettings() {
  TSettingsNotices notices;
  // The folder has to exist before any write, since the temporary file is created inside it.
  QDir().mkpath(SettingsFolder());
  TIniFile ini(SettingsFileName());
  // Our own key, read first so that every message of start-up names the right address.
  Settings.SupportEmail = ini.ReadString("Support", "Email", DefaultSupportEmail);
  Settings.AlreadySetup = ini.ReadBool("Registration", "AlreadySetup", false);
  LastInstalled = ini.ReadString("Registration", "LastInstalled", QString());
  const auto written = [&notices](bool Written) { notices.NotWritten = notices.NotWritten || !Written; };
  // A first run records the current tag but raises no NewRelease, so a new user gets the welcome
  // and not the list of changes.
  if (!Settings.AlreadySetup) {
    written(ini.WriteString("Registration", "LastInstalled", ProgramVersionTag));
  } else if (LastInstalled != ProgramVersionTag && !IsBatchMode()) {
    // A batch run shows no window, so the latest changes wait for the first start that does.
    LastInstalled = ProgramVersionTag;
    written(ini.WriteString("Registration", "LastInstalled", LastInstalled));
    notices.NewRelease = true;
  }
  if (!Settings.AlreadySetup) {
    notices.FirstRun = true;
    // Set in memory only. The file gets it from MarkSetUp, so a start that ends before that call
    // counts as a first run again.
    Settings.AlreadySetup = true;
  }

  // A longer stamp is cut to 8 characters without a notice; one such as "ABC" is reported as
  // damaged and replaced.
  const QString stamp = ini.ReadString("Registration", "StampID", QString()).left(8);
  StampID = stamp;
  if (stamp.isEmpty()) {
    written(NewStampID());
  } else if (stamp.size() < 8) {
    notices.DamagedStamp = stamp;
    written(NewStampID());
  }

  // NewStampID wrote the file meanwhile; read the rest from what is there now.
  TIniFile now(SettingsFileName());
  // The write-backs in there must go through the fresh object: the older one lacks a newly made
  // stamp and would save the file without it.
  ReadSettingsFrom(now, notices);
  return notices;
}

void ReadSettingsFrom(TIniFile& ini, TSettingsNotices& notices) {
  const auto written = [&notices](bool Written) { notices.NotWritten = notices.NotWritten || !Written; };
  // Narrowing keeps the low 16 bits, so 70000 becomes 4464; a caller that needs a range has to
  // apply it afterwards.
  const auto int16 = [&ini](const char* Section, const char* Key, qint32 Default) {
    return static_cast<qint16>(ini.ReadInteger(Section, Key, Default));
  };
  Settings.ItemSize = int16("Outline", "ItemSize", 2);
  Settings.ShowTools = ini.ReadBool("Outline", "ShowTools", false);
  Settings.DoubleClick = int16("Outline", "DoubleClick", 0);
  Settings.DeleteItemConfirm = ini.ReadBool("Outline", "DeleteItemConfirm", true);
  Settings.DeleteFolderConfirm = ini.ReadBool("Outline", "DeleteFolderConfirm", true);
  Settings.MaxRetrievalLevel = std::clamp<qint16>(int16("Retrieve", "MaxRetrievalLevel", 1), 1, 10);
  // An interval out of range would never run out (a unit of 4 or more, a count of 0 or below); a unit
  // that is none of ours takes the default rather than a guess at the nearer one.
  const qint32 timeScale = ini.ReadInteger("Retrieve", "TimeScale", 1);
  const qint32 timeUnit = ini.ReadInteger("Retrieve", "TimeUnit", 1);
  // The range is tested on the 32-bit value, before narrowing, so 65537 is refused and not taken
  // for 1. A TimeScale of 7 becomes 1, while a TimeUnit of 250 goes to the nearer bound, 100.
  Settings.TimeScale = static_cast<qint16>(timeScale >= 0 && timeScale <= 3 ? timeScale : 1);
  Settings.TimeUnit = static_cast<qint16>(std::clamp(timeUnit, 1, 100));
  // Absent keys read as 1 and match, so a file without an interval causes neither a notice nor a
  // write.
  if (Settings.TimeScale != timeScale || Settings.TimeUnit != timeUnit) {
    notices.IntervalOutOfRange = true;
    notices.ReadTimeScale = timeScale;
    notices.ReadTimeUnit = timeUnit;
    // Written back in range, so the next start has nothing to say.
    written(ini.WriteInteger("Retrieve", "TimeScale", Settings.TimeScale));
    written(ini.WriteInteger("Retrieve", "TimeUnit", Settings.TimeUnit));
  }
  Settings.AutoOn = ini.ReadBool("Retrieve", "AutoOn", false);
  Settings.IgnoreHeaderChanges = ini.ReadBool("Retrieve", "IgnoreHeaderChanges", true);
  Settings.KeepCopies = std::clamp(ini.ReadInteger("Retrieve", "KeepCopies", 2), 1, 10);
  // Anything outside 0..1 reads as the default: an unknown mode must not switch comparison on.
  const auto zeroOrOne = [&ini](const char* Key) {
    const qint32 value = ini.ReadInteger("Retrieve", Key, 0);
    return static_cast<qint16>(value == 1 ? 1 : 0);
  };
  Settings.CompareMode = zeroOrOne("CompareMode");
  Settings.IgnoreDates = zeroOrOne("IgnoreDates");
  Settings.BatchIdleSeconds = std::clamp(ini.ReadInteger("Retrieve", "BatchIdleSeconds", 300), 10, 86400);
  Settings.hostHTTP = ini.ReadString("Proxies", "hostHTTP", QString());
  Settings.portHTTP = int16("Proxies", "portHTTP", 8080);
  // Out-of-range values move to the nearer bound, with no notice and no write-back: a MaxPageSize
  // of 1000 is used as 50000 and stays 1000 in the file.
  const auto ranged = [&ini](const char* Key, qint32 Default, qint32 Low, qint32 High) {
    return std::clamp(ini.ReadInteger("Retrieve", Key, Default), Low, High);
  };
  // A fresh object supplies the defaults from the struct's initializers; taking them from Settings
  // would let values of an earlier read stand in for absent keys.
  const TSettings defaults;
  Settings.TimeoutSeconds = ranged("TimeoutSeconds", defaults.TimeoutSeconds, 0, 3600);
  Settings.MaxSeconds = ranged("MaxSeconds", defaults.MaxSeconds, 0, 86400);
  Settings.MaxPageSize = ranged("MaxPageSize", defaults.MaxPageSize, 50000, 100000000);
  // Clamping comes before the test, so 5 counts as 1 and switches this on, unlike zeroOrOne, where
  // 5 gives 0.
  Settings.FollowRedirects = ranged("FollowRedirects", defaults.FollowRedirects, 0, 1) == 1;
  Settings.MaxPerHost = ranged("MaxPerHost", defaults.MaxPerHost, 1, 10);
  Settings.ConditionalRequests = ranged("ConditionalRequests", defaults.ConditionalRequests, 0, 1) == 1;
  Settings.AcceptCompressed = ranged("AcceptCompressed", defaults.AcceptCompressed, 0, 1) == 1;
  Settings.CAFile = ini.ReadString("Retrieve", "CAFile", defaults.CAFile);

  Settings.BrowserPath = ini.ReadString("Browser", "BrowserPath", QString());
  Settings.BrowserDeclined = ini.ReadBool("Browser", "BrowserDeclined", false);
  const qint32 port = ini.ReadInteger("Browser", "DebugPort", DefaultDebugPort);
  // A port outside the range falls back to the default, not to the nearer bound: 80 gives 9222,
  // not 1024.
  Settings.DebugPort = port >= 1024 && port <= 65535 ? port : DefaultDebugPort;

  const auto render = [&ini](const char* Key, qint32 Default, qint32 Low, qint32 High) {
    return std::clamp(ini.ReadInteger("Render", Key, Default), Low, High);
  };
  Settings.RenderIdleSeconds = render("IdleSeconds", defaults.RenderIdleSeconds, 10, 3600);
  Settings.RenderWaitSeconds = render("WaitSeconds", defaults.RenderWaitSeconds, 1, 120);
  Settings.RenderTabs = render("Tabs", defaults.RenderTabs, 1, 10);
  // As for the comparison mode, a value this version does not know switches nothing on.
  Settings.RenderPages = ini.ReadInteger("Render", "Pages", 0) == 1 ? 1 : 0;
  // Only exactly 1 loads images; 2 leaves them off, where ReadBool would take it as true.
  Settings.RenderLoadImages = ini.ReadInteger("Render", "LoadImages", 0) == 1;

  Settings.LoadPath = ini.ReadString("Startup", "LoadPath", QString());
  Settings.OnChange = ini.ReadBool("Notify", "OnChange", true);
}
