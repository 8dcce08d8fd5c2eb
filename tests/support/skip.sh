# shellcheck shell=bash
# Sourced by the test scripts. skip_unless_ci REASON: a check that cannot run
# here reports itself skipped (exit status 77, the tests' SKIP_RETURN_CODE),
# except in CI (the variable CI is non-empty), where it must run and so fails.
skip_unless_ci() {
  if [ -n "${CI:-}" ]; then
    echo "FAILED: $*, and CI must run this check"
    exit 1
  fi
  echo "skipped: $*"
  exit 77
}
