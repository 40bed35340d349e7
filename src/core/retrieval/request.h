#pragma once
// Taking an item's path apart, and the HTTP/1.0 request sent for it.
#include <QByteArray>
#include <QString>

class TmyOutlineItem;

// The host name or address text, case as typed; empty when the path names none.
QString ExtractHost(const TmyOutlineItem* Item);
// The port after the host, 80 when there is none or it is no number; the number's low 16 bits.
quint16 ExtractPort(const TmyOutlineItem* Item);
// The path to ask for: the whole path as typed through a proxy, the server-relative part otherwise.
QString ExtractURLPath(const TmyOutlineItem* Item);
// A host text made of digits and dots only is an address, used without a lookup.
bool IsNumericAddress(const QString& Host);
// The request line, the user agent and, for an item with credentials, Basic authorization.
QByteArray HTTPRequest(const TmyOutlineItem* Item, const QString& RequestPath);
