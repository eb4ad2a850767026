/*
 * Runs a child program and gathers its standard output and error through two pipes. The
 * constructor spawns it and keeps the read ends; readSome() moves whatever arrives into two
 * growing texts. waitForOutput() and wait() both loop on readSome(), so text seen by the first is
 * still part of the End returned by the second. A positive pid_ marks a child that has not been
 * reaped yet.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> env,
                           std::filesystem::path cwd) {
  int outPipe[2];
  int errPipe[2];
  // On an early return pid_ and both descriptors keep their -1, so started() is false and the
  // destructor has nothing to release.
  if (argv.empty() || ::pipe2(outPipe, O_CLOEXEC) != 0) return;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return;
  }
  std::vector<std::string> environment;
  // Inherited entries that `env` overrides are dropped first, so no name appears twice in the
  // child's environment.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (env.count(entry.substr(0, entry.find('='))) == 0) environment.push_back(entry);
  }
  for (const auto& [key, value] : env) environment.push_back(key + "=" + value);
  // The arrays hold pointers into argv and environment, so neither may change before the spawn.
  // Both end with the null that posix_spawn requires.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates lose the close-on-exec flag, while the original pipe ends keep it and vanish in
  // the child at exec.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) pid_ = pid;
  // The parent must give up its write ends next: while it held them, the pipes would never report
  // end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  out_ = outPipe[0];
  err_ = errPipe[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Reaping the killed child keeps it from staying behind as a zombie.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

// Reads what is there, waiting for it at most until `deadline`; false once
// both pipes are closed (the child ended) or the deadline passed.
bool ChildProcess::readSome(std::chrono::steady_clock::time_point deadline) {
  // poll() ignores negative descriptors and clears their revents, so a pipe already closed can
  // keep its slot.
  std::array<pollfd, 2> fds{{{out_, POLLIN, 0}, {err_, POLLIN, 0}}};
  if (out_ < 0 && err_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
  // An interrupted wait counts as progress: the caller loops and the time left is worked out
  // afresh.
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return false;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[4096];
    // A hang-up also sets revents. Reads first return what is still buffered, then 0, which closes
    // this end.
    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      (i == 0 ? outText_ : errText_).append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(fds[i].fd);
      (i == 0 ? out_ : err_) = -1;
    }
  }
  return true;
}

bool ChildProcess::waitForOutput(const Output& seen, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // Tested before any reading, since earlier calls may already have collected the text.
  while (!seen(outText_, errText_)) {
    if (!readSome(deadline)) return seen(outText_, errText_);
  }
  return true;
}

void ChildProcess::sendSignal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

ChildProcess::End ChildProcess::wait(std::chrono::milliseconds bound) {
  End end;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (readSome(deadline)) {
  }
  if (pid_ > 0) {
    if (out_ >= 0 || err_ >= 0) {  // still running at the bound
      end.timedOut = true;
      ::kill(pid_, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by SIGKILL, for example, gives exited false, exitCode -1 and signal 9.
    end.exited = WIFEXITED(status);
    end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  end.out = outText_;
  end.err = errText_;
  return end;
}

}  // namespace testsupport
