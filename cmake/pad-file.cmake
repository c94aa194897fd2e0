# cmake -DFILE=... -DSIZE=... -P pad-file.cmake
# Pads a stand-in executable with zeros up to the size of the real file it
# replaces; Windows ignores data past the end of the image.
file(SIZE "${FILE}" actual)
if(actual GREATER SIZE)
  message(FATAL_ERROR "${FILE} is ${actual} bytes, more than the ${SIZE} it must stand in for")
endif()
execute_process(COMMAND truncate -s ${SIZE} "${FILE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not pad ${FILE}")
endif()
