#pragma once
#include <sys/resource.h>

// While it lives, no file of this process grows beyond Bytes: writes past it fail as on a full disk.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes);
  ~TFileSizeLimit();

 private:
  rlimit Old{};
  void (*OldHandler)(int) = nullptr;
};
