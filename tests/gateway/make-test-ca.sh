#!/bin/bash
# Makes the test certificate authorities and gateway certificates in the given folder:
#   ca.crt/ca.key             the test CA that tests trust
#   server.crt/server.key     signed by the test CA, for 127.0.0.1 and localhost
#   otherhost.crt/.key        signed by the test CA, for otherhost.invalid only
#   untrusted-ca.crt/.key     a CA nobody trusts
#   untrusted.crt/.key        signed by it, for 127.0.0.1 and localhost
# Made anew at every build, so no key is committed and none outlives its short validity.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
days=30

make_ca() { # name subject
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.crt" -days $days \
        -subj "/CN=$2" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

make_cert() { # name ca san
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -CAcreateserial -days $days \
        -extfile "$1.ext" -out "$1.crt" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

make_ca ca "Korvo Test CA"
make_ca untrusted-ca "Untrusted Test CA"
make_cert server ca "IP:127.0.0.1,DNS:localhost"
make_cert otherhost ca "DNS:otherhost.invalid"
make_cert untrusted untrusted-ca "IP:127.0.0.1,DNS:localhost"
chmod 600 ./*.key
