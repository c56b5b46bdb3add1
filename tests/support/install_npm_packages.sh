#!/bin/sh
# Installs npm packages into a build folder's node_modules for the tests that
# read our files with them: install_npm_packages.sh FOLDER NAME@VERSION...
# A package already there at its version is kept; the registry is asked only
# for what is missing.
set -eu
folder=$1
shift
missing=
for spec in "$@"; do
    name=${spec%@*}
    version=${spec##*@}
    manifest="$folder/node_modules/$name/package.json"
    if ! [ -f "$manifest" ] || ! grep -q "\"version\": \"$version\"" "$manifest"; then
        missing="$missing $spec"
    fi
done
[ -z "$missing" ] && exit 0
command -v npm >/dev/null || { echo "npm is not installed (tools/install-deps.sh installs nodejs)" >&2; exit 1; }
mkdir -p "$folder"
# shellcheck disable=SC2086
npm install --no-save --no-audit --no-fund --prefix "$folder" $missing
