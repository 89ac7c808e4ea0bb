#!/usr/bin/env bash
# Installs the project into a temporary prefix, builds the consumer project
# in packaging/consumer against it twice (find_package(Script) and
# pkg-config) and once more with the source tree added by add_subdirectory
# (packaging/vendored), and runs the builds and the installed tscript.
# Uses the default preset's build, building it first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build="${SCRIPT_BUILD_DIR:-build/default}"
if [ "$build" = build/default ]; then
  cmake --preset default >/dev/null
fi
cmake --build "$build" --target Script tscript

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

expected="42 and con"
check() {
  local what="$1" got="$2"
  if [ "$got" != "$expected" ]; then
    echo "consumer ($what): expected '$expected', got '$got'" >&2
    exit 1
  fi
  echo "consumer ($what): ok"
}

# 1. CMake package.
cmake -S packaging/consumer -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
check "find_package" "$("$work/cmake/consumer")"

# 2. pkg-config.
export PKG_CONFIG_PATH
PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name script.pc)")"
libdir="$(pkg-config --variable=libdir script)"
# shellcheck disable=SC2046
c++ -std=c++20 -Wall -Wextra -Wpedantic -Werror packaging/consumer/main.cpp -o "$work/consumer-pc" \
  $(pkg-config --cflags --libs script) -Wl,-rpath,"$libdir"
check "pkg-config" "$("$work/consumer-pc")"

# 2b. The pkg-config commands of docs/embedding.md as written there, with
# the consumer's program as host.cpp: the program they build must start.
mkdir "$work/doc"
cp packaging/consumer/main.cpp "$work/doc/host.cpp"
commands="$(awk '/^## Building against the package/ { section = 1 } section && /^```sh$/ { block = 1; next }
  block && /^```$/ { exit } block' docs/embedding.md)"
[ -n "$commands" ] || { echo "docs/embedding.md: no pkg-config commands found" >&2; exit 1; }
check "pkg-config as documented" "$(cd "$work/doc" && env -u PKG_CONFIG_PATH bash -euo pipefail -c "${commands//<prefix>/$prefix}")"

# 2c. A copy vendored with add_subdirectory builds the library alone.
cmake -S packaging/vendored -B "$work/vendored" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/vendored" >/dev/null
check "add_subdirectory" "$("$work/vendored/consumer")"
for target in tscript test_core bench_tokenizer; do
  ! cmake --build "$work/vendored" --target help | grep -q "^$target:" \
    || { echo "add_subdirectory: $target is built too" >&2; exit 1; }
done

# 3. The installed tscript finds its library.
got="$("$prefix/bin/tscript" -e "RESULT := 'tscript ' + INTTOSTR(6 * 7)")"
[ "$got" = "tscript 42" ] || { echo "installed tscript: got '$got'" >&2; exit 1; }
echo "installed tscript: ok"

# 4. Every installed header stands on its own: what a public header includes
# is installed too, and nothing private is.
for header in $(cd "$prefix/include" && find Script -name '*.h' | sort); do
  echo "#include <$header>" | c++ -std=c++20 -fsyntax-only -Werror -I"$prefix/include" -x c++ - \
    || { echo "installed header $header does not compile alone" >&2; exit 1; }
done
for private in parser/ParserSupport.h core/Guard.h tokenizer/TokenizerMachine.h builtins/Builtins.h core/Evaluator.h; do
  [ ! -e "$prefix/include/Script/$private" ] || { echo "private header $private is installed" >&2; exit 1; }
done
echo "installed headers: ok"
