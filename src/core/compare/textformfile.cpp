/*
 * Turns a page's text form and its key into bytes and back. TextFormBytes writes the body first
 * and then sets a head before it; ReadTextFormBytes checks the head and the body's checksum before
 * it reads any field, and a failure in a field stays in TReader::Ok until the end. Nothing in the
 * bytes names a field, so writer and reader must agree on the order and width of each one, and a
 * changed layout needs a new TextFormVersion. The key read back is returned with the form and not
 * compared here; that is left to the caller.
 */
#include "compare/textformfile.h"

#include <zlib.h>

#include <QLocale>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// "PMTF", the version, the length of the rest and its checksum; the rest holds the key and the form.
constexpr char Magic[4] = {'P', 'M', 'T', 'F'};
// Four bytes of magic and three 32-bit numbers.
constexpr qsizetype HeadSize = 16;

quint32 Checksum(QByteArrayView Bytes) {
  uLong sum = crc32_z(0L, Z_NULL, 0);
  return static_cast<quint32>(
      crc32_z(sum, reinterpret_cast<const Bytef*>(Bytes.data()), static_cast<z_size_t>(Bytes.size())));
}

struct TWriter {
  QByteArray Out;

  // The width written is that of the argument's type, which is why callers cast: a size passed as
  // qsizetype would take more bytes than the 32 bits the reader expects.
  template <typename T>
  void Number(T Value) {
    const T little = qToLittleEndian(Value);
    Out.append(reinterpret_cast<const char*>(&little), sizeof little);
  }
  // The length goes before the bytes, so "ab" is written as 2, 0, 0, 0 and then its two letters.
  void Bytes(QByteArrayView Value) {
    Number(static_cast<quint32>(Value.size()));
    Out.append(Value);
  }
  void Text(const QString& Value) { Bytes(Value.toUtf8()); }
  void List(const QStringList& Values) {
    Number(static_cast<quint32>(Values.size()));
    for (const QString& value : Values) Text(value);
  }
  void Spans(const std::vector<TNoiseSpan>& Spans) {
    Number(static_cast<quint32>(Spans.size()));
    for (const TNoiseSpan& span : Spans) {
      Number(static_cast<quint32>(span.Start));
      Number(static_cast<quint32>(span.End));
      Number(static_cast<quint8>(span.Kind));
    }
  }
};

// Reads what TWriter wrote; once a read runs past the end every later one gives nothing and Ok is false.
struct TReader {
  QByteArrayView In;
  qsizetype At = 0;
  bool Ok = true;

  // Only checks and does not move At. Size is compared with what is left rather than added to At,
  // so a huge size cannot overflow the sum.
  bool Take(qsizetype Size) {
    Ok = Ok && Size >= 0 && Size <= In.size() - At;
    return Ok;
  }
  template <typename T>
  T Number() {
    if (!Take(sizeof(T))) return 0;
    T value;
    // Copied out because a number may lie at any offset, aligned or not.
    std::memcpy(&value, In.data() + At, sizeof value);
    At += sizeof value;
    return qFromLittleEndian(value);
  }
  // A count of items of at least MinSize bytes each, which the rest must be able to hold.
  quint32 Count(qsizetype MinSize) {
    // The check comes before the caller sizes a vector by the count: 1000 items of 9 bytes with 50
    // bytes left make the read fail instead of taking memory for them.
    const quint32 count = Number<quint32>();
    if (!Take(static_cast<qsizetype>(count) * MinSize)) return 0;
    return count;
  }
  QByteArrayView Bytes() {
    const quint32 size = Number<quint32>();
    if (!Take(size)) return {};
    // A view into In, not a copy: whoever keeps the bytes longer than the input must copy them, as
    // ReadTextFormBytes does for the page text.
    const QByteArrayView bytes = In.sliced(At, size);
    At += size;
    return bytes;
  }
  QString Text() { return QString::fromUtf8(Bytes()); }
  QStringList List() {
    QStringList values;
    for (quint32 i = Count(4); i > 0 && Ok; --i) values << Text();
    return values;
  }
  // Spans within a text of Size bytes, in order of their starts.
  std::vector<TNoiseSpan> Spans(qsizetype Size) {
    std::vector<TNoiseSpan> spans(Count(9));
    for (TNoiseSpan& span : spans) {
      span.Start = Number<quint32>();
      span.End = Number<quint32>();
      const quint8 kind = Number<quint8>();
      span.Kind = kind == 0 ? TNoiseKind::DateTime : TNoiseKind::Counter;
      // Each start is held against the one before it; the first span has none. Ends are not
      // compared, so spans may overlap.
      Ok = Ok && kind <= 1 && span.Start <= span.End && span.End <= Size &&
           (&span == spans.data() || (&span - 1)->Start <= span.Start);
    }
    return Ok ? spans : std::vector<TNoiseSpan>();
  }
};

