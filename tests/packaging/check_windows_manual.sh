#!/usr/bin/env bash
# check_windows_manual FILE: FILE, the manual as the Windows zip carries it,
# speaks to a Windows user. It names the Windows ways (cmd.exe, PowerShell,
# Ctrl-Z, %ERRORLEVEL%, NUL) and no Unix tool, shell, device or manual
# section; no line is wider than 79 columns, and no word is broken across
# lines with a hyphen.
set -euo pipefail
[ -s "$1" ] || { echo "$1 is missing or empty" >&2; exit 1; }
text=$(tr -d '\r' <"$1")
faults=0
fault() {
  echo "$1: $2" >&2
  faults=$((faults + 1))
}
for said in cmd.exe PowerShell Ctrl-Z %ERRORLEVEL% NUL; do
  grep -q -F -- "$said" <<<"$text" || fault "$1" "says nothing of $said"
done
for word in man Ctrl-D tr stty bash sh zsh awk grep sed xargs printf bc diff wine \
            Unix Linux pipefail coprocess; do
  if found=$(grep -n -i -w -F -- "$word" <<<"$text"); then
    fault "$1" "names $word:
$found"
  fi
done
for sign in '$?' '(1)' '/dev/' '~/' 'set -o'; do
  if found=$(grep -n -F -- "$sign" <<<"$text"); then
    fault "$1" "has $sign:
$found"
  fi
done
if found=$(awk 'length($0) > 79 { print NR ": " $0 }' <<<"$text") && [ -n "$found" ]; then
  fault "$1" "has lines wider than 79 columns:
$found"
fi
if found=$(grep -n -E '[[:alpha:]]-$' <<<"$text"); then
  fault "$1" "breaks a word with a hyphen at a line end:
$found"
fi
[ "$faults" -eq 0 ]
