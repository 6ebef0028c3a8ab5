#!/usr/bin/env bash
# The private nginx of the demo and the benchmarks, when it cannot start:
# one line on standard error says why, and no nginx is left running.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/nginx.sh
source "$here/../../scripts/lib/nginx.sh"
work=$(mktemp -d)
trap 'loopback_nginx_stop; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
installed_nginx=$LOOPBACK_NGINX

# Starts nginx in the folder $1 with the server directives $2; expects it to
# fail with exactly one line that holds $3.
expect_one_line() {
  local said lines
  if loopback_nginx_start "$work/$1" "$2" 2>"$work/$1.err"; then fail "$1: nginx started"; fi
  said=$(cat "$work/$1.err")
  lines=$(wc -l <"$work/$1.err")
  [ "$lines" -eq 1 ] || fail "$1: $lines lines instead of one: $said"
  [[ $said == *"$3"* ]] || fail "$1: the line does not say \"$3\": $said"
  [ -z "${LOOPBACK_NGINX_PID:-}" ] || fail "$1: a pid is left"
  echo "$1: $said"
}

LOOPBACK_NGINX=$work/no-such-nginx
expect_one_line missing "location / { }" "it is not installed"
LOOPBACK_NGINX=$installed_nginx
expect_one_line bad-configuration "no_such_directive on;" 'unknown directive "no_such_directive"'
