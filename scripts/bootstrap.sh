#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test nsclient.
# Installs nothing when everything is present. Runs as root or via sudo.
set -euo pipefail

# clang with its sanitizer and libFuzzer runtimes (libclang-rt-dev, only
# recommended by clang) builds the ThreadSanitizer suite and the fuzz targets.
# libssl-dev for omniORB's SSL transport (libomnisslTP4 comes with
# libomniorb4-dev), openssl for the certificates the TLS tests make, tshark
# for the test that reads a loopback capture with its GIOP dissector.
packages=(cmake g++ make pkg-config omniidl libomniorb4-dev omniorb omniorb-nameserver
          omniorb-idl libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev
          nlohmann-json3-dev librapidcheck-dev libssl-dev openssl tshark)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "bootstrap: missing packages: ${missing[*]}" >&2
  echo "bootstrap: run this script as root, or install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
