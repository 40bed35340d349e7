#pragma once
// What a rendered retrieval asks of the renderer and how it ends.
#include <QByteArray>
#include <QString>

struct TRenderRequest {
  QString Address;
  QString WaitFor;  // a CSS selector the page is waited for until it matches; empty: none
};

enum class TRenderOutcome {
  Rendered,          // Response holds the copy to store
  NoBrowser,         // Reason: the browser that was looked for
  BrowserStopped,    // Reason: how it stopped; the next render starts a new one
  NavigationFailed,  // Reason: the browser's error, as "net::ERR_CONNECTION_REFUSED"
  ScriptsBusy,       // the page's scripts kept its text from being read within WaitSeconds
  TooLarge,          // the rendered page is larger than MaxPageSize
};

struct TRenderResult {
  TRenderOutcome Outcome = TRenderOutcome::Rendered;
  QByteArray Response;  // an HTTP response: the page's status line and headers, the document as body
  bool Settled = true;  // false: the time ran out first and the copy is the page as it stood
  double Seconds = 0;   // from the start of the render until the page settled or the time ran out
  QString Reason;
  int WaitSeconds = 0;  // the time limit the render had
};
