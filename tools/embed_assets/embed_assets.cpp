// Turns a built web page (a folder such as frontend/dist) into a C++ source file that defines
// one function returning its net::AssetTable, so the program carries the page.
//   embed_assets <output.cpp> <folder> <function>     function: cuvelo::hosts::uiAssets
// A missing or empty folder yields a single placeholder page that says how to build the UI.
// Every file is compressed here once, with brotli and with gzip at their highest levels, and a
// form is carried beside the plain bytes where it is smaller by more than a twentieth (below
// that the client's decoding costs more than the bytes saved); the server never compresses a
// page's file per request.
// CMake calls it through cuvelo_embed_assets (tools/embed_assets/CMakeLists.txt).

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string mimeFor(const fs::path& p) {
  const std::string ext = p.extension().string();
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  };
  for (const auto& [e, type] : kTypes) {
    if (ext == e) return type;
  }
  return "application/octet-stream";
}

std::string brotli(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  size_t size = out.size();
  // A window of 2^24 bytes, the largest every browser decodes (larger ones need an opt-in).
  if (out.empty() ||
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                            data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                            reinterpret_cast<uint8_t*>(out.data())) == BROTLI_FALSE) {
    return {};
  }
  out.resize(size);
  return out;
}

std::string gzip(const std::string& data) {
  z_stream z{};
  // 15 + 16: a window of 2^15 bytes with the gzip header and trailer.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  deflateEnd(&z);
  return done ? out : std::string();
}

// `compressed` when it is worth carrying beside `plain`, else nothing.
std::string worthCarrying(const std::string& plain, std::string compressed) {
  if (compressed.empty() || compressed.size() >= plain.size() - plain.size() / 20) return {};
  return compressed;
}

void writeBytes(std::ostream& out, const std::string& data) {
  out << "{";
  for (size_t i = 0; i < data.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ",";
  }
  out << "0}";  // a trailing zero keeps empty files legal; the size excludes it
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: embed_assets <output.cpp> <folder> <qualified function name>\n";
    return 2;
  }
  const fs::path output = argv[1];
  const fs::path root = argv[2];
  const std::string function = argv[3];
  const auto separator = function.rfind("::");
  if (separator == std::string::npos || separator == 0) {
    std::cerr << "embed_assets: the function needs its namespace: " << function << "\n";
    return 2;
  }
  const std::string name_space = function.substr(0, separator);
  const std::string name = function.substr(separator + 2);

  std::vector<std::pair<std::string, std::string>> files;  // url path, content
  std::error_code ec;
  if (fs::is_directory(root, ec)) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      files.emplace_back("/" + fs::relative(entry.path(), root).generic_string(), content.str());
    }
  }
  if (files.empty()) {
    files.emplace_back("/index.html",
                       "<!doctype html><meta charset=utf-8><title>Stagora</title>"
                       "<body style=\"background:#0f0f0f;color:#ddd;font-family:sans-serif\">"
                       "<p>The user interface was not built. Run <code>make run</code>.</p>");
  }
  std::sort(files.begin(), files.end());

  std::ostringstream out;
  out << "// Generated by embed_assets from the built UI. Do not edit.\n"
      << "#include \"net/assets.h\"\n\nnamespace " << name_space << " {\nnamespace {\n";
  // Each file's plain bytes, then its brotli and gzip forms ("" where not carried).
  std::vector<std::array<std::string, 3>> forms;
  for (const auto& [path, content] : files) {
    forms.push_back(
        {content, worthCarrying(content, brotli(content)), worthCarrying(content, gzip(content))});
  }
  const char* kNames[] = {"kData", "kBrotli", "kGzip"};
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t f = 0; f < 3; ++f) {
      if (f > 0 && forms[i][f].empty()) continue;
      out << "const unsigned char " << kNames[f] << i << "[] = ";
      writeBytes(out, forms[i][f]);
      out << ";\n";
    }
  }
  out << "const cuvelo::net::Asset kAssets[] = {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    out << "    {\"" << files[i].first << "\", \"" << mimeFor(files[i].first) << "\"";
    for (size_t f = 0; f < 3; ++f) {
      if (f > 0 && forms[i][f].empty()) {
        out << ", {}";
      } else {
        out << ", std::string_view(reinterpret_cast<const char*>(" << kNames[f] << i << "), "
            << forms[i][f].size() << ")";
      }
    }
    out << "},\n";
  }
  out << "};\n}  // namespace\n\nconst cuvelo::net::AssetTable& " << name << "();\n"
      << "const cuvelo::net::AssetTable& " << name << "() {\n"
      << "  static const cuvelo::net::AssetTable kTable(kAssets);\n  return kTable;\n}\n"
      << "\n}  // namespace " << name_space << "\n";

  // Rewrite only on change so an unchanged UI does not rebuild the program.
  std::ifstream old(output, std::ios::binary);
  std::stringstream previous;
  previous << old.rdbuf();
  if (previous.str() == out.str()) return 0;
  std::ofstream(output, std::ios::binary) << out.str();
  return 0;
}
