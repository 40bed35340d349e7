#pragma once
// What a retrieval makes of the bytes a server sent, before anything is stored: only an HTTP response is
// taken, and its body as the server meant it (chunks joined, gzip or deflate inflated), within the
// largest page taken. Bytes in, a result out: no socket, no item.
#include <QByteArray>
#include <QString>

#include "model/retrievaloutcome.h"

struct TResponseHead {
  TRetrievalOutcome Outcome = TRetrievalOutcome::NoFailure;  // NotHTTP: nothing of it is stored
  QString Reason;
  qsizetype StatusLineEnd = 0;  // offset of the line feed that ends the status line
  qsizetype HeaderEnd = 0;      // offset of the empty line that ends the header
  qsizetype BodyStart = 0;      // offset of the body's first byte
};

// A response begins with "HTTP/" and a digit, its status line is at most 8192 bytes long with a
// three-digit status, and its header ends in an empty line before the connection closed.
TResponseHead ReadResponseHead(const QByteArray& Received);

struct TDecodedResponse {
  // BodyDamaged for a body that does not decode, NoMemory for one that grows past the limit.
  TRetrievalOutcome Outcome = TRetrievalOutcome::NoFailure;
  QString Reason;
  QByteArray Response;  // Received itself when nothing was undone
};

// Joins a chunked body and inflates a gzip or deflate one. The header then names what was undone in an
// "X-Pagemole-Decoded" line in place of each coding's line, and its Content-Length is the decoded body's.
// A coding it does not know is left as it came, and so is the body of an answer that has none (1xx, 204,
// 304). The decoded response may not grow past Limit bytes: inflating stops there, so a bomb costs no
// more than the limit. Head is ReadResponseHead's for Received.
TDecodedResponse DecodeResponse(const QByteArray& Received, const TResponseHead& Head, qint64 Limit);

// "The page is bigger than 2000000 bytes."
QString PageTooLargeReason(qint64 Limit);
