#pragma once
// The retrieval of one page item over its lent socket (the item's RetrieveItem, SockConnect, SockRead,
// SockDisconnect and SocketInfo) and the texts of its outcome.
#include <QString>

// A response may hold this many bytes; one more ends the retrieval.
inline constexpr qint32 LargestResponse = 50000;

// The text of a retrieval's ResultCode, as the data window shows a failure.
QString RetrievalErrorText(int Code);
