#!/usr/bin/env bash
# Every project header is included by its path from the repository root:
#
#   #include "platform/gui/Font.h"          not  #include "Font.h"
#   #include "library/VmExpr/VmExpr.h"      not  #include "../VmExpr/VmExpr.h"
#
# so that a program embedding Vellum gets one include directory (include/vellum once installed)
# and none of our bare names can collide with its own.
#
#   tools/check-includes.sh          lists every include that breaks the rule; fails if any does
#   tools/check-includes.sh --fix    rewrites them in place
#
# Covers library/, platform/, demo/, tools/, tests/ and bench/. A quoted name is resolved as the
# compiler would first (next to the including file), else to the one project file of that name
# (or path ending); a name that is no project file (a system or generated header) is left alone,
# and a name that several project files share is reported for a fix by hand. The result does not
# depend on the order of anything on disk, and a second --fix changes nothing.
set -euo pipefail
export LC_ALL=C

usage() { echo "usage: tools/check-includes.sh [--fix]" >&2; exit 2; }
fix=0
case $# in
  0) ;;
  1) [[ $1 == --fix ]] || usage; fix=1 ;;
  *) usage ;;
esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
dirs=(library platform demo tools tests bench)

# Tracked and new files (never the ignored build trees); a plain directory walk outside git.
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- "${dirs[@]}"
  else
    find "${dirs[@]}" -type d -name 'build*' -prune -o -type f -print
  fi | sort -u
}

# Sets REPLY to the path with "." and ".." taken out (a/./b/../c -> a/c); "" when it climbs out
# of the repository.
normalize() {
  local -a parts out=()
  local part
  IFS=/ read -ra parts <<< "$1"
  for part in "${parts[@]}"; do
    case $part in
      '' | .) ;;
      ..) if ((${#out[@]} == 0)); then REPLY=""; return; fi
          unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  local IFS=/
  REPLY="${out[*]}"
}

declare -A is_file=()
declare -A by_name=()
sources=()
while IFS= read -r f; do
  [[ -f $f ]] || continue
  is_file[$f]=1
  by_name[${f##*/}]+="$f "
  if [[ $f =~ \.(h|hpp|c|cc|cpp|cxx)$ ]]; then
    sources+=("$f")
  fi
done < <(list_files)

# The root path that a quoted include in folder $1 means: sets `target`; returns 1 when it
# names no project file and 2 when several project files match.
resolve() {
  local here=$1 name=$2 candidate
  target=""
  normalize "$here/$name"
  if [[ -n $REPLY && -n ${is_file[$REPLY]:-} ]]; then
    target=$REPLY
    return 0
  fi
  normalize "$name"
  local suffix=$REPLY
  local -a hits=()
  for candidate in ${by_name[${name##*/}]:-}; do
    if [[ $candidate == "$suffix" || $candidate == */"$suffix" ]]; then
      hits+=("$candidate")
    fi
  done
  case ${#hits[@]} in
    0) return 1 ;;
    1) target=${hits[0]}; return 0 ;;
    *) target="${hits[*]}"; return 2 ;;
  esac
}

sed_escape() { printf '%s' "$1" | sed 's/[][\.*^$|/&]/\\&/g'; }

broken=0
ambiguous=0
fixed=0
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
# Edits for the file in hand, applied when the next file starts (grep lists files in order).
file=""
edits=()
apply_edits() {
  if ((${#edits[@]})); then
    sed -i "${edits[@]}" "$file"
  fi
  edits=()
}
while IFS= read -r hit; do
  hit_file=${hit%%:*}
  hit=${hit#*:}
  lineno=${hit%%:*}
  line=${hit#*:}
  if [[ $hit_file != "$file" ]]; then
    apply_edits
    file=$hit_file
    here=${file%/*}
  fi
  [[ $line =~ $include_re ]] || continue
  name=${BASH_REMATCH[1]}
  # Already from the root, and no file of that path next to the includer shadows it.
  normalize "$name"
  if [[ -n ${is_file[$name]:-} && $REPLY == "$name" ]]; then
    normalize "$here/$name"
    if [[ $REPLY == "$name" || -z ${is_file[$REPLY]:-} ]]; then
      continue
    fi
  fi
  status=0
  resolve "$here" "$name" || status=$?
  case $status in
    1) continue ;;
    2) echo "$file:$lineno: \"$name\" matches several files: $target" >&2
       ambiguous=$((ambiguous + 1)); continue ;;
  esac
  [[ $target != "$name" ]] || continue
  if ((fix)); then
    edits+=(-e "${lineno}s/\"$(sed_escape "$name")\"/\"$(sed_escape "$target")\"/")
    fixed=$((fixed + 1))
  else
    echo "$file:$lineno: #include \"$name\" -> \"$target\""
    broken=$((broken + 1))
  fi
done < <(((${#sources[@]})) && grep -nHE "$include_re" "${sources[@]}" || true)
apply_edits

if ((fix)); then
  ((fixed)) && echo "check-includes: rewrote $fixed includes"
elif ((broken)); then
  echo "check-includes: $broken includes do not start at the repository root;" \
       "run tools/check-includes.sh --fix" >&2
fi
if ((ambiguous)); then
  echo "check-includes: $ambiguous includes match several files; write their root paths by hand" >&2
fi
((broken == 0 && ambiguous == 0))
