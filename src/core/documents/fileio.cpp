/*
 * Loads a file as raw bytes, turns bytes into text, and shortens text to a byte limit; the three
 * functions hold no shared state.
 */
#include "documents/fileio.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

std::optional<QByteArray> ReadWholeFile(const QString& FileName, QString* Why) {
  QFile file(FileName);
  QByteArray bytes;
  if (QFileInfo(FileName).isDir()) {
    if (Why) *Why = QStringLiteral("it is a folder");
    return std::nullopt;
  }
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  if (file.error() == QFileDevice::NoError) return bytes;
  if (Why) *Why = file.errorString();
  return std::nullopt;
}

QString TextFromBytes(const QByteArray& Bytes) {
  // Stateless, so a sequence cut at the end counts as an error instead of waiting for more bytes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Storing the result as a QString runs the decoder, so hasError below speaks for all of Bytes.
  const QString text = utf8(Bytes);
  return utf8.hasError() ? QString::fromLatin1(Bytes) : text;
}

QByteArray ShortStringBytes(const QString& Text, qsizetype MaxBytes) {
  QByteArray bytes = Text.toUtf8();
  if (bytes.size() <= MaxBytes) return bytes;
  // bytes[cut] is the first byte dropped. While it is a continuation byte the cut moves back, so
  // "aé" (3 bytes) with a limit of 2 becomes "a".
  qsizetype cut = MaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  bytes.truncate(cut);
  return bytes;
}
