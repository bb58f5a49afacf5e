#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks what it holds and what it depends on,
# validates its desktop file and AppStream metadata, unpacks it into a temporary root and runs
# the programs from there. Also checks that the manual page names every command and option the
# CLI has, so the two cannot drift apart.
#   tests/packaging/package_test.sh BUILD_DIR VERSION SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
version="$2"
source_dir="$3"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- build ------------------------------------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$work"/out/korrinmusic_"$version"_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f "${debs[0]}" ]]; then
    ls -l "$work/out"
    echo "FAIL: expected one korrinmusic_${version}_ARCH.deb"
    exit 1
fi
deb=${debs[0]}

# --- lintian ----------------------------------------------------------------------------------
# Debian's own checks of the .deb: no error, no warning, and no missing hardening (which lintian
# only mentions as information: fortified calls, bind-now, PIE, stack protector). Lintian comes
# with scripts/install-deps; not finding it is a failure too.
lintian --tag-display-limit 0 --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
if [[ $lintian_status -ne 0 ]] || grep -qE '^[EW]: |^I: .* hardening-' "$work/lintian.log"; then
    cat "$work/lintian.log"
    fail "lintian (exit $lintian_status)"
fi

# --- contents ---------------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents" ||
    fail "dpkg-deb -c"
expected_files=(
    /usr/bin/korrinmusic
    /usr/bin/korrinmusic-cli
    /usr/share/applications/korrinmusic.desktop
    /usr/share/metainfo/example.korrin.korrinmusic.metainfo.xml
    /usr/share/mime/packages/korrinmusic.xml
    /usr/share/icons/hicolor/scalable/apps/korrinmusic.svg
    /usr/share/icons/hicolor/48x48/apps/korrinmusic.png
    /usr/share/icons/hicolor/64x64/apps/korrinmusic.png
    /usr/share/icons/hicolor/256x256/apps/korrinmusic.png
    /usr/share/man/man1/korrinmusic.1.gz
    /usr/share/man/man1/korrinmusic-cli.1.gz
    /usr/share/doc/korrinmusic/guide.md
    /usr/share/doc/korrinmusic/guide.en.md
    /usr/share/doc/korrinmusic/README.md
    /usr/share/doc/korrinmusic/copyright
    /usr/share/doc/korrinmusic/changelog.gz
)
for file in "${expected_files[@]}"; do
    grep -qxF "$file" "$work/contents" || fail "package lacks $file"
done
# Every picture the guide shows must travel with it.
while read -r image; do
    grep -qxF "/usr/share/doc/korrinmusic/$image" "$work/contents" ||
        fail "package lacks the guide's $image"
done < <(grep -o 'images/[A-Za-z0-9_.-]*\.png' "$source_dir/docs/guide.md" | sort -u)
# Nothing outside /usr, no headers, libraries or test programs.
stray=$(grep -v -e '^/$' -e '^/usr/$' -e '^/usr/bin/' -e '^/usr/share/' "$work/contents")
[[ -z "$stray" ]] || fail "unexpected files: $stray"

# --- control fields ---------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == korrinmusic ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)', want $version"
[[ -n "$(field Maintainer)" ]] || fail "no Maintainer"
depends=$(field Depends)
for dependency in libqt6widgets6 libfluidsynth3 libsndfile1 fonts-ipafont-gothic fonts-inconsolata fonts-dejavu-core libc6 \
    "fluid-soundfont-gm | timgm6mb-soundfont | sf2-soundfont-gm" \
    "fonts-ipafont-gothic | fonts-japanese-gothic"; do
    [[ "$depends" == *"$dependency"* ]] || fail "Depends lacks '$dependency': $depends"
done

# --- install into a temporary root ------------------------------------------------------------
root="$work/root"
dpkg -x "$deb" "$root" || fail "dpkg -x"
# The newest changelog entry is this version (a new version needs its entry).
changelog_version=$(zcat "$root/usr/share/doc/korrinmusic/changelog.gz" |
    dpkg-parsechangelog -l - -S Version 2>&1)
[[ "$changelog_version" == "$version" ]] ||
    fail "changelog.gz starts with version '$changelog_version', want $version"
desktop="$root/usr/share/applications/korrinmusic.desktop"
metainfo="$root/usr/share/metainfo/example.korrin.korrinmusic.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli validate"; }
grep -q '<launchable type="desktop-id">korrinmusic.desktop</launchable>' "$metainfo" ||
    fail "metainfo does not launch korrinmusic.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release is not $version"
grep -qx 'Icon=korrinmusic' "$desktop" || fail "desktop file names another icon"
grep -qx 'Exec=korrinmusic %f' "$desktop" || fail "desktop file starts another program"
grep -q '^MimeType=.*audio/midi;' "$desktop" || fail "desktop file does not open MIDI files"
grep -q '^MimeType=.*text/x-korrinmusic;' "$desktop" || fail "desktop file does not open melody files"

