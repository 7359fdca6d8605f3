#!/usr/bin/env bash
# Installs the Debian packages that a command needs.
# Usage: scripts/install-deps.sh [main|tests]
#   main    what the main command builds and runs with: the Linux and Windows
#           compilers, CMake and Ninja, FlatBuffers, nlohmann/json, binutils
#   tests   (the default) that, and what the tests, benchmarks and fuzzing
#           add: clang with its sanitizer and fuzzer runtimes, the LLVM tools,
#           mbed TLS, GoogleTest (built and as sources), Google Benchmark, Wine,
#           SCons and dpkg-dev
set -euo pipefail

main_packages=(
	cmake ninja-build g++
	flatbuffers-compiler libflatbuffers-dev
	g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
	nlohmann-json3-dev
	binutils
)
test_packages=(
	clang libclang-rt-14-dev llvm-14
	libmbedtls-dev libgtest-dev libbenchmark-dev
	wine64
	scons
	# The Windows engine build: GoogleTest's sources, and dpkg-source, which
	# unpacks Debian's mbedTLS source package (scripts/fetch-mbedtls-source.sh).
	googletest dpkg-dev
)

case ${1:-tests} in
	main) packages=("${main_packages[@]}") ;;
	tests) packages=("${main_packages[@]}" "${test_packages[@]}") ;;
	*)
		echo "usage: scripts/install-deps.sh [main|tests]" >&2
		exit 2
		;;
esac

missing=()
for package in "${packages[@]}"; do
	if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
		missing+=("$package")
	fi
done

if ((${#missing[@]})); then
	sudo_cmd=()
	if [[ $(id -u) -ne 0 ]]; then
		sudo_cmd=(sudo)
	fi
	"${sudo_cmd[@]}" apt-get update
	DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
