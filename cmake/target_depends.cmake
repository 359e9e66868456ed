# cyclemax_target_depends(OUT DEPENDS): the dependencies dpkg-shlibdeps read
# from a cross build's libraries, as the target system names them:
# libc6:arm64 and libc6-arm64-cross are libc6 there.
function(cyclemax_target_depends out depends)
  string(REGEX REPLACE ":[a-z0-9]+( |,|$)" "\\1" depends "${depends}")
  string(REGEX REPLACE "-[a-z0-9]+-cross( |,|$)" "\\1" depends "${depends}")
  set(${out} "${depends}" PARENT_SCOPE)
endfunction()
