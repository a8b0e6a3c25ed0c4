// Saves a 500-cue plan over and over through the atomic writer until it is killed. The kill test
// starts it, kills it with SIGKILL at a random moment and checks what is left on disk.
//
//   save_loop <plan file> <reference folder>
//
// Writes the two versions it alternates between to <reference folder>/a and /b, saves version a
// once, prints "ready" and then saves b, a, b, … without end.

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/file_util.h"

namespace {

// The plan as a show of 500 cues looks on disk; version 1 is longer, so that a torn write of
// either shows.
std::string planText(int version) {
  std::string text = "name: Abendshow v" + std::to_string(version) + "\n";
  text += "header:\n  sendung: ABENDSHOW\n  laenge: 60'00\n";
  text += "cues:\n";
  for (int i = 1; i <= 500; ++i) {
    const std::string n = std::to_string(i);
    text += "  - id: cue_" + n + "\n";
    text += "    nr: " + n + "\n";
    text += "    laenge: \"00:30\"\n";
    text += "    live_grafik: \"Beitrag " + n + " – Bauchbinde Moderation\"\n";
    text += "    beitrag: \"Einspieler " + n + "\"\n";
    text += "    sendeort: Studio 1\n";
    text += "    vmix_commands:\n      - function: CutDirect\n        input: \"Camera" + n + "\"\n";
    if (version == 1) text += "    ton: \"Mikro " + n + " offen, Musikbett runter\"\n";
  }
  return text;
}

int fail(const cuvelo::Error& error) {
  std::cerr << "save_loop: " << error.message() << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: save_loop <plan file> <reference folder>\n";
    return 2;
  }
  const std::filesystem::path plan = argv[1];
  const std::filesystem::path refs = argv[2];
  const std::string versions[2] = {planText(0), planText(1)};
  for (int v = 0; v < 2; ++v) {
    const auto ref = refs / (v == 0 ? "a" : "b");
    if (auto w = cuvelo::platform::writeFileAtomically(ref, versions[v]); !w)
      return fail(w.error());
  }
  if (auto w = cuvelo::platform::writeFileAtomically(plan, versions[0]); !w) return fail(w.error());
  std::cout << "ready" << std::endl;
  for (unsigned long i = 1;; ++i) {
    if (auto w = cuvelo::platform::writeFileAtomically(plan, versions[i % 2]); !w) {
      return fail(w.error());
    }
  }
}
