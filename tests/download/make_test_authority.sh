#!/bin/sh
# Makes a certificate authority and a server certificate signed by it in the
# folder $1: ca.pem, server.pem and server.key (EC P-256), valid for two days.
# The server certificate names $2, "DNS:localhost" unless given (a
# subjectAltName list).
#
# The authority can vouch for nothing but the tests' own names: its name
# constraints permit localhost and the loopback addresses alone, and its path
# length of 0 lets it sign no other authority. Its key is gone once the server
# certificate is signed, so no further certificate can come from it.
set -eu
dir=$1
names=${2:-DNS:localhost}
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
loopback="permitted;IP:127.0.0.0/255.0.0.0,permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"
printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$names" >"$dir/server.ext"
# A name of its own: a client that picks an issuer by its name alone must not
# pick another run's authority.
name="Download Test CA $(openssl rand -hex 8)"
# shellcheck disable=SC2086 # $ec is a list of options
openssl req -x509 -days 2 -subj "/CN=$name" -addext basicConstraints=critical,CA:TRUE,pathlen:0 \
  -addext keyUsage=critical,keyCertSign,cRLSign \
  -addext "nameConstraints=critical,permitted;DNS:localhost,$loopback" \
  -keyout "$dir/ca.key" -out "$dir/ca.pem" $ec
# shellcheck disable=SC2086
openssl req -subj /CN=localhost -keyout "$dir/server.key" -out "$dir/server.csr" $ec
openssl x509 -req -days 2 -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
  -extfile "$dir/server.ext" -out "$dir/server.pem"
rm -f "$dir/ca.key" "$dir/ca.srl" "$dir/server.csr" "$dir/server.ext"
