# A cyclemax_target_depends that renames nothing, which
# tests/check_target_depends.cmake must fail.
function(cyclemax_target_depends out depends)
  set(${out} "${depends}" PARENT_SCOPE)
endfunction()
