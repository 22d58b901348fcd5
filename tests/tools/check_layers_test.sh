#!/usr/bin/env bash
# Runs tools/check_layers.sh on small source trees: a sound one must pass,
# and each tree with one wrong include must fail, naming that include.
#   tests/tools/check_layers_test.sh SOURCE_ROOT
set -euo pipefail
check="$1/tools/check_layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A sound tree: the public engine headers, a stage, a store file and front ends over run.h.
sound_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{core/base,core/engine,store,cli,desktop}
  cd "$work/tree"
  echo '#pragma once' >core/base/text.h
  echo '#pragma once' >core/engine/date_parts.h
  printf '#pragma once\n#include "core/engine/date_parts.h"\n' >core/engine/run_observer.h
  printf '#pragma once\n#include "core/engine/date_parts.h"\n#include "core/base/text.h"\n' >core/engine/shown_text.h
  printf '#pragma once\n#include "core/engine/run_observer.h"\n#include "core/engine/shown_text.h"\n' >core/engine/run.h
  printf '#pragma once\n#include "core/engine/run.h"\n' >core/engine/run_context.h
  printf '#include "core/engine/run_context.h"\n' >core/engine/scanner.cpp
  printf 'bool html = options.isOn(Option::htmlOutput);\n' >core/engine/output_format.cpp
  printf '#include "core/base/text.h"\n#include <QSettings>\n' >store/store.cpp
  printf '#include "core/engine/run.h"\n#include "store/store.h"\n' >cli/cli.cpp
  echo '#pragma once' >store/store.h
  printf '#include "core/engine/run.h"\n' >desktop/main_window.cpp
  cd - >/dev/null
}

failures=0
expect() {  # pass|fail, description, [file, line to append]
  local want="$1" what="$2"
  sound_tree
  [ $# -gt 2 ] && printf '%s\n' "$4" >>"$work/tree/$3"
  local out rc=0
  out="$("$check" "$work/tree" 2>&1)" || rc=$?
  if [ "$want" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL: $what: rejected: $out"; failures=$((failures + 1))
  elif [ "$want" = fail ] && { [ $rc -eq 0 ] || ! grep -qF "$3" <<<"$out"; }; then
    echo "FAIL: $what: not rejected (status $rc): $out"; failures=$((failures + 1))
  fi
}

expect pass "sound tree"
expect fail "batch front end includes a stage" cli/cli.cpp '#include "core/engine/scanner.h"'
expect fail "desktop includes the run context" desktop/main_window.cpp '#include "core/engine/run_context.h"'
expect fail "front end includes the observer header itself" desktop/main_window.cpp '#include "core/engine/run_observer.h"'
expect fail "store includes an engine stage" store/store.cpp '#include "core/engine/naming.h"'
expect fail "run.h includes the run context" core/engine/run.h '#include "core/engine/run_context.h"'
expect fail "a public header includes an internal one" core/engine/shown_text.h '#include "core/engine/message_record.h"'
expect fail "the engine includes the store" core/engine/scanner.cpp '#include "store/store.h"'
expect fail "the core includes Qt" core/engine/scanner.cpp '#include <QString>'
expect fail "a stage asks for HTML itself" core/engine/scanner.cpp 'bool html = options.isOn(Option::htmlOutput);'

[ $failures -eq 0 ] && echo "all include cases as expected"
exit $((failures > 0))
