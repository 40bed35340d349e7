#include "retrieval/botwall.h"

#include <QByteArrayView>
#include <algorithm>

#include "app/httpstatus.h"

namespace {

// Titles longer than this are no wall's.
constexpr qsizetype LongestTitle = 1024;

bool EndsTagName(char C) {
  return C == '>' || C == '/' || C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f';
}

// The offset just past "<Name" where it opens a tag of that name, from From on; -1 when there is none.
qsizetype TagAfter(QByteArrayView Lower, QByteArrayView Name, qsizetype From) {
  for (qsizetype at = Lower.indexOf(Name, From); at >= 0; at = Lower.indexOf(Name, at + 1)) {
    const qsizetype past = at + Name.size();
    if (past < Lower.size() && EndsTagName(Lower[past])) return past;
  }
  return -1;
}

bool HasHeader(const QByteArray& Response, QByteArrayView Sign) {
  const qsizetype colon = Sign.indexOf(':');
  const QByteArray value = HeaderValue(Response, Sign.first(colon).toByteArray());
  return value.compare(Sign.sliced(colon + 1).trimmed(), Qt::CaseInsensitive) == 0;
}

bool HasTitle(QByteArrayView Lower, QByteArrayView Sign) {
  const qsizetype past = TagAfter(Lower, "<title", 0);
  if (past < 0) return false;
  const qsizetype start = Lower.indexOf('>', past);
  if (start < 0) return false;
  const qsizetype end = Lower.indexOf("</title", start);
  if (end < 0 || end - start > LongestTitle) return false;
  const QByteArray title = Lower.sliced(start + 1, end - start - 1).toByteArray().simplified();
  return title.startsWith(Sign.toByteArray().toLower());
}

bool HasNamedTag(QByteArrayView Lower, QByteArrayView Sign) {
  const QByteArray name = Sign.toByteArray().toLower();
  for (const QByteArrayView tag : {QByteArrayView("<form"), QByteArrayView("<script")}) {
    // A tag's attributes run to its ">", and nothing inside them opens another tag.
    for (qsizetype past = TagAfter(Lower, tag, 0); past >= 0; past = TagAfter(Lower, tag, past)) {
      const qsizetype end = Lower.indexOf('>', past);
      if (end < 0) break;
      if (Lower.sliced(past, end - past).contains(name)) return true;
      past = end;
    }
  }
  return false;
}

}  // namespace

const TBotSign* BotWallSign(const QByteArray& Response) {
  const int code = ParseStatusLine(Response).Code;
  if (std::find(std::begin(BotWallStatuses), std::end(BotWallStatuses), code) == std::end(BotWallStatuses))
    return nullptr;
  const QByteArray lower = Response.toLower();
  for (const TBotSign& sign : BotWallSigns) {
    const QByteArrayView text(sign.Text);
    const bool found = sign.Kind == TBotSignKind::Header  ? HasHeader(Response, text)
                       : sign.Kind == TBotSignKind::Title ? HasTitle(lower, text)
                                                          : HasNamedTag(lower, text);
    if (found) return &sign;
  }
  return nullptr;
}
