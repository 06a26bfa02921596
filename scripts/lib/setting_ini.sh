# shellcheck shell=bash
# Sourced by scripts/run (and its test): the edit of the client's Setting.ini.

# ini_set_keys SECTION ENDS KEY=VALUE...: copies the INI text on standard input
# to standard output with each KEY set to VALUE in SECTION, read as the client
# reads the file: section and key names without regard to case, blanks around
# them ignored, a UTF-8 byte-order mark at the start ignored, a ";" line a
# comment, and only the first section of the name counted. A key is replaced
# in place (its line as the client writes it), a missing one goes after the
# section's last non-blank line, a missing section to the end; every other
# byte stays. ENDS is 1 when the input's last line has its line feed.
ini_set_keys() {
    local section=$1 ends=$2
    shift 2
    LC_ALL=C awk -v section="$section" -v ends="$ends" '
        function trim(s) {
            sub(/^[ \t\r]+/, "", s)
            sub(/[ \t\r]+$/, "", s)
            return s
        }
        BEGIN {
            # KEY=VALUE arguments, taken out of the list of files.
            for (i = 1; i < ARGC; i++) {
                eq = index(ARGV[i], "=")
                key[i] = substr(ARGV[i], 1, eq - 1)
                value[i] = substr(ARGV[i], eq + 1)
                delete ARGV[i]
            }
            keys = ARGC - 1
            ARGC = 1
            state = 0 # 0 before the section, 1 in it, 2 after it
            last = 0 # the section'"'"'s last non-blank line (its header at first)
        }
        {
            line[NR] = $0
            body = $0
            if (NR == 1 && substr(body, 1, 3) == "\357\273\277")
                body = substr(body, 4)
            body = trim(body)
            if (substr(body, 1, 1) == "[") {
                if (state == 1)
                    state = 2
                if (state == 0) {
                    name = substr(body, 2)
                    close_at = index(name, "]")
                    if (close_at)
                        name = substr(name, 1, close_at - 1)
                    if (tolower(trim(name)) == tolower(section)) {
                        state = 1
                        last = NR
                    }
                }
                next
            }
            if (state != 1 || body == "")
                next
            last = NR
            eq = index(body, "=")
            if (substr(body, 1, 1) == ";" || !eq)
                next
            name = trim(substr(body, 1, eq - 1))
            for (k = 1; k <= keys; k++) {
                if (!(k in done) && tolower(name) == tolower(key[k])) {
                    done[k] = 1
                    line[NR] = name "=" value[k] "\r"
                    rewritten[NR] = 1
                }
            }
        }
        # The missing keys, after line `after` (0: none before them).
        function add_missing(after) {
            if (after && after == NR && !ends && !(after in rewritten))
                printf "\r\n"
            for (k = 1; k <= keys; k++)
                if (!(k in done))
                    printf "%s=%s\r\n", key[k], value[k]
        }
        END {
            for (i = 1; i <= NR; i++) {
                printf "%s", line[i]
                if (i < NR || ends || i in rewritten)
                    printf "\n"
                if (state && i == last)
                    add_missing(i)
            }
            if (!state) {
                if (NR && !ends && !(NR in rewritten))
                    printf "\r\n"
                printf "[%s]\r\n", section
                add_missing(0)
            }
        }
    ' "$@"
}

# point_setting_ini INI PORT: points the client's Setting.ini at the simulator
# on 127.0.0.1:PORT and keeps every other line of an earlier run's file. A
# missing file is made with the demo account's name as well. A Setting.ini
# that is a symbolic link is written through, as the client writes it: the
# file it names is replaced (a new file renamed over it), the link stays; a
# dangling link gets its file.
point_setting_ini() {
    local ini=$1 port=$2 file tmp ends=1
    local keys=("Server Name=127.0.0.1" "ServerPort=$port")
    file=$(readlink -f -- "$ini")
    if [ ! -e "$file" ]; then
        ini_set_keys Ostrevane 1 "${keys[@]}" Username=admin </dev/null >"$file"
        return
    fi
    [ ! -s "$file" ] || [ -z "$(tail -c 1 -- "$file")" ] || ends=0
    tmp=$(mktemp "$file.XXXXXX")
    ini_set_keys Ostrevane "$ends" "${keys[@]}" <"$file" >"$tmp"
    chmod --reference="$file" -- "$tmp"
    mv -f -- "$tmp" "$file"
}
