#pragma once
// What the feed reader's files share. Only they use it.
#include <libxml/HTMLparser.h>

#include <QByteArrayView>
#include <QString>
#include <memory>

#include "compare/feeds.h"

// RSS 2.0 or Atom 1.0, with origins from the body's start. Kind None when the first element is neither;
// then Problem says so when the response was Served as a feed.
TFeed ReadXmlFeed(QByteArrayView Body, bool Served);

// The text a reader sees of pieces of HTML, as a feed carries its entries' content: words one blank
// apart, without the markup. One parser serves all the pieces of a feed: setting one up costs as much as
// reading a short piece.
class THtmlText {
 public:
  THtmlText();
  QString operator()(const QString& Html);

 private:
  struct TFree {
    void operator()(htmlParserCtxt* Context) const { htmlFreeParserCtxt(Context); }
  };
  std::unique_ptr<htmlParserCtxt, TFree> Context;
};

// The characters below Top, every element's edges a blank, scripts and styles left out; without
// recursion, since a feed may nest as deep as it likes. A reference to a declared entity is a node of its
// own, which the walk steps over without looking inside.
QString TextBelow(const xmlNode* Top);

// The feed could not be read, though it was served as one.
QString NoFeedProblem(const QString& Why);
