#pragma once
// Reads what a browser sends over its DevTools pipe: JSON messages, each ended by a NUL byte. Pure: bytes
// in, messages or the fault that ends the conversation out, so a hostile or broken browser can do no
// more than be stopped.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

// A reply has the Id of the command it answers; an event has a Method and no Id.
struct TDevToolsMessage {
  qint64 Id = 0;
  QString Method;
  QString SessionId;  // empty for the browser itself
  QJsonObject Body;   // a reply's "result" or an event's "params"
  QString Error;      // a refused command: the browser's message
  // A reply larger than the reader takes: its body was skipped unread.
  bool TooLarge = false;
};

// One message, or why it is none.
struct TDevToolsParse {
  std::optional<TDevToolsMessage> Message;
  QString Fault;
};
TDevToolsParse ParseDevToolsMessage(const QByteArray& Json);

class TDevToolsReader {
 public:
  // A message longer than MostMessageBytes is never held in memory: a reply is skipped and handed on as
  // TooLarge, anything else is a fault.
  explicit TDevToolsReader(qsizetype MostMessageBytes);

  struct TRead {
    std::vector<TDevToolsMessage> Messages;
    QString Fault;  // set: nothing more is read; the messages before it still count
  };
  TRead Feed(QByteArrayView Bytes);

 private:
  qsizetype MostMessageBytes;
  QByteArray Pending;
  bool Skipping = false;  // inside an oversized message, until its NUL
  QString Fault;
};
