#!/usr/bin/env bash
# The disc record's check, run alone over a table: the SHA-1 and the size
# given, and the compile definitions the build gets ("none") or that it is
# refused.
# Usage: disc_record_test.sh CMAKE DISC_RECORD_SCRIPT
set -u
cmake=$1 script=$2
sha=0123456789abcdef0123456789abcdef01234567
cases=(
    "$sha|2048|WQX_DISC_SHA1=\"$sha\" WQX_DISC_SIZE=2048ULL"
    '0123456789ABCDEF0123456789abcdef01234567|2048|WQX_DISC_SHA1="0123456789abcdef0123456789abcdef01234567" WQX_DISC_SIZE=2048ULL'
    "$sha|0734003200|WQX_DISC_SHA1=\"$sha\" WQX_DISC_SIZE=734003200ULL"
    '||none'
    '0123456789abcdef0123456789abcdef0123456|2048|refused'
    "${sha}8|2048|refused"
    '0123456789abcdef0123456789abcdef0123456g|2048|refused'
    '0123456789abcdef 0123456789abcdef0123456|2048|refused'
    '|2048|refused'
    '|0|refused'
    "$sha||refused"
    "$sha|0|refused"
    "$sha|2k|refused"
    "$sha|-2048|refused"
    "$sha|00|refused"
    # The largest size the launcher holds, 2^64 - 1, and past it: as digits,
    # a longer number may still sort first.
    "$sha|18446744073709551615|WQX_DISC_SHA1=\"$sha\" WQX_DISC_SIZE=18446744073709551615ULL"
    "$sha|0018446744073709551615|WQX_DISC_SHA1=\"$sha\" WQX_DISC_SIZE=18446744073709551615ULL"
    "$sha|9999999999999999999|WQX_DISC_SHA1=\"$sha\" WQX_DISC_SIZE=9999999999999999999ULL"
    "$sha|18446744073709551616|refused"
    "$sha|99999999999999999999|refused"
    "$sha|100000000000000000000|refused"
    "$sha|0100000000000000000000|refused"
)
failed=0
for row in "${cases[@]}"; do
    IFS='|' read -r given_sha given_size want <<<"$row"
    out=$("$cmake" "-DWQX_DISC_SHA1=$given_sha" "-DWQX_DISC_SIZE=$given_size" -P "$script" 2>&1)
    rc=$?
    if [ "$want" = refused ]; then
        if [ $rc -eq 0 ] || [[ $out != *"must be"* ]]; then
            echo "FAIL: SHA-1 '$given_sha' and size '$given_size' were let through (exit $rc): $out"
            failed=1
        fi
    elif [ $rc -ne 0 ] || [ "$out" != "-- disc record: $want" ]; then
        echo "FAIL: SHA-1 '$given_sha' and size '$given_size' gave (exit $rc) '$out', not 'disc record: $want'"
        failed=1
    fi
done
exit "$failed"
