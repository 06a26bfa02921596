#!/usr/bin/env bash
# The run command's edit of Setting.ini (scripts/lib/setting_ini.sh), read as
# the client reads the file: it sets the device address and port in the first
# [Ostrevane] section (names without regard to case, a UTF-8 byte-order mark at
# the start ignored), in place, adds what is missing at the end of that section
# or the section at the end of the file, and keeps every other byte.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/setting_ini.sh"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
bom=$'\xef\xbb\xbf'

# expect NAME INPUT EXPECTED: Setting.ini holding INPUT becomes EXPECTED once
# pointed at port 4321.
expect() {
    printf '%s' "$2" >"$dir/Setting.ini"
    point_setting_ini "$dir/Setting.ini" 4321
    if ! printf '%s' "$3" | cmp -s - "$dir/Setting.ini"; then
        failed=1
        echo "FAIL: $1: Setting.ini became"
        cat -A "$dir/Setting.ini" | sed 's/^/    /'
        echo "  expected"
        printf '%s' "$3" | cat -A | sed 's/^/    /'
    fi
}

expect "byte-order mark before the section" \
    "${bom}[Ostrevane]"$'\r\nbrightness=7\r\nServer Name=192.168.1.20\r\nServerPort=8080\r\nUsername=operator\r\nRecord Path=/home/me/dvr\r\n' \
    "${bom}[Ostrevane]"$'\r\nbrightness=7\r\nServer Name=127.0.0.1\r\nServerPort=4321\r\nUsername=operator\r\nRecord Path=/home/me/dvr\r\n'

expect "names in another case, blanks around them; a comment is no key; LF and no end" \
    $' [ ostrevane ] \r\n;ServerPort=1\r\n  server name = 10.0.0.2 \nSERVERPORT=80' \
    $' [ ostrevane ] \r\n;ServerPort=1\r\nserver name=127.0.0.1\r\nSERVERPORT=4321\r\n'

expect "keys of other sections and of a second section of that name stay" \
    $'[Other]\r\nServer Name=a\r\n[Ostrevane]\r\nServerPort=80\r\n[Ostrevane]\r\nServer Name=b\r\n' \
    $'[Other]\r\nServer Name=a\r\n[Ostrevane]\r\nServerPort=4321\r\nServer Name=127.0.0.1\r\n[Ostrevane]\r\nServer Name=b\r\n'

expect "missing keys go after the section's last line, before its blank lines" \
    $'[Ostrevane]\r\nUsername=admin\r\n\r\n[Other]\r\nx=1\r\n' \
    $'[Ostrevane]\r\nUsername=admin\r\nServer Name=127.0.0.1\r\nServerPort=4321\r\n\r\n[Other]\r\nx=1\r\n'

expect "no such section: added at the end, after a last line without its end" \
    $'; notes\r\n[Other]\r\nx=1' \
    $'; notes\r\n[Other]\r\nx=1\r\n[Ostrevane]\r\nServer Name=127.0.0.1\r\nServerPort=4321\r\n'

expect "an empty file" "" $'[Ostrevane]\r\nServer Name=127.0.0.1\r\nServerPort=4321\r\n'

# A missing file gets the demo account's name as well.
rm -f "$dir/Setting.ini"
point_setting_ini "$dir/Setting.ini" 4321
if [ "$(cat "$dir/Setting.ini")" != $'[Ostrevane]\r\nServer Name=127.0.0.1\r\nServerPort=4321\r\nUsername=admin\r' ]; then
    failed=1
    echo "FAIL: a missing file became"
    cat -A "$dir/Setting.ini" | sed 's/^/    /'
fi

# A link is written through: the file it names changes, the link stays, and
# a dangling link gets its file.
for target in "$dir/elsewhere.ini" "$dir/missing.ini"; do
    rm -f "$dir/Setting.ini" "$dir/elsewhere.ini" "$dir/missing.ini"
    printf '%s[Ostrevane]\r\nUsername=me\r\n' "$bom" >"$dir/elsewhere.ini"
    ln -s "$target" "$dir/Setting.ini"
    point_setting_ini "$dir/Setting.ini" 4321
    if [ ! -L "$dir/Setting.ini" ] || ! grep -q '^ServerPort=4321' "$target"; then
        failed=1
        echo "FAIL: a link to ${target##*/}: the link or the file it names is not as expected:"
        ls -l "$dir" | sed 's/^/    /'
    fi
done

[ "$failed" = 0 ] && echo "Setting.ini edits: all passed"
exit "$failed"
