# The machine a static tarball is for, as its name gives it: as uname -m
# names it (the first part of the compiler's triplet), but for 32-bit ARM
# with hardware floating point, which Debian calls armhf.
function(cyclemax_machine_name out triplet)
  if(triplet MATCHES "^arm.*-gnueabihf$")
    set(${out} armhf PARENT_SCOPE)
  else()
    string(REGEX REPLACE "-.*" "" machine "${triplet}")
    set(${out} "${machine}" PARENT_SCOPE)
  endif()
endfunction()
