# bash completion for bitloom                                  -*- shell-script -*-
#
# Completes the switches (in their lower-case "-" form), the values of the
# switches that take a word from a fixed set, file names for -preview= and
# the run's other files, PNG file names for the input and any file name for
# the output. Self-contained: it does not need the bash-completion package's
# helpers.

_bitloom_switches='-h -help --help -ver --version -ss -pos= -size= -mask= -mc= -imask -iimg
-ostd -otxt -obin -oc -odb= -ohex -ohex= -oapp -ltr -rtl -zz -usd -frames= -shift= -order=
-attr= -cellh= -aorder= -aplace= -oattr= -label= -bright= -alpha= -preview= -clear -mirror
-colour -color -paper= -clash= -fit= -dither= -serpentine -diffuse= -unique -map= -zx0 -zx0= -table -oh= -otap=
-org= -loader'

# Prints the value words of a switch ("mask", "order", ...), one a line; the
# status is 1 for switches whose value is free (numbers, texts) and 2 for a
# file name.
_bitloom_values()
{
    case $1 in
    mask) printf '%s\n' b m mb bm mmbb bbmm ;;
    shift) printf '%s\n' 2 4 8 ;;
    order) printf '%s\n' rows cols cells screen rcs ;;
    clash) printf '%s\n' warn error ignore ;;
    fit) printf '%s\n' count error ;;
    dither) printf '%s\n' none floyd atkinson jjn stucki burkes sierra sierra2 sierralite bayer2 bayer4 bayer8 ;;
    cellh) printf '%s\n' 8 4 2 1 ;;
    aorder) printf '%s\n' rows cols cells screen ;;
    aplace) printf '%s\n' copy end ;;
    zx0) printf '%s\n' v1 back ;;
    paper) printf '%s\n' 0 1 2 3 4 5 6 7 ;;
    preview | map | oh | oattr) return 2 ;;
    *) return 1 ;;
    esac
}

# Files for $1: all of them, or with $2 = png only *.png (any case) and folders.
_bitloom_files()
{
    local word=$1
    # mapfile keeps names with spaces or glob characters whole.
    if [[ $2 == png ]]; then
        mapfile -t COMPREPLY < <(compgen -f -X '!*.[pP][nN][gG]' -- "$word"; compgen -d -- "$word")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$word")
    fi
    compopt -o filenames 2>/dev/null
}

_bitloom()
{
    COMPREPLY=()
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prefix='' name=''

    # Readline breaks words at "=" by default, so "-mask=mb" arrives as the
    # three words "-mask" "=" "mb" and only "mb" is replaced; where "=" is no
    # word break, the whole "-mask=mb" is the word and the reply keeps its front.
    if [[ $cur == "=" && $COMP_CWORD -ge 1 ]]; then
        name=${COMP_WORDS[COMP_CWORD - 1]}
        cur=''
    elif [[ $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD - 1]} == "=" ]]; then
        name=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == [-/]*=* ]]; then
        name=${cur%%=*}
        prefix="$name="
        cur=${cur#*=}
    fi

    if [[ -n $name ]]; then
        # Switches match regardless of case and with either prefix.
        name=${name,,}
        name=${name#[-/]}
        local words status=0
        words=$(_bitloom_values "$name") || status=$?
        if [[ $status -eq 2 ]]; then
            _bitloom_files "$cur" all
            [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
        elif [[ $status -eq 0 ]]; then
            mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$words" -- "${cur,,}")
        fi
        return 0
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$_bitloom_switches" -- "${cur,,}")
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return 0
    fi

    # A plain argument: the first names the input picture, the second the
    # output; a third is not accepted by bitloom, so nothing is offered.
    local i word plain=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == "=" ]]; then
            ((i++)) # the value after "=" belongs to its switch
            continue
        fi
        [[ ${COMP_WORDS[i + 1]} == "=" ]] && continue
        if [[ $word == "-" ]]; then
            ((plain++)) # standard input as the input picture
        elif [[ $word == /* ]]; then
            # A "/" word is a switch when it is one of ours, else a path.
            local lowered="-${word#/}"
            lowered=${lowered,,}
            [[ " ${_bitloom_switches//$'\n'/ } " == *" ${lowered%%=*}"[=\ ]* ]] || ((plain++))
        elif [[ $word != -* ]]; then
            ((plain++))
        fi
    done
    case $plain in
    0) _bitloom_files "$cur" png ;;
    1) _bitloom_files "$cur" all ;;
    esac
    return 0
}

complete -F _bitloom bitloom
