# Shared by the scripts: where builds go and how they are configured.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

# configure <build-dir> [cmake args...]
configure() {
  local dir="$1"; shift
  # CMake keeps the compiler a folder was first configured with, so a folder
  # an older script built with another compiler starts afresh.
  local cache="$ROOT/$dir/CMakeCache.txt"
  if [[ -f "$cache" ]]; then
    local have want
    have="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")"
    want="$(command -v "${CXX:-c++}" || true)"
    if [[ -n "$have" && -n "$want" && "$(readlink -f "$have")" != "$(readlink -f "$want")" ]]; then
      echo "$dir was configured with $have; starting it afresh with $want"
      rm -rf "${ROOT:?}/$dir"
    fi
  fi
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
}

# install_missing <who> <package...>: installs, with apt-get, the Debian
# packages of the list that are not installed yet.
install_missing() {
  local who="$1"; shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "$who: installing ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
