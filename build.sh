#!/usr/bin/env bash
# ./build.sh run   builds Quintelle and starts it in build/run/ (its settings folder)
# ./build.sh test  builds Quintelle and runs every test, then runs them all again in a build with
#                  AddressSanitizer and UndefinedBehaviorSanitizer (build/sanitize/)
set -euo pipefail
cd "$(dirname "$0")"

# lld: the linker. unrtf and pandoc: the tests read the RTF report with them.
PACKAGES=(cmake ninja-build g++ ccache qt6-base-dev qt6-serialport-dev libqcustomplot-dev
          libjpeg-dev libxlsxwriter-dev zlib1g-dev libgtest-dev libbenchmark-dev libgl-dev
          lld unrtf pandoc)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [[ $(id -u) -eq 0 ]] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

# phase name command...: runs the command and prints its wall and CPU time.
phase() {
    local name=$1
    shift
    local TIMEFORMAT="[time] $name: %R s wall, %U s user, %S s system"
    time "$@"
}

# build [folder [cmake options...]]
build() {
    local dir=${1:-build}
    shift || true
    phase "configure $dir" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    phase "build $dir" cmake --build "$dir" --parallel "$(nproc)"
}

run_tests() {
    phase "tests in $1" ctest --test-dir "$1" --output-on-failure --parallel "$(nproc)" --timeout 600
}

case "${1:-}" in
run)
    install_packages
    build
    mkdir -p build/run
    cd build/run
    exec ../app/quintelle
    ;;
test)
    install_packages
    build
    # Large blocks stay in the heap, on huge pages: the chart buffers a window makes anew at every
    # resize, each faulted in afresh page by page, cost the plain tests a sixth of their CPU time.
    GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824 \
        run_tests build
    build build/sanitize -DQUINTELLE_SANITIZE=ON
    # Freed memory stays with the process: giving it back to the system and faulting it in again
    # cost a fault-sweep shard a fifth of its CPU time.
    ASAN_OPTIONS=allocator_release_to_os_interval_ms=-1 UBSAN_OPTIONS=print_stacktrace=1 \
        run_tests build/sanitize
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
