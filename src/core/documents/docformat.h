#pragma once
// The record tags and fixed parts of the document file, shared by its writer and its reader.
#include <QtGlobal>

enum TDocumentTag : quint16 {
  EndOfDocumentTag = 1,
  FolderBeginsTag = 2,
  FolderEndsTag = 3,
  PageBeginsTag = 4,
  PageEndsTag = 5,
  TitleTag = 6,
  PathTag = 7,
  CommentTag = 8,
  CacheIDTag = 9,
  CredentialsTag = 10,
  RetrievalSettingsTag = 11,
  IgnoreTimeTextTag = 12,
};

inline constexpr char DocumentSignature[] = "PM";
inline constexpr quint16 DocumentVersion = 60;
inline constexpr int StampLength = 8;
