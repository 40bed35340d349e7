#include "browser/ddeclient.h"

#include <QFileInfo>

#include "app/settings.h"
#include "app/texthelpers.h"
#include "browser/devtools.h"
#include "browser/launchbrowser.h"

namespace {

const QString OpenUrlTail = QStringLiteral(",,0xFFFFFFFF,1");

bool CanStart(const QString& Path) {
  const QFileInfo info(Path);
  return !Path.isEmpty() && info.isFile() && info.isExecutable();
}

}  // namespace

QString OpenUrlRequest(const QString& Path) {
  return (Path + OpenUrlTail).left(ShortStringMax);
}

QString AddressOfRequest(const QString& Request) {
  if (Request.endsWith(OpenUrlTail)) return Request.chopped(OpenUrlTail.size());
  if (Request.size() < ShortStringMax) return Request;
  for (qsizetype kept = OpenUrlTail.size() - 1; kept > 0; --kept)
    if (Request.endsWith(QStringView(OpenUrlTail).left(kept))) return Request.chopped(kept);
  return Request;
}

bool TDdeClient::SetLink(const QString& Service, const QString& Topic) {
  CloseLink();
  if (Service != BrowserService || (Topic != OpenUrlTopic && Topic != WindowInfoTopic)) return false;
  FService = Service;
  FTopic = Topic;
  return true;
}

bool TDdeClient::OpenLink(bool BrowserJustStarted) {
  CloseLink();
  if (FService.isEmpty()) return false;
  if (EndpointAnswers(Settings.DebugPort, RequestTimeoutMs))
    FTransport = TTransport::Endpoint;
  else if (!BrowserJustStarted && !StartedBrowserRuns() && CanStart(Settings.BrowserPath))
    FTransport = TTransport::ProgramStart;
  return FTransport != TTransport::None;
}

std::optional<QByteArray> TDdeClient::RequestData(const QString& Item, int TimeoutMs) {
  switch (FTransport) {
    case TTransport::Endpoint:
      if (FTopic == OpenUrlTopic)
        return EndpointOpenUrl(Settings.DebugPort, AddressOfRequest(Item), TimeoutMs);
      return EndpointWindowInfo(Settings.DebugPort, TimeoutMs);
    case TTransport::ProgramStart:
      // A running browser hands the address to its open window and the new process ends; the page it
      // shows cannot be asked for this way.
      if (FTopic == OpenUrlTopic)
        return StartProgram(Settings.BrowserPath, {AddressOfRequest(Item)}) ? QByteArray("0x1")
                                                                            : QByteArray("0x0");
      return std::nullopt;
    case TTransport::None:
      break;
  }
  return std::nullopt;
}

void TDdeClient::CloseLink() {
  FTransport = TTransport::None;
}
