#include "compare/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

struct TPatternCode {
  pcre2_code* Code = nullptr;
  ~TPatternCode() { pcre2_code_free(Code); }
};

namespace {

// The limits count every step of one search, over every start position it tries: ten million steps
// are tens of milliseconds, enough to cross a long page without a match, far short of a pattern that
// runs away.
constexpr uint32_t MatchLimit = 10'000'000;
constexpr uint32_t DepthLimit = 10'000;

struct TMatchContext {
  pcre2_match_context* Context = pcre2_match_context_create(nullptr);
  TMatchContext() {
    pcre2_set_match_limit(Context, MatchLimit);
    pcre2_set_depth_limit(Context, DepthLimit);
  }
  ~TMatchContext() { pcre2_match_context_free(Context); }
};

struct TMatchData {
  pcre2_match_data* Data;
  explicit TMatchData(const pcre2_code* Code) : Data(pcre2_match_data_create_from_pattern(Code, nullptr)) {}
  ~TMatchData() { pcre2_match_data_free(Data); }
};

TMatchContext& Context() {
  static TMatchContext context;
  return context;
}

}  // namespace

std::variant<TPattern, QString> TPattern::Compile(const QString& Pattern, bool Caseless, bool Anchored) {
  const QByteArray utf8 = Pattern.toUtf8();
  int error = 0;
  PCRE2_SIZE offset = 0;
  const uint32_t options =
      PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (Caseless ? PCRE2_CASELESS : 0) | (Anchored ? PCRE2_ANCHORED : 0);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()), utf8.size(), options,
                                   &error, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    return QString::fromUtf8(reinterpret_cast<const char*>(message)) + " at character " +
           QString::number(QString::fromUtf8(utf8.left(static_cast<qsizetype>(offset))).size() + 1);
  }
  // JIT has limits of its own and runs far faster; where the platform has none, the interpreter does.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  TPattern pattern;
  auto owned = std::make_shared<TPatternCode>();
  owned->Code = code;
  pattern.Code = std::move(owned);
  return pattern;
}

TPattern::TResult TPattern::ForEach(const QByteArray& Subject, const QDeadlineTimer& Budget,
                                    const std::function<bool(qsizetype, qsizetype)>& Found) const {
  TMatchContext& context = Context();
  TMatchData match(Code->Code);
  const auto subject = reinterpret_cast<PCRE2_SPTR>(Subject.constData());
  PCRE2_SIZE start = 0;
  while (start <= static_cast<PCRE2_SIZE>(Subject.size())) {
    if (Budget.hasExpired()) return TResult::OverLimit;
    const int rc = pcre2_match(Code->Code, subject, Subject.size(), start, 0, match.Data, context.Context);
    if (rc == PCRE2_ERROR_NOMATCH) return TResult::Done;
    if (rc < 0) return TResult::OverLimit;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.Data);
    if (!Found(static_cast<qsizetype>(ovector[0]), static_cast<qsizetype>(ovector[1]))) return TResult::Done;
    // An empty match moves on by one character, never into the middle of one.
    start = ovector[1];
    if (ovector[1] == ovector[0]) {
      ++start;
      while (start < static_cast<PCRE2_SIZE>(Subject.size()) && (Subject[start] & 0xC0) == 0x80) ++start;
    }
  }
  return TResult::Done;
}

qsizetype TPattern::MatchAt(const QByteArray& Subject, qsizetype At) const {
  // One block for every pattern and call: the noise search calls this at thousands of places a page. It
  // holds the whole match only; PCRE2 fills in what fits and backreferences still work.
  static const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
      pcre2_match_data_create(1, nullptr), pcre2_match_data_free);
  const int rc = pcre2_match(Code->Code, reinterpret_cast<PCRE2_SPTR>(Subject.constData()), Subject.size(),
                             static_cast<PCRE2_SIZE>(At), 0, match.get(), Context().Context);
  if (rc < 0) return -1;
  return static_cast<qsizetype>(pcre2_get_ovector_pointer(match.get())[1]);
}
