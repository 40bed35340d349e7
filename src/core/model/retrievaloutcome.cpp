/*
 * Turns a retrieval outcome and an optional reason into a message: TextOf looks the outcome up in
 * a fixed table, and RetrievalErrorText works the reason in, at a %1 inside the text or after its
 * end.
 */
#include "model/retrievaloutcome.h"

namespace {

struct TFailureText {
  TRetrievalOutcome Outcome;
  const char* Text;
};

constexpr TFailureText FailureTexts[] = {
    {TRetrievalOutcome::RequestNotSent, "Could not make a connection."},
    {TRetrievalOutcome::NoMemory, "Could not allocate memory."},
    {TRetrievalOutcome::NoBuffer, "Nil pointer while reading data."},
    {TRetrievalOutcome::ReceiveFailed, "Could not read data."},
    {TRetrievalOutcome::TimedOut, "Ran out of time with the server."},
    {TRetrievalOutcome::TooManyRedirects, "Too many redirects."},
    {TRetrievalOutcome::NotHTTP, "The server's answer is not an HTTP response."},
    {TRetrievalOutcome::BodyDamaged, "The page's compressed body is damaged."},
    {TRetrievalOutcome::BotCheck, "The site answered with a bot check instead of the page."},
    {TRetrievalOutcome::NotStored, "The copy could not be stored:"},
    {TRetrievalOutcome::OpenFailed, "Could not open socket; host name may be wrong."},
    {TRetrievalOutcome::SecureFailed, "Secure connection failed."},
    {TRetrievalOutcome::AddressNotValid, "The address is not valid."},
    {TRetrievalOutcome::TunnelRefused, "The proxy refused the connection."},
    {TRetrievalOutcome::NoBrowser, "No browser was found to render the page with: %1."},
    {TRetrievalOutcome::BrowserStopped, "The browser that renders pages stopped: %1."},
    {TRetrievalOutcome::NavigationFailed, "%1"},
    {TRetrievalOutcome::ScriptsBusy, "The page's scripts did not let its text be read within %1 s."},
};

// A linear search by outcome, so the order of the table is free; an outcome without an entry, such
// as Stopped, falls through to the last line.
QString TextOf(TRetrievalOutcome Outcome) {
  for (const TFailureText& entry : FailureTexts)
    if (entry.Outcome == Outcome) return QString::fromLatin1(entry.Text);
  return QStringLiteral("Unknown error.");
}

}  // namespace

QString RetrievalErrorText(TRetrievalOutcome Outcome, const QString& Reason) {
  const QString text = TextOf(Outcome);
  // With the reason 7 the ScriptsBusy text ends in "within 7 s.", while ReceiveFailed with the
  // reason X gives "Could not read data. X"; an empty reason adds no trailing space.
  if (text.contains(QLatin1String("%1"))) return text.arg(Reason);
  return Reason.isEmpty() ? text : text + QLatin1Char(' ') + Reason;
}
