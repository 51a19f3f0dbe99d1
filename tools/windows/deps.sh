#!/usr/bin/env bash
# Builds the libraries the Windows programs need from Debian's own sources, once, into a cache
# outside the tree, each keyed by its version so that every later build reuses it:
#
#   $TVK_CACHE/qt-<version>-mingw          Qt Core, Gui, Widgets and Test, as DLLs
#   $TVK_CACHE/openssl-<version>-mingw     libssl and libcrypto, for MQTT over TLS
#   $TVK_CACHE/mosquitto-<version>-mingw   libmosquitto, threaded with MinGW's winpthreads
#
# Usage: deps.sh <source folder of the project> <jobs> [all|qt|libs] [<file>]
# Writes the prefixes as shell assignments (TVK_QT_PREFIX=...) to <file>, or prints them.
set -euo pipefail

ROOT=$1
JOBS=$2
CACHE=${TVK_CACHE:-$HOME/.cache/tarvik}
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
HOST=x86_64-w64-mingw32
mkdir -p "$CACHE/src" "$CACHE/work"

# The upstream version of Debian's source package $1, fetched once into the cache (a deb-src
# entry is needed; `./run windows` adds one for the archive the machine already uses).
source_version() {
    local package=$1
    if ! ls "$CACHE/src/${package}"_*.dsc >/dev/null 2>&1; then
        (cd "$CACHE/src" && apt-get source --download-only -qq "$package" 2>/dev/null)
    fi
    basename "$(ls "$CACHE/src/${package}"_*.dsc | tail -1)" .dsc |
        sed -e "s/^${package}_//" -e 's/^[0-9]*://' -e 's/[+~-].*//'
}

# Unpacks the fetched source of package $1 with Debian's patches applied into $2.
unpack_source() {
    local package=$1 folder=$2
    rm -rf "$folder"
    mkdir -p "$(dirname "$folder")"
    dpkg-source --no-check -x "$(ls "$CACHE/src/${package}"_*.dsc | tail -1)" "$folder" \
        >/dev/null 2>&1
}

# Runs a long build step with one line of progress instead of its whole output, which goes to a
# log; the log's end is shown if the step fails.
quietly() {
    local what=$1 log=$2
    shift 2
    echo "   $what (log: $log)"
    if ! "$@" >"$log" 2>&1; then
        tail -40 "$log"
        echo "!! $what failed: see $log" >&2
        exit 1
    fi
}

# Ninja's own counter, "[done/all]", written over one line every few percent.
ninja_with_progress() {
    local log=$1 what=$2
    shift 2
    echo "   $what (log: $log)"
    set +e
    ninja "$@" 2>&1 | tee "$log" | awk -v what="$what" '
        match($0, /^\[[0-9]+\/[0-9]+\]/) {
            split(substr($0, 2, RLENGTH - 2), n, "/")
            percent = int(100 * n[1] / n[2])
            if (percent >= shown + 5 || n[1] == n[2]) {
                shown = percent
                printf "\r   %s: %3d%% (%d of %d steps)", what, percent, n[1], n[2]
                fflush()
            }
        }
        END { printf "\n" }'
    local status=${PIPESTATUS[0]}
    set -e
    if [ "$status" -ne 0 ]; then
        grep -B2 -A12 -m3 'FAILED\|error:' "$log" || tail -40 "$log"
        echo "!! $what failed: see $log" >&2
        exit 1
    fi
}

# Runs `steps` (a function given $work, $prefix and $version) once for `name` at `version`:
# into $CACHE/<name>-<version>-mingw, marked complete only when every step succeeded, so that an
# interrupted build starts again. Sets the variable named `result` to the prefix.
build_once() {
    local name=$1 version=$2 result=$3 steps=$4 title=$5
    local prefix=$CACHE/$name-$version-mingw work=$CACHE/work/$name-$version
    if [ ! -f "$prefix/.complete" ]; then
        echo "== $title $version for Windows, built once from Debian's source into $prefix"
        rm -rf "$prefix" "$work"
        mkdir -p "$work"
        "$steps" "$work" "$prefix" "$version"
        touch "$prefix/.complete"
        rm -rf "$work"
    fi
    printf -v "$result" '%s' "$prefix"
}

