#!/usr/bin/env bash
# Builds the Debian package once and checks it as a user meets it: unpacked into
# a scratch root, it holds what `cmake --install` installs plus the links into
# the install folder, its programs start, and the C examples build and run
# against the installed headers through pkg-config.
#
# package_test.sh CPACK BUILD_DIR SOURCE_DIR PREFIX VERSION "PROGRAMS" "STARTED" "CFLAGS"
#   PROGRAMS  programs that must have a link in /usr/bin
#   STARTED   programs among them that must answer --help
#   CFLAGS    extra compiler flags for the examples (the build's sanitizers)
set -euo pipefail

cpack=$1 build=$2 source=$3 prefix=$4 version=$5
read -r -a programs <<<"${6//;/ }"
read -r -a started <<<"${7//;/ }"
read -r -a cflags <<<"${8//;/ }"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for tool in dpkg-deb dpkg-shlibdeps pkg-config cc; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

step() { echo "--- $*"; }

step "cpack -G DEB"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail "cpack did not make the package"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "$(basename "$deb"): $(du -h "$deb" | cut -f1)"

step "control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = radiodesk ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)', not $version"
depends=$(field Depends)
echo "Depends: $depends"
wanted=(libpugixml libjsoncpp libmd0 libstdc++6)
if [[ " ${programs[*]} " == *" RadioDesk "* ]]; then wanted+=(libqt6widgets6 libqt6serialport6 qt6-qpa-plugins); fi
for lib in "${wanted[@]}"; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib"
done

step "contents against cmake --install"
dpkg-deb -x "$deb" "$root"
DESTDIR="$scratch/plain" "$(dirname "$cpack")/cmake" --install "$build" >/dev/null
listing() { (cd "$1" && find . | LC_ALL=C sort); }
diff <(listing "$scratch/plain$prefix") <(listing "$root$prefix") \
  || fail "the package's $prefix differs from what cmake --install installs (< install, > package)"
outside=$(cd "$root" && find . -path "./${prefix#/}" -prune -o ! -type d ! -type l -print)
[ -z "$outside" ] || fail "files outside $prefix: $outside"

step "links"
for p in "${programs[@]}"; do
  [ "$(readlink "$root/usr/bin/$p")" = "$prefix/$p" ] || fail "/usr/bin/$p does not link to $prefix/$p"
  [ -x "$root$prefix/$p" ] || fail "$prefix/$p is missing"
done
for lib in radiocore lansetup; do
  links=("$root"/usr/lib/*/pkgconfig/$lib.pc "$root"/usr/lib/pkgconfig/$lib.pc)
  found=""
  for l in "${links[@]}"; do [ -L "$l" ] && found=$(readlink "$l"); done
  [ "$found" = "$prefix/pkgconfig/$lib.pc" ] || fail "no link to $prefix/pkgconfig/$lib.pc on the pkg-config path"
  grep -qx "prefix=$prefix" "$root$prefix/pkgconfig/$lib.pc" || fail "$lib.pc does not name $prefix"
done

step "programs start"
for p in "${started[@]}"; do
  "$root$prefix/$p" --help >"$scratch/help.txt" 2>&1 || { cat "$scratch/help.txt"; fail "$p --help failed"; }
  [ -s "$scratch/help.txt" ] || fail "$p --help printed nothing"
  echo "$p --help: $(head -n1 "$scratch/help.txt")"
done

step "C examples through pkg-config"
export PKG_CONFIG_PATH="$root$prefix/pkgconfig"
relocated=(--define-variable=prefix="$root$prefix")
[ "$(pkg-config --modversion radiocore)" = "$version" ] || fail "radiocore.pc gives version $(pkg-config --modversion radiocore)"
app=$scratch/app
mkdir -p "$app"
build_example() { # OUTPUT SOURCE MODULE
  # shellcheck disable=SC2046
  cc -std=c11 "${cflags[@]}" -o "$app/$1" "$2" $(pkg-config "${relocated[@]}" --cflags --libs "$3") \
    || fail "$2 does not build against the installed $3"
}
build_example radiocore_example "$source/module_sdk/examples/radiocore_example.c" radiocore
build_example lansetup_list_devices "$source/ethernet_config/examples/list_devices.c" lansetup
# RadioCore reads its descriptor files from the program's own folder.
cp "$root$prefix/ZigBeeCfg.xml" "$root$prefix/LoRaCfg.xml" "$app/"
(cd "$scratch" && "$app/radiocore_example") >"$scratch/example.txt" 2>&1 \
  || { cat "$scratch/example.txt"; fail "radiocore_example failed"; }
grep -q "Channel" "$scratch/example.txt" || { cat "$scratch/example.txt"; fail "radiocore_example listed no settings"; }
echo "radiocore_example: $(grep -c . "$scratch/example.txt") lines of settings"
echo "package checked"
