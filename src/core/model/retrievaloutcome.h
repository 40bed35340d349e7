#pragma once
// How an item's last retrieval ended. The values are the integers the item keeps in ResultCode and the
// documentation lists: 0 no failure, 2 stopped by the user, negative values failures. From -100 down the
// connection could not be opened at all; from -1 to -99 the retrieval failed on the way.
#include <QString>

enum class TRetrievalOutcome : qint16 {
  NoFailure = 0,
  Stopped = 2,
  RequestNotSent = -1,  // also when the server refused the connection
  NoMemory = -2,        // no receive buffer, or a response above the largest taken
  NoBuffer = -3,
  ReceiveFailed = -4,
  TimedOut = -5,
  TooManyRedirects = -6,
  NotHTTP = -7,       // no status line, or the connection closed inside the header
  BodyDamaged = -8,   // a compressed or chunked body that does not decode
  BotCheck = -9,      // a bot wall answered instead of the page; the earlier copy stays
  NotStored = -10,    // the copy or its index line could not be written, or no cache id was left for it
  OpenFailed = -100,  // the host was not found or the connect could not start
  SecureFailed = -101,
  AddressNotValid = -102,
  TunnelRefused = -103,
  // A page rendered by the browser of the program's own.
  NoBrowser = -104,         // the reason names the browser looked for
  BrowserStopped = -105,    // the reason says how
  NavigationFailed = -106,  // the browser's own error, as "net::ERR_CONNECTION_REFUSED"
  ScriptsBusy = -107,       // the reason is the time limit in seconds
};

constexpr bool IsFailure(TRetrievalOutcome Outcome) {
  return Outcome < TRetrievalOutcome::NoFailure;
}

constexpr bool IsOpenFailure(TRetrievalOutcome Outcome) {
  return Outcome <= TRetrievalOutcome::OpenFailed;
}

// The fixed text of a failure, followed by its reason when there is one (or with the reason in its
// place, for a text that names it within); "Unknown error." for an outcome that is no failure.
QString RetrievalErrorText(TRetrievalOutcome Outcome, const QString& Reason = QString());
