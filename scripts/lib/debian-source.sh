# Fetching a Debian source package without touching the system's apt lists.
# Source this file.

# Downloads the source package $1 (NAME or NAME=VERSION) of bookworm into the
# folder $2: its .dsc, the original tarball and Debian's changes. The package
# lists live in $2/apt; the mirror is the one the system's own Debian list names.
debian_source_download() {
  local package=$1 work=$2 mirror
  mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  mkdir -p "$work/apt/lists/partial"
  cat > "$work/apt/src.sources" <<LIST
Types: deb-src
URIs: ${mirror:-http://deb.debian.org/debian}
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
  local apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt"
                  -o Dir::State::Lists="$work/apt/lists" -o Debug::NoLocking=1
                  -o APT::Sandbox::User="$(id -un)")
  apt-get "${apt_opts[@]}" update -qq
  (cd "$work" && apt-get "${apt_opts[@]}" source -qq --download-only "$package")
}
