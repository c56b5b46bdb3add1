#!/usr/bin/env bash
# The installed manual page and bash completion say what the converter does:
# the page is what tools/man_page_from_help.py writes from today's --help;
# every option of --help is in the completion, and the names the converter's
# refusals list for --to, --from, --layout and --filter are what it offers;
# the completion, sourced into bash, completes options, names and files.
#   man_page_and_completion.sh CONVERTER SOURCE_DIR PYTHON COMPLETION
set -euo pipefail
converter=$1 source=$2 python=$3 completion=$4
page=$source/docs/man/cube2latlon-convert.1
fail() { echo "$*" >&2; exit 1; }

if ! diff -u "$page" <("$python" "$source/tools/man_page_from_help.py" "$converter"); then
    fail "docs/man/cube2latlon-convert.1 is not today's --help: run" \
        "tools/man_page_from_help.py build/convert/cube2latlon-convert > docs/man/cube2latlon-convert.1"
fi

shopt -s extglob
# shellcheck source=/dev/null
source "$completion"
offered() { # offered WORD...: what completing the last word gives, one line
    COMP_WORDS=(cube2latlon-convert "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _cube2latlon_convert
    echo " ${COMPREPLY[*]} "
}

options=$(offered --)
for option in $("$converter" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
    [[ $options == *" $option "* ]] || fail "the completion does not offer $option"
    grep -qF -- "${option//-/\\-}" "$page" || fail "the manual page has no $option"
done
for option in --to --from --layout --filter; do
    line=$("$converter" "$option" not-a-name in.png out.png 2>&1 | head -n 1 || true)
    names=${line#*needs }
    names=${names%, not*}
    offers=$(offered "$option" "")
    for name in $(echo "$names" | grep -oE '[a-z][a-z0-9]+' | grep -vE '^(one|of|or|view)$'); do
        [[ $offers == *" $name "* ]] || fail "the completion of $option does not offer $name"
    done
done
[[ $(offered --filter=lan) == " lanczos3 lanczos " ]] || fail "--filter=lan: $(offered --filter=lan)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/skies"
touch "$work/sky.png" "$work/sky.txt" "$work/pano.exr"
cd "$work"
[[ $(offered sky) == *" sky.png "* && $(offered sky) != *"sky.txt"* ]] ||
    fail "INPUT completes to: $(offered sky)"
[[ $(offered --out-dir sk) == " skies " ]] || fail "--out-dir completes to: $(offered --out-dir sk)"
echo "manual page and completion agree with --help"
