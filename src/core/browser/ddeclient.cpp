/*
 * Models a conversation as a small state machine: SetLink names it, OpenLink chooses a transport,
 * RequestData acts on that transport and CloseLink resets it. The request text carries the
 * address, so OpenUrlRequest and AddressOfRequest must agree on the tail and the cut.
 */
#include "browser/ddeclient.h"

#include <QUrl>

#include "app/settings.h"
#include "app/texthelpers.h"
#include "browser/browserendpoint.h"
#include "browser/devtools.h"
#include "browser/launchbrowser.h"

namespace {

const QString OpenUrlTail = QStringLiteral(",,0xFFFFFFFF,1");

}  // namespace

bool IsBrowserAddress(const QString& Address) {
  // A leading "-" would be an option on the browser's command line, whatever QUrl makes of it.
  if (Address.startsWith(QLatin1Char('-'))) return false;
  for (const QChar c : Address)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  const QUrl url(Address);
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file")) return url.path().startsWith(QLatin1Char('/'));
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString OpenUrlRequest(const QString& Path) {
  return (Path + OpenUrlTail).left(ShortStringMax);
}

// The tail has 14 characters, so a path of up to 241 keeps it whole. A path of 250 keeps only
// ",,0xF", which the loop finds at kept = 5.
QString AddressOfRequest(const QString& Request) {
  if (Request.endsWith(OpenUrlTail)) return Request.chopped(OpenUrlTail.size());
  if (Request.size() < ShortStringMax) return Request;
  // Longest first: a request cut after ",," also ends with ",", and taking that match would leave
  // a comma on the address.
  for (qsizetype kept = OpenUrlTail.size() - 1; kept > 0; --kept)
    if (Request.endsWith(QStringView(OpenUrlTail).left(kept))) return Request.chopped(kept);
  return Request;
}

bool TDdeClient::SetLink(const QString& Service, const QString& Topic) {
  // Even a refused SetLink ends the open link, though the earlier service and topic stay.
  CloseLink();
  if (Service != BrowserService || (Topic != OpenUrlTopic && Topic != WindowInfoTopic)) return false;
  FService = Service;
  FTopic = Topic;
  return true;
}

bool TDdeClient::OpenLink(bool BrowserJustStarted) {
  CloseLink();
  if (FService.isEmpty()) return false;
  const TEndpoint endpoint = FindEndpoint();
  // Kept even when a program start is chosen below, so Problem() may be set although OpenLink
  // succeeds.
  FProblem = endpoint.Problem;
  FPort = endpoint.Port;
  if (FPort > 0)
    FTransport = TTransport::Endpoint;
  else if (!BrowserJustStarted && !StartedBrowserRuns() && CanStartProgram(Settings.BrowserPath))
    FTransport = TTransport::ProgramStart;
  return FTransport != TTransport::None;
}

std::optional<QByteArray> TDdeClient::RequestData(const QString& Item, int TimeoutMs) {
  switch (FTransport) {
    case TTransport::Endpoint:
      if (FTopic == OpenUrlTopic) return EndpointOpenUrl(FPort, AddressOfRequest(Item), TimeoutMs);
      return EndpointWindowInfo(FPort, TimeoutMs);
    case TTransport::ProgramStart: {
      // A running browser hands the address to its open window and the new process ends; the page it
      // shows cannot be asked for this way.
      const QString address = AddressOfRequest(Item);
      if (FTopic != OpenUrlTopic) return std::nullopt;
      // Tested here as well, because this text is what reaches the command line.
      if (!IsBrowserAddress(address)) return QByteArray("0x0");
      // After "--" a chromium takes every argument for an address, never for an option.
      QStringList arguments;
      if (IsChromiumFamily(Settings.BrowserPath)) arguments << QStringLiteral("--");
      return StartProgram(Settings.BrowserPath, arguments << address) ? QByteArray("0x1") : QByteArray("0x0");
    }
    case TTransport::None:
      break;
  }
  return std::nullopt;
}

// Service, topic and problem stay, so OpenLink can follow without another SetLink.
void TDdeClient::CloseLink() {
  FTransport = TTransport::None;
  FPort = 0;
}
