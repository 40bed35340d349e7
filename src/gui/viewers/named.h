#pragma once
// Every control carries its form name as its objectName, so tests find it with findChild.
#include <QLatin1String>

template <typename T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(QLatin1String(Name));
  return Widget;
}
