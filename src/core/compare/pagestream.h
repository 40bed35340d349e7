#pragma once
// The text of an HTML page without selectors, read straight from the parser's events: no tree is built,
// which is a third of the parse. What it gives is byte for byte what the walk over the tree gives. Only
// the text form's files use it.
#include <QStringList>

#include "compare/pagebody.h"
#include "compare/pagetext.h"

void StreamHtml(const TUtf8Body& Body, quint32 BodyStart, TPageText& Out);
// The walk over libxml2's tree of the page, which the item's selectors need.
void WalkHtmlTree(const TUtf8Body& Body, quint32 BodyStart, const QStringList& WatchOnly,
                  const QStringList& Ignore, TPageText& Out);
