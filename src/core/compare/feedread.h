#pragma once
// What the feed reader's files share. Only they use it.
#include <QByteArrayView>
#include <QString>

#include "compare/feeds.h"

// RSS 2.0 or Atom 1.0, with origins from the body's start. Kind None when the first element is neither;
// then Problem says so when the response was Served as a feed.
TFeed ReadXmlFeed(QByteArrayView Body, bool Served);

// The text a reader sees of a piece of HTML, as a feed carries its entries' content: words one blank
// apart, without the markup.
QString HtmlText(const QString& Html);

// The feed could not be read, though it was served as one.
QString NoFeedProblem(const QString& Why);
