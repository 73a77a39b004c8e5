#!/usr/bin/env bash
# Builds build/lumeo-dravo_<version>_<arch>.deb from the built page (make page) with dpkg-dev's own
# tools, then checks it with lintian, which fails the build on any error.
#
# The package is staged and assembled with dpkg-deb rather than built by dpkg-buildpackage: the
# product already builds and installs through CMake and needs the page from npm first, which a
# Debian source package could not fetch; the staged tree is exactly what `cmake --install` puts
# there. The Debian parts still come from dpkg-dev: hardening flags (dpkg-buildflags), dependencies
# read from the linked libraries (dpkg-shlibdeps), the control file (dpkg-gencontrol) and
# root-owned files without fakeroot (dpkg-deb --root-owner-group).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fail() { echo "build-deb: $*" >&2; exit 1; }
for tool in dpkg-buildflags dpkg-shlibdeps dpkg-gencontrol dpkg-deb lintian desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run 'make bootstrap' (as root) first"
done
[[ -f build/page/.stamp ]] || fail "no built page in build/page: run 'make page' first"

package=lumeo-dravo
work=$root/build/deb
stage=$work/root
version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)

# One version everywhere a user or a software centre reads it.
upstream=${version%%-*}
npm_version=$(node -p "require('./package.json').version")
cmake_version=$(sed -n 's/^project(lumeo_dravo VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
meta_version=$(grep -o '<release version="[^"]*"' packaging/com.lumeo.dravo.metainfo.xml | head -n1 | cut -d'"' -f2)
man_version=$(sed -n 's/^\.TH .*"Lumeo Dravo \([^"]*\)".*/\1/p' packaging/lumeo-dravo.1)
for v in "package.json:$npm_version" "CMakeLists.txt:$cmake_version" "metainfo:$meta_version" "lumeo-dravo.1:$man_version"; do
    [[ ${v#*:} == "$upstream" ]] || fail "${v%%:*} says version ${v#*:}, packaging/debian/changelog says $upstream"
done
released=$(date -u -d "$(dpkg-parsechangelog -l packaging/debian/changelog -S Date)" +%F)
grep -q "<release version=\"$upstream\" date=\"$released\"" packaging/com.lumeo.dravo.metainfo.xml ||
    fail "the metainfo's release $upstream is not dated $released, as packaging/debian/changelog says"

desktop-file-validate packaging/com.lumeo.dravo.desktop
appstreamcli validate --no-net --pedantic packaging/com.lumeo.dravo.metainfo.xml

# A build of its own with Debian's flags (hardening, linking only what is used), beside the
# developer's build/cmake so neither rebuilds the other's objects.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_LDFLAGS_MAINT_APPEND=-Wl,--as-needed
flags() { dpkg-buildflags --get "$1"; }
# File times in the package are those of the release, so a rebuild gives the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)
export SOURCE_DATE_EPOCH
# Flags given on the command line, not through the environment, which CMake reads only on its
# first run; it reads no CPPFLAGS at all (the fortify flag is there).
cmake -S . -B "$work/cmake" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
    -DCMAKE_ASM_FLAGS="$(flags ASFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
    -DLUMEO_BUILD_TESTS=OFF -DLUMEO_OUTPUT_DIR="$work/bin" >/dev/null
cmake --build "$work/cmake" -j"${JOBS:-2}"

rm -rf "$stage"
DESTDIR=$stage cmake --install "$work/cmake" >/dev/null
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage/usr/bin/$package"
gzip -9n "$stage/usr/share/man/man1/$package.1"
doc=$stage/usr/share/doc/$package
node scripts/bundled-licences.mjs build/page "$doc"
# A native package: its changelog is the project's.
gzip -9n -c packaging/debian/changelog >"$doc/changelog.gz"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/$package"

# dpkg-shlibdeps and dpkg-gencontrol read debian/ in the folder they run in.
rm -rf "$work/src" && mkdir -p "$work/src/debian" "$stage/DEBIAN"
cp packaging/debian/control packaging/debian/changelog "$work/src/debian/"
(
    cd "$work/src"
    dpkg-shlibdeps -T"$work/substvars" "$stage/usr/bin/$package"
    dpkg-gencontrol -p"$package" -P"$stage" -T"$work/substvars" -f"$work/files"
)
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb=build/${package}_${version}_${arch}.deb
rm -f build/${package}_*.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "Built $deb"

# Errors fail the build; warnings are shown for the developer to weigh.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "lintian: no errors in $deb"
