# shellcheck shell=bash
# Sourced by scripts/run (and its test): the edit of the client's Setting.ini.

# point_setting_ini INI PORT: points the client's Setting.ini at the simulator
# on 127.0.0.1:PORT and keeps the other settings of an earlier run. A
# Setting.ini that is a symbolic link is written through, as the client writes
# it: the file it names is edited (sed -i replaces the name it is given with a
# new file), the link stays. A dangling link gets its file from the redirection
# below.
point_setting_ini() {
    local ini=$1 port=$2 ini_file
    if [ -f "$ini" ] && grep -q '^\[Ostrevane\]' "$ini"; then
        ini_file=$(readlink -f -- "$ini")
        sed -i -e 's/^Server Name=[^\r]*/Server Name=127.0.0.1/' -e "s/^ServerPort=[^\r]*/ServerPort=$port/" "$ini_file"
        grep -q '^Server Name=' "$ini_file" || sed -i 's/^\[Ostrevane\]\r\?$/&\nServer Name=127.0.0.1/' "$ini_file"
        grep -q '^ServerPort=' "$ini_file" || sed -i "s/^\[Ostrevane\]\r\?$/&\nServerPort=$port/" "$ini_file"
    else
        printf '[Ostrevane]\r\nServer Name=127.0.0.1\r\nServerPort=%s\r\nUsername=admin\r\n' "$port" >"$ini"
    fi
}
