#!/usr/bin/env bash
# Sources the bash completion and checks its replies, word by word as
# readline hands them over ("=" is a word break by default), and that every
# switch the program's own help names is offered.
set -u
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
completion=$2

# shellcheck source=/dev/null
source "$completion"
failures=0

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch a.png b.PNG notes.txt 'sp ace.png' 'star*.png'
mkdir pics

# check EXPECTED WORD... : the words of the command line, the last one being
# completed; EXPECTED is the sorted reply, one word a line joined by "|".
check()
{
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    _bitloom
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: [$*] gave [$got], expected [$expected]"
        failures=$((failures + 1))
    fi
}

# Switches, in the lower-case "-" form whatever case is typed.
check '-map=|-mask=|-mc=|-mirror' bitloom -m
check '-map=|-mask=' bitloom -MA
check '--help|--version' bitloom --
check '-oapp|-oattr=|-obin|-oc|-odb=|-oh=|-ohex|-ohex=|-order=|-org=|-ostd|-otap=|-otxt' bitloom -o
check '-frames=' bitloom -ss -fr
check '-alpha=|-aorder=|-aplace=|-attr=' bitloom -a
check '-bright=' bitloom -b
check '-cellh=|-clash=|-clear|-color|-colour' bitloom -c
check '-label=|-loader|-ltr' bitloom -l
check '-paper=|-pos=|-preview=' bitloom -p
check '-h|-help' bitloom -h
check '-serpentine|-shift=|-size=|-ss' bitloom -s
# Values of the switches that take a word from a set.
check 'b|bbmm|bm|m|mb|mmbb' bitloom -mask =
check 'm|mb|mmbb' bitloom -mask = m
check 'b|bbmm|bm' bitloom /MASK = B
check '2|4|8' bitloom -shift =
check 'cells|cols' bitloom a.png -order = c
check 'cells|cols|rcs|rows|screen' bitloom -order = ''
check 'rcs|rows' bitloom -order = R
check '1|2|4|8' bitloom -cellh =
check 'cells|cols|rows|screen' bitloom -aorder = ''
check 'copy|end' bitloom -aplace = ''
check '' bitloom -mask = x
# Free values get no guesses.
check '' bitloom -pos =
check '' bitloom -odb = d
# File names: PNG pictures (and folders) for the input, anything for the output
# and for -preview=.
check 'a.png|b.PNG|pics|sp ace.png|star*.png' bitloom ''
check 'a.png|b.PNG|pics|sp ace.png|star*.png' bitloom -ss -mask = mb ''
check 'a.png|b.PNG|notes.txt|pics|sp ace.png|star*.png' bitloom a.png ''
check 'notes.txt' bitloom -ss a.png n
check 'a.png|b.PNG|notes.txt|pics|sp ace.png|star*.png' bitloom -preview = ''
check 'notes.txt' bitloom -preview = n
check 'notes.txt' bitloom -oattr = n
check '' bitloom a.png out.bin ''
check 'a.png|b.PNG|notes.txt|pics|sp ace.png|star*.png' bitloom - ''
check 'a.png|b.PNG|notes.txt|pics|sp ace.png|star*.png' bitloom /ss /tmp/x.png ''
check 'a.png|b.PNG|pics|sp ace.png|star*.png' bitloom /ss ''

# Where "=" is no word break the switch and its value are one word.
check '-mask=b|-mask=bbmm|-mask=bm' bitloom -mask=b
check '-preview=notes.txt' bitloom -preview=n
check '-Order=cells|-Order=cols' bitloom -Order=C

# Every switch the program describes is offered (the usage text, and the
# longer list that --help adds where the program has it).
help=$("$exe" --help 2>/dev/null) || help=$("$exe" -h)
[[ -n $help ]] || {
    echo "FAIL: no help text from $exe"
    failures=$((failures + 1))
}
# shellcheck disable=SC2154 # set by the completion
offered=" ${_bitloom_switches//$'\n'/ } "
switches=$(grep -oE '(^|[[:space:]|[])--?[a-z][a-z0-9]*(=|\[=)?' <<<"$help" | tr -d ' \t|[' | sort -u)
# "-ltr|rtl" names -rtl without its dash.
switches+=$'\n'-rtl
for s in $switches; do
    s=${s%[}
    if [[ $offered != *" $s "* && $offered != *" $s= "* && $offered != *" ${s%=}= "* ]]; then
        echo "FAIL: switch $s of the help text is not completed"
        failures=$((failures + 1))
    fi
done
count=$(wc -w <<<"$switches")
if [[ $count -lt 20 ]]; then
    echo "FAIL: only $count switches read from the help text"
    failures=$((failures + 1))
fi

if [[ $failures -gt 0 ]]; then
    echo "$failures completion checks failed"
    exit 1
fi
echo "completion checks passed ($count switches of the help text offered)"
