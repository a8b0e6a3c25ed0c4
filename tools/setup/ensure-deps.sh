#!/usr/bin/env bash
# Installs what building and testing Cuvelo needs on Debian 12: the Debian packages (as root
# with apt-get; otherwise it prints the one line to run) and the npm packages from the lock file.
# `--fuzz` adds what `make fuzz` needs.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(
  cmake ninja-build g++ pkg-config make python3
  libgtk-3-dev libwebkit2gtk-4.1-dev
  nlohmann-json3-dev libcpp-httplib-dev libssl-dev libyaml-cpp-dev
  libpugixml-dev libcurl4-openssl-dev libturbojpeg0-dev libstb-dev libjemalloc-dev
  # The web controller's QR codes (libqrencode, written as PNG by libpng); its tests read them
  # back with zbar's zbarimg.
  libqrencode-dev libpng-dev zbar-tools
  # Thumbnails: input stills shrunk and list items pictured and measured by ffmpeg and ffprobe.
  ffmpeg
  libgtest-dev libbenchmark-dev clang-format
  xvfb xauth x11-utils x11-apps netpbm curl chromium fonts-dejavu-core fonts-noto-color-emoji
  fonts-noto-cjk
  # The first-start test records the program's connects (strace) in a network namespace of its
  # own whose loopback it brings up (iproute2's `ip`).
  strace iproute2
)
# `make fuzz` only: libFuzzer needs clang 16 (clang 14 cannot compile libstdc++'s <expected>).
[ "${1:-}" = --fuzz ] && packages+=(clang-16 libclang-rt-16-dev)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# Vite needs Node.js 20.19 or newer.
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a==20&&b>=19)?0:1)'; then
  echo "Node.js $(node --version) is too old: the UI build needs 20.19 or newer." >&2
  exit 1
fi

# npm packages exactly as locked; skipped while the lock file is unchanged since the last install.
stamp=node_modules/.cuvelo-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
