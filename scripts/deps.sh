#!/bin/sh
# What the build and the tests need on a Debian machine.
#
#   deps.sh --check   the build's packages: names the missing ones with the
#                     command that installs them and fails; installs nothing
#   deps.sh           the build's and the tests' packages, installed when
#                     missing (as root, or through sudo), and the ISO-8859-1
#                     locale the console tests use; otherwise names them
set -e
# To build the programs and the tests.
packages="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libncurses-dev libgraphviz-dev libxxhash-dev"
# Only for make check, make demo, make bench and make fuzz.
test_packages="clang libbenchmark-dev tmux groff-base libxml2-utils tidy locales dpkg-dev debhelper lintian mandoc chromium"

missing_of() {
  missing=""
  for p in $*; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  echo "$missing"
}

if [ "$1" = --check ]; then
  command -v dpkg-query >/dev/null 2>&1 || exit 0  # not Debian: CMake names what it lacks
  missing=$(missing_of $packages)
  [ -z "$missing" ] && exit 0
  echo "The build needs these packages:$missing" >&2
  echo "Install them with: sudo apt-get install$missing   (or: make deps)" >&2
  exit 1
fi

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

missing=$(missing_of $packages $test_packages)
if [ -n "$missing" ]; then
  if command -v apt-get >/dev/null 2>&1 && { [ "$(id -u)" = 0 ] || command -v sudo >/dev/null 2>&1; }; then
    echo "Installing:$missing"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
  else
    echo "Missing packages:$missing" >&2
    echo "Install them with: apt-get install$missing" >&2
    exit 1
  fi
fi

# The console tests show a run in an ISO-8859-1 locale.
if ! locale -a 2>/dev/null | grep -qi '^en_US\.iso88591$'; then
  if command -v localedef >/dev/null 2>&1 && { [ "$(id -u)" = 0 ] || command -v sudo >/dev/null 2>&1; }; then
    echo "Generating the locale en_US.ISO-8859-1"
    as_root localedef -i en_US -c -f ISO-8859-1 en_US.ISO-8859-1 || true
  fi
fi
exit 0
