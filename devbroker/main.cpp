// devbroker [--host 127.0.0.1] [--trade-port N] [--quote-port N] [--short-port N]
//           [--http-port N] [--accounts FILE]

#include "devbroker/DevBrokerServer.h"
#include "devbroker/TradeSessionService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: devbroker [--host 127.0.0.1] [--trade-port N] [--quote-port N] [--short-port N] "
               "[--http-port N] [--accounts FILE]\n");
}

bool parsePort(const char* text, uint16_t& out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v > 65535) return false;
  out = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  devbroker::DevBrokerOptions options;
  std::filesystem::path accountsFile = "devbroker/fixtures/accounts.json";
  bool accountsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      usage();
      return 2;
    }
    const char* value = argv[++i];
    bool ok = true;
    if (arg == "--host") options.host = value;
    else if (arg == "--trade-port") ok = parsePort(value, options.tradePort);
    else if (arg == "--quote-port") ok = parsePort(value, options.quotePort);
    else if (arg == "--short-port") ok = parsePort(value, options.shortPort);
    else if (arg == "--http-port") ok = parsePort(value, options.httpPort);
    else if (arg == "--accounts") accountsFile = value, accountsGiven = true;
    else ok = false;
    if (!ok) {
      usage();
      return 2;
    }
  }

  std::string error;
  if (auto book = devbroker::AccountBook::loadFile(accountsFile, &error)) {
    options.accounts = std::move(*book);
  } else if (accountsGiven) {
    std::fprintf(stderr, "devbroker: cannot read accounts %s: %s\n", accountsFile.c_str(), error.c_str());
    return 1;
  } else {
    std::fprintf(stderr, "devbroker: no accounts file (%s); every login will fail\n", error.c_str());
  }

  // Block the stop signals before any thread starts, then wait for one here.
  // A shell that started us in the background may have ignored SIGINT, and
  // an ignored signal never reaches sigwait.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  devbroker::DevBrokerServer server(std::move(options));
  devbroker::TradeSessionService tradeSession(server);
  if (!server.start(&error)) {
    std::fprintf(stderr, "devbroker: %s\n", error.c_str());
    return 1;
  }
  std::cout << server.listeningLine() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.stop();
  return 0;
}
