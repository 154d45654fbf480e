#!/usr/bin/env bash
# Installs what the build needs and prepares SDL 3 and Dear ImGui.
#
# SDL 3 and Dear ImGui are not packaged for Debian 12, so their sources come
# from Debian's own source packages of later suites, fetched with a private apt
# configuration (the machine's apt setup is left alone) and pinned by SHA-256.
# SDL is patched and built once into a cache outside the work tree, keyed by
# its version and the patch, so later builds and CI reuse it.
#
# Prints the CMake arguments that point the build at them on its last line.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${WQX_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wqx-launcher-deps}

sdl_package=libsdl3
sdl_version=3.2.10+ds-1
sdl_suite=trixie
sdl_orig=libsdl3_3.2.10+ds.orig.tar.xz
sdl_sha256=dede2b1f08d2a7c6c5ec558258de75c846c5e3ea5e5687f8b2f9d896c8467335
sdl_patch=$here/patches/sdl3-process-working-directory.patch

imgui_package=imgui
imgui_version=1.92.2b+ds-1
imgui_suite=sid
imgui_orig=imgui_1.92.2b+ds.orig.tar.xz
imgui_sha256=e7bd201d56b5ee90d24d5dac85e5c12f98bdb95410252a62d27b7f89e4566d48

say() { echo "deps: $*" >&2; }
die() { echo "deps: $*" >&2; exit 1; }

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^#' "$here/packages.txt" | grep .)
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The Debian mirror the machine's apt already uses, read from its own sources.
debian_mirror() {
    local uri=""
    if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
        uri=$(awk 'tolower($1)=="uris:" { for (i = 2; i <= NF; i++) print $i }' /etc/apt/sources.list.d/*.sources |
            grep -E '/debian/?$' | head -n 1 || true)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1=="deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; break } }' \
            /etc/apt/sources.list | grep -E '/debian/?$' | head -n 1 || true)
    fi
    [ -n "$uri" ] || die "no Debian mirror found in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list"
    echo "${uri%/}"
}

apt_private() {
    apt-get -o Dir::Etc::SourceList="$cache/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
        -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt/cache" \
        -o APT::Sandbox::User=root -o Debug::NoLocking=1 "$@"
}

lists_fresh=0
apt_private_update() {
    [ -f "$cache/apt/.updated" ] && return 0
    local mirror keyring=/usr/share/keyrings/debian-archive-keyring.gpg opts
    opts="signed-by=$keyring"
    mirror=$(debian_mirror)
    [ -f "$keyring" ] || opts="trusted=yes"  # the SHA-256 pins still guard what is used
    mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
    {
        echo "deb-src [$opts] $mirror $sdl_suite main"
        echo "deb-src [$opts] $mirror $imgui_suite main"
    } >"$cache/apt/sources.list"
    say "reading the source package lists of $sdl_suite and $imgui_suite"
    apt_private update -qq >&2 || die "apt-get update of the private source lists failed"
    touch "$cache/apt/.updated"
    lists_fresh=1
}

download() {
    local dir=$1 package=$2 version=$3
    (cd "$dir" && apt_private source --download-only -qq "$package=$version" >&2)
}

# start_time PID: when process PID started (in clock ticks since boot).
start_time() {
    local stat f
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    read -ra f <<<"${stat##*) }"
    echo "${f[19]}"
}

# work_folder PID: a new work folder in the cache, named after the process PID
# that uses it, so that a later run can tell it from one still in use.
work_folder() {
    local started
    started=$(start_time "$1") || die "no process $1"
    mktemp -d "$cache/tmp.$1.$started.XXXXXX"
}

# Removes the work folders whose process has ended (stopped by a KILL, or
# before it could remove its own); those of a run still going stay. Folders
# named otherwise have no known owner and are left alone.
remove_stale_work() {
    local dir pid started
    for dir in "$cache"/tmp.*; do
        [[ ${dir##*/} =~ ^tmp\.([0-9]+)\.([0-9]+)\.[^.]+$ ]] || continue
        pid=${BASH_REMATCH[1]} started=${BASH_REMATCH[2]}
        [ "$(start_time "$pid")" = "$started" ] && continue
        rm -rf "$dir" 2>/dev/null || true
    done
}

# put_in_place TREE DEST WORK: TREE (marked complete) becomes DEST by renames
# only, so that a stop at any moment leaves DEST whole or absent. An
# incomplete DEST goes into the work folder WORK, to be removed with it; a
# complete one, which a run beside this one made meanwhile, stays.
put_in_place() {
    local tree=$1 dest=$2 work=$3
    [ -f "$dest/.complete" ] && return 0
    if [ -e "$dest" ]; then mv -T "$dest" "$work/old" 2>/dev/null || true; fi
    mv -T "$tree" "$dest" 2>/dev/null || [ -f "$dest/.complete" ] || die "cannot move $tree to $dest"
}

