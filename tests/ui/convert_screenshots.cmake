# Turns the BMP screenshots that ui_tests wrote into PNG files, and holds each one that has a
# reference picture against it, pixel for pixel:
#   cmake -D DIR=... -D CONVERT=... -D COMPARE=... -D REFERENCES=... -P convert_screenshots.cmake
# The fixtures pin the fonts and Debian pins Wine, so the same program draws the same pixels on
# every machine. A change that alters a window's look updates its reference in the same commit:
# run the ui tests (ctest --test-dir build/win64 -L ui), look at build/win64/tests/ui/screenshots,
# and copy the pictures that are right into tests/ui/reference.
file(GLOB shots ${DIR}/*.bmp)
if(NOT CONVERT)
  message(STATUS "ImageMagick not found; the screenshots stay BMP files in ${DIR}")
  return()
endif()
set(differing "")
foreach(bmp IN LISTS shots)
  string(REGEX REPLACE "\\.bmp$" ".png" png ${bmp})
  execute_process(COMMAND ${CONVERT} ${bmp} ${png} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CONVERT} ${bmp} ${png} failed")
  endif()
  file(REMOVE ${bmp})
  get_filename_component(name ${png} NAME)
  set(reference ${REFERENCES}/${name})
  if(NOT COMPARE OR NOT EXISTS ${reference})
    message(STATUS "screenshot ${png} (no reference)")
    continue()
  endif()
  string(REGEX REPLACE "\\.png$" ".diff.png" diff ${png})
  # compare prints the number of differing pixels and exits 1 when there are any, 2 when the
  # pictures cannot be compared (another size).
  execute_process(COMMAND ${COMPARE} -metric AE ${reference} ${png} ${diff}
    RESULT_VARIABLE result ERROR_VARIABLE pixels)
  if(result EQUAL 0)
    file(REMOVE ${diff})
    message(STATUS "screenshot ${png} matches its reference")
  else()
    message(STATUS "screenshot ${png} differs from ${reference}: ${pixels} pixels (see ${diff})")
    list(APPEND differing ${name})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "pictures that differ from their references: ${differing}")
endif()
