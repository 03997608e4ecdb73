// talveron-measure: runs one command and reports its wall time and peak memory, without
// needing GNU time on the machine.
//
//   talveron-measure LOG COMMAND [ARG...]
//
// The command's stdout and stderr go to LOG. Once it ends, prints one line on stdout:
// seconds=S peak_kb=K, where K is the command's peak resident set size (ru_maxrss of wait4) in
// kilobytes. Exits with the command's exit status (128 + signal when a signal ended it).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace talveron::bench {
namespace {

int run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: talveron-measure LOG COMMAND [ARG...]\n");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, argv[1], O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

  // posix_spawn rather than fork: a forked copy of this process would count towards the
  // child's peak until the exec.
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int e = posix_spawnp(&child, argv[2], &actions, nullptr, argv + 2, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) {
    std::fprintf(stderr, "talveron-measure: cannot run %s: %s\n", argv[2], std::strerror(e));
    return 127;
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "talveron-measure: wait4: %s\n", std::strerror(errno));
      return 1;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.2f peak_kb=%ld\n", seconds, usage.ru_maxrss);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace
}  // namespace talveron::bench

int main(int argc, char** argv) { return talveron::bench::run(argc, argv); }
