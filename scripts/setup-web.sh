#!/usr/bin/env bash
# Installs what the browser playground needs when it is missing: Debian's
# emscripten, whose JavaScript optimiser needs node-acorn, and Node.js. With
# --test also what its browser test needs: Debian's chromium and the npm
# packages of web/package-lock.json (playwright-core, which drives that
# chromium and downloads no browser of its own).
# Exits 3 when something could not be installed.
set -euo pipefail
cd "$(dirname "$0")/.."
withTest=0
[ "${1:-}" = "--test" ] && withTest=1

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
need=()
command -v em++ >/dev/null || need+=(emscripten)
[ -d /usr/share/nodejs/acorn ] || have node-acorn || need+=(node-acorn)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
((withTest)) && { command -v chromium >/dev/null || need+=(chromium); }
if ((${#need[@]})); then
  echo "setup-web: installing ${need[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  if ! { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"; }; then
    echo "setup-web: could not install ${need[*]}" >&2
    exit 3
  fi
fi
echo "setup-web: $(em++ --version | head -n 1)"

# The page's bundler and editor are npm packages too, so every build needs them.
if true; then
  # Reinstalled only when the lock file changed since the last install.
  if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    echo "setup-web: installing the npm packages of web/package-lock.json"
    if ! (cd web && npm ci --no-audit --no-fund --loglevel=error); then
      echo "setup-web: could not install the npm packages of web/package-lock.json" >&2
      exit 3
    fi
  fi
fi
