#!/usr/bin/env bash
# Every install step of the project: Debian packages and the npm packages.
# Idempotent; run as root on a fresh Debian 12 (or with sudo available).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config git ca-certificates procps
  nodejs npm
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev
  libgtest-dev
  xvfb xauth x11-utils xdotool wmctrl imagemagick libgl1-mesa-dri dbus
  clang-format
  webkit2gtk-driver
  # GTK from Python, which reads the X clipboard in the real-engine journeys
  python3-gi gir1.2-gtk-3.0
  chromium
  # bibtex and biber, which read the exported BibTeX in the unit tests
  texlive-binaries texlive-base biber texlive-bibtex-extra
  # the writer's exports opened by the real tools in the tests: LibreOffice converts the
  # .docx to PDF, XeLaTeX (with XePersian and a Persian font) compiles the .tex, pdftotext reads both
  # (and is the reference the reader's Persian clippings are compared with)
  libreoffice-writer-nogui texlive-xetex texlive-lang-arabic fonts-farsiweb poppler-utils
  # the Debian package (make package): building it, validating its metadata and checking it
  dpkg-dev lintian desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node may come from elsewhere than Debian's package; keep what is there.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/#nodejs/}"); missing=("${missing[@]/#npm/}")
  read -r -a missing <<<"${missing[*]}"
fi

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages, from the lock file; skipped when nothing changed.
if [[ ! -f node_modules/.bootstrap-stamp || package-lock.json -nt node_modules/.bootstrap-stamp ]]; then
  echo "bootstrap: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  touch node_modules/.bootstrap-stamp
fi
