#!/usr/bin/env bash
# Runs the solver in a fresh folder and checks its exit code and output.
# usage: run_case.sh <kestrom> <expected exit code> <regex expected on stdout> [args...]
set -u
exe=$1; expected_rc=$2; pattern=$3; shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
out=$("$exe" "$@" 2>&1)
rc=$?
if [ "$rc" -ne "$expected_rc" ]; then
  echo "exit code $rc, expected $expected_rc"; echo "$out"; exit 1
fi
if ! grep -Eq -- "$pattern" <<<"$out"; then
  echo "output does not match: $pattern"; echo "$out"; exit 1
fi
exit 0
