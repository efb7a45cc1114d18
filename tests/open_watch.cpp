// Tells whether a file gets opened: `open_watch FILE SECONDS` prints "watching" once it is
// watching FILE, then exits 0 as soon as any process opens FILE, 1 when SECONDS pass first
// (or FILE goes away), and 2 when FILE cannot be watched. The package test uses it to see
// which help file an installed help viewer really reads.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: open_watch FILE SECONDS\n");
    return 2;
  }
  const int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0 || inotify_add_watch(fd, argv[1], IN_OPEN) < 0) {
    std::perror(argv[1]);
    return 2;
  }
  std::printf("watching\n");
  std::fflush(stdout);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 1;
    pollfd ready{fd, POLLIN, 0};
    const int n = poll(&ready, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    alignas(inotify_event) char events[4096];
    const ssize_t length = read(fd, events, sizeof events);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) return 2;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->mask & IN_OPEN) return 0;
      if (event->mask & IN_IGNORED) return 1;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}
