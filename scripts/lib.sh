# Shared by scripts/build, scripts/test and scripts/bench. Sourced, not run.
set -euo pipefail

NUV_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
NUV_JOBS=${NUV_JOBS:-$(nproc)}
# ccache (used when installed): paths below the checkout are hashed relative to it, and the
# folder a build runs in is left out, so another clone of the same tree reuses the objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$NUV_TOP}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The test programs compile with a precompiled header, which ccache takes only with these.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# Runs a command as root: directly when we are root, else through sudo.
nuv_as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# nuv_install <kind>...: installs the Debian packages listed in scripts/deps/*.<kind>
# (one name per line, '#' starts a comment) that are not installed yet.
nuv_install() {
  local kind f p native missing=()
  local wanted=()
  for kind in "$@"; do
    for f in "$NUV_TOP"/scripts/deps/*."$kind"; do
      [ -e "$f" ] || continue
      while read -r p _; do
        p=${p%%#*}
        [ -n "$p" ] && wanted+=("$p")
      done <"$f"
    done
  done
  # Every installed package as "name:arch", from one query of dpkg (a query per package takes
  # seconds, and every script and CI stage starts here).
  local -A installed=()
  while read -r p; do
    installed[$p]=1
  done < <(dpkg-query -W -f='${Status}\t${Package}:${Architecture}\n' 2>/dev/null |
    sed -n 's/^install ok installed\t//p')
  native=$(dpkg --print-architecture)
  for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
    # A name without an architecture means the machine's own build or the
    # architecture-independent one: once the package is installed for another architecture
    # too (Multi-Arch), the bare name matches them all.
    if [[ "$p" == *:* ]]; then
      [ -n "${installed[$p]:-}" ] || missing+=("$p")
    elif [ -z "${installed[$p:$native]:-}" ] && [ -z "${installed[$p:all]:-}" ]; then
      missing+=("$p")
    fi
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

# nuv_timed <what> <command...>: runs the command and prints its wall time and the processor
# time it and its children took (on a machine shared with other work the latter shows the
# step's own cost); with NUV_STAGE_TIMES naming a file (.ci/run sets it), the line is added
# there too.
nuv_timed() {
  local what=$1 start=$SECONDS rc=0 before after line
  shift
  before=$(mktemp)
  after=$(mktemp)
  times >"$before"  # in this shell: a subshell has children of its own
  "$@" || rc=$?
  times >"$after"
  line=$(printf '%5d s  %s (processor time %d s)' $((SECONDS - start)) "$what" \
    $(($(nuv_children_seconds "$after") - $(nuv_children_seconds "$before"))))
  rm -f "$before" "$after"
  echo "--- $line"
  if [ -n "${NUV_STAGE_TIMES:-}" ]; then
    echo "$line" >>"$NUV_STAGE_TIMES"
  fi
  return "$rc"
}

# nuv_children_seconds <file>: the children's user and system time in the output of "times".
nuv_children_seconds() {
  awk 'NR == 2 {
    n = split($0, f, /[ms ]+/); t = 0
    for (i = 1; i + 1 <= n; i += 2) t += f[i] * 60 + f[i + 1]
    printf "%d\n", t }' "$1"
}

# nuv_check_format: every tracked or new C/C++ file must match its .clang-format.
nuv_check_format() {
  local files
  mapfile -t files < <(cd "$NUV_TOP" && git ls-files --cached --others --exclude-standard \
    '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
  [ ${#files[@]} -gt 0 ] || return 0
  # In batches of 64 files, one clang-format per job (a single process took 11 s).
  (cd "$NUV_TOP" && printf '%s\0' "${files[@]}" |
    xargs -0 -n 64 -P "$NUV_JOBS" clang-format --dry-run -Werror)
}
