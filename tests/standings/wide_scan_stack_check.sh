#!/bin/sh
# Usage: wide_scan_stack_check.sh OBJDUMP LIBRARY
# Fails when the code in LIBRARY moves a 32-byte (ymm) register to or from
# the stack, or has no 32-byte code at all. MinGW-w64's GCC does not align
# the stack to 32 bytes, so such a spill would fault on Windows; the AVX2
# scan kernels must keep their registers.
set -eu
code=$("$1" -d --no-show-raw-insn "$2")
if ! printf '%s\n' "$code" | grep -q '%ymm'; then
  echo "no 32-byte code in $2" >&2
  exit 1
fi
spills=$(printf '%s\n' "$code" | grep '%ymm' | grep -E '\(%(rsp|rbp)\)' || true)
if [ -n "$spills" ]; then
  printf '32-byte registers on the stack in %s:\n%s\n' "$2" "$spills" >&2
  exit 1
fi
echo "the 32-byte code in $2 keeps its registers off the stack"
