# The four game executables the program carries. A player or packager drops
# the real ones into payloads/, where they are checked before anything is
# built (PayloadChecks.cmake). Without them, a test build makes stand-ins of
# the same sizes, so that everything else builds and can be tested; its
# version resource says it is one, and the release checks refuse it.
# scripts/release.sh asks for a test build only when told to.
set(KESTRUNE_PAYLOAD_DIR "${PROJECT_SOURCE_DIR}/payloads" CACHE PATH
    "The folder holding ET_A.exe, ET_B.exe, ETDED_A.exe and ETDED_B.exe")
option(KESTRUNE_ALLOW_STANDINS
       "Without the four game executables, make a test build with stand-ins rather than stop" ON)
include(${CMAKE_CURRENT_LIST_DIR}/PayloadChecks.cmake)

#        name     release     program             size
set(_payload_ET_A    "ET 2.60"  "client"           1286144)
set(_payload_ET_B    "ET 2.60b" "client"           1286144)
set(_payload_ETDED_A "ET 2.60"  "dedicated server" 581632)
set(_payload_ETDED_B "ET 2.60b" "dedicated server" 581632)
set(_payload_names ET_A ET_B ETDED_A ETDED_B)

set(_present "")
set(_missing "")
foreach(name IN LISTS _payload_names)
  if(EXISTS "${KESTRUNE_PAYLOAD_DIR}/${name}.exe")
    list(APPEND _present ${name})
  else()
    list(APPEND _missing ${name})
  endif()
endforeach()

if(_present AND _missing)
  message(FATAL_ERROR "${KESTRUNE_PAYLOAD_DIR} holds ${_present} but not ${_missing}: drop in all "
                      "four game executables, or none to build with stand-ins")
endif()
if(_missing AND NOT KESTRUNE_ALLOW_STANDINS)
  message(FATAL_ERROR "No release without the game: ${KESTRUNE_PAYLOAD_DIR} lacks ET_A.exe, "
                      "ET_B.exe, ETDED_A.exe and ETDED_B.exe (the client and the server of ET 2.60, "
                      "then of ET 2.60b). Drop them in, or ask for a test build with stand-ins "
                      "(scripts/release.sh --test-build), which is not for players.")
endif()

set(KESTRUNE_PAYLOAD_FILES "")
if(_missing)
  set(KESTRUNE_STANDIN_PAYLOADS ON CACHE INTERNAL "A test build: stand-ins in place of the game")
  message(STATUS "kestrune: ${KESTRUNE_PAYLOAD_DIR} lacks ET_A.exe, ET_B.exe, ETDED_A.exe and "
                 "ETDED_B.exe: a test build, with stand-ins (small console programs, not the game)")
  foreach(name IN LISTS _payload_names)
    list(GET _payload_${name} 0 release)
    list(GET _payload_${name} 1 program)
    list(GET _payload_${name} 2 size)
    set(target standin_${name})
    add_executable(${target} "${PROJECT_SOURCE_DIR}/payloads/standin.c")
    target_compile_definitions(${target} PRIVATE "STANDIN_TEXT=\"${release} ${program} (stand-in)\"")
    target_compile_options(${target} PRIVATE -Os)
    target_link_options(${target} PRIVATE -s)
    set(padded "${CMAKE_BINARY_DIR}/payloads/${name}.exe")
    add_custom_command(
      OUTPUT "${padded}"
      COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${target}>" "${padded}"
      COMMAND ${CMAKE_COMMAND} -DFILE=${padded} -DSIZE=${size} -P "${PROJECT_SOURCE_DIR}/cmake/pad-file.cmake"
      DEPENDS ${target} "${PROJECT_SOURCE_DIR}/cmake/pad-file.cmake"
      VERBATIM)
    list(APPEND KESTRUNE_PAYLOAD_FILES "${padded}")
  endforeach()
else()
  set(KESTRUNE_STANDIN_PAYLOADS OFF CACHE INTERNAL "A test build: stand-ins in place of the game")
  kestrune_check_payloads("${KESTRUNE_PAYLOAD_DIR}")
  # Checked again whenever one of them is replaced.
  foreach(name IN LISTS _payload_names)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KESTRUNE_PAYLOAD_DIR}/${name}.exe")
  endforeach()
  message(STATUS "kestrune: embedding the game executables found in ${KESTRUNE_PAYLOAD_DIR}")
  foreach(name IN LISTS _payload_names)
    list(APPEND KESTRUNE_PAYLOAD_FILES "${KESTRUNE_PAYLOAD_DIR}/${name}.exe")
  endforeach()
endif()

# The resource script that embeds them, as RT_RCDATA under French (1036).
set(KESTRUNE_PAYLOAD_RC "${CMAKE_BINARY_DIR}/payloads/payloads.rc")
set(_rc "LANGUAGE 12, 1\n")
foreach(name file IN ZIP_LISTS _payload_names KESTRUNE_PAYLOAD_FILES)
  string(APPEND _rc "${name} RCDATA \"${file}\"\n")
endforeach()
file(CONFIGURE OUTPUT "${KESTRUNE_PAYLOAD_RC}" CONTENT "${_rc}")
add_custom_target(kestrune_payloads DEPENDS ${KESTRUNE_PAYLOAD_FILES})
