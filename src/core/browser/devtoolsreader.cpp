/*
 * Cuts a stream of bytes into NUL-ended messages and parses each into a reply or an event. Feed
 * takes chunks of whatever size: an unfinished message waits in Pending, and Skipping remembers
 * that the rest of an oversized one is still to be dropped. Chunks must therefore come in order
 * and to the same reader. The first fault stays, and every later Feed returns it without reading
 * on.
 */
#include "browser/devtoolsreader.h"

#include <QJsonDocument>
#include <cstring>

namespace {

// How much of an oversized message is looked at for the id of the command it answers.
constexpr qsizetype HeadBytes = 32;

QString SizeText(qsizetype Bytes) {
  return Bytes >= 1000000 ? QStringLiteral("%1 MB").arg(Bytes / 1000000)
                          : QStringLiteral("%1 bytes").arg(Bytes);
}

// The browser writes a reply's id first, as {"id":12,"result":...}; that is all an oversized reply needs.
qint64 LeadingId(const QByteArray& Head) {
  static const QByteArray Opening = QByteArrayLiteral("{\"id\":");
  if (!Head.startsWith(Opening)) return 0;
  qint64 id = 0;
  for (qsizetype i = Opening.size(); i < Head.size() && i < HeadBytes; ++i) {
    const char c = Head[i];
    if (c == ',') return id;
    // The bound is checked before the digit is added, so the id stays below about ten million
    // million and cannot overflow. For "12," the id goes 1, 12 and is returned at the comma.
    if (c < '0' || c > '9' || id > 1'000'000'000'000) return 0;
    id = id * 10 + (c - '0');
  }
  return 0;
}

}  // namespace

TDevToolsParse ParseDevToolsMessage(const QByteArray& Json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(Json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return {std::nullopt, QStringLiteral("it sent a message that is not a JSON object")};
  const QJsonObject object = document.object();
  TDevToolsMessage message;
  message.SessionId = object.value(QLatin1String("sessionId")).toString();
  if (object.contains(QLatin1String("id"))) {
    message.Id = object.value(QLatin1String("id")).toInteger();
    // An id that is not a number reads as 0 and ends here too, so Id > 0 reliably tells a reply
    // from an event.
    if (message.Id <= 0) return {std::nullopt, QStringLiteral("it sent a reply without a valid id")};
    if (const QJsonValue refusal = object.value(QLatin1String("error")); refusal.isObject()) {
      message.Error = refusal.toObject().value(QLatin1String("message")).toString();
      // An empty Error means success to whoever gets the reply, so a refusal without a text needs
      // one.
      if (message.Error.isEmpty()) message.Error = QStringLiteral("refused");
    }
    message.Body = object.value(QLatin1String("result")).toObject();
    return {message, {}};
  }
  message.Method = object.value(QLatin1String("method")).toString();
  if (message.Method.isEmpty())
    return {std::nullopt, QStringLiteral("it sent a message that is neither a reply nor an event")};
  message.Body = object.value(QLatin1String("params")).toObject();
  return {message, {}};
}

TDevToolsReader::TDevToolsReader(qsizetype AMostMessageBytes) : MostMessageBytes(AMostMessageBytes) {}

TDevToolsReader::TRead TDevToolsReader::Feed(QByteArrayView Bytes) {
  TRead read;
  qsizetype from = 0;
  while (Fault.isEmpty() && from < Bytes.size()) {
    const void* found = std::memchr(Bytes.data() + from, '\0', size_t(Bytes.size() - from));
    const qsizetype nul = found ? static_cast<const char*>(found) - Bytes.data() : -1;
    const qsizetype end = nul < 0 ? Bytes.size() : nul;
    const qsizetype next = nul < 0 ? Bytes.size() : nul + 1;
    if (Skipping) {
      Skipping = nul < 0;
      from = next;
      continue;
    }
    // Checked before anything is added: with a limit of 100 and 90 bytes pending, 10 more are
    // accepted and 11 are not.
    if (Pending.size() + (end - from) > MostMessageBytes) {
      // Pending may still be empty or hold only a few bytes, so a little more is added to let
      // LeadingId see the whole id.
      Pending.append(Bytes.sliced(from, std::min(end - from, HeadBytes)));
      if (const qint64 id = LeadingId(Pending); id > 0) {
        TDevToolsMessage skipped;
        skipped.Id = id;
        skipped.TooLarge = true;
        read.Messages.push_back(skipped);
      } else {
        Fault = QStringLiteral("it sent a message of more than %1").arg(SizeText(MostMessageBytes));
      }
      Pending.clear();
      // When the NUL is already in this chunk the message is over, and skipping on would swallow
      // the next one.
      Skipping = nul < 0;
      from = next;
      continue;
    }
    Pending.append(Bytes.sliced(from, end - from));
    if (nul < 0) break;
    TDevToolsParse parse = ParseDevToolsMessage(Pending);
    Pending.clear();
    if (parse.Message)
      read.Messages.push_back(std::move(*parse.Message));
    else
      Fault = parse.Fault;
    from = next;
  }
  // Without a fault, Pending keeps the start of a message for the next call.
  if (!Fault.isEmpty()) Pending.clear();
  read.Fault = Fault;
  return read;
}
