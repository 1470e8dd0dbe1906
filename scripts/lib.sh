# Shared by scripts/run and scripts/test.

KEVO_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libicu-dev libcups2-dev libquazip1-qt6-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation2 poppler-utils
  cups cups-bsd cups-client printer-driver-cups-pdf
  locales python3 libsodium-dev
  libqt6sql6-sqlite libqt6sql6-psql postgresql
  lintian xvfb openbox xdotool x11-utils g++-mingw-w64-x86-64-posix
  # the screens read through the accessibility bus, as a screen reader reads them
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
)

kevo_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The second, sanitized build of scripts/test and scripts/sanitize.
KEVO_SANITIZER_PACKAGES=(clang-14 libclang-rt-14-dev)

# Installs the packages that are missing, the project's and any given as arguments; does nothing
# (and asks nothing) when all are there.
kevo_install_packages() {
  local missing=()
  local p
  for p in "${KEVO_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    kevo_sudo apt-get update -q
    kevo_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# The machine's processors: the builds use them all.
kevo_jobs() {
  nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2
}

# kevo_build <dir> <build type> [target ...]: configures the folder once, then builds the targets
# given (every target when none is) with all the machine's processors.
kevo_build() {
  local dir="$1" type="$2"
  shift 2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type"
  fi
  local targets=()
  local t
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$dir" -j"$(kevo_jobs)" "${targets[@]}"
}

# The protocol tests run once under an 8-bit Cyrillic locale: generate it when missing.
kevo_prepare_test_locales() {
  if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.cp1251$'; then
    if [ -w /usr/share/i18n ] || [ "$(id -u)" -eq 0 ]; then
      kevo_sudo localedef -c -i ru_RU -f CP1251 ru_RU.CP1251 >/dev/null 2>&1 || true
    fi
  fi
}
