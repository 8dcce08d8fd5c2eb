# shellcheck shell=bash
# Sourced by the install and package checks. broken_readme_links README:
# prints every relative link target of README (Markdown "](target)") that
# names no file beside it, one a line; web links and anchors are not looked
# at. Returns 1 when it printed any, or when README has no relative link.
broken_readme_links() {
  local readme=$1 folder target found=0 broken=0
  folder=$(dirname "$readme")
  while read -r target; do
    case $target in http://* | https://* | mailto:* | '#'*) continue ;; esac
    found=$((found + 1))
    [ -e "$folder/${target%%#*}" ] || { echo "$target"; broken=1; }
  done < <(grep -o '](\([^)]*\))' "$readme" | sed 's/^](//; s/)$//')
  [ "$found" -gt 0 ] || { echo "(no relative link found)"; return 1; }
  return $broken
}