void WriteFeed(TWriter& Out, const TFeed& Feed) {
  Out.Number(static_cast<quint8>(Feed.Kind));
  Out.Number(Feed.Start);
  Out.Text(Feed.Problem);
  Out.Number(static_cast<quint32>(Feed.Entries.size()));
  for (const TFeedEntry& entry : Feed.Entries) {
    for (const QString* text : {&entry.Id, &entry.Title, &entry.Link, &entry.Text}) Out.Text(*text);
    Out.Number(entry.Origin);
  }
}

TFeed ReadFeed(TReader& In, quint64 CopySize) {
  TFeed feed;
  const quint8 kind = In.Number<quint8>();
  In.Ok = In.Ok && kind <= static_cast<quint8>(TFeedKind::JsonFeed);
  // The byte is cast only once it has passed the range check; a bad one becomes 0.
  feed.Kind = static_cast<TFeedKind>(In.Ok ? kind : 0);
  feed.Start = In.Number<quint32>();
  feed.Problem = In.Text();
  // The least an entry can take: four empty strings of 4 length bytes each, and a 4-byte origin.
  feed.Entries.resize(In.Count(20));
  for (TFeedEntry& entry : feed.Entries) {
    for (QString* text : {&entry.Id, &entry.Title, &entry.Link, &entry.Text}) *text = In.Text();
    entry.Origin = In.Number<quint32>();
    In.Ok = In.Ok && entry.Origin <= CopySize;
  }
  In.Ok = In.Ok && feed.Start <= CopySize;
  return feed;
}

// The runs of origins, each within the copy over every byte it covers, the first at the text's start.
std::vector<TOriginRun> ReadRuns(TReader& In, qsizetype TextSize, quint64 CopySize) {
  std::vector<TOriginRun> runs(In.Count(9));
  // A text without runs or runs without a text fail here, so a form that is read has an origin for
  // each byte of its text.
  In.Ok = In.Ok && (TextSize == 0) == runs.empty();
  for (size_t i = 0; i < runs.size() && In.Ok; ++i) {
    runs[i].Text = In.Number<quint32>();
    runs[i].Response = In.Number<quint32>();
    const quint8 fixed = In.Number<quint8>();
    runs[i].Fixed = fixed == 1;
    In.Ok = In.Ok && fixed <= 1 && runs[i].Text < TextSize &&
            (i == 0 ? runs[i].Text == 0 : runs[i - 1].Text < runs[i].Text);
    // A run ends just before the next begins, so its reach is known only now. A run from text 0
    // and response 100, followed by one at text 5, ends at 100+4=104, which may not pass CopySize.
    // The sum is made in 64 bits so that it cannot wrap.
    if (i > 0 && In.Ok) {
      const TOriginRun& last = runs[i - 1];
      In.Ok =
          (last.Fixed ? last.Response : quint64(last.Response) + (runs[i].Text - 1 - last.Text)) <= CopySize;
    }
  }
  // The last run has no successor; it reaches to the end of the text.
  if (In.Ok && !runs.empty()) {
    const TOriginRun& last = runs.back();
    In.Ok = (last.Fixed ? last.Response : quint64(last.Response) + (TextSize - 1 - last.Text)) <= CopySize;
  }
  return In.Ok ? runs : std::vector<TOriginRun>();
}

enum TFlag : quint8 { FlagText = 1, FlagNothingToWatch = 2, FlagNoiseNoted = 4 };

}  // namespace

