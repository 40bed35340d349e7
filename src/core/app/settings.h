#pragma once
// The program-wide settings, read once at start-up from pagemole.ini, and the state start-up keeps.
#include <QString>
#include <QStringList>

inline const QString ProgramVersionTag = QStringLiteral("A51");
inline const QString ApplicationTitle = QStringLiteral("Pagemole");
inline constexpr qint32 DefaultDebugPort = 9222;
inline const QString DefaultSupportEmail = QStringLiteral("support@pagemole.example");

// Named after their settings-file keys; the program's first keys are read as 32 bits and kept in 16, the
// later ones kept in 32 bits and brought into their range.
struct TSettings {
  bool AlreadySetup = false;
  qint16 ItemSize = 2;
  bool ShowTools = false;
  qint16 DoubleClick = 0;
  bool DeleteItemConfirm = true;
  bool DeleteFolderConfirm = true;
  qint16 MaxRetrievalLevel = 1;  // brought into 1..10: outside it nothing would ever be retrieved
  qint16 TimeScale = 1;  // brought into 0..3 and TimeUnit into 1..100: outside them nothing is ever due
  qint16 TimeUnit = 1;
  bool AutoOn = false;
  bool IgnoreHeaderChanges = true;
  // Our own key: how many copies of a page the cache holds, the current one included (1..10).
  qint32 KeepCopies = 2;
  qint16 CompareMode = 0;  // 0 the bytes, 1 the text a reader sees
  qint16 IgnoreDates = 0;  // in text mode, changed dates, times and counters count for nothing
  // Our own key: batch mode gives up once no retrieval has made progress for this long, 10..86400.
  qint32 BatchIdleSeconds = 300;
  QString hostHTTP;
  qint16 portHTTP = 8080;
  qint32 TimeoutSeconds = 60;       // 0: wait for ever; 0..3600
  qint32 MaxSeconds = 300;          // the longest a retrieval may run, however it trickles; 0: none; 0..86400
  qint32 MaxPageSize = 2000000;     // bytes; 50,000..100,000,000
  bool FollowRedirects = true;      // false: a 3xx answer is stored as the page
  qint32 MaxPerHost = 4;            // retrievals to one host at once; 1..10
  bool ConditionalRequests = true;  // ask with the stored copy's validators; a 304 keeps the copy
  bool AcceptCompressed = false;    // ask for gzip bodies; they are decoded whether asked for or not
  QString CAFile;                   // PEM roots trusted beside the system's; empty: none
  QString BrowserPath;
  // Our own key: the user declined to name a browser, so start-up asks no more until one is picked.
  bool BrowserDeclined = false;
  // The browser's DevTools endpoint on 127.0.0.1; kept in 32 bits, since ports above 32767 do not fit 16.
  qint32 DebugPort = DefaultDebugPort;
  QString LoadPath;
  // Section Render: the headless browser of the program's own that renders pages built by scripts.
  qint32 RenderIdleSeconds = 60;  // stopped after this long without work; 10..3600
  qint32 RenderWaitSeconds = 15;  // the longest a page gets to settle; 1..120
  qint32 RenderTabs = 4;          // renders at once in the one browser; 1..10
  qint32 RenderPages = 0;         // 0 none, 1 every page
  bool RenderLoadImages = false;  // images, fonts, media and the favicon never change the text
  // Section Notify: a desktop notification when pages change.
  bool OnChange = true;
  // Section Support, key Email: named in the request text of error messages.
  QString SupportEmail = DefaultSupportEmail;
};

extern TSettings Settings;
extern QString CacheDir;  // the cache folder, no trailing separator
extern QString StampID;   // this installation's stamp, at most 8 letters
extern QString LastInstalled;
extern bool BatchStarted;
extern bool LoadingStartupFile;
extern QStringList CommandLine;  // the program's arguments, without the program name

// $PAGEMOLE_HOME when set; otherwise the settings live in $XDG_CONFIG_HOME/pagemole and the cache in
// $XDG_DATA_HOME/pagemole.
QString SettingsFolder();
QString DataFolder();
QString SettingsFileName();
QString DefaultCacheDir();

// What reading the settings found that start-up tells the user, in this order.
struct TSettingsNotices {
  bool NewRelease = false;  // LastInstalled named an older release
  bool FirstRun = false;    // AlreadySetup was not set; it is written once the user has been welcomed
  QString DamagedStamp;     // a stamp too short to be ours, replaced by a new one
  bool NotWritten = false;  // a value read had to be written back and the file refused it
  // The global interval as the file gave it, when it was out of range; it is written back in range.
  bool IntervalOutOfRange = false;
  qint32 ReadTimeScale = 0;
  qint32 ReadTimeUnit = 0;
};

TSettingsNotices LoadSettings();
class TIniFile;
// The settings of the file into Settings, every value brought into its range; what that calls for goes
// into Notices.
void ReadSettingsFrom(TIniFile& ini, TSettingsNotices& notices);
// Returns false when the settings file refused the new stamp.
bool NewStampID();
// Notes in the settings file that the first-run welcome has been shown.
void MarkSetUp();
// The user named a browser (false: declined to); start-up asks again only while none is named and the
// user has not declined.
void RememberBrowserChoice(bool Chosen);
bool IsBatchMode();
QString FirstRunMessage();