# The melody file type compiles, beside the system's types, into a database that knows *.kmus,
# and a file starting with the header line, as a kind of text/plain.
mime_db="$work/mime"
mkdir -p "$mime_db/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$root/usr/share/mime/packages/korrinmusic.xml" \
    "$mime_db/packages/"
update-mime-database "$mime_db" >"$work/mime.log" 2>&1 ||
    { cat "$work/mime.log"; fail "update-mime-database"; }
grep -qx '[0-9]*:text/x-korrinmusic:\*\.kmus' "$mime_db/globs2" || fail "*.kmus is no melody file"
grep -qx 'text/x-korrinmusic text/plain' "$mime_db/subclasses" ||
    fail "text/x-korrinmusic is no kind of text/plain"
grep -qF '[50:text/x-korrinmusic]' "$mime_db/magic" && grep -qaF '#korrinmusic ' "$mime_db/magic" ||
    fail "the header line does not identify melody files"

# png_size FILE: "WIDTHxHEIGHT" from the PNG header
png_size() {
    local bytes
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
    echo "$(((bytes[2] << 8) | bytes[3]))x$(((bytes[6] << 8) | bytes[7]))"
}
for size in 48 64 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/korrinmusic.png"
    [[ -f "$icon" && "$(png_size "$icon")" == "${size}x${size}" ]] ||
        fail "icon $icon is not ${size}x${size}"
done

# --- run the installed programs ---------------------------------------------------------------
cli="$root/usr/bin/korrinmusic-cli"
missing=$(ldd "$cli" "$root/usr/bin/korrinmusic" | grep 'not found')
[[ -z "$missing" ]] || fail "unresolved libraries: $missing"
[[ "$("$cli" --version)" == "korrinmusic-cli $version" ]] ||
    fail "installed --version prints '$("$cli" --version 2>&1)'"
[[ "$("$cli" parse "O4 4C")" == "60 100 375" ]] || fail "installed CLI does not parse"
# The installed GUI starts and shows its editor (it saves it and quits a second after).
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' KORRIN_SCREENSHOT="$work/editor.png" \
    timeout 30 "$root/usr/bin/korrinmusic" >"$work/gui.log" 2>&1 ||
    { cat "$work/gui.log"; fail "installed korrinmusic did not start and quit cleanly"; }
[[ -s "$work/editor.png" ]] || fail "installed korrinmusic showed no editor"

# --- manual pages -----------------------------------------------------------------------------
for page in korrinmusic korrinmusic-cli; do
    warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" |
        groff -k -man -ww -z -Tutf8 2>&1)
    [[ -z "$warnings" ]] || fail "$page.1: $warnings"
done
# Every command has a synopsis line in the manual page that shows each of its options (or the
# option's short form), and each long option is explained somewhere in the page.
manual=$(zcat "$root/usr/share/man/man1/korrinmusic-cli.1.gz" | sed 's/\\-/-/g')
commands=$("$cli" --help | awk 'tolower($0) ~ /^subcommands:/ {on = 1; next} on && !NF {exit} on {print $1}')
[[ -n "$commands" ]] || fail "no commands found in korrinmusic-cli --help"
for command in $commands; do
    synopsis=$(awk -v start=".B korrinmusic-cli $command" \
        '$0 == start {on = 1; next} on && /^\.br/ {exit} on' <<<"$manual")
    [[ -n "$synopsis" ]] || fail "korrinmusic-cli.1: no synopsis for '$command'"
    for spelling in $("$cli" "$command" --help | grep -oE -- '^ +(-[a-z],)?--[a-z][a-z-]*' |
        tr -d ' '); do
        long=${spelling#*,}
        short=${spelling%%,*}
        [[ "$long" == --help ]] && continue
        word="$long([^a-z-]|\$)"
        grep -qE -- "$word" <<<"$synopsis" || grep -qxe "$short" <<<"$synopsis" ||
            grep -qe "^\.B $short\$" <<<"$synopsis" ||
            fail "korrinmusic-cli.1: synopsis of '$command' lacks $long"
        grep -qE -- "$word" <<<"$manual" || fail "korrinmusic-cli.1: $long is not explained"
    done
done
for variable in KORRINMUSIC_SOUNDFONT KORRINMUSIC_AUDIO_DRIVER; do
    for page in korrinmusic korrinmusic-cli; do
        zgrep -q "$variable" "$root/usr/share/man/man1/$page.1.gz" ||
            fail "$page.1 does not explain $variable"
    done
done

if [[ $failures -ne 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "package $(basename "$deb") OK"
