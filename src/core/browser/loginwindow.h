#pragma once
// The browser window the user logs in with for the renderer: the renderer's own browser on its own
// profile, shown, over the same kind of pipe. Chromium ends when its last window closes and by then has
// already dropped the profile's cookies, so they are read while a page is open: every second and at
// every page's change of address or title. When no page is left the window counts as closed once the
// browser has ended, by itself or, if it stays (one started headless), by us.
#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>

#include "browser/renderbrowser.h"

class TBrowserPipe;
class TDevToolsSession;

class TLogInWindow : public QObject {
  Q_OBJECT
 public:
  explicit TLogInWindow(QObject* Parent = nullptr);
  // Ends the browser with every process it started, without Closed.
  ~TLogInWindow() override;

  // False with the reason when the browser could not be started.
  bool Start(const QString& Program, const QString& ProfileFolder, const QString& Address,
             TRenderWindow Window, QString* Reason);
  // Brings a page of the window to the front.
  void Raise();
  // The browser's own session, for whoever drives its pages.
  TDevToolsSession& Session() { return *FSession; }
  bool ShowedAPage() const { return PageSeen; }

 signals:
  // The cookies of the window's profile, read while a page was open.
  void CookiesRead(const QJsonArray& Cookies);
  // Once, when the browser has ended: after its last page closed, or by itself (Reason says how).
  void Closed(const QString& Reason);

 private:
  void Event(const QString& Method, const QJsonObject& Params);
  void ReadCookies();
  void LastPageGone();
  void End(const QString& Reason);

  std::unique_ptr<TBrowserPipe> Pipe;
  std::unique_ptr<TDevToolsSession> FSession;
  QSet<QString> Pages;  // the page targets open
  bool PageSeen = false;
  bool Ended = false;
  QTimer Poll;
};
