#include "startup/signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace {

constexpr std::array<int, 3> Handled = {SIGTERM, SIGINT, SIGHUP};
// [0] is written by the handler, [1] read by the event loop.
int Pair[2] = {-1, -1};
std::array<struct sigaction, Handled.size()> Before{};

void Handler(int Signal) {
  const int saved = errno;
  const char number = static_cast<char>(Signal);
  // Nothing but a write is safe here; a full pair means an ending is already on its way.
  [[maybe_unused]] const ssize_t written = ::write(Pair[0], &number, 1);
  errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, Pair) != 0) return;
  Notifier = std::make_unique<QSocketNotifier>(Pair[1], QSocketNotifier::Read);
  connect(Notifier.get(), &QSocketNotifier::activated, this, &TTerminationSignals::ReadSignal);
  struct sigaction action {};
  action.sa_handler = Handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < Handled.size(); ++i) sigaction(Handled[i], &action, &Before[i]);
}

TTerminationSignals::~TTerminationSignals() {
  if (!Notifier) return;
  for (size_t i = 0; i < Handled.size(); ++i) sigaction(Handled[i], &Before[i], nullptr);
  Notifier.reset();
  ::close(Pair[0]);
  ::close(Pair[1]);
  Pair[0] = Pair[1] = -1;
}

void TTerminationSignals::ReadSignal() {
  char number = 0;
  while (::read(Pair[1], &number, 1) == 1) emit Received(number);
}
