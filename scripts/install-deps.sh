#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need.
set -euo pipefail

packages=(
	cmake ninja-build g++ clang libclang-rt-14-dev llvm-14
	flatbuffers-compiler libflatbuffers-dev
	g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
	libmbedtls-dev nlohmann-json3-dev libgtest-dev libbenchmark-dev
	binutils
	wine64
	# The Windows engine build: GoogleTest's sources, and dpkg-source, which
	# unpacks Debian's mbedTLS source package (scripts/fetch-mbedtls-source.sh).
	googletest dpkg-dev
)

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
