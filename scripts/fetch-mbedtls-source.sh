#!/usr/bin/env bash
# Fetches Debian's source of mbedTLS for the Windows build of the engine
# units: Debian packages mbedTLS for Linux only, so the cross build compiles
# it from Debian's own source package, at the version of the installed
# libmbedtls-dev (the Linux build's), with Debian's patches applied.
#
# Usage: scripts/fetch-mbedtls-source.sh DEST
#
# DEST receives the unpacked source tree; a later run that finds the same
# version there does nothing. apt works from deb-src entries derived from the
# machine's own Debian entries and keeps its lists and downloads in a scratch
# directory beside DEST: the system's apt setup and state are not touched.
set -euo pipefail

if (($# != 1)); then
	echo "usage: $0 DEST" >&2
	exit 2
fi
dest=$(realpath -m "$1")

version=$(dpkg-query -W -f='${source:Version}' libmbedtls-dev 2>/dev/null || true)
if [[ -z $version ]]; then
	echo "FAIL: libmbedtls-dev is not installed (scripts/install-deps.sh installs it)" >&2
	exit 1
fi
# The 2.28 series, as Debian 12 has it: the engine units use its API.
if [[ $version != 2.28.* ]]; then
	echo "FAIL: the installed libmbedtls-dev is $version; the build needs mbedTLS 2.28 (Debian 12)" >&2
	exit 1
fi

stamp=$dest/.debian-version
if [[ -f $stamp && $(cat "$stamp") == "$version" ]]; then
	exit 0
fi

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [[ -z $codename ]]; then
	echo "FAIL: /etc/os-release names no release codename" >&2
	exit 1
fi

mkdir -p "$(dirname "$dest")"
work=$(mktemp -d "$(dirname "$dest")/mbedtls-fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources.list.d" "$work/state/lists/partial" "$work/cache/archives/partial" "$work/unpack"
: > "$work/sources.list"

# The machine's Debian entries for this release (its suites "bookworm",
# "bookworm-updates", "bookworm-security", ...), turned into deb-src entries.
# Entries for other repositories are left out: they may have no sources.
is_release_suite() {
	[[ $1 == "$codename" || $1 == "$codename"-* ]]
}

entries=0
list_files=()
[[ -f /etc/apt/sources.list ]] && list_files+=(/etc/apt/sources.list)
for file in /etc/apt/sources.list.d/*.list; do
	[[ -f $file ]] && list_files+=("$file")
done
for file in "${list_files[@]}"; do
	while read -r type rest; do
		[[ $type == deb ]] || continue
		# deb [options] URI SUITE COMPONENT...
		read -r -a fields <<< "$rest"
		index=0
		if [[ ${fields[0]} == \[* ]]; then
			while [[ ${fields[index]} != *\] ]]; do
				index=$((index + 1))
			done
			index=$((index + 1))
		fi
		if is_release_suite "${fields[index + 1]:-}"; then
			echo "deb-src $rest" >> "$work/sources.list"
			entries=$((entries + 1))
		fi
	done < "$file"
done

for file in /etc/apt/sources.list.d/*.sources; do
	[[ -f $file ]] || continue
	# One stanza per paragraph; comment lines dropped.
	stanza=()
	flush_stanza() {
		((${#stanza[@]})) || return 0
		local line types="" suites="" enabled=yes
		for line in "${stanza[@]}"; do
			case ${line,,} in
				types:*) types=${line#*:} ;;
				suites:*) suites=${line#*:} ;;
				enabled:*) enabled=${line#*:} ;;
			esac
		done
		stanza_ok=false
		if [[ " $types " == *" deb "* && ${enabled// /} != no ]]; then
			stanza_ok=true
			for suite in $suites; do
				is_release_suite "$suite" || stanza_ok=false
			done
		fi
		if $stanza_ok; then
			for line in "${stanza[@]}"; do
				if [[ ${line,,} == types:* ]]; then
					echo "Types: deb-src"
				else
					echo "$line"
				fi
			done >> "$work/sources.list.d/debian-source.sources"
			echo >> "$work/sources.list.d/debian-source.sources"
			entries=$((entries + 1))
		fi
		stanza=()
	}
	while IFS= read -r line || [[ -n $line ]]; do
		if [[ -z ${line//[[:space:]]/} ]]; then
			flush_stanza
		elif [[ $line != \#* ]]; then
			stanza+=("$line")
		fi
	done < "$file"
	flush_stanza
done

if ((entries == 0)); then
	echo "FAIL: no Debian $codename entries in the machine's apt sources to derive deb-src entries from" >&2
	exit 1
fi

apt_private=(
	-o Dir::Etc::SourceList="$work/sources.list"
	-o Dir::Etc::SourceParts="$work/sources.list.d"
	-o Dir::State="$work/state"
	-o Dir::Cache="$work/cache"
	-o Acquire::Languages=none
	# The scratch directory is the caller's: apt downloads into it as the
	# caller, rather than as its own sandbox user, who may not reach it.
	-o APT::Sandbox::User="$(id -un)"
)
echo "Fetching Debian's source of mbedTLS $version"
apt-get "${apt_private[@]}" -qq update
(cd "$work/unpack" && apt-get "${apt_private[@]}" -qq source "mbedtls=$version" >/dev/null)

unpacked=("$work"/unpack/mbedtls-*/)
if ((${#unpacked[@]} != 1)) || [[ ! -f ${unpacked[0]}/include/mbedtls/aes.h ]]; then
	echo "FAIL: apt-get source mbedtls=$version left no mbedTLS source tree" >&2
	exit 1
fi
rm -rf "$dest"
mv "${unpacked[0]}" "$dest"
echo "$version" > "$stamp"
