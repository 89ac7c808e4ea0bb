#!/usr/bin/env bash
# Builds the browser playground and serves it on 127.0.0.1 until Ctrl-C.
# Usage: scripts/playground.sh [PORT]   (default 8000)
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8000}"
scripts/build-web.sh
echo
echo "Script playground: http://127.0.0.1:${port}/   (Ctrl-C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build/wasm/web/site "$port"
