#!/usr/bin/env bash
# The man page, the bash completion and the Debian package of a built tree.
#   package_test.sh SOURCE_DIR BUILD_DIR VERSION
# Packs BUILD_DIR with CPack, looks inside the package, and, as root on a machine where
# vcsm is not installed yet, installs it with apt-get, runs it and removes it again.
set -euo pipefail
source_dir=$1 build_dir=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The man page renders without a warning and names every operation key.
groff -ww -z -man "$source_dir/packaging/vcsm.1" 2>"$work/groff.err"
[ ! -s "$work/groff.err" ] || fail "groff warns: $(cat "$work/groff.err")"
mapfile -t keys < <("$build_dir/make_completion" --keys)
[ ${#keys[@]} -gt 0 ] || fail "no operation keys"
for key in "${keys[@]}"; do
  grep -qx ".B $key" "$source_dir/packaging/vcsm.1" || fail "the man page lacks the key $key"
done

# Completion, as bash calls it.
complete_line() {  # words of the line, the last one being completed
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1));
           _vcsm; printf "%s\n" "${COMPREPLY[@]}"' _ "$build_dir/vcsm.bash-completion" "$@"
}
expect_completion() {  # expected (space separated) then the words
  local expected=$1
  shift
  local got
  got=$(complete_line "$@" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" == "$expected" ] || fail "completing '$*': got '$got', expected '$expected'"
}
expect_completion "${keys[*]}" vcsm --action ""
expect_completion "${keys[*]}" vcsm -a ""
expect_completion "delete delete_all" vcsm --act de
expect_completion "delete delete_all" vcsm --action = de
expect_completion "pihole_add" vcsm --once -a pi
expect_completion "--print-command --print-script" vcsm --pr
expect_completion "--confirm --children" vcsm --c
expect_completion "--dry-run" vcsm --dr
expect_completion "-h --help -a --action --confirm --once --print-command -L --launcher --vm \
--host --snapshot --name --description --memory --quiesce --children --yes --dry-run --json \
--print-script --parallel --max-age --older-than --version" vcsm -
# A value other than an operation key: nothing to offer (VM names would need a log-in).
expect_completion "" vcsm --vm ""
expect_completion "" vcsm -a create --name ""
expect_completion "" vcsm --once nosuch

# The package: contents, version and computed dependencies.
(cd "$build_dir" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/vcsm_*.deb)
[ "$(dpkg-deb -f "$deb" Version)" == "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libcurl libnewt libpugixml; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg -x "$deb" "$work/root"
for file in usr/bin/vcsm usr/share/man/man1/vcsm.1.gz usr/share/bash-completion/completions/vcsm \
  usr/share/doc/vcsm/README.md; do
  [ -s "$work/root/$file" ] || fail "the package lacks $file"
done
"$work/root/usr/bin/vcsm" --help | grep -q '^usage: vcsm ' || fail "the packed binary gives no help"

if [ "$(id -u)" -ne 0 ] || dpkg-query -W vcsm >/dev/null 2>&1; then
  echo "package checked; not installed (not root, or vcsm is installed already)"
  exit 0
fi
cp "$deb" "$work/vcsm.deb"
chmod a+r "$work/vcsm.deb"
trap 'dpkg -r vcsm >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$work/vcsm.deb" \
  >"$work/apt.log" 2>&1 || fail "apt-get install: $(tail -5 "$work/apt.log")"
[ "$(command -v vcsm)" == /usr/bin/vcsm ] || fail "vcsm not on the system path"
(cd / && vcsm --help) | grep -q '^usage: vcsm ' || fail "the installed vcsm gives no help"
DEBIAN_FRONTEND=noninteractive apt-get remove -y vcsm >"$work/apt.log" 2>&1 ||
  fail "apt-get remove: $(tail -5 "$work/apt.log")"
[ ! -e /usr/bin/vcsm ] || fail "/usr/bin/vcsm left after removal"
echo "package built, installed, run and removed"
