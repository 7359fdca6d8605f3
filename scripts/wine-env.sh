# Sourced by the scripts that run Windows programs under Wine: sets "wine" to
# the loader and prepares the project's own prefix in build/wine-prefix
# (the first start makes it, which takes about twenty seconds), quiet. Its
# server is kept running until the sourcing script exits, so only the first
# program pays for starting it.
#
# Wine's own service processes start with the first program of a server and
# keep that program's standard streams open as long as they run; they are
# started here with none, so that whoever reads a program's output (ctest, a
# pipe) sees it end when the program does.

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
export WINEPREFIX=$PWD/build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
if [[ ! -f $WINEPREFIX/system.reg ]]; then
	"$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
fi
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