// The ignore-text patterns are not part of the key: CompareTexts applies them to the finished
// text, so a change to them leaves a kept form usable. The locale's name is, so a form made under
// another locale has another key.
TTextFormKey TextFormKey(QByteArrayView Copy, const TCompareRules& Rules) {
  return {static_cast<quint64>(Copy.size()), Checksum(Copy), Rules.WatchOnly, Rules.Ignore, Rules.JsonPaths,
          QLocale::system().name()};
}

QByteArray TextFormBytes(const TTextFormKey& Key, const TPageText& Page) {
  TWriter body;
  body.Out.reserve(Page.Text.size() + static_cast<qsizetype>(Page.Origin.size()) * 9 + 256);
  body.Number(Key.CopySize);
  body.Number(Key.CopyChecksum);
  body.List(Key.WatchOnly);
  body.List(Key.Ignore);
  body.List(Key.JsonPaths);
  body.Text(Key.Locale);
  // NoiseNoted is stored beside the spans because an empty Noise alone would not tell a page
  // searched in vain from one not searched yet.
  body.Number(static_cast<quint8>((Page.IsText ? FlagText : 0) |
                                  (Page.NothingToWatch ? FlagNothingToWatch : 0) |
                                  (Page.NoiseNoted ? FlagNoiseNoted : 0)));
  for (const QString* text : {&Page.Lang, &Page.BadRule, &Page.Problem}) body.Text(*text);
  body.Bytes(Page.Text);
  body.Number(static_cast<quint32>(Page.Origin.size()));
  for (const TOriginRun& run : Page.Origin) {
    body.Number(run.Text);
    body.Number(run.Response);
    body.Number(static_cast<quint8>(run.Fixed));
  }
  body.Spans(Page.LayoutCounters);
  body.Spans(Page.Noise);
  WriteFeed(body, Page.Feed);

  // A second writer, since the head holds the body's length and checksum, which are known only
  // once the body is complete.
  TWriter file;
  file.Out.reserve(HeadSize + body.Out.size());
  file.Out.append(Magic, sizeof Magic);
  file.Number(TextFormVersion);
  file.Number(static_cast<quint32>(body.Out.size()));
  file.Number(Checksum(body.Out));
  return file.Out + body.Out;
}

std::variant<TStoredTextForm, QString> ReadTextFormBytes(QByteArrayView Bytes) {
  TReader head{Bytes.first(std::min(Bytes.size(), HeadSize))};
  // The size is tested first, so memcmp does not read past a short input.
  if (head.In.size() < HeadSize || std::memcmp(Bytes.data(), Magic, sizeof Magic) != 0)
    return QStringLiteral("it is no text form");
  head.At = sizeof Magic;
  if (head.Number<quint32>() != TextFormVersion) return QStringLiteral("it is of another version");
  const quint32 size = head.Number<quint32>();
  const quint32 checksum = head.Number<quint32>();
  if (size != Bytes.size() - HeadSize) return QStringLiteral("it is cut short or too long");
  TReader in{Bytes.sliced(HeadSize)};
  if (Checksum(in.In) != checksum) return QStringLiteral("it is damaged");

  TStoredTextForm form;
  TTextFormKey& key = form.Key;
  key.CopySize = in.Number<quint64>();
  key.CopyChecksum = in.Number<quint32>();
  key.WatchOnly = in.List();
  key.Ignore = in.List();
  key.JsonPaths = in.List();
  key.Locale = in.Text();
  TPageText& page = form.Page;
  const quint8 flags = in.Number<quint8>();
  page.IsText = flags & FlagText;
  page.NothingToWatch = flags & FlagNothingToWatch;
  page.NoiseNoted = flags & FlagNoiseNoted;
  for (QString* text : {&page.Lang, &page.BadRule, &page.Problem}) *text = in.Text();
  page.Text = in.Bytes().toByteArray();
  page.Origin = ReadRuns(in, page.Text.size(), key.CopySize);
  page.LayoutCounters = in.Spans(page.Text.size());
  page.Noise = in.Spans(page.Text.size());
  page.Feed = ReadFeed(in, key.CopySize);
  // One test is enough for all the reads above, since Ok never turns true again. Bytes left over
  // also refuse the form: they mean that the fields were not read as they were written.
  if (!in.Ok || in.At != in.In.size()) return QStringLiteral("its contents do not hold together");
  return form;
}
