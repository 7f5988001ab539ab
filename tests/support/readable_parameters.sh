#!/usr/bin/env bash
# Fails when a parameterised test of the given binaries would show its case as a byte dump:
# every case must print a name (PrintTo beside its type) so that a failure can be read and
# re-run by name.
set -u
status=0
for binary in "$@"; do
  dumps=$("$binary" --gtest_list_tests | awk '/^[^ ]/ { suite = $0 } /byte object/ { print suite }' | sort -u)
  if [ -n "$dumps" ]; then
    echo "$binary: cases shown as bytes in:" >&2
    echo "$dumps" >&2
    status=1
  fi
done
exit $status
