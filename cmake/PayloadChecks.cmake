# What the four game executables dropped into the payload folder must be
# before they are embedded: the program writes them over a player's ET.exe
# and ETDED.exe, so a wrong file there breaks the game on every machine the
# release reaches. Each must be a 32-bit x86 Windows program (the game is
# one; a 64-bit one would not be that game, a DLL or a text file no program
# at all), and the four must be four: A's and B's client differ, A's and B's
# server differ, and no client is a server.

# _kestrune_le_number(FILE OFFSET BYTES OUT): the little-endian number of
# BYTES bytes at OFFSET in FILE, or "" when the file ends before.
function(_kestrune_le_number file offset bytes out)
  file(READ "${file}" hex OFFSET ${offset} LIMIT ${bytes} HEX)
  string(LENGTH "${hex}" length)
  math(EXPR wanted "${bytes} * 2")
  if(NOT length EQUAL wanted)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(reversed "")
  foreach(i RANGE 0 ${length} 2)
    if(i LESS length)
      string(SUBSTRING "${hex}" ${i} 2 byte)
      string(PREPEND reversed "${byte}")
    endif()
  endforeach()
  math(EXPR value "0x${reversed}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# _kestrune_program_problem(FILE OUT): what keeps FILE from being a 32-bit x86
# Windows program, as read from its headers, or "" when it is one.
function(_kestrune_program_problem file out)
  set(problem "")
  file(READ "${file}" magic LIMIT 2 HEX)
  if(NOT magic STREQUAL "4d5a")
    set(problem "not a Windows program (no MZ header)")
  else()
    _kestrune_le_number("${file}" 60 4 pe)  # e_lfanew
    if(pe STREQUAL "")
      set(problem "not a Windows program (too short for a PE header)")
    else()
      file(READ "${file}" signature OFFSET ${pe} LIMIT 4 HEX)
      math(EXPR machine_at "${pe} + 4")
      math(EXPR characteristics_at "${pe} + 22")
      _kestrune_le_number("${file}" ${machine_at} 2 machine)
      _kestrune_le_number("${file}" ${characteristics_at} 2 characteristics)
      if(NOT signature STREQUAL "50450000" OR characteristics STREQUAL "")
        set(problem "not a Windows program (no PE header)")
      elseif(machine EQUAL 0x8664)
        set(problem "a 64-bit (x64) program, not the 32-bit x86 game executable")
      elseif(NOT machine EQUAL 0x14c)
        math(EXPR machine "${machine}" OUTPUT_FORMAT HEXADECIMAL)
        set(problem "a program for another processor (machine ${machine}), not 32-bit x86 (0x14c)")
      else()
        math(EXPR is_dll "${characteristics} & 0x2000")
        math(EXPR is_executable "${characteristics} & 0x0002")
        if(is_dll)
          set(problem "a DLL, not a program")
        elseif(NOT is_executable)
          set(problem "not an executable image (an object file?)")
        endif()
      endif()
    endif()
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# kestrune_check_payloads(DIR): stops the configuration, naming each file and
# what is wrong with it, unless DIR's ET_A.exe, ET_B.exe, ETDED_A.exe and
# ETDED_B.exe are four different 32-bit x86 Windows programs.
function(kestrune_check_payloads dir)
  set(problems "")
  foreach(name ET_A ET_B ETDED_A ETDED_B)
    set(file "${dir}/${name}.exe")
    _kestrune_program_problem("${file}" problem)
    if(problem)
      string(APPEND problems "\n  ${file}: ${problem}")
    endif()
    file(SHA256 "${file}" hash_${name})
  endforeach()

  #      one    other    what must differ
  set(_pairs
    ET_A    ET_B     "A's client and B's client are the same file"
    ETDED_A ETDED_B  "A's server and B's server are the same file"
    ET_A    ETDED_A  "a client and a server are the same file"
    ET_A    ETDED_B  "a client and a server are the same file"
    ET_B    ETDED_A  "a client and a server are the same file"
    ET_B    ETDED_B  "a client and a server are the same file")
  while(_pairs)
    list(POP_FRONT _pairs one other what)
    if(hash_${one} STREQUAL hash_${other})
      string(APPEND problems "\n  ${dir}/${one}.exe and ${other}.exe: ${what}")
    endif()
  endwhile()

  if(problems)
    message(FATAL_ERROR "The game executables in ${dir} cannot be embedded:${problems}\n"
                        "Drop in the real ET.exe and ETDED.exe of ET 2.60 (as ET_A.exe and "
                        "ETDED_A.exe) and of ET 2.60b (as ET_B.exe and ETDED_B.exe).")
  endif()
endfunction()
