# Shared by scripts/build, scripts/test and scripts/bench. Sourced, not run.
set -euo pipefail

NUV_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
NUV_JOBS=${NUV_JOBS:-$(nproc)}

# Runs a command as root: directly when we are root, else through sudo.
nuv_as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# nuv_install <kind>...: installs the Debian packages listed in scripts/deps/*.<kind>
# (one name per line, '#' starts a comment) that are not installed yet.
nuv_install() {
  local kind f p missing=()
  local wanted=()
  for kind in "$@"; do
    for f in "$NUV_TOP"/scripts/deps/*."$kind"; do
      [ -e "$f" ] || continue
      while read -r p _; do
        [ -n "$p" ] && wanted+=("$p")
      done < <(sed -e 's/#.*//' "$f")
    done
  done
  for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
    nuv_installed "$p" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    # Another build on this machine may be installing too: wait for its lock, bounded.
    echo "installing: ${missing[*]}"
    nuv_add_architectures "${missing[@]}"
    nuv_as_root flock -w 900 /var/lib/apt/lists/lock.nuv \
      env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -q
    nuv_as_root flock -w 900 /var/lib/apt/lists/lock.nuv \
      env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q \
      --no-install-recommends "${missing[@]}"
  fi
}

# nuv_installed <name>[:<arch>]: true when that package is installed. A name without an
# architecture means the machine's own build or the architecture-independent one: once the
# package is installed for another architecture too (Multi-Arch), the bare name matches them all.
nuv_installed() {
  local p=$1 q
  if [[ "$p" == *:* ]]; then
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ]
    return
  fi
  for q in "$p:$(dpkg --print-architecture)" "$p:all"; do
    if [ "$(dpkg-query -W -f='${Status}' "$q" 2>/dev/null)" = "install ok installed" ]; then
      return 0
    fi
  done
  return 1
}

# nuv_add_architectures <package>...: a name:arch entry installs the package built for another
# architecture beside the native one (Multi-Arch); dpkg learns that architecture first, and
# the package lists are read again by nuv_install.
nuv_add_architectures() {
  local arch
  for arch in $(printf '%s\n' "$@" | sed -n 's/^[^:]*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    if [ "$arch" != "$(dpkg --print-architecture)" ] &&
        ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "adding the package architecture $arch"
      nuv_as_root flock -w 900 /var/lib/apt/lists/lock.nuv dpkg --add-architecture "$arch"
    fi
  done
}

# nuv_configure <build folder> <cmake options...>
nuv_configure() {
  local dir=$1; shift
  cmake -S "$NUV_TOP" -B "$NUV_TOP/$dir" -G Ninja "$@"
}

nuv_build() {
  cmake --build "$NUV_TOP/$1" -j "$NUV_JOBS" "${@:2}"
}

# nuv_check_format: every tracked or new C/C++ file must match its .clang-format.
nuv_check_format() {
  local files
  mapfile -t files < <(cd "$NUV_TOP" && git ls-files --cached --others --exclude-standard \
    '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
  [ ${#files[@]} -gt 0 ] || return 0
  (cd "$NUV_TOP" && clang-format --dry-run -Werror "${files[@]}")
}
