# shellcheck shell=bash disable=SC2034
# Debian packages that vcsm needs, sourced by the other scripts.
# Build: compiler, CMake, libcurl (HTTPS), pugixml (SOAP), nlohmann json, newt (dialogs);
# dpkg-dev for the package's dependencies (dpkg-shlibdeps), gzip for the man page.
VCSM_BUILD_PACKAGES=(build-essential cmake pkg-config libcurl4-openssl-dev libpugixml-dev
  nlohmann-json3-dev libnewt-dev ca-certificates dpkg-dev gzip)
# Tests, test bed and demo: GoogleTest, Go and VMware's simulator sources (the vCenter
# simulator), Python (the fake Vault and Pi-hole), openssl (the test CA), curl (the demo
# seeds the fake Vault), tmux (end-to-end tests in a real terminal), groff (the man page is
# checked to render without warnings), the static checks of scripts/lint.
VCSM_TEST_PACKAGES=(libgtest-dev libgmock-dev golang-go golang-github-vmware-govmomi-dev
  python3 openssl curl tmux groff-base shellcheck clang-format-16 clang-tidy-16)
# Benchmarks: Google Benchmark, GNU time, and the Python stack they compare against.
VCSM_BENCH_PACKAGES=(libbenchmark-dev time python3-pyvmomi python3-hvac python3-prompt-toolkit)

# Installs the packages given that are not installed yet; quick when all are there.
vcsm_ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
