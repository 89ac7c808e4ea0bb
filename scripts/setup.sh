#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing, and any
# further packages named as arguments (the benchmark suite names Lua 5.4,
# scripts/fuzz.sh names Clang's fuzzer and sanitizer runtimes).
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for pkg in cmake ninja-build g++ clang pkg-config googletest libgtest-dev libbenchmark-dev libedit-dev "$@"; do
  have "$pkg" || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "setup: installing ${need[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
