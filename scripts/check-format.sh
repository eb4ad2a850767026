#!/usr/bin/env bash
# Checks the C++ lines changed since the style was set against .clang-format.
# The tree is not uniformly formatted, so whole files are never checked: only
# the lines that differ from the commit that last changed .clang-format (the
# commits since then and the uncommitted changes), and every line of C++
# files git does not track yet. Prints what clang-format-diff-14 would change
# and exits 1 when that is anything.
#
# Without git history (no git, not a work tree) nothing can tell the new
# lines from the old ones: it says so and checks nothing. In a shallow clone
# whose history starts after the style was set, it checks the lines changed
# since the oldest commit there is.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

if ! command -v clang-format-diff-14 >/dev/null || ! command -v clang-format-14 >/dev/null; then
  echo "check-format: clang-format-14 is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi
if ! command -v git >/dev/null || ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-format: no git history here; new lines cannot be told from old ones, nothing checked"
  exit 0
fi

base="$(git log -1 --format=%H -- .clang-format 2>/dev/null || true)"
if [ -z "$base" ]; then
  # .clang-format is not committed yet: everything differing from HEAD is new.
  base="$(git rev-parse --verify -q HEAD || true)"
fi

out="$(mktemp)"
parts="$(mktemp -d)"
trap 'rm -rf "$out" "$parts"' EXIT
if [ -n "$base" ]; then
  # Formatting each changed file whole is most of the time: the diff is
  # dealt out file by file into one share a core, and the shares are
  # checked side by side.
  jobs="${JOBS:-$(nproc)}"
  git diff -M -U0 --no-color --no-ext-diff "$base" -- '*.cpp' '*.h' |
    awk -v dir="$parts" -v n="$jobs" '/^diff --git /{ share = (files++ % n) } { print > (dir "/share." share) }'
  find "$parts" -name 'share.*' -print0 | sort -z |
    xargs -0 -r -n 1 -P "$jobs" sh -c 'clang-format-diff-14 -p1 -binary clang-format-14 <"$1" >"$1.out"' _
  find "$parts" -name 'share.*.out' -print0 | sort -z | xargs -0 -r cat >"$out"
fi
# Files not yet added: every line is new.
while IFS= read -r -d '' f; do
  clang-format-14 --style=file "$f" | diff -u --label "a/$f" --label "b/$f" "$f" - >>"$out" || true
done < <(git ls-files -z --others --exclude-standard -- '*.cpp' '*.h')

if [ -s "$out" ]; then
  cat "$out"
  echo "check-format: the lines above differ from .clang-format's style (changed since ${base:0:12})" >&2
  echo "check-format: reformat them, e.g. git diff -U0 $base | clang-format-diff-14 -p1 -i" >&2
  exit 1
fi
echo "check-format: changed lines follow .clang-format (since ${base:0:12})"
