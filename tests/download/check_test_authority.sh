#!/bin/sh
# A test authority can vouch for the tests' own names alone: openssl verify
# takes a server certificate from make_test_authority.sh for localhost and the
# loopback addresses, and refuses one that also names anything else. The
# authority signs no other authority, and its key is gone.
#   check_test_authority.sh MAKE_TEST_AUTHORITY
set -eu
make_authority=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Makes an authority whose server certificate names $1, and says whether
# openssl verify takes it ("accepted") or not ("refused").
verdict() {
  rm -rf "$work/authority" && mkdir "$work/authority"
  sh "$make_authority" "$work/authority" "$1" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  if openssl verify -no-CAfile -no-CApath -CAfile "$work/authority/ca.pem" -purpose sslserver \
    "$work/authority/server.pem" >"$work/verify" 2>&1; then
    echo accepted
  else
    grep -q "permitted subtree violation" "$work/verify" || cat "$work/verify" >&2
    echo refused
  fi
}

expect() {
  got=$(verdict "$2")
  if [ "$got" != "$1" ]; then
    echo "FAIL: a certificate for $2 is $got, expected $1" >&2
    failures=$((failures + 1))
  fi
}

expect accepted DNS:localhost
expect accepted IP:127.0.0.1
expect accepted IP:127.255.0.9
expect accepted IP:::1
expect accepted DNS:localhost,IP:127.0.0.1,IP:::1
expect refused DNS:example.com
expect refused DNS:localhost,DNS:example.com
expect refused DNS:localhost.example.com
expect refused IP:192.0.2.1
expect refused IP:::2

constraints=$(openssl x509 -in "$work/authority/ca.pem" -noout -ext basicConstraints)
case $constraints in
  *critical*"CA:TRUE, pathlen:0"*) ;;
  *) echo "FAIL: the authority may sign other authorities: $constraints" >&2; failures=$((failures + 1)) ;;
esac
left=$(cd "$work/authority" && ls)
if [ "$left" != "$(printf 'ca.pem\nserver.key\nserver.pem')" ]; then
  echo "FAIL: the authority's folder holds more than its certificate and the server's: $left" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "The test authority vouches for localhost and the loopback addresses alone"
