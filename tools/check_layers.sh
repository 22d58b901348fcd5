#!/usr/bin/env bash
# Fails when an include runs the wrong way between the source folders.
# A file may include headers of its own folder and of lower layers only;
# folders of one rank don't include each other. The core includes no Qt,
# the store only Qt Core, and front ends reach the engine through run.h.
# run.h and what it includes are the engine's public headers: they include
# no other engine header, so the run context and the stages stay inside.
# Which output format a run writes is asked in one engine file only, the
# one that chooses the format; every stage asks the format object.
#   tools/check_layers.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

rank() {
  case "$1" in
    core/base) echo 0 ;;
    core/platform) echo 1 ;;
    core/filetime) echo 2 ;;
    core/options) echo 3 ;;
    core/engine) echo 4 ;;
    store | pdf) echo 5 ;;
    cli) echo 6 ;;
    desktop/widgets) echo 7 ;;
    desktop/dialogs | desktop/dialogs/*) echo 8 ;;
    desktop) echo 9 ;;
    *) echo "" ;;
  esac
}

failures=0
fail() { echo "$1: $2"; failures=$((failures + 1)); }

# The engine headers a front end sees through run.h.
public_headers="core/engine/run.h core/engine/run_observer.h core/engine/shown_text.h core/engine/date_parts.h"
is_public() { case " $public_headers " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

includes_of() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

for header in $public_headers; do
  [ -f "$header" ] || { fail "$header" "public engine header missing"; continue; }
  while IFS= read -r target; do
    case "$target" in
      core/engine/*) is_public "$target" || fail "$header" "includes $target (the engine's public headers include no internal one)" ;;
    esac
  done < <(includes_of "$header")
done

while IFS= read -r file; do
  from="$(dirname "$file")"
  from_rank="$(rank "$from")"
  [ -n "$from_rank" ] || { fail "$file" "folder $from has no layer"; continue; }
  while IFS= read -r target; do
    to="$(dirname "$target")"
    [ "$to" = "$from" ] && continue
    to_rank="$(rank "$to")"
    if [ -z "$to_rank" ] || [ "$to_rank" -ge "$from_rank" ]; then
      fail "$file" "includes $target (a higher layer or a sibling)"
    elif [ "$to" = core/engine ] && [ "$from_rank" -ge 5 ] && [ "$target" != core/engine/run.h ]; then
      fail "$file" "includes $target (front ends include core/engine/run.h only)"
    fi
  done < <(includes_of "$file")
  case "$from" in
    core/*) grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file" && fail "$file" "the core includes Qt" ;;
    store) grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file" |
      grep -qvE '<Q(Settings|String|StringList|Variant|ByteArray|Core[A-Za-z]*)>' && fail "$file" "the store uses Qt Core only" ;;
  esac
done < <(find core store pdf cli desktop -name '*.h' -o -name '*.cpp' | LC_ALL=C sort)

while IFS= read -r file; do
  [ "$file" = core/engine/output_format.cpp ] && continue
  grep -q 'Option::htmlOutput' "$file" && fail "$file" "asks which output format the run writes (ask the format object)"
done < <(find core/engine -name '*.h' -o -name '*.cpp' | LC_ALL=C sort)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) run the wrong way"
  exit 1
fi
echo "includes run one way"
