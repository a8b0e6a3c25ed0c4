// Reading the inputs from a large vMix state document: 500 inputs in the shape vMix 27 writes
// (cameras with audio attributes and meters in scientific notation, titles with text fields,
// lists with items, layered inputs), on one line as vMix serves it.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "vmix/vmix_state.h"

namespace {

constexpr int kInputs = 500;

std::string key(int n) {
  const std::string digits = std::to_string(100000000000LL + n);
  return "5bc97c3d-99e6-4bec-baae-" + digits.substr(digits.size() - 12);
}

std::string audio(int n) {
  return " muted=\"False\" volume=\"" + std::to_string(40 + n % 60) +
         ".96953\" balance=\"0\" solo=\"False\" soloPFL=\"False\" audiobusses=\"M,A\" "
         "meterF1=\"1.229964E-05\" meterF2=\"2.108933E-05\" gainDb=\"0\"";
}

std::string input(int n) {
  const std::string head = "<input key=\"" + key(n) + "\" number=\"" + std::to_string(n) + "\" ";
  switch (n % 5) {
    case 0: {
      std::string list = "<list>";
      for (int i = 1; i <= 10; ++i) {
        list += std::string("<item") + (i == 1 ? " selected=\"true\"" : "") +
                ">C:\\Users\\Operator\\Media\\Show " + std::to_string(n) + "\\Clip " +
                std::to_string(i) + ".mp4</item>";
      }
      list += "</list>";
      return head + "type=\"VideoList\" title=\"Clips " + std::to_string(n) +
             " - Clip 1.mp4\" shortTitle=\"Clips " + std::to_string(n) +
             "\" state=\"Paused\" position=\"0\" duration=\"95000\" loop=\"False\"" + audio(n) +
             " selectedIndex=\"1\">Clips " + std::to_string(n) + " - Clip 1.mp4" + list +
             "</input>";
    }
    case 1:
      return head + "type=\"GT\" title=\"Lower Third " + std::to_string(n) +
             ".gtzip\" shortTitle=\"Lower Third " + std::to_string(n) +
             ".gtzip\" state=\"Paused\" position=\"0\" duration=\"0\" loop=\"False\" "
             "selectedIndex=\"0\">Lower Third" +
             "<text index=\"0\" name=\"Name.Text\">Anna Berg</text>"
             "<text index=\"1\" name=\"Role.Text\">Host</text>"
             "<image index=\"0\" name=\"Photo.Source\">C:\\Media\\anna.png</image></input>";
    case 2:
      return head + "type=\"Colour\" title=\"Multiview " + std::to_string(n) +
             "\" shortTitle=\"Multiview\" state=\"Paused\" position=\"0\" duration=\"0\" "
             "loop=\"False\">Multiview<overlay index=\"0\" key=\"" +
             key(n + 1000) + "\" /><overlay index=\"1\" key=\"" + key(n + 2000) +
             "\"><position panX=\"-0.562\" panY=\"-0.8\" zoomX=\"0.2\" zoomY=\"0.2\" x=\"228.5\" "
             "y=\"864\" width=\"384\" height=\"216\" /></overlay></input>";
    case 3:
      return head + "type=\"Video\" title=\"Opener " + std::to_string(n) +
             ".mp4\" shortTitle=\"Opener " + std::to_string(n) +
             ".mp4\" state=\"Running\" position=\"12040\" duration=\"15000\" loop=\"False\"" +
             audio(n) + ">Opener " + std::to_string(n) + ".mp4</input>";
    default:
      return head + "type=\"Capture\" title=\"Camera " + std::to_string(n) +
             "\" shortTitle=\"Camera " + std::to_string(n) +
             "\" state=\"Running\" position=\"0\" duration=\"0\" loop=\"False\"" + audio(n) +
             ">Camera " + std::to_string(n) + "</input>";
  }
}

std::string largeDocument() {
  std::string doc =
      "<vmix><version>27.0.0.81</version><edition>4K</edition>"
      "<preset>C:\\Users\\Operator\\Documents\\vMixStorage\\show.vmix</preset><inputs>";
  for (int n = 1; n <= kInputs; ++n) doc += input(n);
  doc += "</inputs><overlays>";
  for (int c = 1; c <= 8; ++c) doc += "<overlay number=\"" + std::to_string(c) + "\" />";
  doc +=
      "</overlays><preview>3</preview><active>2</active><fadeToBlack>False</fadeToBlack>"
      "<recording>False</recording><external>False</external><streaming>False</streaming>"
      "<playList>False</playList><multiCorder>False</multiCorder><fullscreen>False</fullscreen>"
      "<audio><master volume=\"100\" muted=\"False\" meterF1=\"1.229964E-05\" "
      "meterF2=\"1.229964E-05\" headphonesVolume=\"100\" /></audio></vmix>";
  return doc;
}

void parseLargeDocument(benchmark::State& state) {
  const std::string doc = largeDocument();
  state.counters["document_bytes"] = static_cast<double>(doc.size());
  for (auto _ : state) {
    auto inputs = cuvelo::vmix::parseVmixInputsFromXML(doc);
    if (!inputs || inputs->size() != kInputs) {
      state.SkipWithError("the document did not read as 500 inputs");
      break;
    }
    benchmark::DoNotOptimize(inputs);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
}

void BM_ParseVmixInputsFromXML(benchmark::State& state) {
  parseLargeDocument(state);
}
BENCHMARK(BM_ParseVmixInputsFromXML)->Unit(benchmark::kMicrosecond);

// The same with glibc told to keep freed memory: every pass of the loop above gives the parser's
// memory back to the system and faults it in again, which on a virtual machine costs more than
// the parse. This one shows the parse alone. It runs last: the setting stays for the process.
void BM_ParseVmixInputsFromXML_HeapKept(benchmark::State& state) {
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  parseLargeDocument(state);
}
BENCHMARK(BM_ParseVmixInputsFromXML_HeapKept)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