qt_steps() {
    local work=$1 prefix=$2
    echo "   (the first time only: about 45 processor-minutes, some 25 minutes on two cores)"
    unpack_source qt6-base "$work/src"
    mkdir -p "$work/build"
    # The host's moc, rcc and uic are the same version and serve the cross build. Debian's source
    # lacks the tablet header, hence no tablet events.
    (cd "$work/build" && quietly "configuring Qt" "$work/configure.log" \
        "$work/src/configure" -prefix "$prefix" \
        -xplatform win32-g++ -device-option CROSS_COMPILE=$HOST- -qt-host-path /usr \
        -shared -release -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-icu -no-feature-sql -no-feature-tabletevent \
        -qt-zlib -qt-libpng -no-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
    ninja_with_progress "$work/build.log" "building Qt" -C "$work/build" -j "$JOBS"
    quietly "installing Qt" "$work/install.log" ninja -C "$work/build" install
}

# OpenSSL 3, for MQTT over TLS.
openssl_steps() {
    local work=$1 prefix=$2
    unpack_source openssl "$work/src"
    cd "$work/src"
    quietly "configuring OpenSSL" "$work/configure.log" \
        ./Configure mingw64 --cross-compile-prefix=$HOST- --prefix="$prefix" --libdir=lib \
        shared no-tests
    quietly "building OpenSSL" "$work/build.log" make -j "$JOBS" build_sw
    quietly "installing OpenSSL" "$work/install.log" make install_sw
    cd - >/dev/null
}

# libmosquitto, the client library alone, with TLS and threads. Its CMake files look for a
# pthreads-win32 at a fixed C:\pthreads; MinGW brings its own winpthreads, which serves.
mosquitto_steps() {
    local work=$1 prefix=$2
    unpack_source mosquitto "$work/src"
    sed -i -e 's|set (PTHREAD_LIBRARIES C:.*)|set (PTHREAD_LIBRARIES pthread)|' \
        -e 's|set (PTHREAD_INCLUDE_DIR C:.*)|set (PTHREAD_INCLUDE_DIR "")|' \
        "$work/src/CMakeLists.txt"
    quietly "configuring libmosquitto" "$work/configure.log" \
        cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$TVK_OPENSSL_PREFIX" -DWITH_TLS=ON -DWITH_THREADING=ON \
        -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_CLIENTS=OFF -DWITH_PLUGINS=OFF \
        -DDOCUMENTATION=OFF -DWITH_CJSON=OFF -DWITH_LIB_CPP=OFF
    quietly "building libmosquitto" "$work/build.log" ninja -C "$work/build" -j "$JOBS"
    quietly "installing libmosquitto" "$work/install.log" ninja -C "$work/build" install
    # Its install leaves out the import library, which the linker needs.
    cp "$work/build/lib/libmosquitto.dll.a" "$prefix/lib/"
}

# The header-only libraries, copied on their own: an include path of the host's /usr/include
# would bring glibc's headers into the Windows build. nlohmann-json is the host's own copy;
# Debian's cpp-httplib package is built as a library, so its single header comes from the source.
headers_steps() {
    local work=$1 prefix=$2
    unpack_source cpp-httplib "$work/src"
    mkdir -p "$prefix/include" "$prefix/share/cmake"
    cp "$work/src/httplib.h" "$prefix/include/"
    cp -r /usr/include/nlohmann "$prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

build_qt() {
    build_once qt "$(source_version qt6-base)" TVK_QT_PREFIX qt_steps Qt
}

build_libraries() {
    build_once openssl "$(source_version openssl)" TVK_OPENSSL_PREFIX openssl_steps OpenSSL
    build_once mosquitto "$(source_version mosquitto)" TVK_MOSQUITTO_PREFIX mosquitto_steps \
        libmosquitto
    build_once headers "$(source_version cpp-httplib)-$(dpkg-query -W -f='${Version}' \
        nlohmann-json3-dev)" TVK_HEADERS_PREFIX headers_steps "cpp-httplib and nlohmann-json"
}

case "${3:-all}" in
    qt) build_qt ;;
    libs) build_libraries ;;
    all)
        build_qt
        build_libraries
        ;;
esac
{
    echo "TVK_QT_PREFIX=${TVK_QT_PREFIX:-}"
    echo "TVK_OPENSSL_PREFIX=${TVK_OPENSSL_PREFIX:-}"
    echo "TVK_MOSQUITTO_PREFIX=${TVK_MOSQUITTO_PREFIX:-}"
    echo "TVK_HEADERS_PREFIX=${TVK_HEADERS_PREFIX:-}"
} >"${4:-/dev/stdout}"
