#include "sizelimit_fixture.h"

#include <csignal>

TFileSizeLimit::TFileSizeLimit(rlim_t Bytes) {
  getrlimit(RLIMIT_FSIZE, &Old);
  // Without this the process would be killed by the signal instead of seeing the write fail.
  OldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = Old;
  limit.rlim_cur = Bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &Old);
  std::signal(SIGXFSZ, OldHandler);
}
