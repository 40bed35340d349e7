/*
 * Tests how the browser program is found, recognised and started. Settings.BrowserPath names it;
 * BrowserExecutables follows wrapper scripts to the real program, IsChromiumFamily decides on the
 * kind of start, and LaunchBrowser reports whether it started one, found one running or gave up.
 * Recording scripts stand in where the arguments matter, and a wrapped copy of sleep where a
 * running process does. Dialogs are answered from a queue of file names that each test fills
 * beforehand.
 */
#include "browser/launchbrowser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "app/settings.h"
#include "browser/browserlink.h"
#include "browser_fixture.h"
#include "model/kestitem.h"
#include "outline_fixture.h"
#include "server_fixture.h"

namespace {

// A browser installed as a wrapper script that hands over to its real program with exec, the way
// Debian's /usr/bin/chromium does; the program is a copy of sleep, so the "browser" stays running.
struct TWrappedBrowser {
  // The path in the exec line is put together from two shell variables, so a reader of the script
  // has to fill them in. The line with find starts with ":", which does nothing in a shell; it is
  // there because it contains the word exec without being the command that runs the browser.
  explicit TWrappedBrowser(const TTestHome& Home, const QString& Name = "wrapped-browser")
      : Script(Home.Path(Name)), Program(Home.Path("lib/" + Name + "-bin")) {
    QDir().mkpath(Home.Path("lib"));
    // A copy of its own gives the process a path that no other running sleep shares.
    QFile::copy(QStandardPaths::findExecutable("sleep"), Program);
    WriteFileBytes(Script, "#!/bin/sh\nLIBDIR=" + Home.Path().toUtf8() +
                               "/lib\nAPPNAME=" + QFileInfo(Program).fileName().toUtf8() +
                               "\n"
                               ": find . -name \"*.dmp\" -exec rm {} \\;\nexec $LIBDIR/$APPNAME \"$@\"\n");
    QFile::setPermissions(Script, QFile::permissions(Script) | QFileDevice::ExeOwner);
  }
  // Ends the process even when a check in the test has failed.
  ~TWrappedBrowser() {
    Running.kill();
    Running.waitForFinished();
  }
  void Start() {
    // The script hands "30" on through "$@", so the process ends by itself after 30 seconds at the
    // latest.
    Running.start(Script, {"30"});
    Running.waitForStarted();
    // Until the exec has happened the process is still the shell.
    WaitFor([&] {
      // exec keeps the process id, so the link under /proc changes from the shell to Program
      // without a new process to look for.
      return QFileInfo(QString("/proc/%1/exe").arg(Running.processId())).symLinkTarget() == Program;
    });
  }

