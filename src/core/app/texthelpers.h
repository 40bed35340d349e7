#pragma once
// Small helpers on short strings (at most 255 characters) and the Base64 coder used for credentials.
#include <QByteArray>
#include <QString>

inline constexpr int ShortStringMax = 255;

// Cuts a text that was built longer than a short string allows.
QString ShortStr(const QString& S);
QString LeftStr(const QString& S, int N);
QString RightStr(const QString& S, int N);
int StrLength(const QString& S);
QString Spaces(int N);

// Standard MIME Base64 with "=" fill characters.
QByteArray Base64Encode(const QByteArray& Text);
// Whole groups of four characters only; "=" and characters outside the alphabet count as zero, and every
// zero byte is dropped from the result.
QByteArray Base64Decode(const QByteArray& Text);
