// cuvelo-thumbnail-server: the thumbnail server on its own, for the vMix machine when Cuvelo
// runs elsewhere in the network. Same routes as the server Cuvelo embeds.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/linux/folders_linux.h"
#include "platform/process.h"
#include "thumbs/thumb_server.h"

namespace {

// Runs one thumbnail server as its own process until it is told to stop. The command line fills
// ThumbServerOptions over defaults set first, then SIGINT and SIGTERM are blocked, the server
// starts, and the main thread sleeps in sigwait until one of them arrives. The blocking has to
// come before the start, because new threads inherit the signal mask of the thread that creates
// them. The exit code is 0 after a signal or --help, 2 for bad arguments and 1 when the server
// cannot start.
constexpr const char* kUsage =
    "usage: cuvelo-thumbnail-server [--listen ADDRESS] [--port N] [--vmix-host HOST]\n"
    "                               [--vmix-port N] [--folder DIR]\n"
    "  --listen     IPv4 address to listen on (default 0.0.0.0: every interface)\n"
    "  --port       port to listen on (default 8098; 0 picks a free one)\n"
    "  --vmix-host  where vMix answers (default localhost)\n"
    "  --vmix-port  vMix's web port (default 8088)\n"
    "  --folder     where pictures are kept (default <cache>/Stagora/thumbserver)\n";

// Accepts a text only if all of it is a number from 0 to 65535: "80x", "" and "-1" are refused and
// leave `out` as it was. A number too long for a long comes back from strtol as LONG_MAX or
// LONG_MIN and fails the range check.
bool number(const char* text, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 65535) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cuvelo;
  platform::LinuxFolders folders;
  thumbs::ThumbServerOptions options;
  options.vmix_host = "localhost";
  options.server_name = "Cuvelo Thumbnail Server";
  options.folder = thumbs::thumbServerFolder(folders);
  options.own_folder = std::filesystem::path(argv[0]).parent_path();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Every option past --help takes a value, so a last word standing alone ends here, known or
    // not.
    if (!has_value) {
      std::cerr << kUsage;
      return 2;
    }
    const char* value = argv[++i];
    bool ok = true;
    if (arg == "--listen") {
      options.listen_address = value;
    } else if (arg == "--port") {
      ok = number(value, options.listen_port);
    } else if (arg == "--vmix-host") {
      options.vmix_host = value;
    } else if (arg == "--vmix-port") {
      ok = number(value, options.vmix_port);
    } else if (arg == "--folder") {
      options.folder = value;
    } else {
      ok = false;
    }
    if (!ok) {
      std::cerr << "bad argument " << arg << " " << value << "\n" << kUsage;
      return 2;
    }
  }

  // The signals are waited for below, not delivered to whichever thread runs.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  thumbs::ThumbServer server(platform::systemProcessRunner(),
                             [](const std::string& category, const std::string& message) {
                               std::fprintf(stderr, "%s %s\n", category.c_str(), message.c_str());
                             });
  auto port = server.start(options);
  if (!port) {
    std::fprintf(stderr, "cannot listen on %s:%d: %s\n", options.listen_address.c_str(),
                 options.listen_port, port.error().message().c_str());
    return 1;
  }
  // Prints *port, the port really bound: with --port 0 the options still hold 0.
  std::printf("cuvelo-thumbnail-server listening on %s:%d for vMix at http://%s:%d\n",
              options.listen_address.c_str(), *port, options.vmix_host.c_str(), options.vmix_port);
  // Output to a pipe is block-buffered, so without the flush a reader waiting for this line would
  // get it only at exit.
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  return 0;
}
