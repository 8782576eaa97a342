#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop entry offers Trawlix for folders ("Open With") without taking them over: in a scratch
# set of XDG folders with a file manager that the desktop makes the default, installing the entry
# leaves the file manager the default and adds Trawlix to the applications for folders.
#   folder-handler.sh DESKTOP_ENTRY
set -euo pipefail
entry=$1
name=$(basename "$entry")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

grep -q '^MimeType=.*inode/directory;' "$entry" || fail "$name does not take folders"
# A preference would rank Trawlix above file managers where the desktop ranks by it.
! grep -q '^InitialPreference=' "$entry" || fail "$name sets InitialPreference"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/trawlix-mime.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
apps=$tmp/data/applications
mkdir -p "$apps" "$tmp/bin" "$tmp/home" "$tmp/config" "$tmp/config-dirs"
# Desktops pass over an entry whose program is not on the PATH: both are, as stand-ins.
for program in files trawlix; do
  printf '#!/bin/sh\n' >"$tmp/bin/$program"
  chmod +x "$tmp/bin/$program"
done
cat >"$apps/org.example.Files.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Files
Exec=files %U
MimeType=inode/directory;
ENTRY
printf '[Default Applications]\ninode/directory=org.example.Files.desktop\n' >"$apps/mimeapps.list"
cp "$entry" "$apps/"
update-desktop-database "$apps"

env -i PATH="$tmp/bin:$PATH" HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" \
  XDG_DATA_DIRS="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CONFIG_DIRS="$tmp/config-dirs" \
  bash -c '
    set -euo pipefail
    fail() { echo "FAIL: $*" >&2; exit 1; }
    default=$(xdg-mime query default inode/directory)
    [ "$default" = org.example.Files.desktop ] || fail "xdg-mime: the default for folders is ${default:-none}"
    grep "^inode/directory=" "$XDG_DATA_DIRS/applications/mimeinfo.cache" | grep -q "'"$name"'" ||
      fail "the entry is not among the applications for folders"
    if command -v gio >/dev/null; then
      shown=$(gio mime inode/directory)
      grep -q "^Default application for .inode/directory.: org.example.Files.desktop" <<<"$shown" ||
        fail "gio: $shown"
      grep -q "^	'"$name"'$" <<<"$shown" || fail "gio does not offer Trawlix: $shown"
    fi
  '
echo "PASS: $name is offered for folders; org.example.Files.desktop stays the default"
