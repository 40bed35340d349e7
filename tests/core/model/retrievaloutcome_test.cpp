/*
 * Pins the number and the text of retrieval outcomes. The first test sends each outcome through an
 * item, which stores it as an integer, and reads it back. The second covers the failures whose
 * text is built around a reason supplied by the caller. Changing a number or a text in the model
 * has to be matched in these tables.
 */
#include "model/retrievaloutcome.h"

#include <gtest/gtest.h>

#include "model/kestitem.h"

// The item keeps each outcome as the integer the documentation gives it, and the data window shows the
// fixed text of each failure.
TEST(RetrievalOutcome, KeepsItsDocumentedCodeAndText) {
  // NoFailure and Stopped are not failures with a text of their own, so they share the fallback
  // "Unknown error.".
  const struct {
    TRetrievalOutcome Outcome;
    qint16 Code;
    const char* Text;
  } cases[] = {
      {TRetrievalOutcome::NoFailure, 0, "Unknown error."},
      {TRetrievalOutcome::Stopped, 2, "Unknown error."},
      {TRetrievalOutcome::RequestNotSent, -1, "Could not make a connection."},
      {TRetrievalOutcome::NoMemory, -2, "Could not allocate memory."},
      {TRetrievalOutcome::NoBuffer, -3, "Nil pointer while reading data."},
      {TRetrievalOutcome::ReceiveFailed, -4, "Could not read data."},
      {TRetrievalOutcome::TimedOut, -5, "Ran out of time with the server."},
      {TRetrievalOutcome::TooManyRedirects, -6, "Too many redirects."},
      {TRetrievalOutcome::NotHTTP, -7, "The server's answer is not an HTTP response."},
      {TRetrievalOutcome::BodyDamaged, -8, "The page's compressed body is damaged."},
      {TRetrievalOutcome::BotCheck, -9, "The site answered with a bot check instead of the page."},
      {TRetrievalOutcome::NotStored, -10, "The copy could not be stored:"},
      {TRetrievalOutcome::OpenFailed, -100, "Could not open socket; host name may be wrong."},
      {TRetrievalOutcome::SecureFailed, -101, "Secure connection failed."},
      {TRetrievalOutcome::AddressNotValid, -102, "The address is not valid."},
      {TRetrievalOutcome::TunnelRefused, -103, "The proxy refused the connection."},
  };
  // One item serves all the cases, so each SetOutcome also has to replace the outcome before it.
  TmyKestrineItem item(nullptr);
  for (const auto& c : cases) {
    item.SetOutcome(c.Outcome);
    EXPECT_EQ(item.ResultCode, c.Code);
    EXPECT_EQ(item.Outcome(), c.Outcome) << c.Code;
    EXPECT_EQ(RetrievalErrorText(c.Outcome), c.Text) << c.Code;
  }
  // -11 lies in the gap between -10 and -100 and belongs to no outcome in the table; such a number
  // must still give a text.
  EXPECT_EQ(RetrievalErrorText(static_cast<TRetrievalOutcome>(-11)), "Unknown error.");
  // For these failures the reason follows the fixed text after a space, with no full stop added.
  EXPECT_EQ(RetrievalErrorText(TRetrievalOutcome::SecureFailed, "certificate has expired"),
            "Secure connection failed. certificate has expired");
}

// The texts of a rendered retrieval's failures name their reason within.
TEST(RetrievalOutcome, TheRenderersFailuresTakeTheirReasonInTheirText) {
  // The reason's place differs by outcome: NoBrowser and BrowserStopped put it after a colon and
  // add the full stop, NavigationFailed shows it alone, and ScriptsBusy sets it before " s.", so
  // its caller passes the bare number "15".
  const struct {
    TRetrievalOutcome Outcome;
    qint16 Code;
    const char* Reason;
    const char* Text;
  } cases[] = {
      {TRetrievalOutcome::NoBrowser, -104, "/usr/bin/chromium",
       "No browser was found to render the page with: /usr/bin/chromium."},
      {TRetrievalOutcome::BrowserStopped, -105, "it was ended by signal 9",
       "The browser that renders pages stopped: it was ended by signal 9."},
      {TRetrievalOutcome::NavigationFailed, -106, "net::ERR_CONNECTION_REFUSED",
       "net::ERR_CONNECTION_REFUSED"},
      {TRetrievalOutcome::ScriptsBusy, -107, "15",
       "The page's scripts did not let its text be read within 15 s."},
  };
  for (const auto& c : cases) {
    // The number is checked by a cast here, without an item in between.
    EXPECT_EQ(static_cast<qint16>(c.Outcome), c.Code);
    EXPECT_EQ(RetrievalErrorText(c.Outcome, c.Reason), c.Text) << c.Code;
  }
}