# fetch PACKAGE VERSION ORIG SHA256: the verified, extracted upstream tree.
fetch() {
    local package=$1 version=$2 orig=$3 sha=$4
    local dest="$cache/src/${orig%.orig.tar.xz}"
    if [ -f "$dest/.complete" ]; then echo "$dest"; return 0; fi
    apt_private_update
    local work me=$BASHPID
    work=$(work_folder "$me")
    say "downloading $package $version"
    if ! download "$work" "$package" "$version"; then
        # Lists read on an earlier run may not name a version pinned since.
        [ "$lists_fresh" = 1 ] || { rm -f "$cache/apt/.updated"; apt_private_update; }
        download "$work" "$package" "$version" ||
            { rm -rf "$work"; die "cannot download the source package $package $version"; }
    fi
    [ -f "$work/$orig" ] || { rm -rf "$work"; die "$package $version brought no $orig"; }
    local got
    got=$(sha256sum "$work/$orig" | cut -d' ' -f1)
    if [ "$got" != "$sha" ]; then
        rm -rf "$work"
        die "$orig has SHA-256 $got, expected $sha; stopping (nothing was extracted)"
    fi
    mkdir -p "$work/tree"
    tar -xf "$work/$orig" -C "$work/tree" --strip-components=1 || { rm -rf "$work"; die "cannot extract $orig"; }
    touch "$work/tree/.complete"
    mkdir -p "$(dirname "$dest")"
    put_in_place "$work/tree" "$dest" "$work"
    rm -rf "$work"
    echo "$dest"
}

# SDL's configure, build and install each run in a session of their own (see
# sdl_step.sh), which ends whole when stopped, and on this script's end. A
# stop of this script (^C, a TERM, a closed terminal, or its caller's end: see
# build.sh) stops them and their progress lines and removes the work folder;
# after a KILL, the next run removes it.
sdl_job='' sdl_work=''
stop_sdl_build() {
    if [ -n "$sdl_job" ]; then
        kill -TERM -- "-$sdl_job" 2>/dev/null || true
        wait "$sdl_job" 2>/dev/null || true
    fi
    sdl_job=''
}
sdl_stopped() {
    stop_sdl_build
    rm -rf "$sdl_work" 2>/dev/null || true
    trap - "$1"
    kill -s "$1" $$
}
# logged LOG COMMAND...: runs COMMAND with its output added to LOG; its status.
logged() {
    local log=$1 status=0 me=$BASHPID
    shift
    # This shell is the step's parent: a background command of a shell
    # without job control is no group leader, so setsid does not fork.
    setpriv --pdeathsig TERM setsid "$BASH" "$here/sdl_step.sh" "$me" "$log" "$@" </dev/null >/dev/null &
    sdl_job=$!
    wait "$sdl_job" || status=$?
    sdl_job=
    return "$status"
}

# SDL, patched and built statically, installed under a prefix keyed by version
# and patch, in sdl_prefix.
build_sdl() {
    local key
    key=$(sha256sum "$sdl_patch" | cut -c1-12)
    sdl_prefix="$cache/sdl3-${sdl_version}-$key"
    if [ -f "$sdl_prefix/.complete" ]; then return 0; fi
    local src work me=$BASHPID
    src=$(fetch "$sdl_package" "$sdl_version" "$sdl_orig" "$sdl_sha256") || exit 1
    trap 'sdl_stopped TERM' TERM
    trap 'sdl_stopped INT' INT
    trap 'sdl_stopped HUP' HUP
    sdl_work=$(work_folder "$me")
    work=$sdl_work
    # The copy and the patch end with this script too.
    setpriv --pdeathsig KILL cp -a "$src" "$work/src"
    setpriv --pdeathsig KILL patch -s -p1 -d "$work/src" <"$sdl_patch" ||
        { rm -rf "$work"; die "the SDL patch does not apply"; }
    say "building SDL $sdl_version (once; cached in $sdl_prefix)"
    local gen=() log="$work/sdl.log"
    command -v ninja >/dev/null && gen=(-G Ninja)
    : >"$log"
    local failed=
    logged "$log" cmake -S "$work/src" -B "$work/build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$work/prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF \
        -DSDL_INSTALL_DOCS=OFF || failed="configuring SDL failed"
    [ -n "$failed" ] || logged "$log" cmake --build "$work/build" --parallel "$(nproc)" || failed="building SDL failed"
    [ -n "$failed" ] || logged "$log" cmake --install "$work/build" || failed="installing SDL failed"
    [ -z "$failed" ] || { tail -n 40 "$log" >&2; rm -rf "$work"; die "$failed"; }
    # Marked complete only once whole, and moved into place whole.
    touch "$work/prefix/.complete"
    put_in_place "$work/prefix" "$sdl_prefix" "$work"
    rm -rf "$work"
    trap - TERM INT HUP
    sdl_work=
}

main() {
    install_packages
    mkdir -p "$cache"
    remove_stale_work
    local args=() imgui
    # A system SDL is good enough only from 3.4 on (it honours the working directory).
    if pkg-config --atleast-version=3.4.0 sdl3 2>/dev/null; then
        say "using the system's SDL $(pkg-config --modversion sdl3)"
    else
        # Not in a subshell: a stop of this script must reach SDL's build.
        build_sdl
        args+=("-DCMAKE_PREFIX_PATH=$sdl_prefix")
    fi
    imgui=$(fetch "$imgui_package" "$imgui_version" "$imgui_orig" "$imgui_sha256") || exit 1
    args+=("-DWQX_IMGUI_DIR=$imgui")
    echo "${args[*]}"
}

main "$@"
