# What is installed, and the packages made of it: a Debian package on Linux,
# a zip in a Windows layout from the Windows build, and a source archive of
# the tracked files. Every version shown comes from project(), and every
# time in them from SOURCE_DATE_EPOCH.
include(cmake/source_date_epoch.cmake)

# The licence names its holder once; the packages take the line from there.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)")
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()
set(COPYRIGHT_LINE "Copyright (c) ${CMAKE_MATCH_1}")
set(COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
# --version tells it too.
target_compile_definitions(cyclemax_engine PRIVATE CYCLEMAX_COPYRIGHT="${COPYRIGHT_LINE}")

set(CPACK_PACKAGE_NAME cyclemax)
set(CPACK_PACKAGE_CONTACT "cyclemax developers <cyclemax@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_DATE_EPOCH "${SOURCE_DATE_EPOCH}")
# Folders made by an install as Debian wants them under a umask that would
# open them to the group; one that would close them is met in the packages
# (cmake/staged_folders.cmake). install() fixes the files' own modes.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

configure_file(cyclemax.1.in cyclemax.1 @ONLY)
set(manual_page "${PROJECT_BINARY_DIR}/cyclemax.1")
set(manual_forms "${PROJECT_SOURCE_DIR}/cmake/manual_forms.cmake")

if(WIN32)
  # What a Windows user unpacks: everything in one folder, text files with
  # CR LF, the manual as text written for Windows, a sample to try, nothing
  # that needs a Unix tool to read.
  configure_file(packaging/cyclemax.rc.in cyclemax.rc @ONLY)
  # Compiled on its own, without the program's definitions and include
  # folders: windres splits its preprocessor's command line at spaces
  # (cmake/i686-w64-mingw32.cmake), and the script needs none of them.
  add_library(cyclemax_resource OBJECT "${PROJECT_BINARY_DIR}/cyclemax.rc")
  target_sources(cyclemax PRIVATE $<TARGET_OBJECTS:cyclemax_resource>)
  math(EXPR WINDOWS_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
  configure_file(packaging/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  # The sample README.txt's first command reads.
  configure_file(examples/pairs.txt pairs.txt @ONLY NEWLINE_STYLE CRLF)
  set(windows_files "${PROJECT_BINARY_DIR}/README.txt" "${PROJECT_BINARY_DIR}/LICENSE.txt"
                    "${PROJECT_BINARY_DIR}/pairs.txt")
  find_program(GROFF groff)
  if(GROFF)
    add_custom_command(OUTPUT MANUAL.txt
      COMMAND ${CMAKE_COMMAND} -DFORM=text -DTOOL=${GROFF} -DIN=${manual_page}
              -DOUT=${PROJECT_BINARY_DIR}/MANUAL.txt -P ${manual_forms}
      DEPENDS ${manual_page} ${manual_forms} VERBATIM)
    add_custom_target(cyclemax_manual_text ALL DEPENDS MANUAL.txt)
    list(APPEND windows_files "${PROJECT_BINARY_DIR}/MANUAL.txt")
  else()
    message(WARNING "groff not found: the Windows package will have no MANUAL.txt")
  endif()
  install(TARGETS cyclemax RUNTIME DESTINATION .)
  install(FILES ${windows_files} DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  # CPack's own zip records local times and the builder's user; the zip is
  # made again with this (cmake/zip_package.cmake).
  find_program(ZIP zip)
  set(CPACK_CYCLEMAX_ZIP "${ZIP}")
  set(CPACK_PACKAGE_FILE_NAME "cyclemax-${PROJECT_VERSION}-win${WINDOWS_BITS}")
else()
  include(GNUInstallDirs)
  find_program(GZIP gzip REQUIRED)
  # --help names the folder this build installs its README into.
  target_compile_definitions(cyclemax_platform PRIVATE CYCLEMAX_DOC_DIR="${CMAKE_INSTALL_FULL_DOCDIR}")
  set(CPACK_CYCLEMAX_DOC_DIR "${CMAKE_INSTALL_FULL_DOCDIR}")
  # The installed README is README.md whole, but that a link to a file of
  # the source ([INSTALL.md](INSTALL.md)) becomes a mention of it
  # (`INSTALL.md` in the source): no package holds those files beside it.
  # A link elsewhere (https:, #a-heading) stays.
  file(READ "${PROJECT_SOURCE_DIR}/README.md" readme)
  string(REGEX MATCHALL "\\[[^]\n]*\\]\\([^)#:\n][^):\n]*\\)" links "${readme}")
  list(REMOVE_DUPLICATES links)
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\[(.*)\\]\\((.*)\\)$" "\\1" shown "${link}")
    string(REGEX REPLACE "^\\[(.*)\\]\\((.*)\\)$" "\\2" target "${link}")
    if(shown STREQUAL target)
      string(REPLACE "${link}" "`${target}` in the source" readme "${readme}")
    else()
      string(REPLACE "${link}" "${shown} (`${target}` in the source)" readme "${readme}")
    endif()
  endforeach()
  file(WRITE "${PROJECT_BINARY_DIR}/README.md.new" "${readme}")
  configure_file("${PROJECT_BINARY_DIR}/README.md.new" README.md COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/README.md")
endif()

if(CYCLEMAX_STATIC)
  # What a user of any Linux unpacks: one folder, named as the tarball, with
  # the program, its manual page (man ./cyclemax.1), the user's README, the
  # licence and the sample; run from there or copied into the system by hand.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                  OUTPUT_VARIABLE target_triplet OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  include(cmake/machine_name.cmake)
  cyclemax_machine_name(machine "${target_triplet}")
  install(TARGETS cyclemax RUNTIME DESTINATION .)
  install(FILES "${manual_page}" "${PROJECT_BINARY_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
                "${PROJECT_SOURCE_DIR}/examples/pairs.txt" DESTINATION .)
  set(installed_program "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/cyclemax")
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME "cyclemax-${PROJECT_VERSION}-linux-${machine}")
elseif(NOT WIN32)
  # The changelog tells what NEWS.md tells, its newest entry dated as the
  # sources are.
  set(debian_changelog "${PROJECT_BINARY_DIR}/changelog")
  include(cmake/news_changelog.cmake)
  cyclemax_news_changelog("${debian_changelog}" "${PROJECT_SOURCE_DIR}/NEWS.md"
                          "${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${PROJECT_VERSION}"
                          "${CPACK_PACKAGE_CONTACT}" "${SOURCE_DATE_EPOCH}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/NEWS.md"
                                                                 "${PROJECT_SOURCE_DIR}/packaging/changelog.in")
  # The copyright file in Debian's machine-readable form, its licence text
  # taken from LICENSE: a line of its own per paragraph break, each line
  # indented.
  string(FIND "${license}" "Permission is hereby granted" start)
  string(SUBSTRING "${license}" ${start} -1 LICENSE_BODY)
  string(STRIP "${LICENSE_BODY}" LICENSE_BODY)
  string(REPLACE "\n\n" "\n.\n" LICENSE_BODY "${LICENSE_BODY}")
  string(REPLACE "\n" "\n " LICENSE_BODY " ${LICENSE_BODY}")
  configure_file(packaging/copyright.in copyright @ONLY)

  foreach(pair "cyclemax.1.gz;${manual_page}" "changelog.gz;${debian_changelog}"
               "README.md.gz;${PROJECT_BINARY_DIR}/README.md")
    list(GET pair 0 out)
    list(GET pair 1 in)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DFORM=gzip -DTOOL=${GZIP} -DIN=${in}
              -DOUT=${PROJECT_BINARY_DIR}/${out} -P ${manual_forms}
      DEPENDS ${in} ${manual_forms} VERBATIM)
  endforeach()
  add_custom_target(cyclemax_compressed_docs ALL DEPENDS cyclemax.1.gz changelog.gz README.md.gz)

  install(TARGETS cyclemax RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(installed_program "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/cyclemax")
  install(FILES "${PROJECT_BINARY_DIR}/cyclemax.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES "${PROJECT_BINARY_DIR}/copyright" "${PROJECT_BINARY_DIR}/changelog.gz"
                "${PROJECT_BINARY_DIR}/README.md.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  # The package's outer archive is written again (cmake/deb_package.cmake).
  set(CPACK_CYCLEMAX_AR "${CMAKE_AR}")
  # A cross build's package is for its target, not for the machine that
  # builds it.
  if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                    OUTPUT_VARIABLE target_triplet OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-architecture -t ${target_triplet} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    # dpkg knows the cross libraries by the build machine's names for them
    # (libc6-arm64-cross, libc6:arm64); the dependencies are read when the
    # package is made (cmake/cpack_project.cmake) and given the target's.
    set(CPACK_CYCLEMAX_CROSS_LIBRARIES "${CMAKE_FIND_ROOT_PATH}/lib")
    set(CPACK_CYCLEMAX_CROSS_PROGRAM "${PROJECT_BINARY_DIR}/cyclemax")
    set(CPACK_CYCLEMAX_READELF "${CMAKE_READELF}")
    set(CPACK_CYCLEMAX_CROSS_SCRATCH "${PROJECT_BINARY_DIR}/shlibdeps")
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  if(NOT CMAKE_CROSSCOMPILING)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "cyclemax reads pairs of integers from standard input and, for each pair,
writes one line: the two numbers and the largest 3n+1 cycle length of any
number between them, both included. The cycle length of n counts the terms
of the sequence that starts at n, halves an even term, turns an odd term t
into 3t + 1 and stops at the first 1. Numbers are held in 16 bits.")
endif()

# A stripped install drops the compiler's notes too, as Debian's own
# packages do.
if(installed_program AND CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                      \"${installed_program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# The source archive holds the tracked files, and the time stamp; which
# files those are is asked of git when the archive is made
# (cmake/source_archive.cmake).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "cyclemax-${PROJECT_VERSION}")
find_program(TAR NAMES gtar tar)
set(CPACK_CYCLEMAX_TAR "${TAR}")
find_program(GZIP gzip)
set(CPACK_CYCLEMAX_GZIP "${GZIP}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake")
include(CPack)
