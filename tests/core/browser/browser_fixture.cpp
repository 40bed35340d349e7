/*
 * Helpers for browser tests: a shell script that takes the browser's place and records its
 * arguments, a function that waits for that record, and a small HTTP GET to a local port.
 */
#include "browser_fixture.h"

#include <QFile>
#include <QTcpSocket>

#include "server_fixture.h"

void WriteRecordingBrowser(const QString& Path) {
  // The record is written under another name and then renamed, so a waiting reader cannot find it
  // half written.
  WriteFileBytes(Path,
                 "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.part\"\n"
                 "mv \"$0.args.part\" \"$0.args\"\n");
  QFile::setPermissions(Path, QFile::permissions(Path) | QFileDevice::ExeOwner);
}

QStringList RecordedArguments(const QString& Path) {
  const QString record = Path + ".args";
  // The marker makes a comparison fail with a readable text when the script never ran.
  if (!WaitFor([&] { return QFile::exists(record); })) return {"(not started)"};
  QString text = QString::fromUtf8(ReadFileBytes(record));
  // Without the final newline the split gives no empty last argument.
  text.chop(1);
  return text.split('\n');
}

QByteArray LocalGet(quint16 Port, const QByteArray& Path) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, Port);
  if (!socket.waitForConnected(2000)) return {};
  // The DevTools endpoint speaks HTTP/1.1 only and keeps the connection open: the length tells the end.
  socket.write("GET " + Path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(Port) + "\r\n\r\n");
  QByteArray response;
  while (socket.waitForReadyRead(5000)) {
    response += socket.readAll();
    const qsizetype body = response.indexOf("\r\n\r\n");
    if (body < 0) continue;
    const qsizetype length = response.toLower().indexOf("content-length:");
    // A match beyond the header end belongs to the page, not to a header.
    if (length < 0 || length > body) return {};
    // 15 is the length of "content-length:".
    const qsizetype size =
        response.mid(length + 15, body - length - 15).split('\r').first().trimmed().toLongLong();
    if (response.size() >= body + 4 + size) return response.mid(body + 4, size);
  }
  return {};
}
