#!/usr/bin/env bash
# scripts/release --check-reproducible: the release of the current commit, made
# twice by scripts/release in two fresh clones whose folders differ in name,
# length and depth, each with build folders of its own, checked out under
# different umasks and made in time zones a day apart, must give the same
# SHA256SUMS. Where it does not, it names each file that differs, its first
# differing bytes and, for the zip and the .deb, the members that differ, and
# fails. Both clones are removed afterwards, whatever the outcome. The Qt kit
# for Windows is an input like Debian's packages: both use the one at hand.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=windows-kit.sh
source "$root/scripts/lib/windows-kit.sh"
fail() { echo "release --check-reproducible: $*" >&2; exit 1; }

commit=$(git -C "$root" rev-parse HEAD)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release --check-reproducible: the uncommitted changes in $root are not in the rebuilds of $commit" >&2
fi
kit=$(windows_qt_kit)
work=$(mktemp -d "${TMPDIR:-/tmp}/updater-rebuilds.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Stopped, it still removes them.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Clones the commit into $1 under the umask $2 and makes its release there,
# into $1/dist, in the time zone $3; the output goes to $1.log and is shown
# when the release fails.
release_in() {
  local clone=$1 mask=$2 zone=$3
  mkdir -p "$(dirname "$clone")"
  echo "Making the release of $commit in $clone (umask $mask, time zone $zone)"
  (
    umask "$mask"
    git clone --quiet --no-checkout "$root" "$clone"
    git -C "$clone" checkout --quiet --detach "$commit"
    cd "$clone"
    env -u PACKAGE_BUILD_DIR -u WINDOWS_BUILD_DIR -u RELEASE_DIR TZ="$zone" \
      UPDATER_WINDOWS_QT="$kit" scripts/release
  ) >"$clone.log" 2>&1 || { cat "$clone.log" >&2; fail "the release in $clone failed"; }
}

# Lists the members of the package $1 as "mode owner size time name" lines,
# then unpacks it into the folder $2.
list_and_unpack() {
  local package folder=$2
  package=$(realpath "$1")
  mkdir -p "$folder"
  case $package in
    *.deb)
      dpkg-deb --contents "$package"
      dpkg-deb --raw-extract "$package" "$folder"
      ;;
    *.zip)
      (cd "$folder" && cmake -E tar tvf "$package" && cmake -E tar xf "$package")
      ;;
  esac
}

# Shows how the two builds $1 and $2 of one file differ.
show_difference() {
  local one=$1 other=$2 name
  name=$(basename "$one")
  echo "$name differs in $(cmp -l "$one" "$other" 2>/dev/null | wc -l) bytes; the first (offset, octal bytes):"
  cmp -l "$one" "$other" 2>&1 | head -n 8 || true
  case $name in
    *.deb | *.zip)
      local unpacked=$work/unpacked/$name
      mkdir -p "$unpacked"
      list_and_unpack "$one" "$unpacked/one" >"$unpacked.one.list"
      list_and_unpack "$other" "$unpacked/other" >"$unpacked.other.list"
      echo "Its listings, first build (<) and second (>):"
      diff "$unpacked.one.list" "$unpacked.other.list" || true
      local members
      members=$(diff -rq "$unpacked/one" "$unpacked/other" | sed "s|$unpacked/||g" || true)
      echo "Its members that differ:"
      echo "${members:-none: only the listing above differs}"
      ;;
  esac
}

first=$work/a
second=$work/second-build/of/the/release
# Local dates a day apart (UTC-12 and UTC+14), and files of the clone that
# only their owner may read in the second.
release_in "$first" 022 Etc/GMT+12
release_in "$second" 077 Pacific/Kiritimati
if cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"; then
  echo "Two releases of $commit in two folders are the same:"
  cat "$first/dist/SHA256SUMS"
  exit 0
fi
echo "The two releases of $commit differ: SHA256SUMS, first build (<) and second (>):" >&2
diff "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS" >&2 || true
while read -r _ file; do
  if ! cmp -s "$first/dist/$file" "$second/dist/$file"; then show_difference "$first/dist/$file" "$second/dist/$file" >&2; fi
done <"$first/dist/SHA256SUMS"
exit 1
