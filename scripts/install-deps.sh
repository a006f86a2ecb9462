#!/usr/bin/env bash
# Installs the Debian packages that building and testing ferrowick needs, when any is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libpcre2-dev libicu-dev libgmp-dev zlib1g-dev
  libspdlog-dev libfmt-dev libcli11-dev
  # the fuzz targets: clang with its libFuzzer
  clang libclang-rt-dev
)
# The flowchart renderers of the render tests, as command and Debian package; a command that
# is already there (node and npm from another source, say) is left alone.
renderers=(dot:graphviz chromium:chromium node:nodejs npm:npm)

# The Mermaid renderer of the flowchart render tests, pinned; it drives Debian's chromium
# (the tests pass its path, and --no-sandbox only as root), so npm downloads no
# browser of its own.
MERMAID_CLI_VERSION=11.4.2

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
for r in "${renderers[@]}"; do
  command -v "${r%%:*}" >/dev/null 2>&1 || missing+=("${r#*:}")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v mmdc >/dev/null 2>&1 || ! mmdc --version 2>/dev/null | grep -qx "$MERMAID_CLI_VERSION"; then
  echo "install-deps: installing @mermaid-js/mermaid-cli@$MERMAID_CLI_VERSION"
  "${sudo_cmd[@]}" env PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROMIUM_DOWNLOAD=1 \
    npm install -g --no-fund --no-audit "@mermaid-js/mermaid-cli@$MERMAID_CLI_VERSION"
fi