  QString Script, Program;
  QProcess Running;
};

// The list runs from the given path to the program that finally runs, one entry for each hop, and
// options after a path are no part of it. A file that does not exist gives an empty list, without
// even its own path.
TEST(BrowserExecutables, FollowAWrapperScriptToTheProgramItRuns) {
  TTestHome home;
  TWrappedBrowser browser(home);
  EXPECT_EQ(BrowserExecutables(browser.Script), QStringList({browser.Script, browser.Program}));
  EXPECT_EQ(BrowserExecutables(home.Path("vanished")), QStringList());
  const QString outer = home.Path("my-browser");
  WriteFileBytes(outer, "#!/bin/sh\nexec " + browser.Script.toUtf8() + " --flag \"$@\"\n");
  EXPECT_EQ(BrowserExecutables(outer), QStringList({outer, browser.Script, browser.Program}));
  if (QFile::exists("/usr/lib/chromium/chromium")) {
    EXPECT_TRUE(BrowserExecutables("/usr/bin/chromium").contains("/usr/lib/chromium/chromium"));
  }
}

// The files need not exist. The answer decides whether a browser is started with a profile and a
// debug port of our own or plainly, without such options.
TEST(IsChromiumFamily, GoesByTheProgramsName) {
  const struct {
    const char* Path;
    bool Family;
  } cases[] = {{"/usr/bin/chromium", true},      {"/opt/google/chrome/google-chrome", true},
               {"/usr/bin/brave-browser", true}, {"/usr/bin/microsoft-edge-stable", true},
               {"/usr/bin/firefox-esr", false},  {"/usr/bin/epiphany", false},
               {"/home/me/bin/mybrowser", false}};
  for (const auto& c : cases) EXPECT_EQ(IsChromiumFamily(c.Path), c.Family) << c.Path;
}

TEST(LaunchBrowser, StartsAChromiumOnAProfileOfOurOwnWithItsDebugPort) {
  TTestHome home;
  Settings.DebugPort = ClosedPort();
  Settings.BrowserPath = home.Path("chromium");
  WriteRecordingBrowser(Settings.BrowserPath);
  // The port file of an earlier start goes, so only the new browser's port is ever read.
  MakePrivateFolder(BrowserProfileFolder());
  WriteFileBytes(BrowserProfileFolder() + "/DevToolsActivePort", "9222\n/devtools/browser/old\n");
  EXPECT_EQ(LaunchBrowser(), TLaunch::Started);
  const QStringList arguments = RecordedArguments(Settings.BrowserPath);
  // The number is not known in advance: chromium picks a free port and writes it into a new port
  // file, which is why the old one had to go.
  EXPECT_TRUE(arguments.contains("--remote-debugging-port=0")) << arguments.join(' ').toStdString();
  EXPECT_TRUE(arguments.contains("--user-data-dir=" + DataFolder() + "/browser-profile"));
  EXPECT_TRUE(QFileInfo(BrowserProfileFolder()).isDir());
  EXPECT_FALSE(QFile::exists(BrowserProfileFolder() + "/DevToolsActivePort"));
  // The mask keeps Qt's bits for owner, group and others but leaves out 0x0700, the bits for the
  // current user, which Qt reports in addition. What remains must be 0x7000, the owner's alone.
  EXPECT_EQ(QFileInfo(BrowserProfileFolder()).permissions() & 0x7077,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(MakePrivateFolder, MakesItForItsOwnerAloneAndClosesOneLeftOpen) {
  TTestHome home;
  const QString folder = home.Path("data/profile");
  ASSERT_TRUE(MakePrivateFolder(folder));
  constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  EXPECT_EQ(QFileInfo(folder).permissions() & 0x7077, OwnerOnly);
  // Opens the folder to group and others, so the next call has to tighten a folder that already
  // exists rather than create one.
  QFile::setPermissions(folder,
                        OwnerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  ASSERT_TRUE(MakePrivateFolder(folder));
  EXPECT_EQ(QFileInfo(folder).permissions() & 0x7077, OwnerOnly);
}

TEST(LaunchBrowser, AsksForThePathFirstAndStartsOtherBrowsersPlain) {
  TTestHome home;
  Settings.DebugPort = ClosedPort();
  const QString path = home.Path("mybrowser");
  WriteRecordingBrowser(path);
  // One name answers one prompt. Once the queue is empty, a prompt counts as cancelled, as the
  // second launch below relies on.
  home.Dialogs().FileNames.push_back(path);
  EXPECT_EQ(LaunchBrowser(), TLaunch::Started);
  EXPECT_EQ(home.Dialogs().Texts(), QStringList({"Pagemole will now ask you where your Netscape browser is.",
                                                 "Please Locate Your Netscape Browser"}));
  // The chosen path is kept in the settings, so the next start need not ask.
  EXPECT_EQ(Settings.BrowserPath, path);
  // Neither an option nor an address: the recording holds a single empty line.
  EXPECT_EQ(RecordedArguments(path), QStringList{""});

  // A cancelled prompt starts nothing.
  Settings.BrowserPath.clear();
  EXPECT_EQ(LaunchBrowser(), TLaunch::NotStarted);

  // A browser that is gone is named, and asked for again.
  home.Dialogs().Shown.clear();
  Settings.BrowserPath = home.Path("vanished");
  home.Dialogs().FileNames.push_back(path);
  EXPECT_EQ(LaunchBrowser(), TLaunch::Started);
  EXPECT_EQ(home.Dialogs().Texts(),
            QStringList({"The browser " + home.Path("vanished") + " cannot be started.",
                         "Pagemole will now ask you where your Netscape browser is.",
                         "Please Locate Your Netscape Browser"}));
  EXPECT_EQ(Settings.BrowserPath, path);
}

TEST(LaunchBrowser, LeavesARunningBrowserAloneAndGrabbingExplainsItself) {
  TTestHome home;
  TWrappedBrowser browser(home);
  Settings.DebugPort = ClosedPort();
  Settings.BrowserPath = browser.Script;
  browser.Start();
  // The running process is Program, not the Script in the settings, so it is found only by
  // following the wrapper.
  EXPECT_TRUE(BrowserRuns());
  EXPECT_EQ(LaunchBrowser(), TLaunch::AlreadyRunning);

  TCommandsOwner owner;
  BuildOutline(owner, {"Only:1"});
  TBrowserLink link;
  link.GetFromBrowser(owner.Status, [&](const TGrabbedPage&) { ADD_FAILURE() << "nothing to grab"; });
  // Without an endpoint nobody can be asked for the page, so the status line gives the hint and
  // the callback must not run.
  EXPECT_EQ(owner.Status.Caption(), " " + GrabbingHint);
  owner.Document.Outline1.Data(1)->Path = "http://127.0.0.1/only";
  // Sending works without an endpoint, since the address goes to the browser as an argument. The
  // caption tells only that the program was started, not that a page was shown.
  link.SendItemToBrowser(owner.Document.Outline1.Data(1));
  EXPECT_EQ(owner.Status.Caption(), " Sent to browser: Only");
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

// The process is of the same kind as in the test before, and only the name differs. For a chromium
// a running process is not enough: what counts is the lock in the program's own profile, and this
// one never made any.
TEST(BrowserRuns, AChromiumOfTheUsersOnAnotherProfileDoesNotCount) {
  TTestHome home;
  TWrappedBrowser browser(home, "chromium");
  Settings.DebugPort = ClosedPort();
  Settings.BrowserPath = browser.Script;
  browser.Start();
  EXPECT_FALSE(BrowserRuns());
}

}  // namespace
