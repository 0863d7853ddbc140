#!/usr/bin/env bash
# Checks that each artefact carries the licence and the notices it owes:
#   - the Windows zip and the web zip hold LICENSE.txt and
#     THIRD-PARTY-NOTICES.txt (CR LF in the Windows zip), and the web page
#     links to both;
#   - each Debian package holds the project's copyright file, in Debian's
#     machine-readable format (its programs link others' libraries
#     dynamically; their packages carry their own notices);
#   - the zips' notices name every component that the linker put into the
#     statically linked program, as its map (Windows) or trace (web) lists
#     what it took: each archive member is looked up in
#     docs/notices/components.txt, so a new static dependency that no line
#     names, or whose component the notices leave out, fails here;
#   - the web notices name each npm package bundled into Save video, at its
#     version, and carry the licence of the AAC encoder's FFmpeg code.
#   A map that is missing or lists no archive member fails: the notices
#   would then owe nothing.
# Builds the artefacts first when they are missing (their own scripts).
# Closes with "notices: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh
stage_begin notices
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
table=docs/notices/components.txt
version=$(release_version)

check "the Debian packages build" quiet "$scratch/package.log" scripts/package.sh
check "the Windows zip builds" quiet "$scratch/windows.log" scripts/build-windows.sh
check "the web zip builds" quiet "$scratch/web.log" scripts/build-web.sh

# The archive members the linker took, from its map or trace, a line each.
members_of() { grep -soE '[^ /()]+\.a\([^)]+\)' "$1" | sort -u; }
lists_members() { [ -n "$(members_of "$1")" ] || { echo "$1 is missing or lists no archive member"; return 1; }; }

# The components of those members, a line each; what no line of the table
# names is printed as "UNNAMED archive(member)".
components_of() {
  members_of "$1" |
    awk -v table="$table" '
      BEGIN {
        while ((getline line < table) > 0) {
          if (line ~ /^#/ || line ~ /^[ \t]*$/) continue
          n++
          pattern[n] = line; sub(/[ \t].*/, "", pattern[n])
          component[n] = line; sub(/^[^ \t]+[ \t]+/, "", component[n])
        }
      }
      {
        for (i = 1; i <= n; i++) if ($0 ~ pattern[i]) { if (component[i] != "ours") print component[i]; next }
        print "UNNAMED " $0
      }' | sort -u
}

# unpack ZIP FOLDER: extracts the zip into FOLDER, then checks it holds
# both files.
unpack() {
  mkdir -p "$2" && (cd "$2" && cmake -E tar xf "$1") &&
    [ -s "$2/LICENSE.txt" ] && [ -s "$2/THIRD-PARTY-NOTICES.txt" ] ||
    { echo "$1 lacks LICENSE.txt or THIRD-PARTY-NOTICES.txt"; return 1; }
}

# names_all NOTICES COMPONENTS...: the notices name each component.
names_all() {
  local notices=$1 component status=0; shift
  for component in "$@"; do
    case "$component" in
      UNNAMED\ *) echo "no line of $table names ${component#UNNAMED }"; status=1 ;;
      *) grep -qF "$component" "$notices" || { echo "$notices does not name $component"; status=1; } ;;
    esac
  done
  return "$status"
}

crlf_only() {
  local file
  for file in "$@"; do
    [ "$(grep -c $'\r$' "$file")" -eq "$(wc -l <"$file")" ] || { echo "$file has lines without CR LF"; return 1; }
  done
}

same_licence() { diff <(tr -d '\r' <"$1") LICENSE >/dev/null || { echo "$1 is not LICENSE"; return 1; }; }

