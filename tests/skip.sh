# Sourced by the shell tests. skip REASON: the check cannot run here; it
# reports itself skipped (status 77, which ctest counts as skipped), except
# where the variable CI is non-empty: there a check that did not run fails.
skip() {
  if [ -n "${CI:-}" ]; then
    echo "FAILED: $1, and CI must run this check"
    exit 1
  fi
  echo "skipped: $1"
  exit 77
}
