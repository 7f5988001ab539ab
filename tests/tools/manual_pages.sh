#!/usr/bin/env bash
# The manual pages render without a warning (groff -ww, and man -l as a user reads them), and
# ngbuild answers --help and --version on standard output with status 0.
set -u
source_dir=$1
ngbuild=$2
status=0
for page in "$source_dir"/doc/qx.1 "$source_dir"/doc/ngbuild.1; do
  warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "groff warns about $page:" >&2
    echo "$warnings" >&2
    status=1
  fi
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "man -l warns about $page:" >&2
    echo "$warnings" >&2
    status=1
  fi
  for section in "EXIT STATUS" "SEE ALSO" "EXAMPLES"; do
    if ! MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^$section"; then
      echo "$page has no $section" >&2
      status=1
    fi
  done
done
for section in ENVIRONMENT FILES; do
  MANWIDTH=80 man -l "$source_dir/doc/qx.1" 2>/dev/null | grep -q "^$section" ||
    { echo "qx.1 has no $section" >&2; status=1; }
done
help=$("$ngbuild" --help) || { echo "ngbuild --help failed" >&2; status=1; }
case $help in *"Usage: ngbuild"*) ;; *) echo "ngbuild --help: $help" >&2; status=1 ;; esac
version=$("$ngbuild" --version) || { echo "ngbuild --version failed" >&2; status=1; }
case $version in *1.33*) ;; *) echo "ngbuild --version: $version" >&2; status=1 ;; esac
"$ngbuild" --bogus 2>/dev/null
[ $? -eq 2 ] || { echo "ngbuild --bogus is not status 2" >&2; status=1; }
exit $status
