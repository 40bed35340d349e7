#pragma once
// Finding out whether the browser runs, and starting it. A chromium-family browser that the program
// starts gets a DevTools endpoint on 127.0.0.1, on a profile folder of the program's own, so that
// loading and grabbing can talk to it; the user's own profile never gets one from us.
#include <QString>
#include <QStringList>

// What LaunchBrowser did.
enum class TLaunch { AlreadyRunning, Started, NotStarted };

// Starts the browser when it is not running, asking for its path first when none is known yet. The
// exchange goes on at once, without waiting for the browser to be ready.
TLaunch LaunchBrowser();

// True while a browser that LaunchBrowser started with a debug port still runs: its endpoint is on its
// way, and nothing else should be started in its stead.
bool StartedBrowserRuns();
// An endpoint proves to be the browser, or the browser runs on our own profile; for a browser outside
// the chromium family, a process whose executable is BrowserPath or the program it runs.
bool BrowserRuns();
// The executables a process of the browser at Path can have: Path itself, resolved, and the programs a
// wrapper script at Path hands over to with exec.
QStringList BrowserExecutables(const QString& Path);
// The browsers that take --remote-debugging-port, told by the name of the program.
bool IsChromiumFamily(const QString& Path);
// The profile folder the program's own browser runs on, in the data home.
QString BrowserProfileFolder();
// A browser profile holds cookies and saved logins: its folder is made for its owner alone (0700), as
// chromium makes its own. False when it could not be made so.
bool MakePrivateFolder(const QString& Folder);
// Program is an executable file.
bool CanStartProgram(const QString& Program);
// Starts Program with the arguments as they stand (never through a shell), detached; false when it
// could not be started.
bool StartProgram(const QString& Program, const QStringList& Arguments, qint64* Pid = nullptr);