# The Debian packages.
copyright_in() {
  local deb=$1 package
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/copyright" >"$scratch/$package.copyright" &&
    cmp -s "$scratch/$package.copyright" docs/copyright &&
    head -n 1 docs/copyright | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
    grep -qx 'License: Expat' docs/copyright ||
    { echo "$deb: no machine-readable copyright file naming the MIT (Expat) licence"; return 1; }
}
debs=(build-package/*_"$version"_*.deb)
[ ${#debs[@]} -ge 2 ] || fail "both Debian packages were made (found: ${debs[*]})"
for deb in "${debs[@]}"; do
  [ -f "$deb" ] && check "$(basename "$deb") holds the copyright file" copyright_in "$deb"
done

# The Hershey fonts' licence, which the crawl's letters are made under: the
# copyright file has it word for word as hershey-fonts-data gives it, and
# so the recorder's package carries it (the web notices are checked below).
hershey_licence() { awk '/^License: hershey-license$/ { on = 1; next } on && !/^[ \t]/ { exit } on' "$1"; }
hershey_as_debian() {
  local debian=/usr/share/doc/hershey-fonts-data/copyright
  [ -s "$debian" ] || { echo "$debian not found: install hershey-fonts-data"; return 1; }
  [ -n "$(hershey_licence docs/copyright)" ] || { echo "docs/copyright has no hershey-license paragraph"; return 1; }
  diff <(hershey_licence "$debian" | sed -e '/^[ \t]*$/d') <(hershey_licence docs/copyright) ||
    { echo "docs/copyright's hershey-license paragraph is not hershey-fonts-data's"; return 1; }
}
check "the copyright file has the Hershey fonts' licence as hershey-fonts-data gives it" hershey_as_debian

# The Windows zip.
windows=$scratch/windows
windows_zip=$PWD/build-windows/tolvaren-scroller-$version-windows-x86_64.zip
check "the Windows zip holds LICENSE.txt and THIRD-PARTY-NOTICES.txt" unpack "$windows_zip" "$windows"
windows_texts() {
  crlf_only "$windows/LICENSE.txt" "$windows/THIRD-PARTY-NOTICES.txt" && same_licence "$windows/LICENSE.txt"
}
check "... both with CR LF line ends, the licence the project's" windows_texts
check "the .exe's link map lists what the linker took" lists_members build-windows/tolvaren-scroller.map
mapfile -t windows_components < <(components_of build-windows/tolvaren-scroller.map)
echo "notices: the .exe holds: ${windows_components[*]}"
check "the Windows notices name every component the .exe holds" \
  names_all "$windows/THIRD-PARTY-NOTICES.txt" "${windows_components[@]}"

# The web zip. Its .js is Emscripten's runtime itself.
web_zip=$PWD/build-web/tolvaren-scroller-$version-web.zip
web_folder=tolvaren-scroller-$version-web
one_folder() {
  local entries
  entries=$(cd "$scratch" && mkdir -p web-all && cd web-all && cmake -E tar xf "$web_zip" && ls -A) &&
    [ "$entries" = "$web_folder" ] || { echo "the web zip unpacks into: $entries"; return 1; }
}
check "the web zip unpacks into one folder of its own, $web_folder" one_folder
web=$scratch/web-all/$web_folder
web_notices() { [ -s "$web/LICENSE.txt" ] && [ -s "$web/THIRD-PARTY-NOTICES.txt" ]; }
check "the web zip holds LICENSE.txt and THIRD-PARTY-NOTICES.txt" web_notices
check "... the licence the project's" same_licence "$web/LICENSE.txt"
links() { grep -q 'href="LICENSE.txt"' "$web/index.html" && grep -q 'href="THIRD-PARTY-NOTICES.txt"' "$web/index.html"; }
check "the page links to both" links
# The acknowledgements that must go with the font data, line for line.
acknowledged() {
  local line
  while IFS= read -r line; do
    grep -qF -- "$(printf '%s' "$line" | sed -e 's/^[ \t]*//')" "$1" || { echo "$1 lacks: $line"; return 1; }
  done < <(hershey_licence docs/copyright | sed -e 's/^ //; /^\.$/d')
}
check "the web notices carry the Hershey fonts' licence and acknowledgements" acknowledged "$web/THIRD-PARTY-NOTICES.txt"
check "the .wasm's link trace lists what the linker took" lists_members build-web/tolvaren-scroller.map
mapfile -t web_components < <(components_of build-web/tolvaren-scroller.map)
echo "notices: the .wasm holds: ${web_components[*]}"
check "the web notices name Emscripten and every component the .wasm holds" \
  names_all "$web/THIRD-PARTY-NOTICES.txt" Emscripten "${web_components[@]}"

# The npm packages that esbuild put into save-video.js, as its metafile
# lists their files: "NAME VERSION", a line each.
bundled_packages() {
  /usr/bin/python3 - build-web/save-video.meta.json build-web/npm/video/node_modules <<'EOF'
import json, os, re, sys
meta, modules = sys.argv[1:]
names = {m.group(1) for path in json.load(open(meta))["inputs"]
         for m in [re.search(r"node_modules/((?:@[^/]+/)?[^/]+)/", path)] if m}
for name in sorted(names):
    with open(os.path.join(modules, name, "package.json")) as f:
        print(name, json.load(f)["version"])
EOF
}
names_packages() {
  local notices=$1 listed name version status=0
  listed=$(bundled_packages) && [ -n "$listed" ] || { echo "save-video.meta.json lists no npm package"; return 1; }
  while read -r name version; do
    grep -qF "$name" "$notices" && grep -qF "$version" "$notices" || { echo "$notices does not name $name $version"; status=1; }
  done <<<"$listed"
  return "$status"
}
check "the web notices name each npm package save-video.js holds, at its version" \
  names_packages "$web/THIRD-PARTY-NOTICES.txt"
# The AAC encoder's worker is FFmpeg's code: the notices carry its licence.
lgpl() { [ -s "$web/aac-encoder.js" ] && grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$web/THIRD-PARTY-NOTICES.txt"; }
check "the web zip's aac-encoder.js, with FFmpeg's licence in the notices" lgpl

checks_done
