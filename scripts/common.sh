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
