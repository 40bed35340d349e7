#include "documents/fileio.h"

#include <QSaveFile>
#include <QStringDecoder>

namespace {

[[noreturn]] void Fail(const QIODevice& Device) {
  throw TWriteFailure(Device.errorString().toStdString());
}

}  // namespace

void WriteBytes(QIODevice& Device, const QByteArray& Bytes) {
  if (Device.write(Bytes) != Bytes.size()) Fail(Device);
}

void ReplaceFile(const QString& FileName, const std::function<void(QIODevice&)>& Write) {
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly)) Fail(file);
  Write(file);
  if (!file.commit()) Fail(file);
}

QString TextFromBytes(const QByteArray& Bytes) {
  // Stateless, so a sequence cut at the end counts as an error instead of waiting for more bytes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(Bytes);
  return utf8.hasError() ? QString::fromLatin1(Bytes) : text;
}

QByteArray ShortStringBytes(const QString& Text, qsizetype MaxBytes) {
  QByteArray bytes = Text.toUtf8();
  if (bytes.size() <= MaxBytes) return bytes;
  qsizetype cut = MaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  bytes.truncate(cut);
  return bytes;
}
