# Read by bash (BASH_ENV) as tests/mutate starts a check it traces: the
# check's own lines, by file and number, to the descriptor given, and
# nothing of the shells the check starts, which neither read this nor trace.
unset BASH_ENV
PS4='+${BASH_SOURCE[0]}:${LINENO}: '
BASH_XTRACEFD=$CYCLEMAX_TRACE_FD
unset CYCLEMAX_TRACE_FD
set -x
