#pragma once
// Whether an answer is a bot check standing in front of the page (a challenge, a captcha, a ban page)
// rather than the page itself: such an answer is never compared with the page, or the history would
// fill with walls. Bytes in, a verdict out.
#include <QByteArray>

enum class TBotSignKind {
  Header,    // a header line of this name and value, both compared ignoring case
  Title,     // a <title> that begins with this text, ignoring case
  NamedTag,  // a <form> or <script> tag whose attributes hold this text, ignoring case
};

struct TBotSign {
  TBotSignKind Kind;
  const char* Text;  // for a header: "name: value"
};

// A bot wall answers with one of these statuses and carries one of these signs.
inline constexpr int BotWallStatuses[] = {403, 429, 503};
inline constexpr TBotSign BotWallSigns[] = {
    {TBotSignKind::Header, "cf-mitigated: challenge"},
    {TBotSignKind::Title, "Just a moment..."},
    {TBotSignKind::Title, "Attention Required!"},
    {TBotSignKind::Title, "Access denied"},
    {TBotSignKind::NamedTag, "captcha"},
};

// The sign that makes the response a bot wall; nullptr when it is none.
const TBotSign* BotWallSign(const QByteArray& Response);
