#pragma once
// The status text the data window shows above an item's data: when it was last retrieved, how that
// went, and how much data is stored.
#include <QByteArray>
#include <QString>

#include "app/datetime.h"

struct TItemInfoFacts {
  TDateTime LastRetrieved = Never;
  bool Retrieving = false;
  QString ErrorText;  // the text of the failure; empty when the last retrieval did not fail
  qint32 DataSize = 0;
};

// "ddd yy/mm/dd  hh:nn:ss ampm": the abbreviated day name, the 12-hour clock and the system's AM or PM
// text.
QString InfoTimeText(TDateTime Value);
// Up to two lines, CR LF between them.
QString ItemInfoText(const TItemInfoFacts& Facts);
// "taken before the page settled (15 s)" for a rendered copy whose time ran out first; empty for any
// other copy.
QString RenderedNote(const QByteArray& Copy);
