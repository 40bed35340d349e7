#pragma once
// Storing the response of a finished retrieval: comparing it with the item's previous copy, recording
// whether and where the page changed, keeping it in memory, and writing it to the cache on a change.
#include <QByteArray>

class TmyOutlineItem;

// Stores the first Count bytes of Received as the item's copy.
void StoreData(const QByteArray& Received, qint32 Count, TmyOutlineItem* Item);
// A "304 Not Modified" answer: the copy the item holds is the page, as of this retrieval.
void KeepNotModified(TmyOutlineItem* Item);
